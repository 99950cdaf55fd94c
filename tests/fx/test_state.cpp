// FxState set-up: masks, level terms, tables, and the spread / saturate / pack conversions.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "fx_internal.h"
#include "fx_test_support.h"

namespace {

using namespace fx;

// The shift masks cover two 16-bit pixels per word, so the low half repeats in the high half. Each
// clears the top bits that a right shift drags in from the neighbouring channel: quarter for 565
// is 0x39E7, which leaves 3 of 5 red bits, 4 of 6 green and 3 of 5 blue. The green columns differ
// by format because 565 has one more green bit.
struct MaskRow {
    int format;
    std::uint32_t half, quarter, eighth, sixteenth, green, greenMax, greenOverflow;
};

TEST(FxInit, MasksForEachFormat) {
    const MaskRow rows[] = {
        {565, 0x7BEF7BEF, 0x39E739E7, 0x18E318E3, 0x08610861, 0x7E0, 0xFC00, 0x30000},
        {555, 0x3DEF3DEF, 0x1CE71CE7, 0x0C630C63, 0x04210421, 0x3E0, 0x7C00, 0x18000},
    };
    for (const MaskRow& r : rows) {
        SCOPED_TRACE(r.format);
        ASSERT_EQ(DDFxInit(r.format, 31), DD_OK);
        EXPECT_EQ(static_cast<int>(fxState.format), r.format);
        EXPECT_EQ(fxState.colorKey, 31);
        EXPECT_EQ(fxState.halfMask, r.half);
        EXPECT_EQ(fxState.quarterMask, r.quarter);
        EXPECT_EQ(fxState.eighthMask, r.eighth);
        EXPECT_EQ(fxState.sixteenthMask, r.sixteenth);
        EXPECT_EQ(fxState.greenMask, r.green);
        EXPECT_EQ(fxState.blueMask, 0x1Fu);
        EXPECT_EQ(fxState.redMax, 0x1Fu);
        EXPECT_EQ(fxState.greenMax, r.greenMax);
        // Blue sits at bits 21 to 25 of the spread word in both formats, so its limits are
        // literals here, not columns: 31 << 21 is 0x3E00000, and the overflow mask covers the two
        // bits above it.
        EXPECT_EQ(fxState.blueMax, 0x3E00000u);
        EXPECT_EQ(fxState.redOverflow, 0x60u);
        EXPECT_EQ(fxState.greenOverflow, r.greenOverflow);
        EXPECT_EQ(fxState.blueOverflow, 0xC000000u);
    }
    // The byte-swapped 565 has the 565 masks: its ops compute on native values.
    ASSERT_EQ(DDFxInit(565, 31), DD_OK);
    // A context of its own leaves fxState holding the 565 masks set just before, which the loop
    // below compares against.
    FxContext swapped;
    ASSERT_EQ(FxInit(swapped, FxFormat::Rgb565Swapped, 0xF81F), DD_OK);
    EXPECT_EQ(swapped.format, FxFormat::Rgb565Swapped);
    EXPECT_EQ(swapped.colorKey, 0xF81F); // kept as given
    for (auto m : {&FxState::halfMask, &FxState::quarterMask, &FxState::eighthMask, &FxState::sixteenthMask,
                   &FxState::greenMask, &FxState::blueMask, &FxState::greenMax, &FxState::greenOverflow,
                   &FxState::redOverflow, &FxState::blueMax})
        EXPECT_EQ(swapped.*m, fxState.*m);
    // Full red halves to 15 in both pixels of a 565 pair and nothing leaks into green.
    EXPECT_EQ((0xF800F800u >> 1) & 0x7BEF7BEFu, 0x78007800u);
}

// The message callback is a plain function with no user argument, so the text comes back through
// this variable. The test clears it before each call it checks, so text from an earlier call
// cannot satisfy the comparison.
std::string lastMessage;
void CaptureMessage(const char* text, const char*, std::uint32_t) {
    lastMessage = text;
}

TEST(FxInit, UnsupportedFormatShowsBoxAndKeepsMasks) {
    FxSetMessageBox(CaptureMessage);
    fxState = FxState{}; // as at program start
    lastMessage.clear();
    EXPECT_EQ(DDFxInit(8, 31), DDERR_INVALIDPARAMS);
    EXPECT_EQ(lastMessage, "Bad Mode...555 or 565 supported");
    EXPECT_EQ(fxState.format, FxFormat::None);
    EXPECT_EQ(fxState.halfMask, 0u);
    ASSERT_TRUE(fxState.blendLut); // the rest of the set-up still ran
    EXPECT_EQ(fxState.cosTable[0], 128);

    // The classic call knows 565 and 555 only: the byte-swapped format's number is as unknown to
    // it as any other.
    for (std::int32_t other : {24, 5650}) {
        SCOPED_TRACE(other);
        // Starting each round from 555 with key 31 makes the outcome visible: a refused format
        // leaves format and masks alone, yet the new key 7 is still stored.
        ASSERT_EQ(DDFxInit(555, 31), DD_OK);
        lastMessage.clear();
        EXPECT_EQ(DDFxInit(other, 7), DDERR_INVALIDPARAMS);
        EXPECT_EQ(lastMessage, "Bad Mode...555 or 565 supported");
        EXPECT_EQ(fxState.format, FxFormat::Rgb555); // the earlier format's masks stay
        EXPECT_EQ(fxState.halfMask, 0x3DEF3DEFu);
        EXPECT_EQ(fxState.colorKey, 7);
    }
    FxSetMessageBox(nullptr);
}

TEST(FxInit, BlendLutMatchesFormulaAndExamples) {
    ASSERT_EQ(DDFxInit(565, 31), DD_OK);
    // Index layout is 32 x 32 entries per level: L picks the block, s the row, d the column. L
    // runs from 0 to 32 inclusive and weighs the destination, so 0 gives pure source and 32 pure
    // destination.
    const auto lut = [](int L, int s, int d) {
        return fxState.blendLut[static_cast<std::size_t>(L * 1024 + s * 32 + d)];
    };
    EXPECT_EQ(lut(0, 31, 0), 31);
    EXPECT_EQ(lut(32, 31, 0), 0);
    EXPECT_EQ(lut(32, 0, 31), 31);
    EXPECT_EQ(lut(16, 31, 0), 15);
    EXPECT_EQ(lut(16, 31, 31), 30);
    EXPECT_EQ(lut(1, 31, 31), 30);
    EXPECT_EQ(lut(8, 20, 10), 17);
    EXPECT_EQ(lut(0, 0, 0), 0);
    for (int L = 0; L <= 32; ++L)
        for (int s = 0; s < 32; ++s)
            for (int d = 0; d < 32; ++d) {
                // The two products are divided separately, and each drops its fraction. Blending
                // 31 with 31 at level 16 therefore gives 15 + 15 = 30, not 31; at level 8, 20 over
                // 10 gives 15 + 2 = 17.
                const int want = (32 - L) * s / 32 + L * d / 32;
                ASSERT_EQ(lut(L, s, d), want) << L << " " << s << " " << d;
                ASSERT_LE(want, 31);
            }
}

TEST(FxInit, SineAndCosineTables) {
    ASSERT_EQ(DDFxInit(565, 31), DD_OK);
    struct Row {
        int k, sin, cos;
    };
    // Entries are 128 times the function, cut toward zero: 45 degrees gives 90.5, stored as 90,
    // and sine at 719 gives -2. Exact values may land one lower, as with sine 30 at 63 and sine 90
    // at 127. Index 360 is not a copy of index 0: cosine is 127 there, against 128.
    const Row rows[] = {{0, 0, 128},   {1, 2, 127},   {30, 63, 110},  {45, 90, 90},
                        {60, 110, 64}, {90, 127, 0},  {180, 0, -127}, {270, -127, 0},
                        {360, 0, 127}, {450, 127, 0}, {719, -2, 127}};
    for (const Row& r : rows) {
        EXPECT_EQ(fxState.sinTable[r.k], r.sin) << r.k;
        EXPECT_EQ(fxState.cosTable[r.k], r.cos) << r.k;
    }
    for (int k = 1; k < kAngleTableSize; ++k) {
        EXPECT_LE(std::abs(fxState.cosTable[k]), 127) << k; // only cos 0 reaches 128
        EXPECT_LE(std::abs(fxState.sinTable[k]), 127) << k;
    }
}

// The level is read as a sum of sixteenths: 8 turns on the half term, 4 the quarter, 2 the eighth,
// 1 the sixteenth, so 11 = 8 + 2 + 1 leaves only the quarter off. Level 16 has none of those low
// bits set and needs its own case; it gives the same terms as 15.
TEST(FxSetLevel, TermsPerBitAndOutOfRangeKeepsPrevious) {
    ASSERT_EQ(DDFxInit(565, 31), DD_OK);
    const std::uint32_t H = fxState.halfMask, Q = fxState.quarterMask, E = fxState.eighthMask,
                        S = fxState.sixteenthMask;
    struct Row {
        int level;
        std::uint32_t h, q, e, s;
    };
    const Row rows[] = {{0, 0, 0, 0, 0},  {1, 0, 0, 0, S},  {4, 0, Q, 0, 0}, {8, H, 0, 0, 0},
                        {11, H, 0, E, S}, {15, H, Q, E, S}, {16, H, Q, E, S}};
    for (const Row& r : rows) {
        DDFxSetLevel(r.level);
        EXPECT_EQ(fxState.levelHalf, r.h) << r.level;
        EXPECT_EQ(fxState.levelQuarter, r.q) << r.level;
        EXPECT_EQ(fxState.levelEighth, r.e) << r.level;
        EXPECT_EQ(fxState.levelSixteenth, r.s) << r.level;
    }
    // Level 4 leaves exactly one term on, so kept terms differ from both cleared and full ones.
    // The bad values also catch masking to the low four bits in place of a range check: 17 would
    // act as 1, 1000 as 8, -1 as 15 and -16 as 0.
    DDFxSetLevel(4);
    for (int bad : {17, -1, 1000, -16}) {
        DDFxSetLevel(bad);
        EXPECT_EQ(fxState.levelHalf, 0u) << bad;
        EXPECT_EQ(fxState.levelQuarter, Q) << bad;
        EXPECT_EQ(fxState.levelEighth, 0u) << bad;
        EXPECT_EQ(fxState.levelSixteenth, 0u) << bad;
    }
}

// Channels of a pixel by the format table, and the spread word they make.
template <class F> void Split(std::uint32_t p, std::uint32_t& r, std::uint32_t& g, std::uint32_t& b) {
    // Red needs no mask in 565 because callers pass values below 0x10000. In 555 the mask by 31 is
    // needed to drop bit 15, which lies just above red.
    if constexpr (F::format == FxFormat::Rgb565) {
        r = p >> 11;
        g = (p >> 5) & 63;
    } else {
        r = (p >> 10) & 31;
        g = (p >> 5) & 31;
    }
    b = p & 31;
}

// In the spread word red is lowest, at bit 0, with green from bit 10 and blue from bit 21. The
// gaps give each channel room to grow: a doubled red of 62 reaches bit 5, well short of green.
template <class F> void CheckConversionsExhaustively() {
    const std::uint32_t gMax = F::format == FxFormat::Rgb565 ? 63 : 31;
    for (std::uint32_t p = 0; p < 0x10000; ++p) {
        std::uint32_t r, g, b;
        Split<F>(p, r, g, b);
        const std::uint32_t v = F::Spread(p);
        ASSERT_EQ(v, r | (g << 10) | (b << 21)) << std::hex << p;
        // Pack undoes spread (555 drops the unused bit 15).
        ASSERT_EQ(F::Pack(v), F::format == FxFormat::Rgb565 ? p : (p & 0x7FFF)) << std::hex << p;
        // Doubling overflows channel by channel; saturation clamps each at its own maximum.
        const std::uint32_t sat = FxSaturate<F>(v * 2);
        std::uint32_t r2, g2, b2;
        // The saturated word may still carry overflow bits above a channel, so the check goes
        // through Pack, which discards them.
        Split<F>(F::Pack(sat), r2, g2, b2);
        ASSERT_EQ(r2, std::min<std::uint32_t>(2 * r, 31u)) << std::hex << p;
        ASSERT_EQ(g2, std::min<std::uint32_t>(2 * g, gMax)) << std::hex << p;
        ASSERT_EQ(b2, std::min<std::uint32_t>(2 * b, 31u)) << std::hex << p;
    }
}

TEST(SpreadLayout, ExhaustiveOverAllPixels565) {
    CheckConversionsExhaustively<Fmt565>();
}
TEST(SpreadLayout, ExhaustiveOverAllPixels555) {
    CheckConversionsExhaustively<Fmt555>();
}

TEST(SpreadLayout, WorkedExamples) {
    // 0x8410 is red 16, green 32, blue 16. Doubled, each channel is one past its maximum with its
    // own bits all zero, so only the overflow bit tells saturation to fill the field.
    EXPECT_EQ(Fmt565::Spread(0x8410), 0x02008010u);
    EXPECT_EQ(Fmt565::Spread(0x8410) * 2, 0x04010020u);
    EXPECT_EQ(FxSaturate<Fmt565>(0x04010020u), 0x07E1FC3Fu);
    EXPECT_EQ(Fmt565::Pack(0x07E1FC3Fu), 0xFFFF);
    // Blue has the same place in both formats, so one pair of expected values serves both.
    for (auto [sat, pack] : {std::pair{FxSaturate<Fmt565>(Fmt565::Spread(0x10) * 2),
                                       Fmt565::Pack(FxSaturate<Fmt565>(Fmt565::Spread(0x10) * 2))},
                             std::pair{FxSaturate<Fmt555>(Fmt555::Spread(0x10) * 2),
                                       Fmt555::Pack(FxSaturate<Fmt555>(Fmt555::Spread(0x10) * 2))}}) {
        EXPECT_EQ(sat, 0x07E00000u); // the carry left in bit 26 does not reach green
        EXPECT_EQ(pack, 0x001F);
    }
    EXPECT_EQ(Fmt555::Spread(0x7FFF), 0x03E07C1Fu);
    EXPECT_EQ(FxSaturate<Fmt555>(Fmt555::Spread(0x7FFF) * 2), 0x07E0FC3Fu);
    EXPECT_EQ(Fmt555::Pack(0x07E0FC3Fu), 0x7FFF);
    // The traits agree with the masks DDFxInit puts in FxState.
    ASSERT_EQ(DDFxInit(565, 31), DD_OK);
    EXPECT_EQ(fxState.redMax | fxState.greenMax | fxState.blueMax, Fmt565::fields);
    EXPECT_EQ(fxState.redOverflow | fxState.greenOverflow | fxState.blueOverflow, Fmt565::overflow);
    ASSERT_EQ(DDFxInit(555, 31), DD_OK);
    EXPECT_EQ(fxState.redMax | fxState.greenMax | fxState.blueMax, Fmt555::fields);
    EXPECT_EQ(fxState.redOverflow | fxState.greenOverflow | fxState.blueOverflow, Fmt555::overflow);
}

TEST(FxModeTable, NamesAndVariants) {
    EXPECT_STREQ(FxModeName(0), "BltFast");
    EXPECT_STREQ(FxModeName(12), "Asm Blit + Color Keying + RECTANGLE");
    EXPECT_STREQ(FxModeName(50), "Darken 50%+ Color Keying");
    EXPECT_STREQ(FxModeName(77), "Replace Orange");
    EXPECT_STREQ(FxModeName(1), "Asm Blit");
    for (FxMode unnamed : {2, 15, 78, 79, 140, 310, 770, -1, 1000})
        EXPECT_EQ(FxModeName(unnamed), nullptr) << unnamed;
    // The named numbers are the classic ones the title shows: below 100, each with a title of its
    // own, never a 555 variant, and each reaching a row in the 555 set-up.
    std::set<std::string> titles;
    for (const FxModeEntry& e : FxModes()) {
        if (!e.name) continue;
        EXPECT_LT(e.mode, 100) << e.mode;
        EXPECT_FALSE(e.FixedFormat()) << e.mode;
        EXPECT_TRUE(titles.insert(e.name).second) << "title twice: " << e.name;
        // RunsAs gives the number a mode runs under in the 555 set-up, and that number must have a
        // row. Asking the found row again must give the same number, so the mapping settles after
        // one step.
        const FxModeEntry* v = FxModeFind(e.RunsAs(FxFormat::Rgb555));
        ASSERT_NE(v, nullptr) << e.mode;
        EXPECT_EQ(v->RunsAs(FxFormat::Rgb555), e.RunsAs(FxFormat::Rgb555)) << e.mode;
    }
}

} // namespace
