// Shadow and lighten modes 60, 61, 62, 63/630, 64/640: the worked examples of both formats, each
// checked against the reference model and drawn by DDFxBlt; 555 bit 15; the level terms of mode
// 60. Random surfaces and every 16-bit destination (and source) pixel are the registry's sweep
// (test_reference.cpp).
#include <gtest/gtest.h>

#include "fx_reference.h"
#include "fx_test_support.h"

namespace {

using namespace fxref;

constexpr std::uint16_t kKey = 0x1F;

// The worked examples of both formats: mode 60 at the effective levels 1, 4, 8, 16 (level 2, 8,
// 16, 32 as passed), 61, 62, 63 and 64 under the source pixels that give m = 32, 20, 14, 8.
TEST(ShadowExamplesPerPath, Tables) {
    struct Row {
        int format;
        std::uint16_t d, l1, l4, l8, l16, m61, m62, m63, m32, m20, m14, m8;
    };
    const Row rows[] = {
        {565, 0x2104, 0x2104, 0x18C3, 0x1082, 0x0821, 0x3186, 0x1082, 0x4208, 0x8410, 0x528A, 0x39C7, 0x2104},
        {565, 0x8410, 0x7BCF, 0x630C, 0x4208, 0x0841, 0xC618, 0x4208, 0xFFFF, 0xFFFF, 0xFFFF, 0xE71C, 0x8410},
        {565, 0xFFFF, 0xF79E, 0xC618, 0x8410, 0x28E5, 0x7BEE, 0x7BEF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
        {565, 0x001F, 0x001E, 0x0018, 0x0010, 0x0005, 0x002E, 0x000F, 0x001F, 0x001F, 0x001F, 0x001F, 0x001F},
        {565, 0x07E0, 0x0780, 0x0600, 0x0400, 0x00E0, 0x0BC0, 0x03E0, 0x07E0, 0x07E0, 0x07E0, 0x07E0, 0x07E0},
        {555, 0x1084, 0x1084, 0x0C63, 0x0842, 0x0421, 0x18C6, 0x0842, 0x2108, 0x4210, 0x294A, 0x1CE7, 0x1084},
        {555, 0x4210, 0x3DEF, 0x318C, 0x2108, 0x0421, 0x6318, 0x2108, 0x7FFF, 0x7FFF, 0x7FFF, 0x739C, 0x4210},
        {555, 0x7FFF, 0x7BDE, 0x6318, 0x4210, 0x14A5, 0xBDEE, 0x3DEF, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF},
        {555, 0x001F, 0x001E, 0x0018, 0x0010, 0x0005, 0x002E, 0x000F, 0x001F, 0x001F, 0x001F, 0x001F, 0x001F},
        {555, 0x03E0, 0x03C0, 0x0300, 0x0200, 0x00A0, 0x05C0, 0x01E0, 0x03E0, 0x03E0, 0x03E0, 0x03E0, 0x03E0},
    };
    for (const Row& r : rows) {
        ASSERT_EQ(DDFxInit(r.format, kKey), DD_OK);
        const bool f5 = r.format == 555;
        const std::uint16_t anySource = 0x0000; // not the key; the factor of 64 comes from the cells below
        const struct {
            FxMode mode;
            int level;
            std::uint16_t s, want;
        } cells[] = {
            {60, 2, anySource, r.l1},
            {60, 8, anySource, r.l4},
            {60, 16, anySource, r.l8},
            {60, 32, anySource, r.l16},
            {60, 30, anySource, r.l16},
            {61, 0, anySource, r.m61},
            {62, 0, anySource, r.m62},
            {63, 0, anySource, r.m63},
            {64, 0, static_cast<std::uint16_t>(f5 ? 0x7C00 : 0xF800), r.m32},
            {64, 0, static_cast<std::uint16_t>(f5 ? 0x4000 : 0x8000), r.m20},
            {64, 0, static_cast<std::uint16_t>(f5 ? 0x2000 : 0x4000), r.m14},
            {64, 0, 0x0000, r.m8},
        };
        for (const auto& c : cells)
            EXPECT_TRUE(PixelIs(OneCall(c.mode, r.format, c.level), c.s, r.d, c.want));
    }
}

TEST(ShadowExamplesPerPath, KeyFactorAndBit15) {
    struct Case {
        FxMode mode;
        int format, level;
        std::uint16_t s, d, want;
    } cases[] = {
        // The key casts neither shadow nor light, in 64 too, where its red would set the factor.
        {60, 565, 32, 0x001F, 0xFFFF, 0xFFFF},
        {61, 555, 0, 0x001F, 0x7FFF, 0x7FFF},
        {64, 565, 0, 0x001F, 0x2104, 0x2104},
        {64, 565, 0, 0x07E0, 0x2104, 0x2104}, // no red: m = 8, unchanged
        // 555 bit 15 of the destination: through 60, cleared by 62, 630, 640, carried into by 61.
        {60, 555, 16, 0x0000, 0xC210, 0xA108},
        {60, 555, 0, 0x0000, 0x8000, 0x8000},
        {62, 555, 0, 0x0000, 0xFFFF, 0x3DEF},
        {63, 555, 0, 0x0000, 0xC210, 0x7FFF},
        {64, 555, 0, 0x0000, 0x8421, 0x0421},
        {61, 555, 0, 0x0000, 0x8421, 0x8421}, // c = 1 grows by 0: bit 15 stays
        {61, 555, 0, 0x0000, 0x7C00, 0xB800}, // red 31 + 15 = 46: bit 15 takes the carry
        {61, 555, 0, 0x0000, 0xFC00, 0x3800}, // ... and the carry out of bit 15 is lost
        // 555 bit 15 of the source enters m: 0xFFFF gives m = 56, and (19, 19, 19) wraps to (5, 5, 5).
        {64, 555, 0, 0xFFFF, 0x4E73, 0x14A5},
        {64, 555, 0, 0xFFFF, 0x0421, 0x1CE7},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(DDFxInit(c.format, kKey), DD_OK);
        EXPECT_TRUE(PixelIs(OneCall(c.mode, c.format, c.level), c.s, c.d, c.want));
    }
}

// Mode 60 sets the level terms before it locks and leaves them set; at an effective level outside
// 0..16 it shadows with the terms already in force.
TEST(ShadowLevelsPerPath, Mode60SetsTheTermsAndKeepsThemOutsideTheRange) {
    ASSERT_EQ(DDFxInit(565, kKey), DD_OK);
    EXPECT_EQ(OnePixel(60, 565, 0, 0xFFFF, 22), 0x62CC); // effective 11: (12, 22, 12)
    EXPECT_EQ(fxState.levelHalf, fxState.halfMask);
    EXPECT_EQ(fxState.levelQuarter, 0u);
    EXPECT_EQ(fxState.levelEighth, fxState.eighthMask);
    EXPECT_EQ(fxState.levelSixteenth, fxState.sixteenthMask);
    const std::uint16_t at11 = OnePixel(60, 565, 0, 0xFFFF, 22);
    EXPECT_EQ(OnePixel(60, 565, 0, 0xFFFF, 34), at11); // 17
    EXPECT_EQ(OnePixel(60, 565, 0, 0xFFFF, -2), at11); // -1
    EXPECT_EQ(OnePixel(60, 565, 0, 0xFFFF, 0), 0xFFFF);
    EXPECT_EQ(fxState.levelHalf | fxState.levelQuarter | fxState.levelEighth | fxState.levelSixteenth, 0u);

    // The terms are set even when the destination cannot be locked.
    std::vector<std::string> journal;
    JournalingSurface src("src", &journal), dst("dst", &journal);
    dst.lockResult = DDERR_SURFACELOST;
    EXPECT_EQ(DDFxBlt(Args(&src, &dst, 60, {0, 0, 4, 4}, 0, 0, 8)), DDERR_SURFACELOST);
    EXPECT_EQ(fxState.levelQuarter, fxState.quarterMask);
    EXPECT_EQ(fxState.levelHalf, 0u);
}

} // namespace
