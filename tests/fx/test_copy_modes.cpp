// The copy modes: 5 (plain) and 12 (keyed) against a per-pixel reference over every small width,
// both destination alignments and both source alignments; 0, 4 and 10 through BltFast.
#include <gtest/gtest.h>

#include "fx_test_support.h"

namespace {

using namespace fx;
using namespace fxtest;

struct CopyCase {
    FxMode mode;
    int format;
};

class SoftwareCopy : public ::testing::TestWithParam<CopyCase> {};

TEST_P(SoftwareCopy, MatchesReferenceForEveryWidthAndAlignment) {
    const CopyCase c = GetParam();
    ASSERT_EQ(DDFxInit(c.format, 31), DD_OK);
    PixelSource rng(static_cast<std::uint32_t>(c.mode * 1000 + c.format));
    for (int w = 1; w <= 9; ++w)
        for (int dx = 0; dx < 2; ++dx)
            for (int sx = 0; sx < 2; ++sx) {
                GuardedSurface src(12, 4, c.format), dst(14, 5, c.format);
                rng.Fill(src);
                rng.Fill(dst);
                auto want = dst.Pixels();
                const RECT r{sx, 1, sx + w, 4};
                const int x = 1 + dx, y = 2; // x = 1 starts 2 bytes past a 4-byte boundary
                for (int j = 0; j < 3; ++j)
                    for (int i = 0; i < w; ++i) {
                        const std::uint16_t p = src.at(sx + i, 1 + j);
                        if (c.mode == 5 || p != 31) want[static_cast<std::size_t>((y + j) * 14 + x + i)] = p;
                    }
                ASSERT_EQ(DDFxBlt(Args(src.surface(), dst.surface(), c.mode, r, x, y)), DD_OK);
                char ctx[96];
                std::snprintf(ctx, sizeof ctx, "mode %d format %d width %d x %d srcLeft %d", c.mode, c.format, w, x, sx);
                ASSERT_TRUE(SamePixels(want, dst.Pixels(), 14, c.format, ctx));
                ASSERT_TRUE(dst.GuardsIntact()) << ctx;
                ASSERT_TRUE(src.GuardsIntact()) << ctx;
            }
}

INSTANTIATE_TEST_SUITE_P(BothFormats, SoftwareCopy,
                         ::testing::Values(CopyCase{5, 565}, CopyCase{5, 555}, CopyCase{12, 565}, CopyCase{12, 555}),
                         [](const auto& p) {
                             return "mode" + std::to_string(p.param.mode) + "_" + std::to_string(p.param.format);
                         });

TEST(KeyedCopy, AllKeyLeavesDestinationAndBit15IsNotTheKey) {
    ASSERT_EQ(DDFxInit(555, 31), DD_OK);
    GuardedSurface src(4, 2, 555), dst(4, 2, 555);
    for (int x = 0; x < 4; ++x) {
        src.at(x, 0) = 0x001F;
        src.at(x, 1) = 0x801F; // differs from the key only in the unused bit
        dst.at(x, 0) = dst.at(x, 1) = 0x1111;
    }
    ASSERT_EQ(DDFxBlt(Args(src.surface(), dst.surface(), 12, {0, 0, 4, 2})), DD_OK);
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(dst.at(x, 0), 0x1111);
        EXPECT_EQ(dst.at(x, 1), 0x801F);
    }
}

TEST(DriverModes, Modes0And4CopyAndMode10UsesTheSurfacesOwnKey) {
    ASSERT_EQ(DDFxInit(565, 31), DD_OK);
    GuardedSurface src(3, 1), dst(5, 2);
    src.at(0, 0) = 0x0000; // black
    src.at(1, 0) = 0x001F; // the library's colorKey
    src.at(2, 0) = 0xF800;
    for (FxMode m : {0, 4}) {
        for (int x = 0; x < 5; ++x) dst.at(x, 1) = 0x5555;
        ASSERT_EQ(DDFxBlt(Args(src.surface(), dst.surface(), m, {0, 0, 3, 1}, 1, 1)), DD_OK);
        EXPECT_EQ(dst.Pixels(), (std::vector<std::uint16_t>{0, 0, 0, 0, 0, 0x5555, 0x0000, 0x001F, 0xF800, 0x5555}));
    }
    const DDCOLORKEY black{0, 0};
    ASSERT_EQ(src.surface()->SetColorKey(DDCKEY_SRCBLT, &black), DD_OK);
    for (int x = 0; x < 5; ++x) dst.at(x, 1) = 0x5555;
    ASSERT_EQ(DDFxBlt(Args(src.surface(), dst.surface(), 10, {0, 0, 3, 1}, 1, 1)), DD_OK);
    EXPECT_EQ(dst.Pixels(), (std::vector<std::uint16_t>{0, 0, 0, 0, 0, 0x5555, 0x5555, 0x001F, 0xF800, 0x5555}));
    // BltFast fits nothing: a rectangle past the destination is refused and draws nothing.
    EXPECT_EQ(DDFxBlt(Args(src.surface(), dst.surface(), 0, {0, 0, 3, 1}, 3, 1)), DDERR_INVALIDRECT);
    EXPECT_EQ(dst.at(3, 1), 0xF800);
    EXPECT_TRUE(dst.GuardsIntact());
}

} // namespace
