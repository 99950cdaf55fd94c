// Rotation modes 13, 14 and 140: the start position, the step tables, the drawn squares and clamps,
// the blend, and the argument rules with guards intact, compared byte-exactly with the rotation's
// model of the whole call in the reference registry (fx_reference.cpp), which also sweeps random
// rotation calls of each mode (test_reference.cpp).
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#if !defined(FX_TEST_BARE_METAL)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "fx_internal.h"
#include "fx_reference.h"
#include "fx_test_support.h"

namespace {

using namespace fxref;

constexpr RECT kSprite{64, 64, 192, 192};

DDFxBltArgs Rotation(Surface* src, Surface* dst, FxMode mode, RECT r, int x, int y, int angle, int scale,
                     int level = 0, int destLevel = 0) {
    DDFxBltArgs a = Args(src, dst, mode, r, x, y, level);
    a.angle = angle;
    a.scale = scale;
    a.destLevel = destLevel;
    return a;
}

DDSURFACEDESC Described(std::int32_t pitch, std::uint32_t width, std::uint32_t height) {
    DDSURFACEDESC d;
    d.dwSize = kSurfaceDescSize;
    d.lPitch = pitch;
    d.dwWidth = width;
    d.dwHeight = height;
    return d;
}

// A source whose every pixel names its position: y × 256 + x. Only (31, 0) equals the key 31,
// and no walk of the sprite rectangle comes near it.
void FillCoordinates(GuardedSurface& s) {
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            s.at(x, y) = static_cast<std::uint16_t>(y * 256 + x);
}

// ---- preparation -------------------------------------------------------------------------------

TEST(RotationStart, IsTheCornerTurnedAboutTheCentreWhateverTheScale) {
    ASSERT_EQ(DDFxInit(565, 31), DD_OK);
    struct Case {
        int angle, A;
        std::int64_t x0, y0;
    };
    const Case cases[] = {
        {360, 360, 63, 64},  {90, 90, 191, 63}, {180, 180, 192, 191}, {270, 270, 64, 192},
        {45, 45, 128, 37},   {0, 360, 63, 64},  {720, 360, 63, 64},   {-360, 0, 64, 63},
        {361, 1, 0, 0},      {1079, 719, 0, 0}, {-359, 1, 0, 0},      {-1, 359, 0, 0},
        {1080, 360, 63, 64}, {-361, 359, 0, 0}, {INT_MIN, 232, 0, 0},
    };
    const DDSURFACEDESC desc = Described(512, 256, 256);
    for (const Case& c : cases)
        for (int scale : {64, 128, 256}) {
            DDFxBltArgs a = Rotation(nullptr, nullptr, 13, kSprite, 0, 0, c.angle, scale);
            FxRotateWalk w;
            ASSERT_EQ(FxRotatePrepare(fxState, a, true, desc, w), DD_OK) << "angle " << c.angle;
            EXPECT_EQ(w.angle, c.A) << "angle " << c.angle;
            if (c.x0 || c.y0) {
                EXPECT_EQ(w.x0, c.x0) << "angle " << c.angle << " scale " << scale;
                EXPECT_EQ(w.y0, c.y0) << "angle " << c.angle << " scale " << scale;
            }
        }
    // A = 0 steps by cosTable[0] = 128 exactly per pixel.
    FxRotateWalk w;
    ASSERT_EQ(
        FxRotatePrepare(fxState, Rotation(nullptr, nullptr, 13, kSprite, 0, 0, -360, 128), true, desc, w),
        DD_OK);
    EXPECT_EQ(w.cosStep, 128);
    EXPECT_EQ(w.sinStep, 0);
    // The accumulator stands at exactly 128 after every other entry, which does not move: the
    // whole-pixel steps alternate 0 and 2.
    for (int j = 0; j < 128; ++j)
        EXPECT_EQ(fxState.rotColumnSteps[j], j % 2 ? 4 : 0) << j;
}

// Entry j of both tables as whole pixels, read back from the byte offsets of a 4096-byte pitch.
std::pair<int, int> Decode(std::int32_t e) {
    const int dy = static_cast<int>(std::lround(e / 4096.0));
    return {(e - dy * 4096) / 2, dy};
}

TEST(RotationSteps, TablesForAngle30AndAngle200) {
    ASSERT_EQ(DDFxInit(565, 31), DD_OK);
    struct Case {
        int angle, scale, cS, sS, W;
        std::vector<std::pair<int, int>> head; // column steps from entry 0
    };
    const Case cases[] = {
        {30,
         128,
         110,
         63,
         128,
         {{0, 0}, {1, 0}, {1, 1}, {1, 0}, {1, 1}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {1, 0}}},
        {200, 64, -240, -86, 64, {{-1, 0}, {-2, -1}, {-2, -1}, {-2, 0}, {-2, -1}, {-2, -1}}},
    };
    const DDSURFACEDESC desc = Described(4096, 100000, 100000);
    for (const Case& c : cases)
        for (bool limit : {true, false}) {
            FxRotateWalk w;
            ASSERT_EQ(FxRotatePrepare(fxState,
                                      Rotation(nullptr, nullptr, 13, RECT{5000, 5000, 5128, 5128}, 0, 0,
                                               c.angle, c.scale),
                                      limit, desc, w),
                      DD_OK);
            EXPECT_EQ(w.cosStep, c.cS);
            EXPECT_EQ(w.sinStep, c.sS);
            EXPECT_EQ(fxState.blitWidth, c.W);
            for (std::size_t j = 0; j < c.head.size(); ++j) {
                EXPECT_EQ(Decode(fxState.rotColumnSteps[j]), c.head[j])
                    << "angle " << c.angle << " entry " << j;
                EXPECT_EQ(Decode(fxState.rotRowSteps[j]), std::make_pair(-c.head[j].second, c.head[j].first))
                    << "angle " << c.angle << " row entry " << j;
            }
            for (int j = 0; j <= c.W; ++j) {
                const auto col = Decode(fxState.rotColumnSteps[j]);
                EXPECT_EQ(Decode(fxState.rotRowSteps[j]), std::make_pair(-col.second, col.first)) << j;
            }
            if (c.angle == 30) {
                EXPECT_EQ(fxState.rotColumnSteps[127], 0); // both accumulators at exactly 128
            }
        }
}

// The demo's rectangle at every angle the tables hold and every scale 4..500, at (0, 0): the walk
// reads columns and rows 37 to 218 and no further. Only 13 and 14 limit a step to W' pixels, which
// changes the walk at scales 2 to 11 and never from 12 on (a step is then at most
// 128 / 12 + 1 < W' pixels, so the tables are the same up to 500).
TEST(RotationSteps, DemoRectangleReachAndTheStepLimit) {
    ASSERT_EQ(DDFxInit(565, 31), DD_OK);
    const DDSURFACEDESC desc = Described(512, 100000, 100000);
    std::int64_t lo = INT64_MAX, hi = INT64_MIN;
    std::vector<std::int32_t> limited(kRotationStepsSize);
    const std::int32_t* columns = fxState.rotColumnSteps;
    for (int scale = 2; scale <= 500; ++scale) {
        int differing = 0;
        for (int A = 0; A < 720; ++A) {
            const int angle = A == 0 ? -360 : A <= 360 ? A : A + 360; // 721..1079 give 361..719
            const DDFxBltArgs args = Rotation(nullptr, nullptr, 13, kSprite, 0, 0, angle, scale);
            FxRotateWalk w;
            ASSERT_EQ(FxRotatePrepare(fxState, args, true, desc, w), DD_OK);
            ASSERT_EQ(w.angle, A);
            if (scale >= 4) {
                lo = std::min({lo, w.minX, w.minY});
                hi = std::max({hi, w.maxX, w.maxY});
            }
            if (scale > 24) continue;
            const int used = std::max(w.width, w.height);
            for (int j = 1; j <= used; ++j)
                limited[static_cast<std::size_t>(j)] = columns[j];
            FxRotateWalk free;
            ASSERT_EQ(FxRotatePrepare(fxState, args, false, desc, free), DD_OK);
            bool same = true;
            for (int j = 1; j <= used; ++j)
                same = same && limited[static_cast<std::size_t>(j)] == columns[j];
            if (!same) ++differing;
            if (scale >= 4) {
                lo = std::min({lo, free.minX, free.minY});
                hi = std::max({hi, free.maxX, free.maxY});
            }
        }
        if (scale < 12)
            EXPECT_GT(differing, 0) << "scale " << scale;
        else
            ASSERT_EQ(differing, 0) << "scale " << scale;
    }
    EXPECT_EQ(lo, 37);
    EXPECT_EQ(hi, 218);
}

// ---- drawing -----------------------------------------------------------------------------------

// The rectangle of destination pixels a call changed (the destination starts as the key, which a
// coordinate source never draws).
struct Drawn {
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1, count = 0;
};
Drawn Changed(const GuardedSurface& dst) {
    Drawn d;
    for (int y = 0; y < dst.height(); ++y)
        for (int x = 0; x < dst.width(); ++x)
            if (dst.at(x, y) != 31) {
                d.left = std::min(d.left, x), d.top = std::min(d.top, y);
                d.right = std::max(d.right, x + 1), d.bottom = std::max(d.bottom, y + 1);
                ++d.count;
            }
    return d;
}

TEST(RotationDrawPerPath, Mode13AtAngle0SamplesAndSquaresAndScreenClamps) {
    ASSERT_EQ(DDFxInit(565, 31), DD_OK);
    GuardedSurface src(256, 256);
    FillCoordinates(src);
    auto code = [](int x, int y) { return static_cast<std::uint16_t>(y * 256 + x); };
    struct Case {
        int scale, x, y;
        int width, height; // the drawn square, top-left at (x, y)
    };
    const Case cases[] = {{128, 100, 100, 128, 128}, {64, 10, 20, 64, 64},   {256, 30, 40, 256, 256},
                          {128, 600, 5, 40, 128},    {128, 5, 400, 128, 80}, {128, 600, 400, 40, 80}};
    for (const Case& c : cases) {
        GuardedSurface dst(640, 480);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                dst.at(x, y) = 31;
        ASSERT_EQ(DDFxBlt(Rotation(src.surface(), dst.surface(), 13, kSprite, c.x, c.y, 0, c.scale)), DD_OK);
        const Drawn d = Changed(dst);
        EXPECT_EQ(d.left, c.x) << "scale " << c.scale;
        EXPECT_EQ(d.top, c.y);
        EXPECT_EQ(d.right, c.x + c.width);
        EXPECT_EQ(d.bottom, c.y + c.height);
        EXPECT_EQ(d.count, c.width * c.height);
        EXPECT_EQ(fxState.blitWidth, c.width);
        EXPECT_EQ(fxState.blitHeight, c.height);
        EXPECT_TRUE(dst.GuardsIntact());
        if (c.scale == 128 && c.x == 100) {
            EXPECT_EQ(dst.at(100, 100), code(63, 64));
            EXPECT_EQ(dst.at(101, 100), code(64, 64));
            EXPECT_EQ(dst.at(102, 100), code(64, 64)); // the entry after the second pixel is 0
            EXPECT_EQ(dst.at(227, 100), code(189, 64));
            EXPECT_EQ(dst.at(227, 227), code(189, 190));
        }
    }
}

TEST(RotationDrawPerPath, EquivalentAnglesDrawTheSameImage) {
    const std::vector<std::vector<int>> groups = {
        {0, 360, 720, 1080}, {361, 1, -359}, {-1, 359, -361}, {1079, 719}};
    for (int format : {565, 555})
        for (FxMode mode : {13, 14, 140}) {
            ASSERT_EQ(DDFxInit(format, 31), DD_OK);
            GuardedSurface src(256, 256, format);
            PixelSource rng(static_cast<std::uint32_t>(mode + format));
            rng.Fill(src);
            for (const auto& group : groups) {
                std::vector<std::uint16_t> first;
                for (int angle : group) {
                    GuardedSurface dst(200, 200, format);
                    for (int y = 0; y < 200; ++y)
                        for (int x = 0; x < 200; ++x)
                            dst.at(x, y) = 0x1234;
                    ASSERT_EQ(DDFxBlt(Rotation(src.surface(), dst.surface(), mode, kSprite, 20, 30, angle,
                                               100, 40, 20)),
                              DD_OK);
                    if (first.empty())
                        first = dst.Pixels();
                    else
                        ASSERT_TRUE(SamePixels(first, dst.Pixels(), 200, format,
                                               "mode " + std::to_string(mode) + " angle " +
                                                   std::to_string(angle) + " against " +
                                                   std::to_string(group[0])));
                }
            }
        }
}

// ---- the blend ---------------------------------------------------------------------------------

// A one-pixel rectangle at natural size reads exactly its own pixel: r = 0, W' = H' = 1.
HRESULT BlendOnePixel(FxMode mode, std::uint16_t s, std::uint16_t& d, int level, int destLevel, int format) {
    GuardedSurface src(8, 8, format), dst(4, 3, format);
    src.at(5, 5) = s;
    dst.at(2, 1) = d;
    const HRESULT hr = DDFxBlt(
        Rotation(src.surface(), dst.surface(), mode, RECT{5, 5, 6, 6}, 2, 1, 77, 128, level, destLevel));
    d = dst.at(2, 1);
    dst.at(2, 1) = 0;
    for (std::uint16_t p : dst.Pixels())
        EXPECT_EQ(p, 0);
    EXPECT_TRUE(dst.GuardsIntact());
    return hr;
}

TEST(RotationBlendPerPath, WorkedTable) {
    struct Case {
        FxMode mode;
        std::uint16_t s, d;
        int level, destLevel;
        std::uint16_t want;
    };
    const Case cases[] = {
        {14, 0xF800, 0x001F, 16, 16, 0x780F},  {14, 0x8410, 0x4208, 20, 20, 0x7BCF},
        {14, 0xFFFF, 0xFFFF, 32, 20, 0xFFFF},  {14, 0x001F, 0x001F, 32, 20, 0x001F},
        {14, 0xF81F, 0x07E0, 24, 8, 0xB9F7},   {14, 0x1234, 0xABCD, 32, 0, 0x1234},
        {140, 0x7C00, 0x001F, 16, 16, 0x3C0F}, {140, 0x4210, 0x2108, 20, 20, 0x3DEF},
        {140, 0x7FFF, 0x7FFF, 32, 20, 0x7FFF}, {140, 0x7C1F, 0x03E0, 24, 8, 0x5CF7},
    };
    for (const Case& c : cases) {
        // 14 in 565 and 140 as 14 in 555 take the level as it is; 140 passed directly halves it.
        const int format = c.mode == 14 ? 565 : 555;
        ASSERT_EQ(DDFxInit(format, 31), DD_OK);
        std::uint16_t d = c.d;
        ASSERT_EQ(BlendOnePixel(14, c.s, d, c.level, c.destLevel, format), DD_OK);
        EXPECT_EQ(d, c.want) << "mode " << c.mode << " s " << Channels(c.s, format);
        EXPECT_EQ(ModelPixel(OneCall(14, format, c.level, c.destLevel), c.s, c.d), c.want)
            << "model, mode " << c.mode;
        if (c.mode == 140) {
            ASSERT_EQ(DDFxInit(565, 31), DD_OK);
            d = c.d;
            ASSERT_EQ(BlendOnePixel(140, c.s, d, 2 * c.level + 1, c.destLevel, 555), DD_OK);
            EXPECT_EQ(d, c.want) << "140 passed directly, s " << Channels(c.s, 555);
            EXPECT_EQ(ModelPixel(OneCall(140, 565, 2 * c.level + 1, c.destLevel), c.s, c.d), c.want)
                << "model, 140 passed directly";
        }
    }
}

// Every source pixel against the model's per-channel formula, at the ends and inside of both weights.
TEST(RotationBlendPerPath, EverySourcePixelMatchesTheChannelFormula) {
    const std::pair<int, int> weights[] = {{32, 0}, {0, 32}, {20, 20}, {13, 29}};
    for (int format : {565, 555}) {
        ASSERT_EQ(DDFxInit(format, 31), DD_OK);
        GuardedSurface src(256, 256, format), dst(1, 1, format);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                src.at(x, y) = static_cast<std::uint16_t>(y * 256 + x);
        PixelSource rng(static_cast<std::uint32_t>(format));
        for (auto [level, destLevel] : weights)
            for (int v = 0; v < 65536; ++v) {
                const auto s = static_cast<std::uint16_t>(v);
                const std::uint16_t d = rng.Next(format);
                dst.at(0, 0) = d;
                const RECT r{v & 255, v >> 8, (v & 255) + 1, (v >> 8) + 1};
                ASSERT_EQ(
                    DDFxBlt(Rotation(src.surface(), dst.surface(), 14, r, 0, 0, 0, 128, level, destLevel)),
                    DD_OK);
                const std::uint16_t want = ModelPixel(OneCall(14, format, level, destLevel), s, d);
                ASSERT_EQ(dst.at(0, 0), want)
                    << "format " << format << " level " << level << " destLevel " << destLevel << " s "
                    << Channels(s, format) << " d " << Channels(d, format);
            }
        EXPECT_TRUE(dst.GuardsIntact());
    }
}

TEST(RotationBlendPerPath, FullSourceWeightIsMode13AndFullDestinationWeightKeepsTheDestination) {
    for (int format : {565, 555}) {
        ASSERT_EQ(DDFxInit(format, 31), DD_OK);
        GuardedSurface src(256, 256, format);
        PixelSource rng(static_cast<std::uint32_t>(format) + 7);
        rng.Fill(src);
        // The 555 arithmetic packs with bit 15 clear: sources and destinations here have it clear.
        const std::uint16_t bits = format == 555 ? 0x7FFF : 0xFFFF;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                src.at(x, y) &= bits;
        for (int angle : {0, 17, 90, 200, 333})
            for (int scale : {12, 64, 128, 300}) {
                GuardedSurface copy(300, 300, format), blend(300, 300, format), keep(300, 300, format);
                rng.Fill(copy);
                for (int y = 0; y < 300; ++y)
                    for (int x = 0; x < 300; ++x)
                        blend.at(x, y) = keep.at(x, y) = copy.at(x, y) &= bits;
                const auto before = keep.Pixels();
                const std::string ctx = "format " + std::to_string(format) + " angle " +
                                        std::to_string(angle) + " scale " + std::to_string(scale);
                ASSERT_EQ(DDFxBlt(Rotation(src.surface(), copy.surface(), 13, kSprite, 3, 4, angle, scale)),
                          DD_OK);
                ASSERT_EQ(
                    DDFxBlt(Rotation(src.surface(), blend.surface(), 14, kSprite, 3, 4, angle, scale, 32, 0)),
                    DD_OK);
                ASSERT_EQ(
                    DDFxBlt(Rotation(src.surface(), keep.surface(), 14, kSprite, 3, 4, angle, scale, 0, 32)),
                    DD_OK);
                ASSERT_TRUE(
                    SamePixels(copy.Pixels(), blend.Pixels(), 300, format, ctx + " level 32/0 vs mode 13"));
                ASSERT_TRUE(SamePixels(before, keep.Pixels(), 300, format, ctx + " level 0/32"));
            }
    }
}

// ---- argument rules ---------------------------------------------------------------------------------

// The cases draw (or refuse) through the rotation's model: a refusal or an empty call leaves every
// pixel, a cropped one draws only inside the destination, and weights outside 0..32 (left open by
// the model) draw nowhere but where the walk goes.
TEST(RotationLimitsPerPath, RefusalsClipsAndEmptyCallsTouchNothingOutside) {
    struct Turn {
        FxMode mode;
        RECT rect;
        int x, y, angle, scale, level, destLevel;
    };
    struct Case {
        const char* what;
        Turn call;
        HRESULT hr;
        bool drawsSomething;
    };
    const RECT tall{80, 60, 140, 160}; // 60 × 100: H' above W'
    const Case cases[] = {
        {"scale 0", {13, kSprite, 10, 10, 30, 0, 0, 0}, DDERR_INVALIDPARAMS, false},
        {"scale -5", {14, kSprite, 10, 10, 30, -5, 32, 0}, DDERR_INVALIDPARAMS, false},
        {"scale INT_MIN", {140, kSprite, 10, 10, 30, INT_MIN, 32, 0}, DDERR_INVALIDPARAMS, false},
        {"scale × W below 128", {13, RECT{100, 100, 150, 110}, 10, 10, 30, 2, 0, 0}, DD_OK, false},
        {"scale × H below 128", {13, RECT{100, 100, 200, 101}, 10, 10, 30, 127, 0, 0}, DD_OK, false},
        {"W' 1000", {13, kSprite, 10, 10, 30, 1000, 0, 0}, DDERR_INVALIDPARAMS, false},
        {"scale INT_MAX", {13, kSprite, 10, 10, 30, INT_MAX, 0, 0}, DDERR_INVALIDPARAMS, false},
        {"H' above W'", {13, tall, 10, 10, 30, 128, 0, 0}, DD_OK, true},
        {"H' above W' blended", {14, tall, 10, 10, 250, 90, 24, 8}, DD_OK, true},
        {"angle 1080", {13, kSprite, 10, 10, 1080, 128, 0, 0}, DD_OK, true},
        {"angle -361", {14, kSprite, 10, 10, -361, 128, 20, 20}, DD_OK, true},
        {"angle INT_MAX", {13, kSprite, 10, 10, INT_MAX, 100, 0, 0}, DD_OK, true},
        {"angle INT_MIN", {140, kSprite, 10, 10, INT_MIN, 100, 40, 10}, DD_OK, true},
        {"x negative", {13, kSprite, -50, 10, 30, 128, 0, 0}, DD_OK, true},
        {"y negative", {14, kSprite, 10, -70, 100, 128, 32, 0}, DD_OK, true},
        {"x and y negative", {140, kSprite, -30, -20, 300, 128, 64, 0}, DD_OK, true},
        {"image left of the destination", {13, kSprite, -200, 10, 30, 128, 0, 0}, DD_OK, false},
        {"x INT_MIN", {13, kSprite, INT_MIN, 10, 30, 128, 0, 0}, DD_OK, false},
        {"y INT_MIN", {13, kSprite, 10, INT_MIN, 30, 128, 0, 0}, DD_OK, false},
        {"x 640", {13, kSprite, 640, 10, 30, 128, 0, 0}, DD_OK, false},
        {"y 480", {13, kSprite, 10, 480, 30, 128, 0, 0}, DD_OK, false},
        {"x INT_MAX", {13, kSprite, INT_MAX, 10, 30, 128, 0, 0}, DD_OK, false},
        {"y INT_MAX", {14, kSprite, 10, INT_MAX, 30, 128, 9, 9}, DD_OK, false},
        {"x beyond the destination", {13, kSprite, 250, 10, 30, 128, 0, 0}, DD_OK, false},
        {"y beyond the destination", {13, kSprite, 10, 200, 30, 128, 0, 0}, DD_OK, false},
        {"last destination row", {13, kSprite, 10, 199, 30, 128, 0, 0}, DD_OK, true},
        {"destination narrower than the image", {13, kSprite, 150, 120, 45, 200, 0, 0}, DD_OK, true},
        {"source reach left of the surface",
         {13, RECT{0, 64, 128, 192}, 10, 10, 45, 128, 0, 0},
         DDERR_INVALIDRECT,
         false},
        {"source reach below the surface",
         {14, RECT{64, 150, 192, 278}, 10, 10, 10, 128, 20, 20},
         DDERR_INVALIDRECT,
         false},
        {"140 at scale 3", {140, kSprite, 10, 10, 30, 3, 40, 20}, DD_OK, true},
        {"rectangle of 2^31 - 1 pixels",
         {13, RECT{0, 0, INT_MAX, INT_MAX}, 10, 10, 30, 1, 0, 0},
         DDERR_INVALIDPARAMS,
         false},
        {"rectangle of W' 999", {13, RECT{0, 0, 999, 999}, 10, 10, 30, 128, 0, 0}, DDERR_INVALIDRECT, false},
        {"rectangle far outside",
         {13, RECT{INT_MAX - 100, 64, INT_MAX, 164}, 10, 10, 30, 128, 0, 0},
         DDERR_INVALIDRECT,
         false},
        {"empty rectangle", {13, RECT{64, 64, 64, 192}, 10, 10, 30, 128, 0, 0}, DD_OK, false},
        {"inverted rectangle", {14, RECT{192, 192, 64, 64}, 10, 10, 30, 128, 32, 0}, DD_OK, false},
        {"levels out of range", {14, kSprite, 10, 10, 30, 128, 99, -7}, DD_OK, true},
    };
    for (const Case& k : cases)
        for (int format : {565, 555}) {
            ASSERT_EQ(DDFxInit(format, 31), DD_OK);
            GuardedSurface src(260, 280, format), dst(240, 200, format, 5);
            PixelSource rng(17);
            rng.Fill(src);
            rng.Fill(dst);
            const auto before = dst.Pixels();
            const Turn& t = k.call;
            Call c = OneCall(t.mode, format, t.level, t.destLevel);
            c.rect = t.rect;
            c.x = t.x;
            c.y = t.y;
            c.angle = t.angle;
            c.scale = t.scale;
            const ModeModel* m = FindModel(t.mode);
            ASSERT_NE(m, nullptr) << t.mode;
            EXPECT_EQ(Predict(*m, c, src, dst).result, k.hr) << k.what << " " << CallText(c);
            ASSERT_TRUE(CheckCall(*m, c, src, dst, k.what));
            EXPECT_EQ(dst.Pixels() != before, k.drawsSomething) << k.what << " " << CallText(c);
        }
}

// A surface whose description promises more than its lock gives.
class ShrinkingSurface final : public ForwardingSurface {
  public:
    ShrinkingSurface(GuardedSurface& inner, int extraWidth, int extraPitch)
        : ForwardingSurface(*inner.surface()), extraWidth_(extraWidth), extraPitch_(extraPitch) {}
    HRESULT GetSurfaceDesc(DDSURFACEDESC* d) override {
        const HRESULT hr = ForwardingSurface::GetSurfaceDesc(d);
        d->dwWidth += static_cast<std::uint32_t>(extraWidth_);
        d->dwHeight += static_cast<std::uint32_t>(extraWidth_);
        d->lPitch += extraPitch_;
        return hr;
    }

  private:
    int extraWidth_, extraPitch_;
};

TEST(RotationLimits, TheLockedSourceIsAuthoritative) {
    ASSERT_EQ(DDFxInit(565, 31), DD_OK);
    struct Case {
        const char* what;
        int extraWidth, extraPitch;
        bool draws;
    };
    const Case cases[] = {
        {"as described", 0, 0, true}, {"smaller than described", 60, 0, false}, {"other pitch", 0, 2, false}};
    for (const Case& c : cases) {
        GuardedSurface src(200, 200), dst(160, 160);
        PixelSource rng(5);
        rng.Fill(src);
        rng.Fill(dst);
        const auto before = dst.Pixels();
        ShrinkingSurface lying(src, c.extraWidth, c.extraPitch);
        // The reach runs to 203 at angle 45: inside the described 260, outside the locked 200.
        const RECT r = c.extraWidth ? RECT{70, 70, 198, 198} : RECT{40, 40, 168, 168};
        EXPECT_EQ(DDFxBlt(Rotation(&lying, dst.surface(), 13, r, 10, 10, 45, 128)),
                  c.draws ? DD_OK : DDERR_INVALIDRECT)
            << c.what;
        EXPECT_FALSE(src.surface()->locked() || dst.surface()->locked()) << c.what;
        EXPECT_EQ(dst.Pixels() != before, c.draws) << c.what;
        EXPECT_TRUE(dst.GuardsIntact()) << c.what;
        EXPECT_TRUE(src.GuardsIntact()) << c.what;
    }
}

// The exact edge of the reach, against the description before the locks and against the locked
// source after them: a source whose last column and row the walk reads draws, one a column or a
// row smaller is refused.
TEST(RotationLimits, AReachTouchingTheLastColumnAndRowDrawsAndOnePastIsRefused) {
    ASSERT_EQ(DDFxInit(565, 31), DD_OK);
    const RECT r{40, 40, 168, 168};
    FxRotateWalk reach;
    ASSERT_EQ(FxRotatePrepare(fxState, Rotation(nullptr, nullptr, 13, r, 10, 10, 45, 128), true,
                              Described(1024, 100000, 100000), reach),
              DD_OK);
    const int lastX = static_cast<int>(reach.maxX), lastY = static_cast<int>(reach.maxY);
    ASSERT_GT(lastX, r.right); // the turned corners reach past the rectangle
    struct Case {
        const char* what;
        int width, height; // of the source
        int described;     // how much more its description promises
        HRESULT want;
    };
    const Case cases[] = {
        {"touching both", lastX + 1, lastY + 1, 0, DD_OK},
        {"described one column short", lastX, lastY + 1, 0, DDERR_INVALIDRECT},
        {"described one row short", lastX + 1, lastY, 0, DDERR_INVALIDRECT},
        {"locked touching both", lastX + 1, lastY + 1, 7, DD_OK},
        {"locked one column short", lastX, lastY + 7, 7, DDERR_INVALIDRECT},
        {"locked one row short", lastX + 7, lastY, 7, DDERR_INVALIDRECT},
    };
    for (const Case& c : cases) {
        GuardedSurface src(c.width, c.height), dst(160, 160);
        PixelSource rng(9);
        rng.Fill(src);
        rng.Fill(dst);
        const auto before = dst.Pixels();
        ShrinkingSurface described(src, c.described, 0);
        EXPECT_EQ(DDFxBlt(Rotation(&described, dst.surface(), 13, r, 10, 10, 45, 128)), c.want) << c.what;
        EXPECT_EQ(dst.Pixels() != before, c.want == DD_OK) << c.what;
        EXPECT_FALSE(src.surface()->locked() || dst.surface()->locked()) << c.what;
        EXPECT_TRUE(src.GuardsIntact()) << c.what;
        EXPECT_TRUE(dst.GuardsIntact()) << c.what;
    }
}

#if defined(FX_TEST_BARE_METAL)
// The bare-metal Cortex-M55 has no pages to protect: its ARMv8-M MPU faults on every access to
// memory that two of its regions cover at once, so a fence is one 32-byte block (the MPU's
// granule) given to two regions. Regions 0-3 fence the two ends; the rest of memory keeps the
// default map (PRIVDEFENA).
namespace mpu {
volatile std::uint32_t& Register(std::uintptr_t address) {
    return *reinterpret_cast<volatile std::uint32_t*>(address);
}
constexpr std::uintptr_t kCtrl = 0xE000ED94, kRnr = 0xE000ED98, kRbar = 0xE000ED9C, kRlar = 0xE000EDA0;
constexpr std::size_t kGranule = 32;
void Fence(std::uint32_t firstRegion, const std::uint8_t* block) {
    const auto at = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(block));
    for (std::uint32_t r = firstRegion; r < firstRegion + 2; ++r) {
        Register(kRnr) = r;
        Register(kRbar) = at | 0x3u; // read-write at any privilege (AP 01), never executed
        Register(kRlar) = at | 0x1u; // this one granule, attribute 0, enabled
    }
}
void Apply(bool on) {
    if (!on)
        for (std::uint32_t r = 0; r < 4; ++r) {
            Register(kRnr) = r;
            Register(kRlar) = 0;
        }
    Register(kCtrl) = on ? 0x5u : 0x0u; // enabled, the default map elsewhere
    asm volatile("dsb\n\tisb" ::: "memory");
}
} // namespace mpu
#endif

// Source pixels between two inaccessible blocks (pages, or the MPU's fences on bare metal): a read
// before the first pixel or after the last one faults. The surface starts at the first accessible
// byte (front) or ends at the last (back).
class FencedSource {
  public:
    FencedSource(int width, int height, std::int32_t pitch, bool back) {
#if defined(FX_TEST_BARE_METAL)
        const std::size_t page = mpu::kGranule;
#else
        const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
#endif
        const std::size_t bytes = static_cast<std::size_t>(pitch) * static_cast<std::size_t>(height - 1) +
                                  2 * static_cast<std::size_t>(width);
        inner_ = (bytes + page - 1) / page * page;
        size_ = inner_ + 2 * page;
#if defined(FX_TEST_BARE_METAL)
        store_.assign(size_ + page, 0);
        const auto at = reinterpret_cast<std::uintptr_t>(store_.data());
        base_ = store_.data() + ((page - at % page) % page);
#else
        void* m = mmap(nullptr, size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED) return;
        base_ = static_cast<std::uint8_t*>(m);
        if (mprotect(base_ + page, inner_, PROT_READ | PROT_WRITE) != 0) return;
#endif
        auto* first = reinterpret_cast<std::uint16_t*>(base_ + page + (back ? inner_ - bytes : 0));
        PixelSource rng(static_cast<std::uint32_t>(width * 7 + height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                first[static_cast<std::ptrdiff_t>(y) * (pitch / 2) + x] = rng.Next(565);
        surface_ = MemorySurface::Wrap(first, width, height, pitch);
#if defined(FX_TEST_BARE_METAL)
        mpu::Fence(0, base_);
        mpu::Fence(2, base_ + page + inner_);
        mpu::Apply(true);
#endif
    }
    ~FencedSource() {
        surface_.reset();
#if defined(FX_TEST_BARE_METAL)
        mpu::Apply(false);
#else
        if (base_) munmap(base_, size_);
#endif
    }
    FencedSource(const FencedSource&) = delete;
    FencedSource& operator=(const FencedSource&) = delete;
    MemorySurface* surface() {
        return surface_.get();
    }

  private:
    std::uint8_t* base_ = nullptr;
    std::size_t size_ = 0, inner_ = 0;
#if defined(FX_TEST_BARE_METAL)
    std::vector<std::uint8_t> store_;
#endif
    std::unique_ptr<MemorySurface> surface_;
};

// A walk whose reach touches the source's last pixel, its first, both or neither, with rows packed
// and padded: every path, with each way of reading a run, draws the scalar path's pixels and reads
// nothing outside the source (the fences fault on a read one byte past either end).
TEST(RotationEdgesPerPath, ReachesTouchingTheSourceEndsDrawAsTheScalarPath) {
    struct Case {
        const char* what;
        bool atFirst, atLast, back;
    };
    const Case cases[] = {
        {"last pixel, fenced behind", false, true, true},
        {"first pixel, fenced in front", true, false, false},
        {"both, fenced in front", true, true, false},
        {"both, fenced behind", true, true, true},
        {"neither, fenced behind", false, false, true},
    };
    const FxPath path = FxGetPath();
    for (const int format : {565, 555})
        for (const FxModeEntry& e : FxModes()) {
            if (!e.Rotates() || !e.Draws()) continue;
            for (const Case& c : cases)
                for (const int pad : {0, 3})
                    for (const int angle : {0, 30, 90, 180, 200, 270}) {
                        ASSERT_EQ(DDFxInit(format, 31), DD_OK);
                        const RECT r0{40, 40, 168, 168};
                        FxRotateWalk reach;
                        ASSERT_EQ(FxRotatePrepare(fxState,
                                                  Rotation(nullptr, nullptr, e.mode, r0, 0, 0, angle, 100),
                                                  true, Described(1 << 20, 1 << 16, 1 << 16), reach),
                                  DD_OK);
                        const int shiftX = c.atFirst ? static_cast<int>(reach.minX) : 0;
                        const int shiftY = c.atFirst ? static_cast<int>(reach.minY) : 0;
                        const RECT r{r0.left - shiftX, r0.top - shiftY, r0.right - shiftX,
                                     r0.bottom - shiftY};
                        const int width = static_cast<int>(reach.maxX) - shiftX + (c.atLast ? 1 : 4);
                        const int height = static_cast<int>(reach.maxY) - shiftY + (c.atLast ? 1 : 4);
                        const std::int32_t pitch = 2 * (width + pad);
                        FencedSource src(width, height, pitch, c.back);
                        ASSERT_NE(src.surface(), nullptr);
                        const std::string what = std::string(c.what) + " mode " + std::to_string(e.mode) +
                                                 " format " + std::to_string(format) + " pad " +
                                                 std::to_string(pad) + " angle " + std::to_string(angle);
                        std::vector<std::uint16_t> got;
                        // The path with each way of reading a run (a gather, loads into vector lanes,
                        // scalar loads), then the scalar path.
                        for (const FxRotationReads reads :
                             {FxRotationReads::Gather, FxRotationReads::Lanes, FxRotationReads::Loads,
                              FxRotationReads::Measured}) {
                            const FxPath run = reads == FxRotationReads::Measured ? FxPath::Scalar : path;
                            FxSetRotationReads(reads);
                            ASSERT_EQ(FxSetPath(run), DD_OK);
                            GuardedSurface dst(200, 200, format);
                            PixelSource rng(5);
                            rng.Fill(dst);
                            const auto before = dst.Pixels();
                            const HRESULT hr = DDFxBlt(
                                Rotation(src.surface(), dst.surface(), e.mode, r, 0, 0, angle, 100, 20, 12));
                            ASSERT_EQ(FxSetPath(path), DD_OK);
                            ASSERT_EQ(hr, DD_OK) << what;
                            EXPECT_TRUE(dst.GuardsIntact()) << what;
                            if (got.empty()) {
                                EXPECT_NE(dst.Pixels(), before) << what;
                                got = dst.Pixels();
                            } else {
                                EXPECT_EQ(got, dst.Pixels()) << what
                                                             << (reads == FxRotationReads::Loads   ? ", loads"
                                                                 : reads == FxRotationReads::Lanes ? ", lanes"
                                                                                                   : "");
                            }
                        }
                    }
        }
}

// The measured form of each path is one the path has: a path without a gather or lanes never
// reports them, and a form that is set but missing gives way to one the path has.
TEST(RotationReads, EachPathReadsRunsWithAFormItHas) {
    const FxPath path = FxGetPath();
    for (const FxPath p : kFxPaths) {
        if (!FxPathSupported(p)) continue;
        ASSERT_EQ(FxSetPath(p), DD_OK);
        const FxBodyTable& t = FxActiveBodies();
        for (const FxRotationReads set : {FxRotationReads::Measured, FxRotationReads::Gather,
                                          FxRotationReads::Lanes, FxRotationReads::Loads}) {
            FxSetRotationReads(set);
            const FxRotationReads got = FxGetRotationReads();
            const char* name = FxPathName(p);
            EXPECT_NE(got, FxRotationReads::Measured) << name;
            EXPECT_TRUE(got != FxRotationReads::Gather || t.gather) << name;
            EXPECT_TRUE(got != FxRotationReads::Lanes || t.lanes) << name;
            // A form the path has is used as set.
            const bool has = set == FxRotationReads::Loads || (set == FxRotationReads::Gather && t.gather) ||
                             (set == FxRotationReads::Lanes && t.lanes);
            EXPECT_TRUE(!has || got == set) << name;
        }
    }
    FxSetRotationReads(FxRotationReads::Measured);
    ASSERT_EQ(FxSetPath(path), DD_OK);
}

// A step-table entry is 2 dx + dy × lPitch (column) and −2 dy + dx × lPitch (row) in 32 bits: at 45°
// the first whole step is (1, 1), at 225° (−1, −1). A pitch that makes an entry leave 32 bits is
// refused before anything is locked; one that just fits is not.
TEST(RotationLimits, AStepEntryThatLeaves32BitsIsRefused) {
    ASSERT_EQ(DDFxInit(565, 31), DD_OK);
    struct Case {
        int angle;
        std::int32_t pitch;
        HRESULT want;
    };
    const Case cases[] = {
        {45, 0x7FFFFFFC, DD_OK},              // 2 + pitch = 2^31 − 2
        {45, 0x7FFFFFFE, DDERR_INVALIDRECT},  // 2 + pitch = 2^31
        {225, 0x7FFFFFFE, DD_OK},             // −2 − pitch = −2^31
        {225, 0x7FFFFFFF, DDERR_INVALIDRECT}, // −2 − pitch = −2^31 − 1
    };
    for (const Case& c : cases) {
        FxRotateWalk w;
        EXPECT_EQ(FxRotatePrepare(fxState, Rotation(nullptr, nullptr, 13, kSprite, 0, 0, c.angle, 128), true,
                                  Described(c.pitch, 100000, 100000), w),
                  c.want)
            << "angle " << c.angle << " pitch " << c.pitch;
        EXPECT_EQ(w.draw, c.want == DD_OK) << "angle " << c.angle << " pitch " << c.pitch;
    }
}

TEST(RotationLimits, MissingAngleTablesAreReported) {
    ASSERT_EQ(DDFxInit(565, 31), DD_OK);
    GuardedSurface src(256, 256), dst(64, 64);
    const std::int32_t* sines = fxState.sinTable; // as before the first DDFxInit
    fxState.sinTable = nullptr;
    const HRESULT hr = DDFxBlt(Rotation(src.surface(), dst.surface(), 13, kSprite, 0, 0, 10, 128));
    fxState.sinTable = sines;
    EXPECT_EQ(hr, DDERR_OUTOFMEMORY);
    EXPECT_TRUE(dst.GuardsIntact());
}

} // namespace
