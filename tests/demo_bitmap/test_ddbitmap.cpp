// Bitmap loading and colour keys, run on the headless platform with real BMP files.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "bmp/bmp.h"
#include "bmp_writer.h"
#include "ddbitmap.h"
#include "platform/headless.h"

using namespace platform;
using bmptest::Picture;

namespace {

// The limit the tests load with where they do not test limits: that of the loader's fuzzer.
constexpr std::int64_t kTestMaxPixels = 256 * 256;
// The demo's pictures: the 640 x 480 background (the surface it is reloaded into) and the
// 256 x 256 sprite.
constexpr std::int64_t kBackgroundPixels = 640 * 480;
constexpr std::int64_t kSpritePixels = 256 * 256;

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

// Pixels in distinct runs a row, a new colour every 37 pixels and every row shifted by 5, out of
// 16 colours: run-length coding has work in every row.
Picture Stripes(int w, int h) {
    Picture p{w, h, {}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t i = static_cast<std::uint32_t>(((x + 5 * y) / 37) % 16);
            p.rgb.push_back((i * 16) << 16 | (255 - i * 16) << 8 | (i * 53) % 256);
        }
    return p;
}

// A good seed's picture, from bmp_seed_pixels.txt (written with the seeds by
// tests/fuzz/make_bmp_seeds.py): its size, how many top bits of red, green and blue the file
// holds, and its 0x00RRGGBB pixels, top row first.
struct SeedPicture {
    int width = 0;
    int height = 0;
    int bits[3] = {8, 8, 8};
    std::vector<std::uint32_t> rgb;
};

std::map<std::string, SeedPicture> SeedPictures() {
    std::map<std::string, SeedPicture> out;
    std::ifstream in(LUMORA_BMP_SEED_PIXELS);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name, hex;
        SeedPicture p;
        fields >> name >> p.width >> p.height >> p.bits[0] >> p.bits[1] >> p.bits[2];
        while (fields >> hex)
            p.rgb.push_back(static_cast<std::uint32_t>(std::stoul(hex, nullptr, 16)));
        out[name] = p;
    }
    return out;
}

// A bitmap's pixels as 0x00RRGGBB words, top row first, read through a memory context.
std::vector<std::uint32_t> PixelsOf(HBITMAP b) {
    BITMAP bm;
    std::vector<std::uint32_t> px;
    if (GetObject(b, sizeof bm, &bm) != static_cast<int>(sizeof bm)) return px;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ stock = SelectObject(dc, b);
    for (int y = 0; y < bm.bmHeight; ++y)
        for (int x = 0; x < bm.bmWidth; ++x) {
            const COLORREF c = GetPixel(dc, x, y);
            px.push_back(static_cast<std::uint32_t>(GetRValue(c)) << 16 |
                         static_cast<std::uint32_t>(GetGValue(c)) << 8 | GetBValue(c));
        }
    SelectObject(dc, stock);
    DeleteDC(dc);
    return px;
}

// The first pixel of `b` whose channels differ from the picture's in the bits the file holds,
// as text; empty when none.
std::string FirstWrongPixel(HBITMAP b, const BITMAP& bm, const SeedPicture& p) {
    if (bm.bmWidth != p.width || bm.bmHeight != p.height) return "size differs";
    const std::vector<std::uint32_t> px = PixelsOf(b);
    for (int i = 0; i < p.width * p.height; ++i) {
        const std::uint32_t got = px[static_cast<std::size_t>(i)], want = p.rgb[static_cast<std::size_t>(i)];
        for (int c = 0; c < 3; ++c) {
            const int shift = 16 - 8 * c, drop = 8 - p.bits[c];
            if (((got >> shift) & 0xFFu) >> drop != ((want >> shift) & 0xFFu) >> drop) {
                char text[96];
                std::snprintf(text, sizeof text, "(%d, %d): got %06X, expected %06X", i % p.width,
                              i / p.width, got, want);
                return text;
            }
        }
    }
    return "";
}

// The picture a loaded bitmap holds, or an empty one when LoadImage gave none.
Picture Loaded(const std::string& path, std::int64_t maxPixels) {
    HBITMAP b = LoadImage(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE, maxPixels);
    Picture p;
    BITMAP bm;
    if (b && GetObject(b, sizeof bm, &bm) == static_cast<int>(sizeof bm)) {
        p.width = bm.bmWidth;
        p.height = bm.bmHeight;
        p.rgb = PixelsOf(b);
    }
    if (b) DeleteObject(b);
    return p;
}

// The thread and memory sanitizers shadow every byte the program touches (several times over), so
// resident memory says nothing of the loader's own there; the peaks are checked without them.
#if defined(__SANITIZE_THREAD__)
constexpr bool kPeaksMeasurable = false;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kPeaksMeasurable = false;
#else
constexpr bool kPeaksMeasurable = true;
#endif
#else
constexpr bool kPeaksMeasurable = true;
#endif

long PeakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

class BitmapTest : public ::testing::TestWithParam<HeadlessDisplay> {
  protected:
    void SetUp() override {
        HeadlessReset();
        HeadlessSetDisplay(GetParam());
        format_ = GetParam() == HeadlessDisplay::Rgb555 ? 555 : 565;
        // A parameterised test's name ends in "/<index>": one folder, not a folder inside another.
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(test.begin(), test.end(), '/', '_');
        dir_ = std::filesystem::temp_directory_path() /
               ("lumora_bitmap_" + std::to_string(::getpid()) + "_" + test);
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
    template <class F> std::string Compare(IDirectDrawSurface* s, F expected) {
        DDSURFACEDESC d;
        d.dwSize = fx::kSurfaceDescSize;
        if (s->Lock(nullptr, &d, fx::DDLOCK_WAIT, nullptr) != fx::DD_OK) return "lock failed";
        std::string out;
        for (std::uint32_t y = 0; y < d.dwHeight && out.empty(); ++y) {
            const auto* row = reinterpret_cast<const std::uint16_t*>(
                static_cast<std::uint8_t*>(d.lpSurface) + y * static_cast<std::uint32_t>(d.lPitch));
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

// The loader fuzzer's seed files, loaded with its limit: each "valid_*" file is a picture in its
// layout (1 to 32 bits, both row orders, bit fields in every layout the loader takes, alpha bit
// fields in V3 / V4 / V5 headers, run-length coded with and without skipped pixels, short and
// long headers) and loads as the picture bmp_seed_pixels.txt gives for it, pixel by pixel; each
// "bad_*" file (truncated, sizes 0, enormous or negative, unknown compression, bogus bit counts,
// bit fields the decoder reads wrongly, an offset past the end, run-length codes without an end or
// running far past the picture, short files claiming far more pixels than the limit) is no
// picture, and is refused before its claimed size is allocated; each "odd_*" file is either no
// picture or a picture of the size its header gives.
TEST_P(BitmapTest, SeedPicturesLoadAndBrokenOnesAreNoPicture) {
    const std::map<std::string, SeedPicture> pictures = SeedPictures();
    ASSERT_FALSE(pictures.empty()) << LUMORA_BMP_SEED_PIXELS;
    std::set<std::string> found;
    int bad = 0;
    for (const auto& entry : std::filesystem::directory_iterator(LUMORA_BMP_SEEDS_DIR)) {
        const std::string name = entry.path().filename().string();
        const std::string path = entry.path().string();
        const bool good = name.rfind("valid_", 0) == 0, odd = name.rfind("odd_", 0) == 0;
        if (!good && !odd && name.rfind("bad_", 0) != 0) continue;
        if (!good && !odd) ++bad;
        const auto picture = pictures.find(name);
        if (good) {
            ASSERT_NE(picture, pictures.end()) << name << " is not in " << LUMORA_BMP_SEED_PIXELS;
            found.insert(name);
            HBITMAP bitmap =
                LoadImage(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE, kTestMaxPixels);
            BITMAP bm;
            ASSERT_NE(bitmap, nullptr) << name;
            ASSERT_EQ(GetObject(bitmap, sizeof bm, &bm), static_cast<int>(sizeof bm));
            EXPECT_EQ(FirstWrongPixel(bitmap, bm, picture->second), "") << name;
            DeleteObject(bitmap);
        }
        IDirectDrawSurface* loaded = DDBitmapLoad(dd_, path.c_str(), 0, 0, kTestMaxPixels);
        if (!odd) {
            EXPECT_EQ(loaded != nullptr, good) << name;
        }
        if (!loaded) continue;
        DDSURFACEDESC d;
        d.dwSize = fx::kSurfaceDescSize;
        ASSERT_EQ(loaded->GetSurfaceDesc(&d), fx::DD_OK);
        EXPECT_EQ(d.dwWidth, good ? static_cast<std::uint32_t>(picture->second.width) : 5u) << name;
        EXPECT_EQ(d.dwHeight, good ? static_cast<std::uint32_t>(picture->second.height) : 3u) << name;
        loaded->Release();
    }
    for (const auto& [name, picture] : pictures)
        EXPECT_EQ(found.count(name), 1u) << name << " is missing";
    EXPECT_GT(bad, 0);
    EXPECT_EQ(HeadlessLive().bitmaps, 0);
}

// The limit counts the file's pixels: a picture of exactly the limit loads whole in each layout
// (the demo's background and sprite sizes among them), one more row or column is no picture.
TEST_P(BitmapTest, PicturesUpToTheLimitLoadAndLargerOnesAreNoPicture) {
    const struct Case {
        int bits;
        bool rle;
        int width, height;
        std::int64_t limit;
        bool loads;
    } cases[] = {
        {24, false, 640, 480, kBackgroundPixels, true},
        {24, false, 641, 480, kBackgroundPixels, false},
        {8, true, 640, 480, kBackgroundPixels, true},
        {8, true, 640, 481, kBackgroundPixels, false},
        {8, false, 256, 256, kSpritePixels, true},
        {8, false, 256, 257, kSpritePixels, false},
        {8, true, 257, 256, kSpritePixels, false},
        {8, true, 1, 1, 1, true},
        {24, false, 1, 1, 0, false},
        {24, false, 2, 2, -1, false},
    };
    for (const Case& c : cases) {
        const Picture p = Stripes(c.width, c.height);
        const std::string path = (dir_ / "limit.bmp").string();
        ASSERT_TRUE(c.rle ? bmptest::WriteRle8Bmp(path, p) : bmptest::WriteBmp(path, p, c.bits, false));
        const Picture got = Loaded(path, c.limit);
        const std::string what = std::to_string(c.bits) + (c.rle ? " bits run-length coded, " : " bits, ") +
                                 std::to_string(c.width) + " x " + std::to_string(c.height) + ", limit " +
                                 std::to_string(c.limit);
        if (c.loads) {
            EXPECT_EQ(got.width, c.width) << what;
            EXPECT_EQ(got.height, c.height) << what;
            EXPECT_TRUE(got.rgb == p.rgb) << what;
        } else {
            EXPECT_EQ(got.width, 0) << what;
        }
    }
    EXPECT_EQ(HeadlessLive().bitmaps, 0);
}

// A file may hold 4 bytes a pixel of the limit and 1 MiB besides (headers, palette, gaps, a
// colour profile): a picture with trailing bytes up to that length loads, one byte more is no
// picture, whatever the picture inside.
TEST_P(BitmapTest, FilesLongerThanTheLimitAllowsAreNoPicture) {
    const Picture p = Gradient(8, 8);
    const std::string path = Write(p, "trailing.bmp");
    const std::int64_t limit = 8 * 8, longest = 4 * limit + (std::int64_t{1} << 20);
    for (const std::int64_t length : {longest, longest + 1}) {
        std::filesystem::resize_file(path, static_cast<std::uintmax_t>(length));
        const Picture got = Loaded(path, limit);
        if (length == longest) {
            EXPECT_TRUE(got.rgb == p.rgb) << length;
        } else {
            EXPECT_EQ(got.width, 0) << length;
        }
    }
    EXPECT_TRUE(Loaded(path, 2 * limit).rgb == p.rgb);
}

// Reloading into a surface takes pictures of at most the surface's pixels (any shape, stretched
// to fill it), or as many as the caller allows; a larger one is a missing picture.
// A reload stretches or shrinks any picture the loader takes to its surface; a limit given to it
// refuses files that claim more.
TEST_P(BitmapTest, ReloadShrinksALargerPictureAndRefusesOneOverItsLimit) {
    const Picture same = Gradient(16, 8), turned = Gradient(8, 16), larger = Gradient(17, 8);
    const std::string samePath = Write(same, "same.bmp"), turnedPath = Write(turned, "turned.bmp"),
                      largerPath = Write(larger, "larger.bmp");
    IDirectDrawSurface* s = Surface(16, 8);
    ASSERT_EQ(DDBitmapReload(s, samePath.c_str()), fx::DD_OK);
    EXPECT_EQ(Compare(s, [&](int x, int y) { return Pack(same.at(x, y), format_); }), "");
    ASSERT_EQ(DDBitmapReload(s, turnedPath.c_str()), fx::DD_OK);
    EXPECT_EQ(Compare(s, [&](int x, int y) { return Pack(turned.at(x / 2, y * 2), format_); }), "");

    ASSERT_EQ(DDBitmapReload(s, largerPath.c_str()), fx::DD_OK);
    EXPECT_EQ(Compare(s, [&](int x, int y) { return Pack(larger.at(x * 17 / 16, y), format_); }), "");
    SetPixel00(s, 0x1234);
    EXPECT_EQ(DDBitmapReload(s, largerPath.c_str(), 16 * 8), fx::E_FAIL);
    EXPECT_EQ(HeadlessDebugLines(), std::vector<std::string>{"handle is null\n"});
    EXPECT_EQ(Pixel00(s), 0x1234);
    ASSERT_EQ(DDBitmapReload(s, largerPath.c_str(), 17 * 8), fx::DD_OK);
    EXPECT_EQ(Compare(s, [&](int x, int y) { return Pack(larger.at(x * 17 / 16, y), format_); }), "");
    EXPECT_EQ(DDBitmapReload(s, samePath.c_str(), 16 * 8 - 1), fx::E_FAIL);
    EXPECT_EQ(HeadlessLive().bitmaps, 0);
}

// Files of a few bytes that claim pictures far over the caller's limit, and one whose run-length
// codes name half a billion pixels outside a 5 x 3 picture, are no picture, refused from their
// headers and codes for their own reasons: nothing is allocated for the picture, no pixel is
// decoded, and the peak memory grows by far less than the 64 MiB a 2^24-pixel picture takes as
// 32-bit colour (the decoder once took 135 MB on each).
TEST(BitmapLimits, ShortFilesClaimingHugePicturesAreRefusedUnread) {
    HeadlessReset();
    const std::filesystem::path seeds = LUMORA_BMP_SEEDS_DIR;
    const std::filesystem::path longRuns = std::filesystem::temp_directory_path() /
                                           ("lumora_bitmap_long_runs_" + std::to_string(::getpid()) + ".bmp");
    {
        // A 5 x 3 8-bit picture whose codes are 2 million runs of 255 pixels, then the end.
        std::vector<std::uint8_t> codes(std::size_t{4} << 20, 255);
        for (std::size_t i = 1; i < codes.size(); i += 2)
            codes[i] = 1;
        codes.push_back(0);
        codes.push_back(1);
        const Picture p{5, 3, std::vector<std::uint32_t>(15, 0)};
        std::vector<std::uint8_t> file =
            bmptest::Headers(p, 8, false, 1, {0x0000FF, 0x00FF00}, static_cast<std::uint32_t>(codes.size()));
        file.insert(file.end(), codes.begin(), codes.end());
        ASSERT_TRUE(bmptest::Save(longRuns.string(), file));
    }
    const struct Case {
        std::filesystem::path file;
        std::int64_t limit;
        bmp::Refusal reason;
    } cases[] = {
        {seeds / "bad_regress_rle4_4096x4096.bmp", kBackgroundPixels, bmp::Refusal::OverLimit},
        {seeds / "bad_regress_rle4_4096x4096.bmp", kSpritePixels, bmp::Refusal::OverLimit},
        {seeds / "bad_regress_rle8_32768x512.bmp", kBackgroundPixels, bmp::Refusal::OverLimit},
        {seeds / "bad_regress_rle8_32768x512.bmp", kSpritePixels, bmp::Refusal::OverLimit},
        {seeds / "bad_enormous_rle4.bmp", kPictureMaxPixels, bmp::Refusal::OverLimit},
        {seeds / "bad_enormous_rle8.bmp", kPictureMaxPixels, bmp::Refusal::OverLimit},
        {longRuns, kPictureMaxPixels, bmp::Refusal::RunsPastPicture},
    };
    const long peakBefore = PeakResidentKiB();
    for (const Case& c : cases) {
        ASSERT_TRUE(std::filesystem::exists(c.file)) << c.file;
        HBITMAP b = LoadImage(nullptr, c.file.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE, c.limit);
        EXPECT_EQ(b, nullptr) << c.file << ", limit " << c.limit;
        if (b) DeleteObject(b);
        // What LoadImage's reader did with the file.
        bmp::Picture picture;
        bmp::DecodeCost cost{1, 1};
        EXPECT_EQ(bmp::Load(c.file.c_str(), c.limit, picture, &cost), c.reason)
            << c.file << ", limit " << c.limit;
        EXPECT_EQ(cost.bytesAllocated, 0u) << c.file;
        EXPECT_EQ(cost.pixelsDecoded, 0) << c.file;
    }
    if (kPeaksMeasurable) {
        EXPECT_LT(PeakResidentKiB() - peakBefore, 32L * 1024) << "KiB more at the peak";
    }
    std::filesystem::remove(longRuns);
    EXPECT_EQ(HeadlessLive().bitmaps, 0);
}

// 120 bytes of RLE4 claiming 4096 x 4096, at the default limit: a bitmap of that size, whose load
// and drawing into a 4096 x 4096 16-bit surface keep the peak memory within that surface (32 MiB)
// and the picture's indices (16 MiB), with room for one decoded row; the decoder once spent 135 MB.
TEST(BitmapLimits, ARunLengthFileClaimingTheLargestPictureCostsItsSurfaceAndItsIndices) {
    HeadlessReset();
    const std::string file = std::string(LUMORA_BMP_SEEDS_DIR) + "/bad_regress_rle4_4096x4096.bmp";
    IDirectDraw* dd = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), fx::DD_OK);
    const long peakBefore = PeakResidentKiB();
    IDirectDrawSurface* s = DDBitmapLoad(dd, file.c_str(), 0, 0);
    ASSERT_NE(s, nullptr);
    DDSURFACEDESC d;
    d.dwSize = fx::kSurfaceDescSize;
    ASSERT_EQ(s->GetSurfaceDesc(&d), fx::DD_OK);
    EXPECT_EQ(d.dwWidth, 4096u);
    EXPECT_EQ(d.dwHeight, 4096u);
    if (kPeaksMeasurable) {
        EXPECT_LT(PeakResidentKiB() - peakBefore, (32L + 16 + 4) * 1024) << "KiB more at the peak";
    }
    s->Release();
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

INSTANTIATE_TEST_SUITE_P(Formats, BitmapTest,
                         ::testing::Values(HeadlessDisplay::Rgb565, HeadlessDisplay::Rgb555),
                         [](const auto& param) {
                             return param.param == HeadlessDisplay::Rgb555 ? "555" : "565";
                         });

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
    const std::vector<std::uint32_t> px = PixelsOf(ship);
    int hull = 0;
    for (int y = 0; y < bm.bmHeight; ++y) {
        for (int x = 0; x < bm.bmWidth; ++x) {
            const std::uint32_t c = px[static_cast<std::size_t>(y * bm.bmWidth + x)];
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
