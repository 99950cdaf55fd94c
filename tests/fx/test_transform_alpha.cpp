// The pictures with alpha through the transform (fx/alpha.h) against their model
// (transform_alpha_reference.h): random sources of every kind over guarded planes (odd and padded
// pitches, the alpha plane's its own), random angles, scales, pivots, flips and placements, every
// destination format and opacities on every path; the bilinear filter against its double
// reference; angle 0 at scale 1 against the untransformed blends; the refusals, nothing drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "fx/alpha.h"
#include "fx/fx_c.h"
#include "guarded_plane.h"
#include "transform_alpha_reference.h"

namespace {

using namespace fx;
using namespace fxtest;
namespace ref = fxref::alpha;

// The values index kNames in KindName and are multiplied into the random seeds of the tests, so a
// reordering changes both the names printed and the pictures drawn for each kind.
enum class Kind { Argb, Plane, Mask };
const char* KindName(Kind k) {
    constexpr const char* kNames[] = {"argb", "colour + alpha plane", "mask + colour"};
    return kNames[static_cast<int>(k)];
}
constexpr Kind kKinds[] = {Kind::Argb, Kind::Plane, Kind::Mask};

// A plain cast with no check: it holds only as long as the model's format numbers equal the
// FxFormat values of the same formats.
FxFormat FormatOf(ref::Format16 f) {
    return static_cast<FxFormat>(f.number());
}

// One source of a kind: its planes (guarded) and the same pixels as the model's picture.
struct Source {
    // Decides which of the other members count: Argb reads pixels alone, Plane reads pixels as
    // colour16 together with alpha, Mask reads pixels as coverage together with color.
    Kind kind;
    ref::Format16 colour16;
    std::uint32_t color = 0; // the mask's
    // The alpha plane is built for every kind, read or not, so RunCase can compare both planes
    // after a call without asking the kind.
    Plane pixels, alpha;
    // The members draw from rng in the order of their declaration: color, then pixels, then alpha.
    // ARGB gets multiples of 4 as its fourth argument because its pitch must be a multiple of 4
    // (PitchAlign32 otherwise); the other kinds may get odd values. The alpha plane is up to two
    // pixels wider and higher than the colour, which a call has to accept, and its different pitch
    // shows up code that steps through it with the colour's.
    Source(Kind k, ref::Format16 c16, int w, int h, std::mt19937& rng)
        : kind(k), colour16(c16), color(static_cast<std::uint32_t>(rng() & 0xFFFFFFu)),
          pixels(w, h,
                 k == Kind::Argb    ? 4
                 : k == Kind::Plane ? 2
                                    : 1,
                 k == Kind::Argb ? 4 * static_cast<int>(rng() % 3) : static_cast<int>(rng() % 6),
                 static_cast<int>(rng() % 4), rng),
          alpha(w + static_cast<int>(rng() % 3), h + static_cast<int>(rng() % 3), 1,
                static_cast<int>(rng() % 8), static_cast<int>(rng() % 4), rng) {}
    ConstView View() const {
        const FxFormat f = kind == Kind::Argb   ? FxFormat::Argb8888
                           : kind == Kind::Mask ? FxFormat::A8
                                                : FormatOf(colour16);
        // The cast drops const only to get at the pointer. The view itself is a ConstView, and
        // RunCase compares the bytes after the call to prove that nothing was written through it.
        return {const_cast<Plane&>(pixels).pixels(), pixels.width(), pixels.height(), pixels.pitch(), f};
    }
    // Passes the alpha plane's own size and pitch, not the colour's.
    ConstView AlphaView() const {
        return {const_cast<Plane&>(alpha).pixels(), alpha.width(), alpha.height(), alpha.pitch(),
                FxFormat::A8};
    }
    // The model's picture of rectangle r.
    ref::AlphaPicture Picture(const FxRect& r) const {
        // Pixels are appended row by row, so (x, y) of the rectangle becomes entry y * width + x.
        // The rectangle must lie inside the plane, as no bounds are checked here.
        ref::AlphaPicture p;
        p.width = r.width;
        p.height = r.height;
        const int bpp = kind == Kind::Argb ? 4 : kind == Kind::Plane ? 2 : 1;
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x) {
                // The offset leads into the whole byte buffer, so the model reads its pixels
                // without going through the views that the code under test is given.
                const std::size_t at = pixels.Offset(r.x + x, r.y + y, bpp);
                const auto& b = pixels.bytes();
                if (kind == Kind::Argb) {
                    p.color.push_back(ref::FromArgb(Get32(b, at)));
                    p.alpha.push_back(ref::AlphaOfArgb(Get32(b, at)));
                } else if (kind == Kind::Plane) {
                    // Colour and alpha are read at the same (x, y): the two planes share their
                    // top-left corner even where the alpha plane is larger.
                    p.color.push_back(ref::From16(colour16, Get16(b, at)));
                    p.alpha.push_back(alpha.bytes()[alpha.Offset(r.x + x, r.y + y, 1)]);
                } else {
                    // A mask pixel has the one colour everywhere and only its coverage byte
                    // varies, so the model can treat it like any other picture with alpha.
                    p.color.push_back(ref::FromColor(color));
                    p.alpha.push_back(b[at]);
                }
            }
        return p;
    }
    FxResult Draw(const FxRect& r, const fx::View& dst, const FxTransform& t, int opacity) const {
        switch (kind) {
        case Kind::Argb:
            return FxBlendArgbTransformed(View(), r, dst, t, opacity);
        case Kind::Plane:
            return FxBlendAlphaPlaneTransformed(View(), AlphaView(), r, dst, t, opacity);
        case Kind::Mask:
            return FxBlendMaskTransformed(View(), r, color, dst, t, opacity);
        }
        // Reached only by a value outside the three enumerators; each case above returns.
        return FxResult::Ok;
    }
    // The untransformed call at (x, y).
    FxResult Blend(const FxRect& r, const fx::View& dst, int x, int y, int opacity) const {
        switch (kind) {
        case Kind::Argb:
            return FxBlendArgb(View(), r, dst, x, y, opacity);
        case Kind::Plane:
            return FxBlendAlphaPlane(View(), AlphaView(), r, dst, x, y, opacity);
        case Kind::Mask:
            return FxBlendMask(View(), r, color, dst, x, y, opacity);
        }
        return FxResult::Ok;
    }
};

// The destination's pixels as the model's frame, and back.
ref::Frame16 FrameOf(const Plane& p) {
    // Takes the visible pixels only, row by row, so pixel k is column k % width of row k / width.
    // Padding and guard bytes are left out, and RunCase has to check them by itself.
    ref::Frame16 f;
    f.width = p.width();
    f.height = p.height();
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x)
            f.px.push_back(Get16(p.bytes(), p.Offset(x, y, 2)));
    return f;
}

// A random transform: angles anywhere (a quarter of them multiples of a quarter turn, some
// negative), scales 1/4..4 per axis, pivots and placements to the sub-pixel, flips.
FxTransform RandomTransform(std::mt19937& rng, FxFilter filter, int dw, int dh) {
    // Both ends are included. The order of the draws below is part of what a seed means: moving or
    // adding one changes the transforms of all the seeds.
    const auto in = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    FxTransform t;
    // The quarter turns run from -4 to 4, a full turn either way; -3, for example, gives minus
    // three quarters of a turn.
    t.angle = in(0, 3) == 0 ? in(-4, 4) * kFxTurn / 4 : in(-kFxTurn, kFxTurn);
    const auto scale = [&] { return in(0, 3) == 0 ? kFxScaleOne : in(kFxScaleOne / 4, 4 * kFxScaleOne); };
    t.scaleX = scale();
    // Half of the transforms scale both axes alike, the others draw the second axis on its own.
    t.scaleY = in(0, 1) ? t.scaleX : scale();
    // Points are in 1/256 of a pixel, so the pivot lies within 8 pixels of its origin on each
    // axis.
    t.pivotX = in(-8 * 256, 8 * 256);
    t.pivotY = in(-8 * 256, 8 * 256);
    // The placement may fall up to 8 pixels beyond any edge of the destination, which brings in
    // sprites cut by the view or wholly outside it.
    t.x = in(-8 * 256, (dw + 8) * 256);
    t.y = in(-8 * 256, (dh + 8) * 256);
    // The four combinations of two flag bits. The next bit, 4, is refused as unknown in the test
    // of the refusals.
    t.flags = static_cast<std::uint32_t>(in(0, 3));
    t.filter = filter;
    return t;
}

// Carries what is needed to find a failing call again, including the path in use, since the same
// call may take different code on another path. The seed is whatever number the caller passes:
// RunCase gives the real seed of its generator, the other tests their loop counter c, from which
// the seed is computed.
std::string Describe(Kind k, ref::Format16 f, const FxTransform& t, int opacity, const FxRect& r, int seed) {
    return std::string(KindName(k)) + " onto " + ref::Describe(f) + " seed " + std::to_string(seed) +
           " angle " + std::to_string(t.angle) + " scale " + std::to_string(t.scaleX) + "," +
           std::to_string(t.scaleY) + " pivot " + std::to_string(t.pivotX) + "," + std::to_string(t.pivotY) +
           " at " + std::to_string(t.x) + "," + std::to_string(t.y) + " flags " + std::to_string(t.flags) +
           " opacity " + std::to_string(opacity) + " rect " + std::to_string(r.x) + "," +
           std::to_string(r.y) + " " + std::to_string(r.width) + "x" + std::to_string(r.height) + " path " +
           FxPathName(FxGetPath());
}

// Every pixel of the source opaque (its A or A8 plane byte 255).
void MakeOpaque(Source& src) {
    // For Argb and Plane only: a mask keeps its coverage in pixels, which this would leave as it
    // was.
    Plane& p = src.kind == Kind::Argb ? src.pixels : src.alpha;
    const int bpp = src.kind == Kind::Argb ? 4 : 1;
    auto* base = static_cast<std::uint8_t*>(p.pixels());
    // Steps by the pitch and stays within the width, so padding and guards keep their bytes. bpp -
    // 1 picks the last byte of a pixel, where a little-endian ARGB value has its A: for x = 2 that
    // is 2 * 4 + 3 = 11; for A8 it is simply x.
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x)
            base[static_cast<std::ptrdiff_t>(y) * p.pitch() + x * bpp + bpp - 1] = 255;
}

// Quarter turns at scales 1 and 2 placed to the half pixel: the filter's weights fall equally on two
// or four neighbours, whose mean is often exactly half-way between two steps.
FxTransform HalfWayTransform(std::mt19937& rng, int dw, int dh) {
    const auto in = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    FxTransform t;
    // Only quarter turns and whole scales keep the sampling points on a regular half-pixel grid; a
    // free angle would spread the weights unevenly.
    t.angle = in(-4, 4) * kFxTurn / 4;
    t.scaleX = in(1, 2) * kFxScaleOne;
    t.scaleY = in(1, 2) * kFxScaleOne;
    t.pivotX = in(-16, 16) * 128;
    t.pivotY = in(-16, 16) * 128;
    // 128 is half a pixel. With dw = 10 the upper end is 36 * 128 = 4608, which is 18 pixels or dw
    // + 8, the same reach as in RandomTransform.
    t.x = in(-16, 2 * dw + 16) * 128;
    t.y = in(-16, 2 * dh + 16) * 128;
    t.flags = static_cast<std::uint32_t>(in(0, 3));
    t.filter = FxFilter::Bilinear;
    return t;
}

// One random call of a kind, format, filter and opacity against the model, byte for byte over the
// guarded destination, the sources unchanged. `halfWay`: an opaque source through HalfWayTransform.
::testing::AssertionResult RunCase(Kind kind, int f, FxFilter filter, int opacity, int seed,
                                   bool halfWay = false) {
    // The only source of chance in a case: the same arguments with the same seed rebuild the same
    // source, destination, rectangle and transform.
    std::mt19937 rng(static_cast<std::uint32_t>(seed));
    const auto in = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const ref::Format16 d16 = ref::kFormats16[f];
    // The source's 16-bit format is drawn apart from the destination's, so conversions between
    // formats are met as well as equal ones. Sizes start at a single pixel.
    Source src(kind, ref::kFormats16[in(0, 2)], in(1, 67), in(1, 67), rng);
    // Has to come before the model's picture and the copies of the source are taken, or the model
    // would blend the old alpha and the check for a changed source would fail.
    if (halfWay) MakeOpaque(src);
    const int dw = in(1, 67), dh = in(1, 67);
    Plane dst(dw, dh, 2, in(0, 5), in(0, 3), rng);
    FxRect r;
    // The rectangle is never empty and stays inside the source: with a width of 10 and r.x = 7 the
    // width is drawn from 1 to 3, and with r.x = 9 it must be 1.
    r.x = in(0, src.pixels.width() - 1);
    r.y = in(0, src.pixels.height() - 1);
    r.width = in(1, src.pixels.width() - r.x);
    r.height = in(1, src.pixels.height() - r.y);
    // With halfWay the filter argument has no effect, as HalfWayTransform sets bilinear itself.
    const FxTransform t = halfWay ? HalfWayTransform(rng, dw, dh) : RandomTransform(rng, filter, dw, dh);
    const std::vector<std::uint8_t> colourBefore = src.pixels.bytes(), alphaBefore = src.alpha.bytes();
    // The model blends over the destination as it is before the call, so this frame must be taken
    // ahead of Draw.
    ref::Frame16 want = FrameOf(dst);
    ref::TransformAlphaModel(d16, t, src.Picture(r), opacity, want);
    // Starts as a copy of the whole buffer and only the visible pixels are replaced by the
    // model's. Padding and guards therefore keep their old values as the wanted ones, and a write
    // outside the view is found by the same comparison as a wrong pixel.
    std::vector<std::uint8_t> wantBytes = dst.bytes();
    for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x)
            Put16(wantBytes, dst.Offset(x, y, 2), want.at(x, y));
    const std::string what = Describe(kind, d16, t, opacity, r, seed);
    const FxResult res = src.Draw(r, fx::View(dst.pixels(), dw, dh, dst.pitch(), FormatOf(d16)), t, opacity);
    if (res != FxResult::Ok) return ::testing::AssertionFailure() << what << ": " << FxResultName(res);
    if (src.pixels.bytes() != colourBefore || src.alpha.bytes() != alphaBefore)
        return ::testing::AssertionFailure() << what << ": a source changed";
    // k counts bytes of the whole guarded buffer, not pixels. It is printed before std::hex and so
    // in decimal; int{} makes the bytes print as numbers rather than characters.
    for (std::size_t k = 0; k < wantBytes.size(); ++k)
        if (dst.bytes()[k] != wantBytes[k])
            return ::testing::AssertionFailure() << what << ": byte " << k << " got 0x" << std::hex
                                                 << int{dst.bytes()[k]} << " want 0x" << int{wantBytes[k]};
    return ::testing::AssertionSuccess();
}

constexpr int kCases = 120;

TEST(TransformAlphaPerPath, NearestAndBilinearDrawTheModel) {
    for (const FxFilter filter : {FxFilter::Nearest, FxFilter::Bilinear})
        for (const Kind kind : kKinds)
            for (int f = 0; f < 3; ++f)
                for (int c = 0; c < kCases; ++c) {
                    // The two ends of the range come up regularly, the rest is spread by the
                    // multiplication: c = 5 gives 255, c = 7 gives 0, c = 6 gives 318 % 256 = 62.
                    // The test for 5 comes first, so c = 35 gives 255.
                    const int opacity = c % 5 == 0 ? 255 : c % 7 == 0 ? 0 : (c * 53) % 256;
                    ASSERT_TRUE(RunCase(kind, f, filter, opacity,
                                        1000 * static_cast<int>(filter) + 100000 * static_cast<int>(kind) +
                                            3 * c + f));
                }
}

// The rounding of the filter's mean colour where it is exactly half-way (round up) or a trifle off
// it, in both directions.
TEST(TransformAlphaPerPath, BilinearHalfWayMeansDrawTheModel) {
    // Mask is left out: with a single colour, the mean over its neighbours is that colour again
    // and there is nothing to round.
    for (const Kind kind : {Kind::Argb, Kind::Plane})
        for (int f = 0; f < 3; ++f)
            for (int c = 0; c < kCases; ++c)
                ASSERT_TRUE(RunCase(kind, f, FxFilter::Bilinear, c % 2 == 0 ? 255 : (c * 37) % 256,
                                    500000 + 100000 * static_cast<int>(kind) + 3 * c + f, true));
}

// Against the filter and the blend in doubles, within one step of every channel, over turned and
// scaled sprites with soft and hard alpha edges.
TEST(TransformAlphaPerPath, BilinearIsWithinOneStepOfTheDoubleReference) {
    // The largest error met over all the cases. It is only reported at the end; the limit is
    // enforced pixel by pixel below.
    double worst = 0;
    for (const Kind kind : kKinds)
        for (int f = 0; f < 3; ++f)
            for (int c = 0; c < 24; ++c) {
                // 31 * c + 3 * f is at most 719, under the 1000 between two kinds, so no two cases
                // share a seed.
                std::mt19937 rng(
                    static_cast<std::uint32_t>(7000 + 31 * c + 3 * f + 1000 * static_cast<int>(kind)));
                const ref::Format16 d16 = ref::kFormats16[f];
                const Source src(kind, ref::kFormats16[c % 3], 24 + c, 17 + c, rng);
                const int dw = 64, dh = 64;
                Plane dst(dw, dh, 2, 2, 0, rng);
                const FxRect r = src.View().bounds();
                FxTransform t = RandomTransform(rng, FxFilter::Bilinear, dw, dh);
                // Replaces the random placement by one in the middle pixel of the 64 x 64 view
                // with a random fraction. The sprite then lands where there are pixels to compare
                // instead of mostly off the view.
                t.x = 32 * 256 + static_cast<int>(rng() % 256);
                t.y = 32 * 256 + static_cast<int>(rng() % 256);
                const int opacity = c % 3 == 0 ? 255 : static_cast<int>(rng() % 256);
                const ref::Frame16 before = FrameOf(dst);
                std::vector<ref::RealPixel> real;
                // Works from the frame saved before the call and leaves one entry of unrounded
                // channels per pixel, in the same order as the frame, so that index k below means
                // the same pixel in both.
                ref::TransformAlphaBilinearReference(d16, t, src.Picture(r), opacity, before, real);
                ASSERT_EQ(src.Draw(r, fx::View(dst.pixels(), dw, dh, dst.pitch(), FormatOf(d16)), t, opacity),
                          FxResult::Ok);
                const ref::Frame16 got = FrameOf(dst);
                for (std::size_t k = 0; k < got.px.size(); ++k) {
                    const std::uint16_t p = ref::Stored(d16, got.px[k]);
                    const int ch[3] = {ref::Red(d16, p), ref::Green(d16, p), ref::Blue(d16, p)};
                    for (int q = 0; q < 3; ++q) {
                        const double e = std::fabs(ch[q] - real[k].ch[q]);
                        worst = std::max(worst, e);
                        ASSERT_LE(e, 1.0)
                            << Describe(kind, d16, t, opacity, r, c) << " pixel " << k << " channel " << q
                            << " got " << ch[q] << " want " << real[k].ch[q];
                    }
                }
            }
    RecordProperty("worst", std::to_string(worst));
}

// Angle 0, scale 1, a whole-pixel placement: both filters draw exactly the untransformed blend,
// partly off the view too.
TEST(TransformAlphaPerPath, AngleZeroAtScaleOneIsTheUntransformedBlend) {
    for (const FxFilter filter : {FxFilter::Nearest, FxFilter::Bilinear})
        for (const Kind kind : kKinds)
            for (int f = 0; f < 3; ++f)
                for (int c = 0; c < 24; ++c) {
                    std::mt19937 rng(
                        static_cast<std::uint32_t>(500 + c * 9 + f * 3 + static_cast<int>(kind)));
                    const auto in = [&rng](int lo, int hi) {
                        return std::uniform_int_distribution<int>(lo, hi)(rng);
                    };
                    const ref::Format16 d16 = ref::kFormats16[f];
                    const Source src(kind, ref::kFormats16[in(0, 2)], in(1, 67), in(1, 67), rng);
                    const int dw = in(1, 67), dh = in(1, 67);
                    Plane a(dw, dh, 2, in(0, 3), in(0, 3), rng);
                    // The copy has the same pixels, padding and guards, so the two buffers can be
                    // compared whole once each has been drawn on.
                    Plane b = a;
                    FxRect r{in(0, src.pixels.width() - 1), in(0, src.pixels.height() - 1), 0, 0};
                    r.width = in(1, src.pixels.width() - r.x);
                    r.height = in(1, src.pixels.height() - r.y);
                    // At both ends the picture is just off the view: with a width of 5, x = -5
                    // covers columns -5 to -1. Such a call must still return Ok.
                    const int x = in(-r.width, dw), y = in(-r.height, dh),
                              opacity = in(0, 3) ? in(0, 255) : 255;
                    FxTransform t; // the rectangle's centre lands on its centre placed at (x, y)
                    // The angle, scale, pivot and flags stay at their defaults. For x = 3 and a
                    // width of 5 this is 768 + 640 = 1408, or 5.5 pixels, the middle of columns 3
                    // to 7. An odd width thus needs the half pixel for its corner to fall on a
                    // whole one.
                    t.x = x * 256 + r.width * 128;
                    t.y = y * 256 + r.height * 128;
                    t.filter = filter;
                    ASSERT_EQ(src.Draw(r, fx::View(a.pixels(), dw, dh, a.pitch(), FormatOf(d16)), t, opacity),
                              FxResult::Ok);
                    ASSERT_EQ(
                        src.Blend(r, fx::View(b.pixels(), dw, dh, b.pitch(), FormatOf(d16)), x, y, opacity),
                        FxResult::Ok);
                    ASSERT_EQ(a.bytes(), b.bytes()) << Describe(kind, d16, t, opacity, r, c);
                }
}

// Each refusal: its own result, nothing drawn; the blend's checks first, then the rectangle, the
// transform's, the overlap.
TEST(TransformAlpha, BadInputIsRefusedWithItsOwnResultBeforeAnything) {
    std::vector<std::uint32_t> argb(16 * 16, 0x80FF8040u);
    std::vector<std::uint16_t> colour(16 * 16, 0x1234), screen(64 * 64, 0x5555);
    std::vector<std::uint8_t> alpha(16 * 16, 200);
    const ConstView a32(argb.data(), 16, 16, 64, FxFormat::Argb8888);
    const ConstView c16(colour.data(), 16, 16, 32, FxFormat::Rgb565);
    const ConstView a8(alpha.data(), 16, 16, 16, FxFormat::A8);
    const fx::View dst(screen.data(), 64, 64, 128, FxFormat::Rgb565);
    // Valid in every field, so that each case below is refused for the one thing it changes.
    FxTransform good;
    good.x = good.y = 32 * 256;
    good.angle = kFxTurn / 12;
    // One refused call. alpha is passed on for kind 1 only; the other rows fill it with a8 because
    // the field needs a value.
    struct Bad {
        const char* what;
        int kind; // 0 argb, 1 plane, 2 mask
        ConstView src, alpha;
        FxRect rect;
        fx::View dst;
        FxTransform t;
        int opacity;
        FxResult want;
    };
    // Returns a changed copy and leaves good as it is for the other rows.
    const auto with = [&](auto change) {
        FxTransform t = good;
        change(t);
        return t;
    };
    const FxRect all{0, 0, 16, 16};
    // The destination over the source's own pixels: a 16-bit view on the colour plane.
    const fx::View onColour(colour.data(), 16, 16, 32, FxFormat::Rgb565);
    // The view on the colour plane is only 16 pixels wide, and a sprite placed at 32 would miss
    // it: turned, it reaches at most about 11.3 pixels from its centre. At 8 it surely covers
    // pixels of its own source.
    FxTransform centred = good;
    centred.x = centred.y = 8 * 256;
    // The numbers break one rule at a time. A pitch of 60 is under 4 * 16 = 64; 62 is enough for
    // 15 pixels (60) but not a multiple of 4, hence the rectangle of width 15 there. The rectangle
    // at x = 1 ends at column 17 of 16. A scale of 1100 would make 16 rows into 17600.
    const std::vector<Bad> cases = {
        {"null source", 0, ConstView(nullptr, 16, 16, 64, FxFormat::Argb8888), a8, all, dst, good, 255,
         FxResult::NullView},
        {"argb of another format", 0, c16, a8, all, dst, good, 255, FxResult::Format},
        {"argb pitch under 4 × width", 0, ConstView(argb.data(), 16, 16, 60, FxFormat::Argb8888), a8, all,
         dst, good, 255, FxResult::Pitch32},
        {"argb pitch not a multiple of 4",
         0,
         ConstView(argb.data(), 15, 16, 62, FxFormat::Argb8888),
         a8,
         {0, 0, 15, 16},
         dst,
         good,
         255,
         FxResult::PitchAlign32},
        {"alpha plane not A8", 1, c16, c16, all, dst, good, 255, FxResult::MaskKind},
        {"alpha plane smaller", 1, c16, ConstView(alpha.data(), 15, 16, 16, FxFormat::A8), all, dst, good,
         255, FxResult::AlphaPlane},
        {"mask not A8", 2, c16, a8, all, dst, good, 255, FxResult::MaskKind},
        {"opacity 256", 0, a32, a8, all, dst, good, 256, FxResult::Opacity},
        {"opacity -1", 2, a8, a8, all, dst, good, -1, FxResult::Opacity},
        {"rectangle outside", 1, c16, a8, {1, 0, 16, 16}, dst, good, 255, FxResult::Rect},
        {"scale 0", 0, a32, a8, all, dst, with([](FxTransform& t) { t.scaleX = 0; }), 255,
         FxResult::TransformScale},
        {"picture too large", 2, a8, a8, all, dst,
         with([](FxTransform& t) { t.scaleY = 1100 * kFxScaleOne; }), 255, FxResult::TransformScale},
        {"point out of range", 1, c16, a8, all, dst,
         with([](FxTransform& t) { t.pivotX = kFxTransformMaxPoint + 1; }), 255, FxResult::TransformPoint},
        {"angle out of range", 0, a32, a8, all, dst,
         with([](FxTransform& t) { t.angle = -kFxTransformMaxAngle - 1; }), 255, FxResult::TransformAngle},
        {"unknown filter", 2, a8, a8, all, dst,
         with([](FxTransform& t) { t.filter = static_cast<FxFilter>(2); }), 255, FxResult::TransformFilter},
        {"unknown flag", 0, a32, a8, all, dst, with([](FxTransform& t) { t.flags = 4; }), 255,
         FxResult::TransformFilter},
        {"destination over the colour plane", 1, c16, a8, all, onColour, centred, 255, FxResult::Overlap},
    };
    for (const Bad& b : cases) {
        // Both are saved because the last row has the colour plane as its destination and the
        // others have the screen.
        const std::vector<std::uint16_t> before = screen, colourBefore = colour;
        // No row wants Ok, so one whose kind matched none of the three calls would fail instead of
        // passing unnoticed.
        FxResult r = FxResult::Ok;
        if (b.kind == 0) r = FxBlendArgbTransformed(b.src, b.rect, b.dst, b.t, b.opacity);
        if (b.kind == 1) r = FxBlendAlphaPlaneTransformed(b.src, b.alpha, b.rect, b.dst, b.t, b.opacity);
        if (b.kind == 2) r = FxBlendMaskTransformed(b.src, b.rect, 0xFFFFFF, b.dst, b.t, b.opacity);
        EXPECT_EQ(r, b.want) << b.what << ": " << FxResultName(r);
        EXPECT_EQ(screen, before) << b.what;
        EXPECT_EQ(colour, colourBefore) << b.what;
    }
    // The same calls well formed draw.
    EXPECT_EQ(FxBlendArgbTransformed(a32, all, dst, good, 255), FxResult::Ok);
    // Comparing with the first fill works because the refused calls left the screen untouched; a
    // drawing call added above would make this check meaningless.
    EXPECT_NE(screen, std::vector<std::uint16_t>(64 * 64, 0x5555));
}

// The C calls draw what the C++ calls draw (a NULL transform: natural size at the top-left corner).
TEST(TransformAlpha, TheCCallsDrawWhatTheCppCallsDraw) {
    // One generator serves all six cases, so each depends on those before it: removing one changes
    // the pictures of the rest.
    std::mt19937 rng(99);
    for (const Kind kind : kKinds)
        for (const bool none : {false, true}) {
            const Source src(kind, ref::kFormats16[0], 20, 13, rng);
            // a is for the C call and b for the C++ one, from equal starting bytes.
            Plane a(48, 40, 2, 2, 0, rng);
            Plane b = a;
            FxTransform t =
                RandomTransform(rng, kind == Kind::Mask ? FxFilter::Nearest : FxFilter::Bilinear, 48, 40);
            // Filled by position, so the order must follow the fields of fx_transform, and the
            // casts need the C and C++ enumerators to have equal values. It is built before t is
            // replaced below, but is not passed when none is set.
            const fx_transform ct = {t.x,      t.y,      t.pivotX,
                                     t.pivotY, t.scaleX, t.scaleY,
                                     t.angle,  t.flags,  static_cast<fx_filter>(t.filter)};
            if (none) {
                // Spells out for the C++ call what a NULL transform means to the C call. The
                // centre of the 20 x 13 source goes to (10, 6.5), which puts its corner at (0, 0).
                // These numbers must change along with the source's size.
                t = FxTransform{};
                t.x = 10 * 256, t.y = 13 * 128;
            }
            const ConstView v = src.View(), av = src.AlphaView();
            const fx_const_view cv = {v.pixels, v.width, v.height, v.pitch, static_cast<fx_format>(v.format)};
            const fx_const_view cav = {av.pixels, av.width, av.height, av.pitch, FX_FORMAT_A8};
            const fx_view cd = {a.pixels(), 48, 40, a.pitch(), FX_FORMAT_RGB565};
            const fx::View d(b.pixels(), 48, 40, b.pitch(), FxFormat::Rgb565);
            const fx_transform* pt = none ? nullptr : &ct;
            fx_result r = FX_OK;
            // The rectangle is NULL in the three C calls and stands for the whole source, which
            // the C++ call below is given as v.bounds().
            if (kind == Kind::Argb) r = fx_blend_argb_transformed(&cv, nullptr, &cd, pt, 200);
            if (kind == Kind::Plane) r = fx_blend_alpha_plane_transformed(&cv, &cav, nullptr, &cd, pt, 200);
            if (kind == Kind::Mask) r = fx_blend_mask_transformed(&cv, nullptr, src.color, &cd, pt, 200);
            ASSERT_EQ(r, FX_OK);
            ASSERT_EQ(src.Draw(v.bounds(), d, t, 200), FxResult::Ok);
            EXPECT_EQ(a.bytes(), b.bytes()) << KindName(kind) << (none ? " with a NULL transform" : "");
        }
}

} // namespace
