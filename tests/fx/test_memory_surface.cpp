// MemorySurface: creation and wrapping, locking, descriptions, and the driver copies BltFast and
// Blt (bounds, colour key, nearest-neighbour stretch, copies within one surface).
#include <gtest/gtest.h>

#include "fx_test_support.h"

namespace {

using namespace fx;
using namespace fxtest;

TEST(MemorySurface, RefusesBadSizesFormatsAndPitches) {
    std::uint16_t px[64] = {};
    EXPECT_EQ(MemorySurface::Create(0, 4), nullptr);
    EXPECT_EQ(MemorySurface::Create(4, -1), nullptr);
    EXPECT_EQ(MemorySurface::Create(4, 4, 888), nullptr);
    // Pitch is in bytes and a row of four 16-bit pixels needs 8. So 6 is too short, 9 would put
    // every second row on an odd address, and 16 is accepted as a row with padding.
    EXPECT_EQ(MemorySurface::Wrap(nullptr, 4, 4, 8), nullptr);
    EXPECT_EQ(MemorySurface::Wrap(px, 4, 4, 6), nullptr); // pitch shorter than a row
    EXPECT_EQ(MemorySurface::Wrap(px, 4, 4, 9), nullptr); // odd pitch
    EXPECT_NE(MemorySurface::Wrap(px, 4, 4, 16), nullptr);
}

TEST(MemorySurface, LockDescribesAndRefusesASecondLock) {
    // Four rows at a pitch of 20 bytes, or 10 words, take exactly these 40 words, though only 3
    // pixels of each row belong to the surface.
    std::uint16_t px[40] = {};
    auto s = MemorySurface::Wrap(px, 3, 4, 20, 555, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY);
    ASSERT_TRUE(s);
    DDSURFACEDESC d;
    // The caller must fill in dwSize before the call; a structure with another size is refused, as
    // checked further down.
    d.dwSize = kSurfaceDescSize;
    ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    // The pointer is the caller's own buffer: wrapping draws in place and makes no copy.
    EXPECT_EQ(d.lpSurface, px);
    EXPECT_EQ(d.lPitch, 20);
    EXPECT_EQ(d.dwWidth, 3u);
    EXPECT_EQ(d.dwHeight, 4u);
    EXPECT_EQ(d.ddpfPixelFormat.dwRGBBitCount, 16u);
    EXPECT_EQ(d.ddpfPixelFormat.dwGBitMask, 0x3E0u);
    EXPECT_EQ(d.ddsCaps.dwCaps, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY);
    DDSURFACEDESC again;
    again.dwSize = kSurfaceDescSize;
    EXPECT_EQ(s->Lock(nullptr, &again, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
    EXPECT_EQ(s->Unlock(d.lpSurface), DD_OK);
    EXPECT_EQ(s->Unlock(d.lpSurface), DDERR_NOTLOCKED);

    // This comes after the Unlock on purpose: on a surface still locked, a refusal could be due to
    // the lock instead of the size.
    DDSURFACEDESC wrongSize;
    wrongSize.dwSize = 100;
    EXPECT_EQ(s->Lock(nullptr, &wrongSize, DDLOCK_WAIT, nullptr), DDERR_INVALIDPARAMS);
    EXPECT_EQ(s->GetSurfaceDesc(&wrongSize), DDERR_INVALIDPARAMS);
    DDSURFACEDESC desc;
    desc.dwSize = kSurfaceDescSize;
    ASSERT_EQ(s->GetSurfaceDesc(&desc), DD_OK);
    // A description alone gives no access to the pixels; the pointer is handed out by Lock. The
    // pitch is filled in either way.
    EXPECT_EQ(desc.lpSurface, nullptr);
    EXPECT_EQ(desc.lPitch, 20);

    DDPIXELFORMAT pf;
    pf.dwSize = kPixelFormatSize;
    ASSERT_EQ(s->GetPixelFormat(&pf), DD_OK);
    EXPECT_EQ(pf.dwRGBBitCount, 16u);
    EXPECT_EQ(pf.dwGBitMask, 0x3E0u);
    // Created without a format, the surface reports the green mask of 565, overwriting the 555
    // mask left in pf. Its own rows are packed: 2 pixels of 2 bytes give a pitch of 4.
    auto t = MemorySurface::Create(2, 2);
    ASSERT_EQ(t->GetPixelFormat(&pf), DD_OK);
    EXPECT_EQ(pf.dwGBitMask, 0x7E0u);
    EXPECT_EQ(t->pitch(), 4);
}

// Each format's description: the channel masks of the 16-bit words as stored, so the byte-swapped
// 565 has the 565 masks with their bytes swapped.
TEST(MemorySurface, DescribesEveryFormatByTheMasksOfItsStoredWords) {
    struct Row {
        std::int32_t format;
        std::uint32_t red, green, blue;
    };
    // Swapping the bytes of 0x07E0 gives 0xE007, so the green mask of the swapped format is split
    // over both ends of the word.
    for (const Row& r : {Row{565, 0xF800, 0x07E0, 0x001F}, Row{555, 0x7C00, 0x03E0, 0x001F},
                         Row{5650, 0x00F8, 0xE007, 0x1F00}}) {
        SCOPED_TRACE(r.format);
        auto s = MemorySurface::Create(2, 2, r.format);
        ASSERT_TRUE(s);
        DDPIXELFORMAT pf;
        pf.dwSize = kPixelFormatSize;
        ASSERT_EQ(s->GetPixelFormat(&pf), DD_OK);
        EXPECT_EQ(pf.dwFlags, DDPF_RGB);
        EXPECT_EQ(pf.dwRGBBitCount, 16u);
        EXPECT_EQ(pf.dwRBitMask, r.red);
        EXPECT_EQ(pf.dwGBitMask, r.green);
        EXPECT_EQ(pf.dwBBitMask, r.blue);
    }
}

class DriverCopy : public ::testing::Test {
  protected:
    // Pixel x,y holds 0x10 * y + x + 1, so 3,3 is 0x34. No source pixel is 0, the value the
    // destination starts with, so every copied pixel shows.
    void SetUp() override {
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                src.at(x, y) = static_cast<std::uint16_t>(0x10 * y + x + 1);
    }
    GuardedSurface src{4, 4};
    GuardedSurface dst{6, 6};
};

TEST_F(DriverCopy, BltFastRefusesWhatDoesNotFitAndLeavesTheDestination) {
    const RECT all{0, 0, 4, 4};
    struct Row {
        int x, y;
        RECT r;
    };
    // Nothing is clipped here: 4 pixels at x 3 would end at 7 in a surface 6 wide. The empty
    // rectangle is an error too, whereas DDFxBlt returns DD_OK for one. In the last row, position
    // plus width exceeds a 32-bit int and must not wrap into range.
    for (Row bad :
         {Row{3, 0, all}, Row{0, 3, all}, Row{-1, 0, all}, Row{0, 0, RECT{0, 0, 5, 4}},
          Row{0, 0, RECT{-1, 0, 2, 2}}, Row{0, 0, RECT{2, 2, 2, 3}}, Row{2147483647, 0, RECT{0, 0, 1, 1}}}) {
        EXPECT_EQ(dst.surface()->BltFast(bad.x, bad.y, src.surface(), &bad.r, DDBLTFAST_WAIT),
                  DDERR_INVALIDRECT);
    }
    EXPECT_EQ(dst.Pixels(), std::vector<std::uint16_t>(36, 0));
    EXPECT_FALSE(src.surface()->locked());
    // At 2,2 the block ends exactly at 6,6, so touching the edge still fits; source pixel 3,3
    // lands on 5,5.
    EXPECT_EQ(dst.surface()->BltFast(2, 2, src.surface(), &all, DDBLTFAST_WAIT), DD_OK);
    EXPECT_EQ(dst.at(2, 2), 0x01);
    EXPECT_EQ(dst.at(5, 5), 0x34);
    EXPECT_TRUE(dst.GuardsIntact());
    // Keying without a key set on the source is reported, not ignored.
    EXPECT_EQ(dst.surface()->BltFast(0, 0, src.surface(), &all, DDBLTFAST_SRCCOLORKEY), DDERR_NOCOLORKEY);
    // A locked source cannot be read.
    DDSURFACEDESC d;
    d.dwSize = kSurfaceDescSize;
    ASSERT_EQ(src.surface()->Lock(nullptr, &d, 0, nullptr), DD_OK);
    EXPECT_EQ(dst.surface()->BltFast(0, 0, src.surface(), &all, 0), DDERR_SURFACEBUSY);
    src.surface()->Unlock(d.lpSurface);
}

TEST_F(DriverCopy, BltStretchesNearestNeighbourAndHonoursTheKey) {
    // Source column is x * 2 / 6 and row y * 2 / 4, both rounded down: columns 0 to 2 read source
    // column 0, columns 3 to 5 read column 1, and each source row appears twice.
    const RECT s{0, 0, 2, 2}, d{0, 0, 6, 4};
    ASSERT_EQ(dst.surface()->Blt(&d, src.surface(), &s, DDBLT_WAIT, nullptr), DD_OK);
    const std::uint16_t want[4][6] = {{1, 1, 1, 2, 2, 2},
                                      {1, 1, 1, 2, 2, 2},
                                      {0x11, 0x11, 0x11, 0x12, 0x12, 0x12},
                                      {0x11, 0x11, 0x11, 0x12, 0x12, 0x12}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            ASSERT_EQ(dst.at(x, y), want[y][x]) << x << "," << y;
    // Shrinking takes every other pixel.
    const RECT half{0, 0, 2, 2};
    // The null source rectangle stands for the whole 4 by 4 surface. Destination 1,1 reads source
    // 2,2, which holds 0x23.
    ASSERT_EQ(dst.surface()->Blt(&half, src.surface(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(dst.at(0, 0), 0x01);
    EXPECT_EQ(dst.at(1, 0), 0x03);
    EXPECT_EQ(dst.at(1, 1), 0x23);
    // A source colour key leaves those pixels out.
    const DDCOLORKEY key{0x01, 0x01};
    src.surface()->SetColorKey(DDCKEY_SRCBLT, &key);
    dst.at(0, 5) = 0x7777;
    // Two pixels wide and one high, so only the first source row is sampled: 0x01 equals the key
    // and leaves 0x7777, 0x02 is drawn.
    const RECT one{0, 5, 2, 6};
    ASSERT_EQ(dst.surface()->Blt(&one, src.surface(), &s, DDBLT_KEYSRC, nullptr), DD_OK);
    EXPECT_EQ(dst.at(0, 5), 0x7777);
    EXPECT_EQ(dst.at(1, 5), 0x02);
    // Only the plain source copy is a known raster operation.
    DDBLTFX fx;
    fx.dwROP = SRCCOPY;
    EXPECT_EQ(dst.surface()->Blt(nullptr, src.surface(), nullptr, DDBLT_ROP | DDBLT_ASYNC, &fx), DD_OK);
    fx.dwROP = 0x00330008;
    EXPECT_EQ(dst.surface()->Blt(nullptr, src.surface(), nullptr, DDBLT_ROP, &fx), DDERR_UNSUPPORTED);
    // The right and bottom edges, 7, lie beyond the 6 by 6 surface; Blt refuses such a rectangle
    // and does not clip it.
    const RECT outside{4, 4, 7, 7};
    EXPECT_EQ(dst.surface()->Blt(&outside, src.surface(), nullptr, 0, nullptr), DDERR_INVALIDRECT);
    EXPECT_TRUE(dst.GuardsIntact());
    EXPECT_TRUE(src.GuardsIntact());
}

TEST_F(DriverCopy, CopiesWithinOneSurfaceDoNotReadTheirOwnOutput) {
    const RECT top{0, 0, 4, 3};
    // Rows 0 to 2 move onto rows 1 to 3. Copied from the top down without a buffer, row 0 would be
    // repeated into every row and 3,3 would hold 0x04 instead of 0x24.
    ASSERT_EQ(src.surface()->BltFast(0, 1, src.surface(), &top, 0), DD_OK); // one row down
    EXPECT_EQ(src.at(0, 1), 0x01);
    EXPECT_EQ(src.at(3, 3), 0x24);
    const RECT lower{0, 1, 4, 4}, upper{0, 0, 4, 3};
    // The opposite overlap: here a copy from the bottom up would spread the last row, leaving 0x21
    // at 0,0. One fixed row order therefore cannot serve both moves. Afterwards rows 0 to 2 hold
    // their first contents again.
    ASSERT_EQ(src.surface()->Blt(&upper, src.surface(), &lower, 0, nullptr), DD_OK); // and back up
    EXPECT_EQ(src.at(0, 0), 0x01);
    EXPECT_EQ(src.at(3, 2), 0x24);
    EXPECT_TRUE(src.GuardsIntact());
}

} // namespace
