// The copy modes' own cases: a keyed copy under an all-key source and a source that is the key but
// for 555 bit 15; 0, 4 and 10 through BltFast (10 keyed by the source surface's own key). Every
// width, both alignments of source and destination and clipping are the registry's sweep
// (test_reference.cpp).
#include <gtest/gtest.h>

#include "fx_test_support.h"

namespace {

using namespace fx;
using namespace fxtest;

TEST(KeyedCopyPerPath, AllKeyLeavesDestinationAndBit15IsNotTheKey) {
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

TEST(DriverModesPerPath, Modes0And4CopyAndMode10UsesTheSurfacesOwnKey) {
    ASSERT_EQ(DDFxInit(565, 31), DD_OK);
    GuardedSurface src(3, 1), dst(5, 2);
    src.at(0, 0) = 0x0000; // black
    src.at(1, 0) = 0x001F; // the library's colorKey
    src.at(2, 0) = 0xF800;
    for (FxMode m : {0, 4}) {
        for (int x = 0; x < 5; ++x)
            dst.at(x, 1) = 0x5555;
        ASSERT_EQ(DDFxBlt(Args(src.surface(), dst.surface(), m, {0, 0, 3, 1}, 1, 1)), DD_OK);
        EXPECT_EQ(dst.Pixels(),
                  (std::vector<std::uint16_t>{0, 0, 0, 0, 0, 0x5555, 0x0000, 0x001F, 0xF800, 0x5555}));
    }
    const DDCOLORKEY black{0, 0};
    ASSERT_EQ(src.surface()->SetColorKey(DDCKEY_SRCBLT, &black), DD_OK);
    for (int x = 0; x < 5; ++x)
        dst.at(x, 1) = 0x5555;
    ASSERT_EQ(DDFxBlt(Args(src.surface(), dst.surface(), 10, {0, 0, 3, 1}, 1, 1)), DD_OK);
    EXPECT_EQ(dst.Pixels(),
              (std::vector<std::uint16_t>{0, 0, 0, 0, 0, 0x5555, 0x5555, 0x001F, 0xF800, 0x5555}));
    // BltFast fits nothing: a rectangle past the destination is refused and draws nothing.
    EXPECT_EQ(DDFxBlt(Args(src.surface(), dst.surface(), 0, {0, 0, 3, 1}, 3, 1)), DDERR_INVALIDRECT);
    EXPECT_EQ(dst.at(3, 1), 0xF800);
    EXPECT_TRUE(dst.GuardsIntact());
}

} // namespace
