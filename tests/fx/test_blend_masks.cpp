// Blends by shifted masks, modes 20, 30, 32, 33, 37: a per-channel reference of each mode against
// the real handlers over random and exhaustive inputs in both formats, the worked examples, the
// pair walk of mode 20, and the previous-level-terms rule of modes 30 and 32.
#include <gtest/gtest.h>

#include <climits>

#include "blend_harness.h"

namespace {

using namespace blendtest;

// The level whose terms modes 30 and 32 blend with: the effective level when DDFxSetLevel takes it
// (0..16, 16 acting as 15), otherwise the one set before the call.
int TermsLevel(const BlendCall& c) {
    const int eff = EffectiveLevel(c.mode, c.level);
    const int used = (eff >= 0 && eff <= 16) ? eff : c.prevLevel;
    return used == 16 ? 15 : used;
}

// floor(v/2), floor(v/4), floor(v/8), floor(v/16) for the bits 3, 2, 1, 0 of the level that are set.
int Share(int v, int level, bool fourTerms) {
    int sum = 0;
    if (level & 8) sum += v / 2;
    if (level & 4) sum += v / 4;
    if (fourTerms && (level & 2)) sum += v / 8;
    if (fourTerms && (level & 1)) sum += v / 16;
    return sum;
}

std::optional<std::uint16_t> MaskReference(std::uint16_t s, std::uint16_t d, const BlendCall& c) {
    if (c.mode != 20 && s == c.key) return std::nullopt;
    const Rgb a = Unpack(s, c.format), b = Unpack(d, c.format);
    switch (c.mode) {
    case 20:
    case 37: // half of each, rounded down; bit 15 cleared
        return Repack({a.r / 2 + b.r / 2, a.g / 2 + b.g / 2, a.b / 2 + b.b / 2, 0}, c.format);
    case 30:
    case 32: { // the destination weighs about L/16; bit 15 of the source passes
        const int L = TermsLevel(c);
        const bool four = c.mode == 30;
        return Repack({a.r - Share(a.r, L, four) + Share(b.r, L, four), a.g - Share(a.g, L, four) + Share(b.g, L, four),
                       a.b - Share(a.b, L, four) + Share(b.b, L, four), a.bit15},
                      c.format);
    }
    case 33: // one 16-bit integer sum
        return static_cast<std::uint16_t>((s + d) & 0xFFFF);
    }
    ADD_FAILURE() << "no reference for mode " << c.mode;
    return std::nullopt;
}

Outcome MaskOutcome(const BlendCall& c) {
    if (c.mode == 30 && EffectiveLevel(c.mode, c.level) == 16) return {DD_OK, false};
    return {DD_OK, true};
}

const Model kMasks{MaskOutcome, MaskReference};

struct ModeFormat {
    FxMode mode;
    int format;
};

std::string Name(const ::testing::TestParamInfo<ModeFormat>& p) {
    return "mode" + std::to_string(p.param.mode) + "_" + std::to_string(p.param.format);
}

class MaskBlend : public ::testing::TestWithParam<ModeFormat> {};

TEST_P(MaskBlend, MatchesReferenceOverRandomSurfaces) { RandomSweep(kMasks, GetParam().mode, GetParam().format); }

TEST_P(MaskBlend, MatchesReferenceForEverySourcePixel) {
    const auto [mode, format] = GetParam();
    ASSERT_EQ(DDFxInit(format, 31), DD_OK);
    for (std::uint16_t d : kDestinations)
        for (int level : {0, 2, 10, 16, 22, 31, 34, -3}) {
            if ((mode == 20 || mode == 33 || mode == 37) && level != 0) continue; // no level
            ASSERT_TRUE(Exhaustive(kMasks, BlendCall{mode, format, level, 0, 11, 31}, d));
        }
}

INSTANTIATE_TEST_SUITE_P(BothFormats, MaskBlend,
                         ::testing::Values(ModeFormat{20, 565}, ModeFormat{20, 555}, ModeFormat{30, 565},
                                           ModeFormat{30, 555}, ModeFormat{32, 565}, ModeFormat{32, 555},
                                           ModeFormat{33, 565}, ModeFormat{33, 555}, ModeFormat{37, 565},
                                           ModeFormat{37, 555}),
                         Name);

// The worked examples: s = pure red over d = pure green unless the row says otherwise. The level
// column is the effective level; the call passes twice that.
TEST(MaskBlendExamples, WorkedTable) {
    struct Row {
        FxMode mode;
        int format;
        std::uint16_t s, d;
        int effectiveLevel;
        std::uint16_t expected;
    };
    const Row rows[] = {
        {20, 565, 0xF800, 0x07E0, 0, 0x7BE0},  {37, 565, 0xF800, 0x07E0, 9, 0x7BE0},
        {20, 555, 0x7C00, 0x03E0, 3, 0x3DE0},  {37, 555, 0x7C00, 0x03E0, 0, 0x3DE0},
        {30, 565, 0xF800, 0x07E0, 0, 0xF800},  {30, 565, 0xF800, 0x07E0, 5, 0xBA40},
        {30, 565, 0xF800, 0x07E0, 8, 0x83E0},  {30, 565, 0xF800, 0x07E0, 12, 0x4DC0},
        {30, 565, 0xF800, 0x07E0, 15, 0x2F00}, {32, 565, 0xF800, 0x07E0, 3, 0xF800},
        {32, 565, 0xF800, 0x07E0, 4, 0xC1E0},  {32, 565, 0xF800, 0x07E0, 13, 0x4DC0},
        {33, 565, 0x0010, 0x0018, 0, 0x0028},  {33, 565, 0xF800, 0x0800, 0, 0x0000},
        {30, 565, 0x001F, 0x07E0, 5, 0x07E0},  {32, 565, 0x001F, 0x07E0, 5, 0x07E0},
        {33, 565, 0x001F, 0x07E0, 5, 0x07E0},  {37, 565, 0x001F, 0x07E0, 5, 0x07E0},
        // 555: bit 15 of the source passes through 30 and 32, is cleared by 20 and 37, and a red
        // sum carries into it in 33; a source that is the key but for bit 15 is drawn.
        {30, 555, 0xFC00, 0x03E0, 8, 0xC1E0},  {32, 555, 0xFC00, 0x83E0, 4, 0xE0E0},
        {20, 555, 0xFC00, 0x83E0, 0, 0x3DE0},  {37, 555, 0x801F, 0x03E0, 0, 0x01EF},
        {33, 555, 0x7C00, 0x0400, 0, 0x8000},  {30, 555, 0x801F, 0x0000, 0, 0x801F},
    };
    for (const Row& r : rows) {
        ASSERT_EQ(DDFxInit(r.format, 31), DD_OK);
        const BlendCall c{r.mode, r.format, 2 * r.effectiveLevel, 0, 0, 31};
        EXPECT_EQ(MaskReference(r.s, r.d, c).value_or(r.d), r.expected) << "reference, mode " << r.mode;
        EXPECT_EQ(OnePixel(r.mode, 2 * r.effectiveLevel, 0, r.s, r.d, r.format), r.expected)
            << "mode " << r.mode << " format " << r.format << " L " << r.effectiveLevel << " s " << Hex(r.s)
            << " d " << Hex(r.d);
    }
}

// Mode 20 at a destination two bytes past a 4-byte boundary: a lone first pixel, two pairs; widths 1
// and 2 are blended too. Key-coloured source pixels are blended by 20 and skipped by 37, and the
// two modes agree everywhere else.
TEST(MaskBlendPairs, EveryPixelOfARowOnceAndOnlyTheKeyDiffersFrom37) {
    ASSERT_EQ(DDFxInit(565, 31), DD_OK);
    for (int w : {5, 1, 2})
        for (int shift : {0, 1}) {
            GuardedSurface src(5, 1), d20(8, 1), d37(8, 1);
            for (int i = 0; i < 5; ++i) src.at(i, 0) = i == 2 ? 0x001F : 0xFFFF;
            for (int i = 0; i < 8; ++i) d20.at(i, 0) = d37.at(i, 0) = 0xF81F;
            int x = 1;
            if (((reinterpret_cast<std::uintptr_t>(&d20.at(1, 0)) & 3u) != 0) != (shift == 1)) x = 2;
            ASSERT_EQ(DDFxBlt(Args(src.surface(), d20.surface(), 20, {0, 0, w, 1}, x, 0)), DD_OK);
            ASSERT_EQ(DDFxBlt(Args(src.surface(), d37.surface(), 37, {0, 0, w, 1}, x, 0)), DD_OK);
            for (int i = 0; i < 8; ++i) {
                const bool inside = i >= x && i < x + w;
                const bool key = inside && i - x == 2;
                // half(0xFFFF) + half(0xF81F) = (15,31,15) + (15,0,15); half(0x001F) + half(0xF81F) = (15,0,30).
                const std::uint16_t want20 = !inside ? 0xF81F : key ? 0x781E : 0xF3FE;
                EXPECT_EQ(d20.at(i, 0), want20) << "mode 20 width " << w << " x " << x << " pixel " << i;
                EXPECT_EQ(d37.at(i, 0), key ? 0xF81F : want20) << "mode 37 width " << w << " x " << x << " pixel " << i;
            }
            EXPECT_TRUE(d20.GuardsIntact());
            EXPECT_TRUE(d37.GuardsIntact());
        }
}

// Effective levels outside 0..16 leave the level terms of the previous DDFxSetLevel call, and 30 and
// 32 blend with them; such a call does not change the terms either.
TEST(MaskBlendLevels, OutOfRangeLevelsBlendWithThePreviousTerms) {
    ASSERT_EQ(DDFxInit(565, 31), DD_OK);
    const std::uint16_t s = 0xF800, d = 0x07E0;
    for (FxMode mode : {30, 32}) {
        const std::uint16_t atFive = OnePixel(mode, 10, 0, s, d, 565);       // terms of 5 now set
        const std::uint16_t atTwelve = OnePixel(mode, 24, 0, s, d, 565);     // terms of 12 now set
        ASSERT_NE(atFive, atTwelve);
        for (int level : {34, 35, 100, INT_MAX, -2, -3, INT_MIN})
            EXPECT_EQ(OnePixel(mode, level, 0, s, d, 565), atTwelve) << "mode " << mode << " level " << level;
        OnePixel(mode, 10, 0, s, d, 565);
        EXPECT_EQ(OnePixel(mode, -40, 0, s, d, 565), atFive) << "mode " << mode;
        EXPECT_EQ(fxState.levelHalf, 0u);
        EXPECT_EQ(fxState.levelQuarter, fxState.quarterMask);
    }
    // Level −1 halves to 0: a keyed copy, whatever the terms were.
    OnePixel(30, 24, 0, s, d, 565);
    EXPECT_EQ(OnePixel(30, -1, 0, s, d, 565), s);
}

TEST(MaskBlendLevels, Mode32HasFourSteps) {
    ASSERT_EQ(DDFxInit(565, 31), DD_OK);
    const std::uint16_t s = 0xF800, d = 0x07E0;
    for (int L = 0; L <= 3; ++L) EXPECT_EQ(OnePixel(32, 2 * L, 0, s, d, 565), s) << L;
    for (int L = 12; L <= 16; ++L) EXPECT_EQ(OnePixel(32, 2 * L, 0, s, d, 565), 0x4DC0) << L;
    // Mode 30 at effective level 16 draws nothing, and so do level arguments 32 and 33.
    for (int level : {32, 33}) EXPECT_EQ(OnePixel(30, level, 0, s, d, 565), d) << level;
    EXPECT_EQ(OnePixel(30, 31, 0, s, d, 565), 0x2F00); // effective 15
}

} // namespace
