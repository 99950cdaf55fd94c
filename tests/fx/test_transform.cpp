// The transform call: nearest draws exactly what its model in the registry draws for every mode,
// set-up and path (nothing outside the source rectangle read, nothing outside the destination view
// written); bilinear meets the double-precision reference within one step per channel; angle 0 at
// scale 1 is the untransformed blit, quarter turns the turned copy, integer scales the repeated
// pixels; bad input is refused with its own result, nothing drawn and the context unchanged; the C
// call reaches the same code.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "fx/fx_c.h"
#include "fx/transform.h"
#include "fx_format.h"
#include "fx_test_support.h"
#include "transform_reference.h"

namespace {

using namespace fx;
using namespace fxtest;
using fxref::Picture;

constexpr std::uint16_t kKey = 0x1F;

// Guarded memory of one set-up's pixels (565, 555, or 5650: 565 stored byte-swapped) with a view
// over it; the test reads and writes native values.
struct Image {
    Image(int w, int h, int setUpOf) : g(w, h, 565), swapped(setUpOf == 5650), setUp(setUpOf) {}
    GuardedSurface g;
    bool swapped;
    int setUp;
    View view() {
        std::uint16_t* p = &g.at(0, 0);
        const auto pitch = static_cast<std::int32_t>((&g.at(0, 1) - p) * 2);
        return View(p, g.width(), g.height(), pitch, static_cast<FxFormat>(setUp));
    }
    void Put(const Picture& pic) {
        for (int y = 0; y < pic.height; ++y)
            for (int x = 0; x < pic.width; ++x)
                g.at(x, y) = swapped ? FxSwapBytes(pic.at(x, y)) : pic.at(x, y);
    }
    Picture Get() const {
        Picture pic(g.width(), g.height());
        for (int y = 0; y < pic.height; ++y)
            for (int x = 0; x < pic.width; ++x)
                pic.at(x, y) = swapped ? FxSwapBytes(g.at(x, y)) : g.at(x, y);
        return pic;
    }
};

int FormatOf(int setUp) {
    return setUp == 555 ? 555 : 565;
}

Picture Random(int w, int h, int setUp, std::uint32_t seed) {
    PixelSource ps(seed);
    Picture p(w, h);
    for (auto& v : p.px)
        v = ps.Next(FormatOf(setUp), kKey);
    return p;
}

FxContext& Ready(FxContext& ctx, int setUp) {
    ctx = FxContext{};
    FxInit(ctx, static_cast<FxFormat>(setUp), kKey);
    return ctx;
}

// Every number a view call draws in `setUp`: those of the mode table that draw, but the 555
// numbers outside a 555 set-up.
std::vector<FxMode> DrawingModes(int setUp) {
    std::vector<FxMode> v;
    for (const FxModeEntry& e : FxModes()) {
        if (!e.Draws() || (e.mode >= 100 && setUp != 555)) continue;
        const FxModeEntry* runs = FxModeFind(e.RunsAs(static_cast<FxFormat>(setUp)));
        if (runs && runs->Draws()) v.push_back(e.mode);
    }
    return v;
}

::testing::AssertionResult Same(const Picture& want, const Picture& got, int format,
                                const std::string& what) {
    return SamePixels(want.px, got.px, want.width, format, what);
}

std::string Describe(FxMode mode, int setUp, const FxTransform& t, const char* label) {
    return std::string(label) + " mode " + std::to_string(mode) + " set-up " + std::to_string(setUp) +
           " path " + FxPathName(FxGetPath()) + " angle " + std::to_string(t.angle) + " scale " +
           std::to_string(t.scaleX) + "," + std::to_string(t.scaleY) + " at " + std::to_string(t.x) + "," +
           std::to_string(t.y) + " pivot " + std::to_string(t.pivotX) + "," + std::to_string(t.pivotY) +
           " flags " + std::to_string(t.flags);
}

FxTransform Make(int angle, int scaleX, int scaleY, int x, int y, int pivotX = 0, int pivotY = 0,
                 std::uint32_t flags = 0, FxFilter filter = FxFilter::Nearest) {
    FxTransform t;
    t.angle = angle;
    t.scaleX = scaleX;
    t.scaleY = scaleY;
    t.x = x;
    t.y = y;
    t.pivotX = pivotX;
    t.pivotY = pivotY;
    t.flags = flags;
    t.filter = filter;
    return t;
}

constexpr int kOne = kFxScaleOne;
constexpr int kDeg = kFxTurn / 360; // about a degree (182 / 65536 turn)

// Transforms that reach the spans' edge cases: fractional points and pivots, scales below and
// above 1, separate axes, flips, angles in every quadrant, a picture past the destination's edges.
const FxTransform kCases[] = {
    Make(30 * kDeg, 3 * kOne / 2, 3 * kOne / 2, 40 * 256, 30 * 256),
    Make(45 * kDeg + 77, 7 * kOne / 10, 13 * kOne / 10, 37 * 256 + 99, 25 * 256 + 3, 300, -517),
    Make(-100 * kDeg, 2 * kOne, kOne / 2, 20 * 256 + 128, 40 * 256, 0, 0, kFxFlipX),
    Make(200 * kDeg + 5, 3 * kOne, 3 * kOne, 70 * 256, 40 * 256, -1024, 2000, kFxFlipY),
    Make(3 * kFxTurn / 4 + 1, kOne, kOne, 10 * 256, 45 * 256 + 201, 0, 0, kFxFlipX | kFxFlipY),
    Make(1, kOne + 1, kOne - 3, 32 * 256 + 17, 24 * 256 + 250),
};

// ---- nearest against the model -------------------------------------------------------------------

TEST(FxTransformPerPath, NearestDrawsTheModelInEveryModeAndSetUp) {
    for (int setUp : {565, 555, 5650}) {
        const int format = FormatOf(setUp);
        // The rectangle sits inside a larger view whose other pixels differ: a read outside it
        // would show.
        const FxRect rect{3, 2, 21, 14};
        const Picture src = Random(28, 19, setUp, 7u + static_cast<std::uint32_t>(setUp));
        const Picture under = Random(64, 48, setUp, 99u);
        for (FxMode mode : DrawingModes(setUp)) {
            for (const FxTransform& t : kCases) {
                FxContext ctx;
                Ready(ctx, setUp);
                Image s(src.width, src.height, setUp), d(under.width, under.height, setUp);
                s.Put(src);
                d.Put(under);
                const FxParams params{20, 12, 0, 128};
                const FxResult r =
                    FxTransformBlt(ctx, s.view(), rect, d.view(), t, static_cast<Mode>(mode), params);
                const std::string what = Describe(mode, setUp, t, "nearest");
                ASSERT_EQ(r, FxResult::Ok) << what;
                fxref::Call c = fxref::CallIn(mode, setUp);
                c.level = params.level;
                c.destLevel = params.destLevel;
                c.prevLevel = fxref::EffectiveLevel(mode, params.level);
                c.key = kKey;
                c.surfaceKey = kKey;
                c.lowLevel =
                    (mode >= 70 && mode <= 79) ? (fxref::EffectiveLevel(mode, params.level) < 8 ? 1 : 0) : 0;
                Picture want = under;
                fxref::TransformNearestModel(c, t, src, rect, want);
                ASSERT_TRUE(Same(want, d.Get(), format, what));
                ASSERT_TRUE(d.g.GuardsIntact()) << what;
                ASSERT_TRUE(Same(src, s.Get(), format, what + " (source)"));
            }
        }
    }
}

// The whole of a 32 × 32 sprite turned at 30, 45 and 180 degrees near the far corner of a
// 1280 × 720 view: accepted (no margin needed around the rectangle) and drawn as the model says,
// corners included, clipped at the view's edges.
TEST(FxTransformPerPath, AWholeSpriteTurnsAnywhereOnALargeView) {
    const Picture src = Random(32, 32, 565, 17u);
    for (int degrees : {30, 45, 180}) {
        FxContext ctx;
        Ready(ctx, 565);
        Image s(32, 32, 565), d(1280, 720, 565);
        s.Put(src);
        const FxTransform t = Make(degrees * kFxTurn / 360, kOne, kOne, 1270 * 256, 700 * 256);
        ASSERT_EQ(FxTransformBlt(ctx, s.view(), s.view().bounds(), d.view(), t, Mode::KeyedCopy),
                  FxResult::Ok);
        fxref::Call c = fxref::CallIn(12, 565);
        Picture want(1280, 720);
        fxref::TransformNearestModel(c, t, src, {0, 0, 32, 32}, want);
        const std::string what = Describe(12, 565, t, "large view");
        ASSERT_TRUE(Same(want, d.Get(), 565, what));
        ASSERT_TRUE(d.g.GuardsIntact()) << what;
    }
}

// ---- bilinear against the double reference -----------------------------------------------------

TEST(FxTransformPerPath, BilinearIsWithinOneStepOfTheDoubleReference) {
    for (int setUp : {565, 555, 5650}) {
        const int format = FormatOf(setUp);
        const FxRect rect{2, 1, 24, 17};
        const Picture src = Random(27, 20, setUp, 5u);
        const Picture under = Random(64, 48, setUp, 6u);
        for (FxMode mode : {5, 12}) {
            for (FxTransform t : kCases) {
                t.filter = FxFilter::Bilinear;
                FxContext ctx;
                Ready(ctx, setUp);
                Image s(src.width, src.height, setUp), d(under.width, under.height, setUp);
                s.Put(src);
                d.Put(under);
                const std::string what = Describe(mode, setUp, t, "bilinear");
                ASSERT_EQ(FxTransformBlt(ctx, s.view(), rect, d.view(), t, static_cast<Mode>(mode)),
                          FxResult::Ok)
                    << what;
                Picture want = under;
                fxref::TransformBilinearReference(format, mode == 12, kKey, t, src, rect, want);
                const Picture got = d.Get();
                int drawn = 0;
                for (int y = 0; y < got.height; ++y)
                    for (int x = 0; x < got.width; ++x) {
                        const std::uint16_t e = want.at(x, y), g = got.at(x, y);
                        drawn += g != under.at(x, y);
                        for (int k = 0; k < 3; ++k) {
                            const int shift = k == 0 ? (format == 555 ? 10 : 11) : k == 1 ? 5 : 0;
                            const int mask = (k == 1 && format == 565) ? 63 : 31;
                            const int de = (e >> shift) & mask, dg = (g >> shift) & mask;
                            ASSERT_LE(std::abs(de - dg), 1)
                                << what << " at (" << x << ", " << y << ") channel " << k << ": reference "
                                << Channels(e, format) << ", got " << Channels(g, format);
                        }
                    }
                EXPECT_GT(drawn, 0) << what;
                ASSERT_TRUE(d.g.GuardsIntact()) << what;
            }
        }
    }
}

// Every path's filter gives the scalar path's pixels: a picture with runs of key pixels (covers
// between 0 and full inside it, not only at its edges) inside a larger view, through every case,
// in every set-up, copied, keyed and blended.
TEST(FxTransformPerPath, BilinearIsTheScalarPathsPixels) {
    const FxPath path = FxGetPath();
    for (int setUp : {565, 555, 5650}) {
        const int format = FormatOf(setUp);
        const FxRect rect{3, 2, 83, 61};
        const Picture src = Random(90, 66, setUp, 11u + static_cast<std::uint32_t>(setUp));
        const Picture under = Random(128, 96, setUp, 12u);
        for (FxMode mode : {5, 12, 36}) {
            for (FxTransform t : kCases) {
                t.filter = FxFilter::Bilinear;
                t.x += 30 * 256;
                t.y += 20 * 256;
                Picture drawn[2];
                for (int onScalar = 0; onScalar < 2; ++onScalar) {
                    ASSERT_EQ(FxSetPath(onScalar ? FxPath::Scalar : path), DD_OK);
                    FxContext ctx;
                    Ready(ctx, setUp);
                    Image s(src.width, src.height, setUp), d(under.width, under.height, setUp);
                    s.Put(src);
                    d.Put(under);
                    const FxResult r = FxTransformBlt(ctx, s.view(), rect, d.view(), t,
                                                      static_cast<Mode>(mode), FxParams{20, 12, 0, 128});
                    FxSetPath(path);
                    ASSERT_EQ(r, FxResult::Ok);
                    ASSERT_TRUE(d.g.GuardsIntact());
                    drawn[onScalar] = d.Get();
                }
                ASSERT_TRUE(Same(drawn[1], drawn[0], format, Describe(mode, setUp, t, "bilinear vs scalar")));
            }
        }
    }
}

// Bilinear with keyed pixels all round one pixel: the key never shows, the edge blends.
TEST(FxTransformPerPath, BilinearGivesTheKeyNoWeight) {
    FxContext ctx;
    Ready(ctx, 565);
    Picture src(3, 3, kKey);
    src.at(1, 1) = 0xF800; // red among key pixels
    Image s(3, 3, 565), d(8, 8, 565);
    s.Put(src);
    d.Put(Picture(8, 8, 0x0000));
    const FxTransform t =
        Make(10 * kDeg, 2 * kOne, 2 * kOne, 4 * 256 + 128, 4 * 256 + 128, 0, 0, 0, FxFilter::Bilinear);
    ASSERT_EQ(FxTransformBlt(ctx, s.view(), {0, 0, 3, 3}, d.view(), t, Mode::KeyedCopy), FxResult::Ok);
    const Picture got = d.Get();
    bool full = false;
    for (std::uint16_t p : got.px) {
        EXPECT_EQ(p & 0x07FF, 0) << "green or blue bled in: " << Channels(p, 565);
        full = full || p == 0xF800;
    }
    EXPECT_TRUE(full) << "the middle of the red pixel is red";
}

// ---- equalities -----------------------------------------------------------------------------------

// Angle 0, scale 1, whole-pixel placements (some past the destination's edges), both filters and
// every mode: the pixels of FxBlt at the same place (for the rotation numbers, of the blit of
// their op: 13 the keyed copy, 14 and 140 the two weights).
FxMode Untransformed(FxMode mode) {
    return mode == 13 ? 12 : mode == 14 ? 36 : mode == 140 ? 360 : mode;
}

TEST(FxTransformPerPath, AngleZeroAtScaleOneIsTheBlit) {
    const FxRect rect{1, 2, 19, 12};
    for (int setUp : {565, 555, 5650}) {
        const Picture src = Random(22, 15, setUp, 11u);
        const Picture under = Random(40, 30, setUp, 12u);
        for (FxMode mode : DrawingModes(setUp))
            for (const auto& [x, y] : {std::pair{5, 7}, std::pair{-6, 20}, std::pair{30, -3}})
                for (FxFilter filter : {FxFilter::Nearest, FxFilter::Bilinear}) {
                    FxTransform t =
                        Make(0, kOne, kOne, x * 256 + rect.width * 128, y * 256 + rect.height * 128);
                    t.filter = filter;
                    FxContext a, b;
                    Ready(a, setUp);
                    Ready(b, setUp);
                    Image s(src.width, src.height, setUp), d1(under.width, under.height, setUp),
                        d2(under.width, under.height, setUp);
                    s.Put(src);
                    d1.Put(under);
                    d2.Put(under);
                    const FxParams params{20, 12, 0, 128};
                    const std::string what = Describe(mode, setUp, t, "angle 0");
                    ASSERT_EQ(FxBlt(a, s.view(), rect, d1.view(), x, y,
                                    static_cast<Mode>(Untransformed(mode)), params),
                              FxResult::Ok);
                    ASSERT_EQ(
                        FxTransformBlt(b, s.view(), rect, d2.view(), t, static_cast<Mode>(mode), params),
                        FxResult::Ok)
                        << what;
                    ASSERT_TRUE(Same(d1.Get(), d2.Get(), FormatOf(setUp), what));
                }
    }
}

// The rectangle turned by q quarter turns clockwise (and flipped first): pixel (i, j) of the w × h
// rectangle lands on the turned image's pixel named below.
Picture Turned(const Picture& src, const FxRect& r, int quarters, std::uint32_t flags) {
    const int w = r.width, h = r.height;
    const bool sideways = quarters % 2 != 0;
    Picture out(sideways ? h : w, sideways ? w : h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const int fi = (flags & kFxFlipX) ? w - 1 - i : i, fj = (flags & kFxFlipY) ? h - 1 - j : j;
            int x = fi, y = fj;
            switch (quarters) {
            case 1:
                x = h - 1 - fj, y = fi;
                break;
            case 2:
                x = w - 1 - fi, y = h - 1 - fj;
                break;
            case 3:
                x = fj, y = w - 1 - fi;
                break;
            default:
                break;
            }
            out.at(x, y) = src.at(r.x + i, r.y + j);
        }
    return out;
}

// Shapes of the blocked walks' edges, each drawn with the turned image's top-left corner at (x, y)
// on an 80 × 70 destination: a small one and one of several whole tiles and vectors in both
// directions with parts left over (past the left edge); a single pixel; rows and columns of one
// pixel, narrower than a vector; odd sizes past the right, top and bottom edges; a rectangle the
// whole source view, whose rows are its pitch apart; one turned into more than six bands of eight
// rows (a group of them, one band more and rows left over).
struct QuarterShape {
    FxRect rect;
    int width, height; // of the source view
    int x, y;
};
constexpr QuarterShape kQuarterShapes[] = {
    {{2, 1, 23, 10}, 27, 13, -3, 6}, {{1, 2, 53, 43}, 57, 47, -3, 6}, {{0, 0, 1, 1}, 1, 1, 5, 5},
    {{1, 0, 7, 1}, 9, 1, -2, 3},     {{0, 1, 1, 9}, 2, 11, 76, 0},    {{3, 2, 17, 19}, 21, 23, 70, 40},
    {{0, 0, 33, 9}, 33, 9, 30, -4},  {{2, 1, 40, 37}, 43, 40, 9, 50}, {{0, 0, 31, 17}, 31, 17, 78, 66},
    {{1, 1, 62, 20}, 64, 23, 6, 2},
};

TEST(FxTransformPerPath, QuarterTurnsAndFlipsAreTheTurnedCopy) {
    for (const QuarterShape& shape : kQuarterShapes) {
        const FxRect rect = shape.rect;
        for (int setUp : {565, 555, 5650}) {
            const Picture src = Random(shape.width, shape.height, setUp, 21u);
            const Picture under = Random(80, 70, setUp, 22u);
            for (FxMode mode : {5, 12, 37, 60})
                for (int angle : {0, 16384, 32768, 49152, -16384, 5 * 16384, 16 * 65536})
                    for (std::uint32_t flags : {0u, 1u, 2u, 3u})
                        for (FxFilter filter : {FxFilter::Nearest, FxFilter::Bilinear}) {
                            const int q = ((angle / 16384) % 4 + 4) % 4;
                            const Picture turned = Turned(src, rect, q, flags);
                            const int x = shape.x, y = shape.y;
                            FxTransform t = Make(angle, kOne, kOne, x * 256 + turned.width * 128,
                                                 y * 256 + turned.height * 128, 0, 0, flags, filter);
                            FxContext a, b;
                            Ready(a, setUp);
                            Ready(b, setUp);
                            Image tu(turned.width, turned.height, setUp), s(src.width, src.height, setUp),
                                d1(under.width, under.height, setUp), d2(under.width, under.height, setUp);
                            tu.Put(turned);
                            s.Put(src);
                            d1.Put(under);
                            d2.Put(under);
                            const FxParams params{20, 0, 0, 128};
                            const std::string what = Describe(mode, setUp, t, "quarter turn");
                            ASSERT_EQ(FxBlt(a, tu.view(), tu.view().bounds(), d1.view(), x, y,
                                            static_cast<Mode>(mode), params),
                                      FxResult::Ok);
                            ASSERT_EQ(FxTransformBlt(b, s.view(), rect, d2.view(), t, static_cast<Mode>(mode),
                                                     params),
                                      FxResult::Ok)
                                << what;
                            ASSERT_TRUE(Same(d1.Get(), d2.Get(), FormatOf(setUp), what));
                            ASSERT_TRUE(d2.g.GuardsIntact()) << what;
                        }
        }
    }
}

// Scale n × m: every source pixel becomes an n × m block.
TEST(FxTransformPerPath, IntegerScalesRepeatEachPixelAsABlock) {
    const FxRect rect{1, 1, 9, 7};
    const Picture src = Random(11, 9, 565, 31u);
    for (const auto& [n, m] : {std::pair{2, 2}, std::pair{3, 1}, std::pair{1, 4}, std::pair{5, 3}}) {
        Picture big(rect.width * n, rect.height * m);
        for (int y = 0; y < big.height; ++y)
            for (int x = 0; x < big.width; ++x)
                big.at(x, y) = src.at(rect.x + x / n, rect.y + y / m);
        const int x = 4, y = 3;
        const FxTransform t =
            Make(0, n * kOne, m * kOne, x * 256 + big.width * 128, y * 256 + big.height * 128);
        FxContext a, b;
        Ready(a, 565);
        Ready(b, 565);
        Image bi(big.width, big.height, 565), s(src.width, src.height, 565), d1(60, 40, 565), d2(60, 40, 565);
        bi.Put(big);
        s.Put(src);
        const std::string what = "scale " + std::to_string(n) + " x " + std::to_string(m);
        ASSERT_EQ(FxBlt(a, bi.view(), bi.view().bounds(), d1.view(), x, y, Mode::KeyedCopy), FxResult::Ok);
        ASSERT_EQ(FxTransformBlt(b, s.view(), rect, d2.view(), t, Mode::KeyedCopy), FxResult::Ok);
        ASSERT_TRUE(Same(d1.Get(), d2.Get(), 565, what));
    }
}

// ---- bad input ------------------------------------------------------------------------------------

TEST(FxTransform, BadInputIsRefusedWithItsOwnResultBeforeAnything) {
    struct Case {
        const char* what;
        FxResult want;
        void (*change)(FxTransform& t, FxRect& r, View& d, ConstView& s, Mode& m, FxParams& p);
    };
    const Case cases[] = {
        {"scale 0", FxResult::TransformScale,
         [](FxTransform& t, FxRect&, View&, ConstView&, Mode&, FxParams&) { t.scaleX = 0; }},
        {"negative scale", FxResult::TransformScale,
         [](FxTransform& t, FxRect&, View&, ConstView&, Mode&, FxParams&) { t.scaleY = -kOne; }},
        {"scale below 1/256", FxResult::TransformScale,
         [](FxTransform& t, FxRect&, View&, ConstView&, Mode&, FxParams&) { t.scaleX = kFxScaleMin - 1; }},
        {"picture too wide", FxResult::TransformScale,
         [](FxTransform& t, FxRect&, View&, ConstView&, Mode&, FxParams&) {
             t.scaleX = 16384 / 16 * kOne + 1;
         }},
        {"point too far", FxResult::TransformPoint,
         [](FxTransform& t, FxRect&, View&, ConstView&, Mode&, FxParams&) {
             t.x = kFxTransformMaxPoint + 1;
         }},
        {"pivot too far", FxResult::TransformPoint,
         [](FxTransform& t, FxRect&, View&, ConstView&, Mode&, FxParams&) {
             t.pivotY = -kFxTransformMaxPoint - 1;
         }},
        {"angle too large", FxResult::TransformAngle,
         [](FxTransform& t, FxRect&, View&, ConstView&, Mode&, FxParams&) {
             t.angle = kFxTransformMaxAngle + 1;
         }},
        {"unknown filter", FxResult::TransformFilter,
         [](FxTransform& t, FxRect&, View&, ConstView&, Mode&, FxParams&) {
             t.filter = static_cast<FxFilter>(2);
         }},
        {"unknown flag", FxResult::TransformFilter,
         [](FxTransform& t, FxRect&, View&, ConstView&, Mode&, FxParams&) { t.flags = 4; }},
        {"null destination", FxResult::NullView,
         [](FxTransform&, FxRect&, View& d, ConstView&, Mode&, FxParams&) { d.pixels = nullptr; }},
        {"negative width", FxResult::ViewSize,
         [](FxTransform&, FxRect&, View& d, ConstView&, Mode&, FxParams&) { d.width = -1; }},
        {"short pitch", FxResult::Pitch,
         [](FxTransform&, FxRect&, View&, ConstView& s, Mode&, FxParams&) { s.pitch = 2 * s.width - 2; }},
        {"odd pitch", FxResult::Alignment,
         [](FxTransform&, FxRect&, View& d, ConstView&, Mode&, FxParams&) { d.pitch += 1; }},
        {"odd address", FxResult::Alignment,
         [](FxTransform&, FxRect&, View&, ConstView& s, Mode&, FxParams&) {
             s.pixels = static_cast<const char*>(s.pixels) + 1;
             s.width -= 1;
         }},
        {"other format", FxResult::FormatMismatch,
         [](FxTransform&, FxRect&, View& d, ConstView&, Mode&, FxParams&) { d.format = FxFormat::Rgb555; }},
        {"rectangle outside", FxResult::Rect,
         [](FxTransform&, FxRect& r, View&, ConstView&, Mode&, FxParams&) { r.x = 5; }},
        {"no mode", FxResult::Mode,
         [](FxTransform&, FxRect&, View&, ConstView&, Mode& m, FxParams&) { m = Mode::NoDraw; }},
        {"555 mode", FxResult::ModeFormat,
         [](FxTransform&, FxRect&, View&, ConstView&, Mode& m, FxParams&) { m = Mode::BlendMul555; }},
        {"level", FxResult::Level,
         [](FxTransform&, FxRect&, View&, ConstView&, Mode& m, FxParams& p) {
             m = Mode::BlendMul;
             p.level = 33;
         }},
        {"dest level", FxResult::DestLevel,
         [](FxTransform&, FxRect&, View&, ConstView&, Mode& m, FxParams& p) {
             m = Mode::BlendTwoWeights;
             p.destLevel = -1;
         }},
    };
    for (const Case& k : cases) {
        // In zeroed memory, so that the padding between its fields compares too.
        alignas(FxContext) unsigned char memory[sizeof(FxContext)] = {};
        FxContext& ctx = *new (memory) FxContext;
        Ready(ctx, 565);
        ctx.lowLevel = 0;
        Image s(16, 16, 565), d(32, 32, 565);
        s.Put(Random(16, 16, 565, 3u));
        const Picture before = d.Get();
        FxTransform t = Make(30 * kDeg, kOne, kOne, 16 * 256, 16 * 256);
        FxRect r{0, 0, 16, 16};
        View dv = d.view();
        ConstView sv = s.view();
        Mode m = Mode::ReplaceRed; // records lowLevel when it draws
        FxParams p{2, 0, 0, 128};
        k.change(t, r, dv, sv, m, p);
        unsigned char copy[sizeof(FxContext)];
        std::memcpy(copy, &ctx, sizeof ctx);
        EXPECT_EQ(FxTransformBlt(ctx, sv, r, dv, t, m, p), k.want) << k.what;
        EXPECT_EQ(std::memcmp(copy, &ctx, sizeof ctx), 0) << k.what << ": the context changed";
        EXPECT_TRUE(Same(before, d.Get(), 565, k.what));
        EXPECT_TRUE(d.g.GuardsIntact()) << k.what;
    }
    FxContext unset;
    Image s(4, 4, 565), d(4, 4, 565);
    EXPECT_EQ(FxTransformBlt(unset, s.view(), {0, 0, 4, 4}, d.view(), FxTransform{}, Mode::Copy),
              FxResult::Context);
}

// Views of one framebuffer: a turned picture beside its source draws what it draws from a copy; one
// whose reach meets the source rectangle is refused, nothing drawn, the context as it was.
TEST(FxTransformPerPath, OneFramebufferDrawsBesideTheSourceAndRefusesOverIt) {
    struct Case {
        const char* what;
        int x, y; // where the pivot lands, whole pixels
        FxResult want;
    };
    const Case cases[] = {
        {"right of the source, same rows", 60, 12, FxResult::Ok},
        {"below the source, same columns", 12, 44, FxResult::Ok},
        {"over the source", 14, 12, FxResult::Overlap},
        {"corner reaching into the source", 34, 30, FxResult::Overlap},
    };
    for (const Case& k : cases) {
        alignas(FxContext) unsigned char memory[sizeof(FxContext)] = {};
        FxContext& ctx = *new (memory) FxContext;
        Ready(ctx, 565);
        Image frame(80, 60, 565);
        frame.Put(Random(80, 60, 565, 11u));
        const Picture before = frame.Get();
        const FxRect r{2, 2, 20, 20};
        const FxTransform t = Make(30 * kDeg, kOne, kOne, k.x * 256, k.y * 256);
        // The same call from a copy of the source rectangle, onto a copy of the frame.
        Image copy(20, 20, 565), want(80, 60, 565);
        Picture rect(20, 20);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                rect.at(x, y) = before.at(2 + x, 2 + y);
        copy.Put(rect);
        want.Put(before);
        FxContext wantCtx;
        Ready(wantCtx, 565);
        ASSERT_EQ(FxTransformBlt(wantCtx, copy.view(), {0, 0, 20, 20}, want.view(), t, Mode::KeyedCopy),
                  FxResult::Ok);
        unsigned char kept[sizeof(FxContext)];
        std::memcpy(kept, &ctx, sizeof ctx);
        const View v = frame.view();
        EXPECT_EQ(FxTransformBlt(ctx, v, r, v, t, Mode::KeyedCopy), k.want) << k.what;
        if (k.want == FxResult::Ok) {
            EXPECT_TRUE(Same(want.Get(), frame.Get(), 565, k.what));
        } else {
            EXPECT_TRUE(Same(before, frame.Get(), 565, k.what));
            EXPECT_EQ(std::memcmp(kept, &ctx, sizeof ctx), 0) << k.what << ": the context changed";
        }
        EXPECT_TRUE(frame.g.GuardsIntact()) << k.what;
    }
}

// ---- the C call -----------------------------------------------------------------------------------

TEST(FxTransform, TheCCallDrawsWhatTheCppCallDraws) {
    fx_context_memory memory;
    fx_context* ctx = fx_context_place(&memory, sizeof memory);
    ASSERT_EQ(fx_context_init(ctx, FX_FORMAT_RGB565, kKey), FX_OK);
    FxContext cpp;
    Ready(cpp, 565);
    const Picture src = Random(20, 12, 565, 41u);
    Image s(20, 12, 565), d1(40, 40, 565), d2(40, 40, 565);
    s.Put(src);
    const View sv = s.view(), dv1 = d1.view(), dv2 = d2.view();
    const fx_const_view csrc = {sv.pixels, sv.width, sv.height, sv.pitch, FX_FORMAT_RGB565};
    const fx_view cdst = {dv1.pixels, dv1.width, dv1.height, dv1.pitch, FX_FORMAT_RGB565};
    fx_transform ct = FX_TRANSFORM_INIT;
    ct.x = 20 * FX_SUBPIXEL;
    ct.y = 21 * FX_SUBPIXEL + 100;
    ct.angle = FX_TURN / 12;
    ct.scale_x = ct.scale_y = FX_SCALE_ONE * 3 / 2;
    ct.flags = FX_FLIP_X;
    ct.filter = FX_FILTER_BILINEAR;
    const fx_params cp = {0, 0, 0, 128};
    ASSERT_EQ(fx_blit_transformed(ctx, &csrc, nullptr, &cdst, &ct, FX_MODE_BLEND_HALF_KEYED, &cp), FX_OK);
    const FxTransform t = Make(kFxTurn / 12, 3 * kOne / 2, 3 * kOne / 2, 20 * 256, 21 * 256 + 100, 0, 0,
                               kFxFlipX, FxFilter::Bilinear);
    ASSERT_EQ(FxTransformBlt(cpp, sv, sv.bounds(), dv2, t, Mode::BlendHalfKeyed), FxResult::Ok);
    EXPECT_TRUE(Same(d2.Get(), d1.Get(), 565, "C against C++"));

    // A null transform: the rectangle at (0, 0) as fx_blit draws it.
    Image d3(40, 40, 565), d4(40, 40, 565);
    const View dv3 = d3.view(), dv4 = d4.view();
    const fx_view c3 = {dv3.pixels, dv3.width, dv3.height, dv3.pitch, FX_FORMAT_RGB565};
    const fx_view c4 = {dv4.pixels, dv4.width, dv4.height, dv4.pitch, FX_FORMAT_RGB565};
    const fx_rect rect = {3, 2, 13, 9};
    ASSERT_EQ(fx_blit_transformed(ctx, &csrc, &rect, &c3, nullptr, FX_MODE_KEYED_COPY, nullptr), FX_OK);
    ASSERT_EQ(fx_blit(ctx, &csrc, &rect, &c4, 0, 0, FX_MODE_KEYED_COPY, nullptr), FX_OK);
    EXPECT_TRUE(Same(d4.Get(), d3.Get(), 565, "null transform against fx_blit"));
    fx_transform zero = FX_TRANSFORM_INIT;
    zero.scale_x = 0;
    EXPECT_EQ(fx_blit_transformed(ctx, &csrc, nullptr, &c3, &zero, FX_MODE_KEYED_COPY, nullptr),
              FX_ERROR_TRANSFORM_SCALE);
    EXPECT_EQ(fx_blit_transformed(nullptr, &csrc, nullptr, &c3, nullptr, FX_MODE_KEYED_COPY, nullptr),
              FX_ERROR_CONTEXT);
    EXPECT_EQ(fx_blit_transformed(ctx, nullptr, nullptr, &c3, nullptr, FX_MODE_KEYED_COPY, nullptr),
              FX_ERROR_NULL_VIEW);
}

} // namespace
