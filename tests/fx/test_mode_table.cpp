// The mode table agrees with itself: numbering one step deep, variants that are the same effect in
// another format, terms and level ranges that fit the kernel, and a body for every drawing row on
// every path in every format. What the rows say (levels, renumbering, pixels) the other suites
// test from their own statements of the rules.
#include <gtest/gtest.h>

#include <string>

#include "fx_internal.h"

namespace {

using namespace fx;

std::string Row(const FxModeEntry& e) {
    return "mode " + std::to_string(e.mode);
}

TEST(FxModeTableShape, NumbersAscendAndRenumberingIsOneStepToAVariantOfTheSameEffect) {
    const auto modes = FxModes();
    for (std::size_t i = 1; i < modes.size(); ++i)
        ASSERT_LT(modes[i - 1].mode, modes[i].mode);
    for (const FxModeEntry& e : modes) {
        ASSERT_EQ(FxModeFind(e.mode), &e);
        for (FxFormat f : kFxFormats) {
            const FxMode as = e.RunsAs(f);
            if (as == e.mode) continue;
            const FxModeEntry* v = FxModeFind(as);
            if (!v) {
                EXPECT_FALSE(e.Draws()) << Row(e) << ": runs as " << as << ", a number outside the table";
                continue;
            }
            EXPECT_EQ(v->RunsAs(f), as) << Row(e) << ": renumbering is one step";
            EXPECT_TRUE(v->FixedFormat() && v->format == f) << Row(e) << ": its variant runs that format";
            EXPECT_EQ(v->kernel, e.kernel) << Row(e);
            EXPECT_EQ(v->family, e.family) << Row(e);
            EXPECT_EQ(v->check, e.check) << Row(e);
            EXPECT_EQ(v->Has(kFxModeKeyed), e.Has(kFxModeKeyed)) << Row(e);
            EXPECT_EQ(v->Rotates(), e.Rotates()) << Row(e);
            EXPECT_EQ(e.Has(kFxModeSetsLowLevel), v->Has(kFxModeReadsLowLevel))
                << Row(e) << ": a number that records lowLevel runs as one that reads it";
        }
        if (e.FixedFormat()) {
            EXPECT_EQ(e.name, nullptr) << Row(e);
            for (FxFormat f : kFxFormats)
                EXPECT_EQ(e.RunsAs(f), e.mode) << Row(e);
        }
        EXPECT_EQ(e.RunsAs(FxFormat::Rgb565Swapped), e.RunsAs(FxFormat::Rgb565))
            << Row(e) << ": the byte-swapped 565 runs what 565 runs";
    }
}

// The facts a row states beside its kernel: level terms are chosen where a kernel reads them, and the
// weights a view call takes are those the kernel can take.
TEST(FxModeTableShape, TermsAndLevelRangesFitTheKernel) {
    for (const FxModeEntry& e : FxModes()) {
        const bool sets = e.kernel < FxKernel::Count && kFxKernelTermSets[static_cast<std::size_t>(e.kernel)];
        const bool readsTerms = e.terms == FxTerms::Levels || e.terms == FxTerms::LevelsTwo;
        EXPECT_EQ(sets, readsTerms) << Row(e) << ": a kernel over level terms reads them";
        EXPECT_EQ(e.levelRule == FxLevelRule::HalvedTerms, readsTerms)
            << Row(e) << ": the terms are chosen where read";
        if (readsTerms) {
            EXPECT_EQ(e.level.max, 16) << Row(e) << ": the level terms cover 0..16";
        }
        EXPECT_EQ(e.check == FxCheck::LevelAndLut, e.kernel == FxKernel::Lut) << Row(e);
        if (e.check == FxCheck::Level || e.check == FxCheck::LevelAndDest ||
            e.check == FxCheck::LevelAndLut) {
            EXPECT_EQ(e.level.max, 32) << Row(e) << ": a checked level is a weight in 32nds";
        }
        EXPECT_EQ(e.destLevel.Limited(), e.kernel == FxKernel::TwoWeights)
            << Row(e) << ": destLevel is a kernel's weight";
        EXPECT_TRUE(!e.level.Limited() || e.level.meaning)
            << Row(e) << ": a limited level says what it means";
        EXPECT_TRUE(!e.Has(kFxModeStepLimit) || e.Rotates()) << Row(e);
        EXPECT_TRUE(!e.Has(kFxModeReadsLowLevel) || e.family == FxFamily::Replace)
            << Row(e) << ": reads lowLevel with a kernel that cannot";
        EXPECT_TRUE(!e.Has(kFxModeNoOpAtLevel16) || e.levelRule != FxLevelRule::AsPassed) << Row(e);
        if (e.Draws() && e.name) {
            EXPECT_NE(e.family, FxFamily::None) << Row(e);
        }
    }
}

// check(path, bodies, row, kernel) for every row with a loop of its own, on every path the processor
// has; the path in use is restored afterwards.
template <class Check> void ForEachBodyRow(Check&& check) {
    const FxPath saved = FxGetPath();
    for (FxPath path : kFxPaths) {
        if (!FxPathSupported(path)) continue;
        ASSERT_EQ(FxSetPath(path), DD_OK);
        const FxBodyTable& bodies = FxActiveBodies();
        for (const FxModeEntry& e : FxModes())
            if (e.Draws() && e.kernel != FxKernel::BltFast)
                check(path, bodies, e, static_cast<std::size_t>(e.kernel));
    }
    FxSetPath(saved);
}

TEST(FxModeTableShape, EveryDrawingRowHasABodyOnEveryPathInEveryFormat) {
    ForEachBodyRow([](FxPath path, const FxBodyTable& bodies, const FxModeEntry& e, std::size_t k) {
        const std::size_t sets = kFxKernelTermSets[k] ? 16 : 1;
        for (std::size_t s = 0; s < sets; ++s)
            for (int f = 0; f < kFxBodyColumns; ++f)
                EXPECT_NE(bodies.body[k + s][f], nullptr)
                    << Row(e) << " path " << static_cast<int>(path) << " term set " << s << " column " << f;
    });
}

// The body columns: each format's own column is its FxFormatIndex; a 555 number in a byte-swapped
// set-up runs a column of its own (555 arithmetic, bytes swapped); any other number runs its
// set-up's column. The copies (d = s) move the bytes as they are: one body serves both byte orders.
// Every other kernel has a body of its own for the swapped pixels.
TEST(FxModeTableShape, BodyColumnsPerFormatAndByteOrder) {
    for (FxFormat f : kFxFormats)
        EXPECT_EQ(FxBodyColumn(f, f), FxFormatIndex(f)) << static_cast<int>(f);
    const int swapped555 = FxBodyColumn(FxFormat::Rgb555, FxFormat::Rgb565Swapped);
    for (FxFormat f : kFxFormats)
        EXPECT_NE(swapped555, FxFormatIndex(f));
    EXPECT_EQ(FxBodyColumn(FxFormat::Rgb555, FxFormat::Rgb565), FxFormatIndex(FxFormat::Rgb555));
    EXPECT_EQ(FxBodyColumn(FxFormat::None, FxFormat::None), 0);
    EXPECT_EQ(FxStoredKey(FxFormat::Rgb565Swapped, 0xF81F), 0x1FF8);
    EXPECT_EQ(FxStoredKey(FxFormat::Rgb565, 0xF81F), 0xF81F);

    const int c565 = FxFormatIndex(FxFormat::Rgb565), c555 = FxFormatIndex(FxFormat::Rgb555);
    const int c565s = FxFormatIndex(FxFormat::Rgb565Swapped);
    ForEachBodyRow([&](FxPath path, const FxBodyTable& bodies, const FxModeEntry& e, std::size_t k) {
        const bool copies = e.kernel == FxKernel::Copy || e.kernel == FxKernel::CopyKeyed;
        const std::string what = Row(e) + " path " + FxPathName(path);
        EXPECT_EQ(bodies.body[k][c565s] == bodies.body[k][c565], copies) << what;
        EXPECT_EQ(bodies.body[k][swapped555] == bodies.body[k][c555], copies) << what;
    });
}

TEST(FxModeTableShape, EveryFamilyHasNamedMembers) {
    for (FxFamily family :
         {FxFamily::Copy, FxFamily::KeyedCopy, FxFamily::HalfBlend, FxFamily::Blend, FxFamily::Darken,
          FxFamily::KeyedDarken, FxFamily::ShadowLighten, FxFamily::Replace}) {
        int named = 0;
        for (const FxModeEntry& e : FxModes())
            named += e.family == family && e.name && e.Draws() ? 1 : 0;
        EXPECT_GT(named, 0) << "family " << static_cast<int>(family);
    }
}

} // namespace
