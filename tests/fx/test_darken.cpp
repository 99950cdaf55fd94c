// Darken modes 40, 41, 50, 51/510, 52: the worked examples, each checked against the reference
// model and drawn by DDFxBlt; the level rules of 51 and 52. Random surfaces and every 16-bit
// source pixel are the registry's sweep (test_reference.cpp).
#include <gtest/gtest.h>

#include <climits>

#include "fx_reference.h"
#include "fx_test_support.h"

namespace {

using namespace fxref;

constexpr std::uint16_t kKey = 0x1F;

// The worked examples: one row per source pixel, the columns as the table of the darken modes
// gives them (51 at the unhalved levels 8, 16, 24, 32; 52 at the effective levels 4, 8, 15, 16).
TEST(DarkenExamplesPerPath, Table) {
    struct Row {
        int format;
        std::uint16_t s, m40, m41, l8, l16, l24, l32, e4, e8, e15;
    };
    const Row rows[] = {
        {565, 0xFFFF, 0x7BEF, 0x39E7, 0x39E7, 0x7BEF, 0xBDF7, 0xFFFF, 0xC618, 0x8410, 0x28E5},
        {565, 0x8410, 0x4208, 0x2104, 0x2104, 0x4208, 0x630C, 0x8410, 0x630C, 0x4208, 0x0841},
        {565, 0xF800, 0x7800, 0x3800, 0x3800, 0x7800, 0xB800, 0xF800, 0xC000, 0x8000, 0x2800},
        {555, 0x7FFF, 0x3DEF, 0x1CE7, 0x1CE7, 0x3DEF, 0x5EF7, 0x7FFF, 0x6318, 0x4210, 0x14A5},
        {555, 0x4210, 0x2108, 0x1084, 0x1084, 0x2108, 0x318C, 0x4210, 0x318C, 0x2108, 0x0421},
    };
    for (const Row& r : rows) {
        ASSERT_EQ(DDFxInit(r.format, kKey), DD_OK);
        const struct {
            FxMode mode;
            int level;
            std::uint16_t want;
        } cells[] = {{40, 0, r.m40},  {41, 0, r.m41},  {50, 0, r.m41}, {51, 8, r.l8},  {51, 16, r.l16},
                     {51, 24, r.l24}, {51, 32, r.l32}, {52, 8, r.e4},  {52, 16, r.e8}, {52, 30, r.e15},
                     {52, 31, r.e15}, {52, 32, r.e15}, {52, 33, r.e15}};
        for (const auto& cell : cells)
            EXPECT_TRUE(PixelIs(OneCall(cell.mode, r.format, cell.level), r.s, 0x1234, cell.want));
    }
}

TEST(DarkenExamplesPerPath, KeyBit15AndTheEndsOfTheLevels) {
    struct Case {
        FxMode mode;
        int format, level;
        std::uint16_t s, want; // destination before: 0x1234
    } cases[] = {
        {40, 565, 0, 0x001F, 0x000F}, // 40 and 41 have no key: the key colour is darkened too
        {41, 555, 0, 0x001F, 0x0007},
        {50, 565, 0, 0x001F, 0x1234}, // the keyed modes leave the destination under the key
        {51, 555, 32, 0x001F, 0x1234},
        {52, 565, 8, 0x001F, 0x1234},
        {51, 555, 1, 0x7FFF, 0x0000},  // floor(31 / 32) = 0 in every channel
        {51, 555, 32, 0xFFFF, 0x7FFF}, // bit 15 is not a channel: the pack clears it
        {51, 565, 0, 0xFFFF, 0x0000},
        {52, 555, 0, 0xFFFF, 0xFFFF},   // effective level 0 copies, bit 15 included
        {52, 555, 16, 0xFFFF, 0xC210},  // ceil(c / 2) = 16, bit 15 passes through
        {40, 555, 0, 0xFFFF, 0x3DEF},   // a shift and mask clear bit 15
        {510, 565, 64, 0xFFFF, 0x7FFF}, // 510 named directly: the 555 rule at the halved level 32
        // The ends of 51's range draw: 0 gives black, 32 the source itself.
        {51, 565, 0, 0x8410, 0x0000},
        {51, 565, 32, 0x8410, 0x8410},
        {510, 565, 65, 0x4210, 0x4210}, // halved to 32
    };
    for (const Case& c : cases) {
        ASSERT_EQ(DDFxInit(c.format, kKey), DD_OK);
        EXPECT_TRUE(PixelIs(OneCall(c.mode, c.format, c.level), c.s, 0x1234, c.want));
    }
}

// Mode 51 multiplies in the spread layout, which has room for c × 32 only: other levels are
// refused before anything is locked, nothing drawn (the ends of the range draw: the examples above).
TEST(DarkenLevels, Mode51RefusesLevelsOutside0To32BeforeLocking) {
    struct Case {
        FxMode mode;
        int format, level;
    } cases[] = {{51, 565, -1},      {51, 565, 33},      {51, 555, -3},  {51, 555, 35},
                 {51, 565, INT_MIN}, {51, 555, INT_MAX}, {510, 565, 66}, {510, 555, -2}};
    for (const Case& c : cases) {
        ASSERT_EQ(DDFxInit(c.format, kKey), DD_OK);
        std::vector<std::string> journal;
        JournalingSurface src("src", &journal, 4, 4, c.format), dst("dst", &journal, 4, 4, c.format);
        const HRESULT hr = DDFxBlt(Args(&src, &dst, c.mode, {0, 0, 4, 4}, 0, 0, c.level));
        EXPECT_EQ(hr, DDERR_INVALIDPARAMS) << "mode " << c.mode << " level " << c.level;
        EXPECT_EQ(src.locks + dst.locks, 0) << "mode " << c.mode << " level " << c.level;
    }
}

// Effective levels outside 0..16 keep the level terms of the previous DDFxSetLevel.
TEST(DarkenLevelsPerPath, Mode52OutsideTheRangeUsesThePreviousTerms) {
    for (int format : {565, 555}) {
        ASSERT_EQ(DDFxInit(format, kKey), DD_OK);
        const std::uint16_t white = format == 565 ? 0xFFFF : 0x7FFF;
        const std::uint16_t atFour = format == 565 ? 0xC618 : 0x6318; // effective level 4
        const std::uint16_t atEight = format == 565 ? 0x8410 : 0x4210;
        EXPECT_EQ(OnePixel(52, format, white, 0, 9), atFour);  // sets the terms of 4
        EXPECT_EQ(OnePixel(52, format, white, 0, 34), atFour); // 17: kept
        EXPECT_EQ(OnePixel(52, format, white, 0, -2), atFour); // -1: kept
        DDFxSetLevel(8);
        EXPECT_EQ(OnePixel(52, format, white, 0, 99), atEight);
        EXPECT_EQ(fxState.levelHalf, fxState.halfMask);
        EXPECT_EQ(fxState.levelQuarter, 0u);
    }
}

} // namespace
