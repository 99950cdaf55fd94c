// Rotation modes 13, 14 and 140: the start position, the step tables, the drawn squares and clamps,
// the blend, a per-pixel model of the whole call (written here from the mapping's description, not
// from the library) compared byte-exactly with DDFxBlt, and the argument rules with guards intact.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include "fx_internal.h"
#include "fx_test_support.h"

namespace {

using namespace fx;
using namespace fxtest;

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
        for (int x = 0; x < s.width(); ++x) s.at(x, y) = static_cast<std::uint16_t>(y * 256 + x);
}

// ---- the per-pixel model ---------------------------------------------------------------------

int SinT(std::int64_t k) { return static_cast<int>(std::sin(static_cast<double>(k) * 0.01745277777777778) * 128); }
int CosT(std::int64_t k) { return static_cast<int>(std::cos(static_cast<double>(k) * 0.01745277777777778) * 128); }

struct Call {
    FxMode mode;
    RECT rect;
    int x, y, angle, scale, level, destLevel;
};

std::string Describe(const Call& c, int format) {
    char b[200];
    std::snprintf(b, sizeof b, "mode %d format %d rect (%d,%d)-(%d,%d) x %d y %d angle %d scale %d level %d destLevel %d",
                  c.mode, format, c.rect.left, c.rect.top, c.rect.right, c.rect.bottom, c.x, c.y, c.angle, c.scale,
                  c.level, c.destLevel);
    return b;
}

struct Expected {
    HRESULT hr;
    std::vector<std::uint16_t> image;
    std::vector<std::int64_t> from; // per destination pixel: the source pixel it shows (y × width + x), or -1
};

// One channel blend: min(cs × L / 32 + cd × D / 32, max), each product rounded down (L, D 0..32).
unsigned Channel(unsigned cs, unsigned cd, int level, int destLevel, unsigned max) {
    const unsigned v = cs * static_cast<unsigned>(level) / 32 + cd * static_cast<unsigned>(destLevel) / 32;
    return v > max ? max : v;
}

std::uint16_t BlendModel(std::uint16_t s, std::uint16_t d, int level, int destLevel, bool is555) {
    if (is555) {
        const unsigned r = Channel((s >> 10) & 31u, (d >> 10) & 31u, level, destLevel, 31);
        const unsigned g = Channel((s >> 5) & 31u, (d >> 5) & 31u, level, destLevel, 31);
        const unsigned b = Channel(s & 31u, d & 31u, level, destLevel, 31);
        return static_cast<std::uint16_t>(r << 10 | g << 5 | b);
    }
    const unsigned r = Channel(s >> 11, d >> 11, level, destLevel, 31);
    const unsigned g = Channel((s >> 5) & 63u, (d >> 5) & 63u, level, destLevel, 63);
    const unsigned b = Channel(s & 31u, d & 31u, level, destLevel, 31);
    return static_cast<std::uint16_t>(r << 11 | g << 5 | b);
}

// What one call must do, from the description: angle, steps, start, tables of whole-pixel steps,
// the 640 × 480 clamp, the walk from the top table index down, cropped to the destination, refused
// when a position it may draw lies outside the source.
Expected Model(const Call& c, int format, const GuardedSurface& src, const GuardedSurface& dst) {
    Expected e{DD_OK, dst.Pixels(), std::vector<std::int64_t>(dst.Pixels().size(), -1)};
    const int level = c.mode == 14 ? c.level : c.level / 2;
    const int arith = c.mode == 14 && format == 555 ? 140 : c.mode;
    const std::int64_t W = static_cast<std::int64_t>(c.rect.right) - c.rect.left;
    const std::int64_t H = static_cast<std::int64_t>(c.rect.bottom) - c.rect.top;
    if (W <= 0 || H <= 0) return e;
    if (c.scale <= 0) return {DDERR_INVALIDPARAMS, e.image, e.from};
    const std::int64_t Wp = c.scale * W / 128, Hp = c.scale * H / 128;
    if (Wp > 999 || Hp > 999) return {DDERR_INVALIDPARAMS, e.image, e.from};
    if (Wp < 1 || Hp < 1) return e;

    std::int64_t A = c.angle;
    if (A < -360 || A > 1079) A = ((A % 360) + 360) % 360;
    if (A > 360) A -= 360;
    if (A <= 0) A += 360;
    const int cS = CosT(A) * 128 / c.scale, sS = SinT(A) * 128 / c.scale;

    const double r = std::sqrt(static_cast<double>(W * W / 2));
    const double theta = static_cast<double>(45 - A) * 0.01745277777777778;
    const std::int64_t cx = (static_cast<std::int64_t>(c.rect.left) + c.rect.right) / 2;
    const std::int64_t cy = (static_cast<std::int64_t>(c.rect.top) + c.rect.bottom) / 2;
    const auto x0 = static_cast<std::int64_t>(static_cast<double>(cx) - r * std::sin(theta));
    const auto y0 = static_cast<std::int64_t>(static_cast<double>(cy) - r * std::cos(theta));

    const std::int64_t last = std::max(Wp, Hp);
    std::vector<std::pair<int, int>> step(static_cast<std::size_t>(last + 1));
    int ac = 0, as = 0;
    for (std::int64_t j = 0; j <= last; ++j) {
        ac += cS;
        as += sS;
        int a = std::abs(ac / 128);
        if (arith != 140 && a > Wp) a = static_cast<int>(Wp);
        const int b = std::abs(as / 128);
        int dx = 0, dy = 0;
        if (ac > 128) dx = a, ac -= 128 * a;
        else if (ac < -128) dx = -a, ac += 128 * a;
        if (as > 128) dy = b, as -= 128 * b;
        else if (as < -128) dy = -b, as += 128 * b;
        step[static_cast<std::size_t>(j)] = {dx, dy};
    }
    const std::int64_t Wc = c.x + Wp >= 640 ? 640 - static_cast<std::int64_t>(c.x) : Wp;
    const std::int64_t Hc = c.y + Hp >= 480 ? 480 - static_cast<std::int64_t>(c.y) : Hp;

    struct Draw {
        std::size_t at;
        std::int64_t sx, sy;
    };
    std::vector<Draw> draws;
    bool outside = false;
    std::int64_t rowX = x0, rowY = y0;
    for (std::int64_t n = 0; n < Hc; ++n) {
        std::int64_t px = rowX, py = rowY;
        for (std::int64_t k = 0; k < Wc; ++k) {
            const std::int64_t dx = c.x + k, dy = c.y + n;
            if (dx >= 0 && dy >= 0) {
                if (px < 0 || py < 0 || px >= src.width() || py >= src.height()) outside = true;
                else if (dx < dst.width() && dy < dst.height())
                    draws.push_back({static_cast<std::size_t>(dy * dst.width() + dx), px, py});
            }
            const auto& s = step[static_cast<std::size_t>(Wc - k)];
            px += s.first;
            py += s.second;
        }
        const auto& s = step[static_cast<std::size_t>(Hc - n)];
        rowX -= s.second;
        rowY += s.first;
    }
    if (outside) return {DDERR_INVALIDRECT, e.image, e.from};
    for (const Draw& d : draws) {
        const std::uint16_t s = src.at(static_cast<int>(d.sx), static_cast<int>(d.sy));
        e.from[d.at] = d.sy * src.width() + d.sx;
        if (s == 31) continue;
        e.image[d.at] = arith == 13 ? s : BlendModel(s, e.image[d.at], level, c.destLevel, arith == 140);
    }
    return e;
}

// Runs `c` through DDFxBlt and through the model; both surfaces' guards must hold.
::testing::AssertionResult MatchesModel(const Call& c, int format, GuardedSurface& src, GuardedSurface& dst,
                                        const std::string& context) {
    const Expected want = Model(c, format, src, dst);
    const auto before = src.Pixels();
    const auto dstBefore = dst.Pixels();
    DDFxBltArgs a = Rotation(src.surface(), dst.surface(), c.mode, c.rect, c.x, c.y, c.angle, c.scale, c.level,
                             c.destLevel);
    const HRESULT hr = DDFxBlt(a);
    const std::string ctx = context + " " + Describe(c, format);
    if (hr != want.hr)
        return ::testing::AssertionFailure() << ctx << ": result 0x" << std::hex << hr << ", expected 0x" << want.hr;
    const auto got = dst.Pixels();
    for (std::size_t i = 0; i < got.size(); ++i)
        if (got[i] != want.image[i]) {
            const auto w = static_cast<std::size_t>(dst.width());
            auto f = ::testing::AssertionFailure();
            f << ctx << ": first difference at (" << i % w << ", " << i / w << ")";
            if (want.from[i] >= 0) {
                const auto sx = static_cast<int>(want.from[i] % src.width()), sy = static_cast<int>(want.from[i] / src.width());
                f << " from source (" << sx << ", " << sy << ") " << Channels(src.at(sx, sy), format);
            }
            return f << ", destination before " << Channels(dstBefore[i], format) << ", got "
                     << Channels(got[i], format) << ", expected " << Channels(want.image[i], format);
        }
    if (src.Pixels() != before) return ::testing::AssertionFailure() << ctx << ": the source changed";
    if (auto g = dst.GuardsIntact(); !g) return g << " (destination) " << ctx;
    if (auto g = src.GuardsIntact(); !g) return g << " (source) " << ctx;
    return ::testing::AssertionSuccess();
}

// ---- preparation -------------------------------------------------------------------------------

TEST(RotationStart, IsTheCornerTurnedAboutTheCentreWhateverTheScale) {
    ASSERT_EQ(DDFxInit(565, 31), DD_OK);
    struct Case {
        int angle, A;
        std::int64_t x0, y0;
    };
    const Case cases[] = {
        {360, 360, 63, 64}, {90, 90, 191, 63}, {180, 180, 192, 191}, {270, 270, 64, 192}, {45, 45, 128, 37},
        {0, 360, 63, 64},   {720, 360, 63, 64}, {-360, 0, 64, 63},   {361, 1, 0, 0},      {1079, 719, 0, 0},
        {-359, 1, 0, 0},    {-1, 359, 0, 0},    {1080, 360, 63, 64}, {-361, 359, 0, 0},   {INT_MIN, 232, 0, 0},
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
    ASSERT_EQ(FxRotatePrepare(fxState, Rotation(nullptr, nullptr, 13, kSprite, 0, 0, -360, 128), true, desc, w), DD_OK);
    EXPECT_EQ(w.cosStep, 128);
    EXPECT_EQ(w.sinStep, 0);
    // The accumulator stands at exactly 128 after every other entry, which does not move: the
    // whole-pixel steps alternate 0 and 2.
    for (int j = 0; j < 128; ++j) EXPECT_EQ(fxState.rotColumnSteps[j], j % 2 ? 4 : 0) << j;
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
        {30, 128, 110, 63, 128, {{0, 0}, {1, 0}, {1, 1}, {1, 0}, {1, 1}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {1, 0}}},
        {200, 64, -240, -86, 64, {{-1, 0}, {-2, -1}, {-2, -1}, {-2, 0}, {-2, -1}, {-2, -1}}},
    };
    const DDSURFACEDESC desc = Described(4096, 100000, 100000);
    for (const Case& c : cases)
        for (bool limit : {true, false}) {
            FxRotateWalk w;
            ASSERT_EQ(FxRotatePrepare(fxState, Rotation(nullptr, nullptr, 13, RECT{5000, 5000, 5128, 5128}, 0, 0, c.angle, c.scale),
                                      limit, desc, w),
                      DD_OK);
            EXPECT_EQ(w.cosStep, c.cS);
            EXPECT_EQ(w.sinStep, c.sS);
            EXPECT_EQ(fxState.blitWidth, c.W);
            for (std::size_t j = 0; j < c.head.size(); ++j) {
                EXPECT_EQ(Decode(fxState.rotColumnSteps[j]), c.head[j]) << "angle " << c.angle << " entry " << j;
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
            for (int j = 1; j <= used; ++j) limited[static_cast<std::size_t>(j)] = columns[j];
            FxRotateWalk free;
            ASSERT_EQ(FxRotatePrepare(fxState, args, false, desc, free), DD_OK);
            bool same = true;
            for (int j = 1; j <= used; ++j) same = same && limited[static_cast<std::size_t>(j)] == columns[j];
            if (!same) ++differing;
            if (scale >= 4) {
                lo = std::min({lo, free.minX, free.minY});
                hi = std::max({hi, free.maxX, free.maxY});
            }
        }
        if (scale < 12) EXPECT_GT(differing, 0) << "scale " << scale;
        else ASSERT_EQ(differing, 0) << "scale " << scale;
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

TEST(RotationDraw, Mode13AtAngle0SamplesAndSquaresAndScreenClamps) {
    ASSERT_EQ(DDFxInit(565, 31), DD_OK);
    GuardedSurface src(256, 256);
    FillCoordinates(src);
    auto code = [](int x, int y) { return static_cast<std::uint16_t>(y * 256 + x); };
    struct Case {
        int scale, x, y;
        int width, height; // the drawn square, top-left at (x, y)
    };
    const Case cases[] = {{128, 100, 100, 128, 128}, {64, 10, 20, 64, 64},  {256, 30, 40, 256, 256},
                          {128, 600, 5, 40, 128},    {128, 5, 400, 128, 80}, {128, 600, 400, 40, 80}};
    for (const Case& c : cases) {
        GuardedSurface dst(640, 480);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) dst.at(x, y) = 31;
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

TEST(RotationDraw, EquivalentAnglesDrawTheSameImage) {
    const std::vector<std::vector<int>> groups = {{0, 360, 720, 1080}, {361, 1, -359}, {-1, 359, -361}, {1079, 719}};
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
                        for (int x = 0; x < 200; ++x) dst.at(x, y) = 0x1234;
                    ASSERT_EQ(DDFxBlt(Rotation(src.surface(), dst.surface(), mode, kSprite, 20, 30, angle, 100, 40, 20)),
                              DD_OK);
                    if (first.empty()) first = dst.Pixels();
                    else
                        ASSERT_TRUE(SamePixels(first, dst.Pixels(), 200, format,
                                               "mode " + std::to_string(mode) + " angle " + std::to_string(angle) +
                                                   " against " + std::to_string(group[0])));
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
    const HRESULT hr = DDFxBlt(Rotation(src.surface(), dst.surface(), mode, RECT{5, 5, 6, 6}, 2, 1, 77, 128, level, destLevel));
    d = dst.at(2, 1);
    dst.at(2, 1) = 0;
    for (std::uint16_t p : dst.Pixels()) EXPECT_EQ(p, 0);
    EXPECT_TRUE(dst.GuardsIntact());
    return hr;
}

TEST(RotationBlend, WorkedTable) {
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
        if (c.mode == 140) {
            ASSERT_EQ(DDFxInit(565, 31), DD_OK);
            d = c.d;
            ASSERT_EQ(BlendOnePixel(140, c.s, d, 2 * c.level + 1, c.destLevel, 555), DD_OK);
            EXPECT_EQ(d, c.want) << "140 passed directly, s " << Channels(c.s, 555);
        }
    }
}

// Every source pixel against the per-channel formula, at the ends and inside of both weights.
TEST(RotationBlend, EverySourcePixelMatchesTheChannelFormula) {
    const std::pair<int, int> weights[] = {{32, 0}, {0, 32}, {20, 20}, {13, 29}};
    for (int format : {565, 555}) {
        ASSERT_EQ(DDFxInit(format, 31), DD_OK);
        GuardedSurface src(256, 256, format), dst(1, 1, format);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) src.at(x, y) = static_cast<std::uint16_t>(y * 256 + x);
        PixelSource rng(static_cast<std::uint32_t>(format));
        for (auto [level, destLevel] : weights)
            for (int v = 0; v < 65536; ++v) {
                const auto s = static_cast<std::uint16_t>(v);
                const std::uint16_t d = rng.Next(format);
                dst.at(0, 0) = d;
                const RECT r{v & 255, v >> 8, (v & 255) + 1, (v >> 8) + 1};
                ASSERT_EQ(DDFxBlt(Rotation(src.surface(), dst.surface(), 14, r, 0, 0, 0, 128, level, destLevel)), DD_OK);
                const std::uint16_t want = s == 31 ? d : BlendModel(s, d, level, destLevel, format == 555);
                ASSERT_EQ(dst.at(0, 0), want) << "format " << format << " level " << level << " destLevel " << destLevel
                                              << " s " << Channels(s, format) << " d " << Channels(d, format);
            }
        EXPECT_TRUE(dst.GuardsIntact());
    }
}

TEST(RotationBlend, FullSourceWeightIsMode13AndFullDestinationWeightKeepsTheDestination) {
    for (int format : {565, 555}) {
        ASSERT_EQ(DDFxInit(format, 31), DD_OK);
        GuardedSurface src(256, 256, format);
        PixelSource rng(static_cast<std::uint32_t>(format) + 7);
        rng.Fill(src);
        // The 555 arithmetic packs with bit 15 clear: sources and destinations here have it clear.
        const std::uint16_t bits = format == 555 ? 0x7FFF : 0xFFFF;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) src.at(x, y) &= bits;
        for (int angle : {0, 17, 90, 200, 333})
            for (int scale : {12, 64, 128, 300}) {
                GuardedSurface copy(300, 300, format), blend(300, 300, format), keep(300, 300, format);
                rng.Fill(copy);
                for (int y = 0; y < 300; ++y)
                    for (int x = 0; x < 300; ++x) blend.at(x, y) = keep.at(x, y) = copy.at(x, y) &= bits;
                const auto before = keep.Pixels();
                const std::string ctx = "format " + std::to_string(format) + " angle " + std::to_string(angle) +
                                        " scale " + std::to_string(scale);
                ASSERT_EQ(DDFxBlt(Rotation(src.surface(), copy.surface(), 13, kSprite, 3, 4, angle, scale)), DD_OK);
                ASSERT_EQ(DDFxBlt(Rotation(src.surface(), blend.surface(), 14, kSprite, 3, 4, angle, scale, 32, 0)), DD_OK);
                ASSERT_EQ(DDFxBlt(Rotation(src.surface(), keep.surface(), 14, kSprite, 3, 4, angle, scale, 0, 32)), DD_OK);
                ASSERT_TRUE(SamePixels(copy.Pixels(), blend.Pixels(), 300, format, ctx + " level 32/0 vs mode 13"));
                ASSERT_TRUE(SamePixels(before, keep.Pixels(), 300, format, ctx + " level 0/32"));
            }
    }
}

// ---- the whole call against the model ------------------------------------------------------------

TEST(RotationModel, RandomCallsMatchThePerPixelModel) {
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        PixelSource rng(seed);
        const int format = rng.Uniform(2) ? 565 : 555;
        ASSERT_EQ(DDFxInit(format, 31), DD_OK);
        const FxMode modes[] = {13, 14, 140};
        Call c{};
        c.mode = modes[rng.Uniform(3)];
        const int rw = 1 + static_cast<int>(rng.Uniform(90)), rh = 1 + static_cast<int>(rng.Uniform(90));
        const int margin = std::max(rw, rh) / 2 + 6;
        const int left = margin + static_cast<int>(rng.Uniform(3)), top = margin + static_cast<int>(rng.Uniform(3));
        c.rect = RECT{left, top, left + rw, top + rh};
        GuardedSurface src(left + rw + margin + static_cast<int>(rng.Uniform(4)),
                           top + rh + margin + static_cast<int>(rng.Uniform(4)), format,
                           static_cast<int>(rng.Uniform(4)));
        switch (rng.Uniform(10)) {
        case 0: c.scale = 1 + static_cast<int>(rng.Uniform(16)); break;
        case 1: c.scale = -static_cast<int>(rng.Uniform(3)); break;
        case 2: c.scale = 128 * 999 / std::max(rw, rh) + static_cast<int>(rng.Uniform(300)) - 150; break;
        default: c.scale = 16 + static_cast<int>(rng.Uniform(400));
        }
        c.angle = rng.Uniform(10) == 0 ? static_cast<int>(rng.Uniform(0xFFFFFFFFu)) : -360 + static_cast<int>(rng.Uniform(1440));
        const bool screen = rng.Uniform(5) == 0;
        const int dw = screen ? 640 : 20 + static_cast<int>(rng.Uniform(200));
        const int dh = screen ? 480 : 20 + static_cast<int>(rng.Uniform(150));
        GuardedSurface dst(dw, dh, format, static_cast<int>(rng.Uniform(4)));
        c.x = -40 + static_cast<int>(rng.Uniform(static_cast<std::uint32_t>(dw + 80)));
        c.y = -40 + static_cast<int>(rng.Uniform(static_cast<std::uint32_t>(dh + 80)));
        c.level = static_cast<int>(rng.Uniform(c.mode == 14 ? 33 : 66));
        c.destLevel = static_cast<int>(rng.Uniform(33));
        rng.Fill(src);
        rng.Fill(dst);
        ASSERT_TRUE(MatchesModel(c, format, src, dst, "seed " + std::to_string(seed)));
    }
}

// ---- argument rules ---------------------------------------------------------------------------------

TEST(RotationLimits, RefusalsClipsAndEmptyCallsTouchNothingOutside) {
    struct Case {
        const char* what;
        Call call;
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
        {"source reach left of the surface", {13, RECT{0, 64, 128, 192}, 10, 10, 45, 128, 0, 0}, DDERR_INVALIDRECT, false},
        {"source reach below the surface", {14, RECT{64, 150, 192, 278}, 10, 10, 10, 128, 20, 20}, DDERR_INVALIDRECT, false},
        {"140 at scale 3", {140, kSprite, 10, 10, 30, 3, 40, 20}, DD_OK, true},
        {"rectangle of 2^31 - 1 pixels", {13, RECT{0, 0, INT_MAX, INT_MAX}, 10, 10, 30, 1, 0, 0}, DDERR_INVALIDPARAMS, false},
        {"rectangle of W' 999", {13, RECT{0, 0, 999, 999}, 10, 10, 30, 128, 0, 0}, DDERR_INVALIDRECT, false},
        {"rectangle far outside", {13, RECT{INT_MAX - 100, 64, INT_MAX, 164}, 10, 10, 30, 128, 0, 0}, DDERR_INVALIDRECT, false},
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
            const Call& c = k.call;
            const int effective = c.mode == 14 ? c.level : c.level / 2;
            const std::string ctx = std::string(k.what) + " " + Describe(c, format);
            if (effective >= 0 && effective <= 32 && c.destLevel >= 0 && c.destLevel <= 32) {
                EXPECT_EQ(Model(c, format, src, dst).hr, k.hr) << ctx;
                ASSERT_TRUE(MatchesModel(c, format, src, dst, k.what));
            } else {
                ASSERT_EQ(DDFxBlt(Rotation(src.surface(), dst.surface(), c.mode, c.rect, c.x, c.y, c.angle, c.scale,
                                           c.level, c.destLevel)),
                          k.hr)
                    << ctx;
                ASSERT_TRUE(dst.GuardsIntact()) << ctx;
            }
            EXPECT_EQ(dst.Pixels() != before, k.drawsSomething) << ctx;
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
    const Case cases[] = {{"as described", 0, 0, true}, {"smaller than described", 60, 0, false},
                          {"other pitch", 0, 2, false}};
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
