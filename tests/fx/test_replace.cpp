// Colour replacement modes 70..77 (565) and 700..770 (555): the worked examples of both formats,
// each checked against the reference model and drawn by DDFxBlt; lowLevel; 555 bit 15 of the
// source. Random surfaces and every 16-bit source pixel are the registry's sweep
// (test_reference.cpp).
#include <gtest/gtest.h>

#include "fx_reference.h"
#include "fx_test_support.h"

namespace {

using namespace fxref;

constexpr std::uint16_t kKey = 0x1F;

constexpr const char* kHues[8] = {"blue",     "green",     "red",  "blue green",
                                  "blue red", "red green", "grey", "orange"};

// The worked examples: 565 at any level (run at 0 and at 32), 555 at level 16 (lowLevel 0) and 15
// (lowLevel 1), modes named 70..77 and run as 700..770.
TEST(ReplaceExamplesPerPath, Tables) {
    struct Row {
        int format;
        unsigned lowLevel;
        std::uint16_t s;
        std::uint16_t want[8];
    };
    const Row rows[] = {
        {565, 0, 0xF800, {0x001F, 0x07C0, 0xF800, 0x07DF, 0xF81F, 0xFFC0, 0xFFDF, 0xFBC0}},
        {565, 0, 0xFFFF, {0x001F, 0x07C0, 0xF800, 0x07DF, 0xF81F, 0xFFC0, 0xFFDF, 0xFBC0}},
        {565, 0, 0x8410, {0x0010, 0x0400, 0x8000, 0x0410, 0x8010, 0x8400, 0x8410, 0x8200}},
        {565, 0, 0x4A69, {0x0009, 0x0240, 0x4800, 0x0249, 0x4809, 0x4A40, 0x4A49, 0x4900}},
        {565, 0, 0x07E0, {0, 0, 0, 0, 0, 0, 0, 0}},
        {555, 0, 0x7C00, {0x001F, 0x03E0, 0x7C00, 0x03FF, 0x7C1F, 0x7FE0, 0x7FFF, 0x7DE0}},
        {555, 1, 0x7C00, {0x000F, 0x01E0, 0x3C00, 0x01EF, 0x3C0F, 0x3DE0, 0x3DEF, 0x3CE0}},
        {555, 0, 0x4210, {0x0010, 0x0200, 0x4000, 0x0210, 0x4010, 0x4200, 0x4210, 0x4100}},
        {555, 1, 0x4210, {0x0008, 0x0100, 0x2000, 0x0108, 0x2008, 0x2100, 0x2108, 0x2080}},
        {555, 0, 0x2529, {0x0009, 0x0120, 0x2400, 0x0129, 0x2409, 0x2520, 0x2529, 0x2480}},
        {555, 1, 0x2529, {0x0004, 0x0080, 0x1000, 0x0084, 0x1004, 0x1080, 0x1084, 0x1040}},
        {555, 1, 0x0400, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Row& r : rows) {
        ASSERT_EQ(DDFxInit(r.format, kKey), DD_OK);
        const std::vector<int> levels =
            r.format == 565 ? std::vector<int>{0, 32} : std::vector<int>{r.lowLevel ? 15 : 16};
        for (int i = 0; i < 8; ++i)
            for (int level : levels)
                EXPECT_TRUE(PixelIs(OneCall(70 + i, r.format, level), r.s, 0x5A5A, r.want[i])) << kHues[i];
    }
}

TEST(ReplaceExamplesPerPath, KeyLevelsAndBit15) {
    struct Case {
        FxMode mode;
        int format, level;
        std::uint16_t s, want; // destination before: 0x5A5A
    } cases[] = {
        {70, 565, 0, 0x001F, 0x5A5A}, // the key leaves the destination, in every format
        {760, 555, 32, 0x001F, 0x5A5A}, {76, 565, 0, 0xFFFF, 0xFFDF}, // green 62 of 63
        {77, 565, 0, 0xF800, 0xFBC0},                                 // red 31, green 30 of 63
        {77, 565, 0, 0x8410, 0x8200},  // orange followed through: red 16, green (16 >> 1) × 2
        {77, 555, 15, 0x7C00, 0x3CE0}, // q = 15: red 15, green 7
        {77, 555, 16, 0x7C00, 0x7DE0},  {76, 555, 15, 0x7C00, 0x3DEF}, // effective level 7: half brightness
        {76, 555, 16, 0x7C00, 0x7FFF},                                 // 8: full
        {76, 555, -3, 0x7C00, 0x3DEF},                                 // negative levels halve too
        {76, 555, 16, 0xFC00, 0x041F}, // bit 15 enters q: 63, the copies overlap
        {76, 555, 15, 0xFC00, 0x7FFF}, // q = 31
        {72, 555, 16, 0x8000, 0x8000}, // q = 32: red 32 << 10 is bit 15
    };
    for (const Case& c : cases) {
        ASSERT_EQ(DDFxInit(c.format, kKey), DD_OK);
        EXPECT_TRUE(PixelIs(OneCall(c.mode, c.format, c.level), c.s, 0x5A5A, c.want));
    }
}

// lowLevel is recorded only by calls naming 70..79; a 555 number named directly runs with the
// flag that the last such call left.
TEST(ReplaceLowLevelPerPath, NamedVariantsUseTheLastRecordedFlag) {
    ASSERT_EQ(DDFxInit(555, kKey), DD_OK);
    OnePixel(70, 555, 0x7C00, 0, 15); // records lowLevel 1
    EXPECT_EQ(fxState.lowLevel, 1);
    EXPECT_EQ(OnePixel(760, 555, 0x7C00, 0, 32), 0x3DEF); // not recorded: still half
    EXPECT_EQ(fxState.lowLevel, 1);
    OnePixel(79, 555, 0x7C00, 0, 32); // no handler (790), but the flag is recorded: 0
    EXPECT_EQ(fxState.lowLevel, 0);
    EXPECT_EQ(OnePixel(760, 555, 0x7C00, 0, 0), 0x7FFF);

    // 565 records the flag as well, and ignores it.
    ASSERT_EQ(DDFxInit(565, kKey), DD_OK);
    EXPECT_EQ(OnePixel(76, 565, 0xF800, 0, 15), 0xFFDF);
    EXPECT_EQ(fxState.lowLevel, 1);
}

} // namespace
