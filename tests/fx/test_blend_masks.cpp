// Blends by shifted masks, modes 20, 30, 32, 33, 37: the worked examples, each checked against the
// reference model and drawn by DDFxBlt, the pair walk of mode 20, and the previous-level-terms rule
// of modes 30 and 32. Random and exhaustive inputs are the registry's sweep (test_reference.cpp).
#include <gtest/gtest.h>

#include <climits>

#include "fx_reference.h"

namespace {

using namespace fxref;

// The worked examples: s = pure red over d = pure green unless the row says otherwise. The level
// column is the effective level; the call passes twice that.
TEST(MaskBlendExamplesPerPath, WorkedTable) {
    struct Row {
        FxMode mode;
        int format;
        std::uint16_t s, d;
        int effectiveLevel;
        std::uint16_t expected;
    };
    const Row rows[] = {
        {20, 565, 0xF800, 0x07E0, 0, 0x7BE0},
        {37, 565, 0xF800, 0x07E0, 9, 0x7BE0},
        {20, 555, 0x7C00, 0x03E0, 3, 0x3DE0},
        {37, 555, 0x7C00, 0x03E0, 0, 0x3DE0},
        {30, 565, 0xF800, 0x07E0, 0, 0xF800},
        {30, 565, 0xF800, 0x07E0, 5, 0xBA40},
        {30, 565, 0xF800, 0x07E0, 8, 0x83E0},
        {30, 565, 0xF800, 0x07E0, 12, 0x4DC0},
        {30, 565, 0xF800, 0x07E0, 15, 0x2F00},
        {32, 565, 0xF800, 0x07E0, 3, 0xF800},
        {32, 565, 0xF800, 0x07E0, 4, 0xC1E0},
        {32, 565, 0xF800, 0x07E0, 13, 0x4DC0},
        {33, 565, 0x0010, 0x0018, 0, 0x0028},
        {33, 565, 0xF800, 0x0800, 0, 0x0000},
        {30, 565, 0x001F, 0x07E0, 5, 0x07E0},
        {32, 565, 0x001F, 0x07E0, 5, 0x07E0},
        {33, 565, 0x001F, 0x07E0, 5, 0x07E0},
        {37, 565, 0x001F, 0x07E0, 5, 0x07E0},
        // 555: bit 15 of the source passes through 30 and 32, is cleared by 20 and 37, and a red
        // sum carries into it in 33; a source that is the key but for bit 15 is drawn.
        {30, 555, 0xFC00, 0x03E0, 8, 0xC1E0},
        {32, 555, 0xFC00, 0x83E0, 4, 0xE0E0},
        {20, 555, 0xFC00, 0x83E0, 0, 0x3DE0},
        {37, 555, 0x801F, 0x03E0, 0, 0x01EF},
        {33, 555, 0x7C00, 0x0400, 0, 0x8000},
        {30, 555, 0x801F, 0x0000, 0, 0x801F},
    };
    for (const Row& r : rows) {
        ASSERT_EQ(DDFxInit(r.format, 31), DD_OK);
        EXPECT_TRUE(PixelIs(OneCall(r.mode, r.format, 2 * r.effectiveLevel), r.s, r.d, r.expected));
    }
}

// Mode 20 at a destination two bytes past a 4-byte boundary: a lone first pixel, two pairs; widths 1
// and 2 are blended too. Key-coloured source pixels are blended by 20 and skipped by 37, and the
// two modes agree everywhere else.
TEST(MaskBlendPairsPerPath, EveryPixelOfARowOnceAndOnlyTheKeyDiffersFrom37) {
    ASSERT_EQ(DDFxInit(565, 31), DD_OK);
    for (int w : {5, 1, 2})
        for (int shift : {0, 1}) {
            GuardedSurface src(5, 1), d20(8, 1), d37(8, 1);
            for (int i = 0; i < 5; ++i)
                src.at(i, 0) = i == 2 ? 0x001F : 0xFFFF;
            for (int i = 0; i < 8; ++i)
                d20.at(i, 0) = d37.at(i, 0) = 0xF81F;
            int x = 1;
            if (((reinterpret_cast<std::uintptr_t>(&d20.at(1, 0)) & 3u) != 0) != (shift == 1)) x = 2;
            ASSERT_EQ(DDFxBlt(Args(src.surface(), d20.surface(), 20, {0, 0, w, 1}, x, 0)), DD_OK);
            ASSERT_EQ(DDFxBlt(Args(src.surface(), d37.surface(), 37, {0, 0, w, 1}, x, 0)), DD_OK);
            for (int i = 0; i < 8; ++i) {
                const bool inside = i >= x && i < x + w;
                const bool key = inside && i - x == 2;
                // half(0xFFFF) + half(0xF81F) = (15,31,15) + (15,0,15); half(0x001F) + half(0xF81F) =
                // (15,0,30).
                const std::uint16_t want20 = !inside ? 0xF81F : key ? 0x781E : 0xF3FE;
                EXPECT_EQ(d20.at(i, 0), want20) << "mode 20 width " << w << " x " << x << " pixel " << i;
                EXPECT_EQ(d37.at(i, 0), key ? 0xF81F : want20)
                    << "mode 37 width " << w << " x " << x << " pixel " << i;
            }
            EXPECT_TRUE(d20.GuardsIntact());
            EXPECT_TRUE(d37.GuardsIntact());
        }
}

// Effective levels outside 0..16 leave the level terms of the previous DDFxSetLevel call, and 30 and
// 32 blend with them; such a call does not change the terms either.
TEST(MaskBlendLevelsPerPath, OutOfRangeLevelsBlendWithThePreviousTerms) {
    ASSERT_EQ(DDFxInit(565, 31), DD_OK);
    const std::uint16_t s = 0xF800, d = 0x07E0;
    for (FxMode mode : {30, 32}) {
        const std::uint16_t atFive = OnePixel(mode, 565, s, d, 10);   // terms of 5 now set
        const std::uint16_t atTwelve = OnePixel(mode, 565, s, d, 24); // terms of 12 now set
        ASSERT_NE(atFive, atTwelve);
        for (int level : {34, 35, 100, INT_MAX, -2, -3, INT_MIN})
            EXPECT_EQ(OnePixel(mode, 565, s, d, level), atTwelve) << "mode " << mode << " level " << level;
        OnePixel(mode, 565, s, d, 10);
        EXPECT_EQ(OnePixel(mode, 565, s, d, -40), atFive) << "mode " << mode;
        EXPECT_EQ(fxState.levelHalf, 0u);
        EXPECT_EQ(fxState.levelQuarter, fxState.quarterMask);
    }
    // Level −1 halves to 0: a keyed copy, whatever the terms were.
    OnePixel(30, 565, s, d, 24);
    EXPECT_EQ(OnePixel(30, 565, s, d, -1), s);
}

TEST(MaskBlendLevelsPerPath, Mode32HasFourSteps) {
    ASSERT_EQ(DDFxInit(565, 31), DD_OK);
    const std::uint16_t s = 0xF800, d = 0x07E0;
    for (int L = 0; L <= 3; ++L)
        EXPECT_EQ(OnePixel(32, 565, s, d, 2 * L), s) << L;
    for (int L = 12; L <= 16; ++L)
        EXPECT_EQ(OnePixel(32, 565, s, d, 2 * L), 0x4DC0) << L;
    // Mode 30 at effective level 16 draws nothing, and so do level arguments 32 and 33.
    for (int level : {32, 33})
        EXPECT_EQ(OnePixel(30, 565, s, d, level), d) << level;
    EXPECT_EQ(OnePixel(30, 565, s, d, 31), 0x2F00); // effective 15
}

} // namespace
