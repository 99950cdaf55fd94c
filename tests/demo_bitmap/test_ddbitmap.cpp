// Bitmap loading and colour keys, run on the headless platform with real BMP files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bmp_writer.h"
#include "ddbitmap.h"
#include "platform/headless.h"

using namespace platform;
using bmptest::Picture;

namespace {

std::uint16_t Pack(std::uint32_t rgb, int format) {
    const std::uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    if (format == 555) return static_cast<std::uint16_t>((r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
    return static_cast<std::uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
}

// A picture with every channel value in use, different in each pixel.
Picture Gradient(int w, int h) {
    Picture p{w, h, {}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.rgb.push_back(static_cast<std::uint32_t>((x * 7 + y) & 0xFF) << 16 |
                            static_cast<std::uint32_t>((x + y * 5) & 0xFF) << 8 |
                            static_cast<std::uint32_t>((x * 3 + y * 11) & 0xFF));
    return p;
}

// 16 colours whose channels come through a 5-bit channel and its widening to 8 bits (about
// x * 255 / 31) with the same 565 and 555 values, so an 8-bit palette, a 16-bit 5-5-5 file and
// 24 / 32-bit files hold the same picture.
Picture Blocks(int w, int h) {
    static const std::uint32_t levels[] = {0, 65, 148, 255};
    Picture p{w, h, {}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t i = static_cast<std::uint32_t>((x / 3 + y / 5) % 16);
            p.rgb.push_back(levels[i & 3] << 16 | levels[(i >> 2) & 3] << 8 | levels[(3 - (i & 3))]);
        }
    return p;
}

class BitmapTest : public ::testing::TestWithParam<HeadlessDisplay> {
protected:
    void SetUp() override {
        HeadlessReset();
        HeadlessSetDisplay(GetParam());
        format_ = GetParam() == HeadlessDisplay::Rgb555 ? 555 : 565;
        dir_ = std::filesystem::temp_directory_path() /
               ("lumora_bitmap_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        ASSERT_EQ(DirectDrawCreate(nullptr, &dd_, nullptr), fx::DD_OK);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
        HeadlessReset();
    }
    std::string Write(const Picture& p, const std::string& name, int bits = 24, bool topDown = false) {
        const std::string path = (dir_ / name).string();
        EXPECT_TRUE(bmptest::WriteBmp(path, p, bits, topDown));
        return path;
    }
    IDirectDrawSurface* Surface(int w, int h) {
        DDSURFACEDESC d;
        d.dwSize = fx::kSurfaceDescSize;
        d.dwFlags = fx::DDSD_CAPS | fx::DDSD_WIDTH | fx::DDSD_HEIGHT;
        d.dwWidth = static_cast<std::uint32_t>(w);
        d.dwHeight = static_cast<std::uint32_t>(h);
        d.ddsCaps.dwCaps = fx::DDSCAPS_OFFSCREENPLAIN | fx::DDSCAPS_SYSTEMMEMORY;
        IDirectDrawSurface* s = nullptr;
        EXPECT_EQ(dd_->CreateSurface(&d, &s, nullptr), fx::DD_OK);
        return s;
    }
    // The first pixel where the surface differs from `expected(x, y)`, as text; empty when none.
    template <class F>
    std::string Compare(IDirectDrawSurface* s, F expected) {
        DDSURFACEDESC d;
        d.dwSize = fx::kSurfaceDescSize;
        if (s->Lock(nullptr, &d, fx::DDLOCK_WAIT, nullptr) != fx::DD_OK) return "lock failed";
        std::string out;
        for (std::uint32_t y = 0; y < d.dwHeight && out.empty(); ++y) {
            const auto* row = reinterpret_cast<const std::uint16_t*>(static_cast<std::uint8_t*>(d.lpSurface) + y * static_cast<std::uint32_t>(d.lPitch));
            for (std::uint32_t x = 0; x < d.dwWidth; ++x) {
                const std::uint16_t want = expected(static_cast<int>(x), static_cast<int>(y));
                if (row[x] != want) {
                    char b[96];
                    std::snprintf(b, sizeof b, "(%u, %u): got 0x%04X, expected 0x%04X", x, y, row[x], want);
                    out = b;
                    break;
                }
            }
        }
        s->Unlock(d.lpSurface);
        return out;
    }
    std::uint16_t Pixel00(IDirectDrawSurface* s) {
        std::uint16_t v = 0;
        DDSURFACEDESC d;
        d.dwSize = fx::kSurfaceDescSize;
        s->Lock(nullptr, &d, fx::DDLOCK_WAIT, nullptr);
        v = *static_cast<std::uint16_t*>(d.lpSurface);
        s->Unlock(d.lpSurface);
        return v;
    }
    void SetPixel00(IDirectDrawSurface* s, std::uint16_t v) {
        DDSURFACEDESC d;
        d.dwSize = fx::kSurfaceDescSize;
        s->Lock(nullptr, &d, fx::DDLOCK_WAIT, nullptr);
        *static_cast<std::uint16_t*>(d.lpSurface) = v;
        s->Unlock(d.lpSurface);
    }

    int format_ = 565;
    std::filesystem::path dir_;
    IDirectDraw* dd_ = nullptr;
};

TEST_P(BitmapTest, SurfaceSizedPictureArrivesUnscaledAndTruncated) {
    const Picture p = Gradient(640, 480);
    IDirectDrawSurface* s = Surface(640, 480);
    ASSERT_EQ(DDBitmapReload(s, Write(p, "back.bmp").c_str()), fx::DD_OK);
    EXPECT_EQ(Compare(s, [&](int x, int y) { return Pack(p.at(x, y), format_); }), "");
    EXPECT_TRUE(HeadlessDebugLines().empty());
    EXPECT_EQ(HeadlessLive().bitmaps, 0);
    EXPECT_EQ(HeadlessLive().memoryContexts, 0);
}

TEST_P(BitmapTest, SmallerPictureIsStretchedToFillTheSurface) {
    const Picture p = Gradient(320, 240);
    IDirectDrawSurface* s = Surface(640, 480);
    ASSERT_EQ(DDBitmapReload(s, Write(p, "back.bmp").c_str()), fx::DD_OK);
    EXPECT_EQ(Compare(s, [&](int x, int y) { return Pack(p.at(x / 2, y / 2), format_); }), "");
}

TEST_P(BitmapTest, LoadCreatesASurfaceOfThePicturesOwnOrTheAskedSize) {
    const Picture p = Gradient(203, 117);
    const std::string path = Write(p, "ship04.bmp");
    IDirectDrawSurface* own = DDBitmapLoad(dd_, path.c_str(), 0, 0);
    ASSERT_NE(own, nullptr);
    DDSURFACEDESC d;
    d.dwSize = fx::kSurfaceDescSize;
    ASSERT_EQ(own->GetSurfaceDesc(&d), fx::DD_OK);
    EXPECT_EQ(d.dwWidth, 203u);
    EXPECT_EQ(d.dwHeight, 117u);
    EXPECT_EQ(d.ddsCaps.dwCaps & fx::DDSCAPS_OFFSCREENPLAIN, fx::DDSCAPS_OFFSCREENPLAIN);
    EXPECT_EQ(Compare(own, [&](int x, int y) { return Pack(p.at(x, y), format_); }), "");

    IDirectDrawSurface* asked = DDBitmapLoad(dd_, path.c_str(), 406, 234);
    ASSERT_NE(asked, nullptr);
    ASSERT_EQ(asked->GetSurfaceDesc(&d), fx::DD_OK);
    EXPECT_EQ(d.dwWidth, 406u);
    EXPECT_EQ(Compare(asked, [&](int x, int y) { return Pack(p.at(x / 2, y / 2), format_); }), "");
    EXPECT_EQ(HeadlessLive().bitmaps, 0);
}

TEST_P(BitmapTest, PictureIsFoundByNameInTheWorkingDirectory) {
    const Picture p = Gradient(16, 8);
    Write(p, "back.bmp");
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    IDirectDrawSurface* s = Surface(16, 8);
    const HRESULT hr = DDBitmapReload(s, "back.bmp");
    std::filesystem::current_path(previous);
    ASSERT_EQ(hr, fx::DD_OK);
    EXPECT_EQ(Compare(s, [&](int x, int y) { return Pack(p.at(x, y), format_); }), "");
}

TEST_P(BitmapTest, MissingOrBrokenPictureIsNoPicture) {
    const std::string missing = (dir_ / "back.bmp").string();
    const std::string broken = (dir_ / "broken.bmp").string();
    {
        std::FILE* f = std::fopen(broken.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("BM this is not a bitmap", f);
        std::fclose(f);
    }
    for (const std::string& name : {missing, broken}) {
        HeadlessReset();
        HeadlessSetDisplay(GetParam());
        ASSERT_EQ(DirectDrawCreate(nullptr, &dd_, nullptr), fx::DD_OK);
        IDirectDrawSurface* s = Surface(8, 8);
        SetPixel00(s, 0x1234);
        EXPECT_EQ(DDBitmapReload(s, name.c_str()), fx::E_FAIL) << name;
        EXPECT_EQ(HeadlessDebugLines(), std::vector<std::string>{"handle is null\n"}) << name;
        EXPECT_EQ(Pixel00(s), 0x1234);
        EXPECT_EQ(DDBitmapLoad(dd_, name.c_str(), 0, 0), nullptr) << name;
        EXPECT_EQ(HeadlessLive().surfaces, 1) << name;
    }
}

// The loader fuzzer's seed files: each "valid_*" file is a picture of its size in its layout
// (1 to 32 bits, both row orders, bit fields, run-length coded, short and long headers); each
// "bad_*" file (truncated, sizes 0, enormous or negative, unknown compression, bogus bit counts,
// an offset past the end) is no picture, and is refused before its claimed size is allocated;
// each "odd_*" file is either no picture or a picture of the size its header gives.
TEST_P(BitmapTest, SeedPicturesLoadAndBrokenOnesAreNoPicture) {
    int valid = 0, bad = 0;
    for (const auto& entry : std::filesystem::directory_iterator(LUMORA_BMP_SEEDS_DIR)) {
        const std::string name = entry.path().filename().string();
        const std::string path = entry.path().string();
        const bool good = name.rfind("valid_", 0) == 0, odd = name.rfind("odd_", 0) == 0;
        if (!good && !odd && name.rfind("bad_", 0) != 0) continue;
        if (good) ++valid;
        if (!good && !odd) ++bad;
        IDirectDrawSurface* loaded = DDBitmapLoad(dd_, path.c_str(), 0, 0);
        if (!odd) {
            EXPECT_EQ(loaded != nullptr, good) << name;
        }
        if (!loaded) continue;
        DDSURFACEDESC d;
        d.dwSize = fx::kSurfaceDescSize;
        ASSERT_EQ(loaded->GetSurfaceDesc(&d), fx::DD_OK);
        const bool onePixel = name.find("1x1") != std::string::npos;
        EXPECT_EQ(d.dwWidth, onePixel ? 1u : 5u) << name;
        EXPECT_EQ(d.dwHeight, onePixel ? 1u : 3u) << name;
        loaded->Release();
    }
    EXPECT_GT(valid, 0);
    EXPECT_GT(bad, 0);
    EXPECT_EQ(HeadlessLive().bitmaps, 0);
}

TEST_P(BitmapTest, FailuresOnTheWayAreReportedAndReleaseEverything) {
    const std::string path = Write(Gradient(8, 8), "back.bmp");
    struct Case {
        HeadlessOp op;
        HRESULT reloadResult;
        const char* debugLine;
        bool drawn;
    } cases[] = {
        {HeadlessOp::GetDC, fx::DDERR_SURFACELOST, "ddcopybitmap failed\n", false},
        {HeadlessOp::CreateCompatibleDC, fx::DD_OK, "createcompatible dc failed\n", false},
    };
    for (const Case& c : cases) {
        HeadlessReset();
        HeadlessSetDisplay(GetParam());
        ASSERT_EQ(DirectDrawCreate(nullptr, &dd_, nullptr), fx::DD_OK);
        IDirectDrawSurface* s = Surface(8, 8);
        SetPixel00(s, 0x1234);
        HeadlessFail(c.op, 1, fx::DDERR_SURFACELOST);
        EXPECT_EQ(DDBitmapReload(s, path.c_str()), c.reloadResult);
        EXPECT_EQ(HeadlessDebugLines(), std::vector<std::string>{c.debugLine});
        EXPECT_EQ(Pixel00(s), 0x1234);
        EXPECT_EQ(HeadlessLive().bitmaps, 0);
        EXPECT_EQ(HeadlessLive().memoryContexts, 0);
    }
    // CreateSurface failing in DDBitmapLoad: no surface, the bitmap is gone.
    HeadlessReset();
    ASSERT_EQ(DirectDrawCreate(nullptr, &dd_, nullptr), fx::DD_OK);
    HeadlessFail(HeadlessOp::CreateSurface, 1);
    EXPECT_EQ(DDBitmapLoad(dd_, path.c_str(), 0, 0), nullptr);
    EXPECT_EQ(HeadlessLive().bitmaps, 0);
    EXPECT_EQ(DDBitmapCopy(nullptr, nullptr, 0, 0, 0, 0), fx::E_FAIL);
}

TEST_P(BitmapTest, EveryBitDepthAndRowOrderLoadsTheSamePicture) {
    const Picture p = Blocks(37, 21);
    for (int bits : {8, 16, 24, 32}) {
        for (bool topDown : {false, true}) {
            IDirectDrawSurface* s = Surface(37, 21);
            const std::string name = "b" + std::to_string(bits) + (topDown ? "t" : "u") + ".bmp";
            ASSERT_EQ(DDBitmapReload(s, Write(p, name, bits, topDown).c_str()), fx::DD_OK) << name;
            EXPECT_EQ(Compare(s, [&](int x, int y) { return Pack(p.at(x, y), format_); }), "") << name;
            s->Release();
        }
    }
}

TEST_P(BitmapTest, ColorValueRestoresPixelZeroAndGivesTheKeyForBlue) {
    IDirectDrawSurface* s = Surface(4, 4);
    SetPixel00(s, 0x5AA5 & (format_ == 555 ? 0x7FFF : 0xFFFF));
    const std::uint16_t before = Pixel00(s);
    EXPECT_EQ(DDColorValue(s, RGB(0, 0, 255)), 0x001Fu);
    EXPECT_EQ(Pixel00(s), before);
    EXPECT_EQ(DDColorValue(s, RGB(255, 255, 255)), format_ == 555 ? 0x7FFFu : 0xFFFFu);
    EXPECT_EQ(Pixel00(s), before);
    // No colour: pixel (0, 0) is read as it is and no GDI context is even asked for.
    const int getDCs = HeadlessCallCount(HeadlessOp::GetDC);
    EXPECT_EQ(DDColorValue(s, CLR_INVALID), before);
    EXPECT_EQ(HeadlessCallCount(HeadlessOp::GetDC), getDCs);
    EXPECT_EQ(Pixel00(s), before);
}

TEST_P(BitmapTest, ColorValueWaitsForABusySurfaceButNotForEver) {
    IDirectDrawSurface* s = Surface(4, 4);
    SetPixel00(s, 0x0421);
    HeadlessFail(HeadlessOp::Lock, 1, fx::DDERR_WASSTILLDRAWING, 3);
    EXPECT_EQ(DDColorValue(s, RGB(0, 0, 255)), 0x001Fu);
    EXPECT_EQ(Pixel00(s), 0x0421);

    HeadlessReset();
    HeadlessSetDisplay(GetParam());
    ASSERT_EQ(DirectDrawCreate(nullptr, &dd_, nullptr), fx::DD_OK);
    s = Surface(4, 4);
    SetPixel00(s, 0x0421);
    const int before = HeadlessCallCount(HeadlessOp::Lock);
    HeadlessFail(HeadlessOp::Lock, before + 1, fx::DDERR_WASSTILLDRAWING, -1);
    EXPECT_EQ(DDColorValue(s, RGB(0, 0, 255)), CLR_INVALID);
    EXPECT_EQ(HeadlessCallCount(HeadlessOp::Lock) - before, 1 + kColorValueLockRetries);
    HeadlessReset(); // lets Lock work again to look at the pixel
}

TEST_P(BitmapTest, ColorKeySetMakesBlueTransparentForKeyedCopies) {
    IDirectDrawSurface* sprite = Surface(4, 1);
    IDirectDrawSurface* dst = Surface(4, 1);
    DDSURFACEDESC d;
    d.dwSize = fx::kSurfaceDescSize;
    ASSERT_EQ(sprite->Lock(nullptr, &d, fx::DDLOCK_WAIT, nullptr), fx::DD_OK);
    auto* px = static_cast<std::uint16_t*>(d.lpSurface);
    px[0] = 0x1111;
    px[1] = 0x001F;
    px[2] = 0x2222;
    px[3] = 0x001F;
    sprite->Unlock(px);
    ASSERT_EQ(DDColorKeySet(sprite, RGB(0, 0, 255)), fx::DD_OK);
    DDCOLORKEY key;
    ASSERT_EQ(sprite->GetColorKey(fx::DDCKEY_SRCBLT, &key), fx::DD_OK);
    EXPECT_EQ(key.dwColorSpaceLowValue, 0x001Fu);
    EXPECT_EQ(key.dwColorSpaceHighValue, 0x001Fu);
    const RECT all{0, 0, 4, 1};
    ASSERT_EQ(dst->BltFast(0, 0, sprite, &all, fx::DDBLTFAST_SRCCOLORKEY | fx::DDBLTFAST_WAIT), fx::DD_OK);
    const std::uint16_t want[] = {0x1111, 0, 0x2222, 0};
    EXPECT_EQ(Compare(dst, [&](int x, int) { return want[x]; }), "");
}

INSTANTIATE_TEST_SUITE_P(Formats, BitmapTest, ::testing::Values(HeadlessDisplay::Rgb565, HeadlessDisplay::Rgb555),
                         [](const auto& param) { return param.param == HeadlessDisplay::Rgb555 ? "555" : "565"; });

// The committed pictures keep the rules the demo relies on.
TEST(Assets, PicturesHaveTheirSizesAndTheShipHasAClearBlueBorder) {
    HeadlessReset();
    const std::string folder = LUMORA_ASSETS_DIR;
    HBITMAP back = LoadImage(nullptr, (folder + "/back.bmp").c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
    ASSERT_NE(back, nullptr);
    BITMAP bm;
    ASSERT_EQ(GetObject(back, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 640);
    EXPECT_EQ(bm.bmHeight, 480);
    DeleteObject(back);

    HBITMAP ship = LoadImage(nullptr, (folder + "/ship04.bmp").c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
    ASSERT_NE(ship, nullptr);
    ASSERT_EQ(GetObject(ship, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_GE(bm.bmWidth, 256);
    EXPECT_GE(bm.bmHeight, 256);
    const auto* px = static_cast<const std::uint32_t*>(bm.bmBits);
    int hull = 0;
    for (int y = 0; y < bm.bmHeight; ++y) {
        for (int x = 0; x < bm.bmWidth; ++x) {
            const std::uint32_t c = px[y * bm.bmWidth + x];
            const bool inside = x >= 64 && x < 192 && y >= 64 && y < 192;
            if (!inside) {
                ASSERT_EQ(c, 0x0000FFu) << "outside the hull at (" << x << ", " << y << ")";
            } else if (c != 0x0000FFu) {
                ++hull;
                ASSERT_NE(Pack(c, 565), 0x001F) << "(" << x << ", " << y << ")";
                ASSERT_NE(Pack(c, 555), 0x001F) << "(" << x << ", " << y << ")";
            }
        }
    }
    EXPECT_GT(hull, 128 * 128 / 8); // a ship, not a speck
    DeleteObject(ship);
}

} // namespace
