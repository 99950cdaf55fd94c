/*
 * Works out what a picture with alpha should leave on a 16-bit frame after a transform, once in
 * integers and once in doubles. The integer path takes each pixel's source position from
 * TransformSourcePoint in 2^-32 pixel, reads one pixel or runs Filter over four, and lets Over
 * blend the result into the frame in place. The double path redoes the inverse map with CosSin and
 * returns unrounded channels, so the two can be compared. Pixels that the source does not reach
 * keep their old value in both.
 */
#include "transform_alpha_reference.h"

#include <cmath>

#include "transform_reference.h"

namespace fxref::alpha {

namespace {

constexpr std::int64_t kOne = std::int64_t{1} << 32;
constexpr double kTwoPi = 6.283185307179586476925;

// floor(v / 2^32) and the top ten bits of the fraction, of a position in 2^-32 pixel.
std::int64_t WholeOf(std::int64_t v) {
    // Integer division cuts toward zero, so a negative v is negated and rounded up instead: v = -1
    // gives -((1 + 2^32 - 1) / 2^32) = -1. Plain division would give 0 and merge the column left
    // of the source with column 0.
    return v >= 0 ? v / kOne : -((-v + kOne - 1) / kOne);
}
std::int64_t TenthBits(std::int64_t v) {
    // Taking off the floor leaves a remainder of 0 to 2^32 - 1, so the result is 0 to 1023 for
    // negative v too: v = -1 gives 1023.
    return (v - WholeOf(v) * kOne) / (kOne / 1024);
}

// The integer filter (fx/alpha.h) at the top-left neighbour position (bx, by): alpha and colour.
void Filter(const AlphaPicture& s, std::int64_t bx, std::int64_t by, int& alpha, Rgb8& c) {
    const std::int64_t i0 = WholeOf(bx), j0 = WholeOf(by), fx = TenthBits(bx), fy = TenthBits(by);
    std::int64_t p = 0, sum[3] = {0, 0, 0};
    for (int b = 0; b < 2; ++b)
        for (int a = 0; a < 2; ++a) {
            const std::int64_t i = i0 + a, j = j0 + b;
            // A neighbour outside the source adds no weight, while alpha below is still divided by
            // the full weight, so the picture fades out at its edges.
            if (i < 0 || j < 0 || i >= s.width || j >= s.height) continue;
            // The four weights add up to 1024 * 1024 = 1048576, the divisor of alpha below.
            const std::int64_t w = (a ? fx : 1024 - fx) * (b ? fy : 1024 - fy);
            const int x = static_cast<int>(i), y = static_cast<int>(j), al = s.AlphaAt(x, y);
            const Rgb8& k = s.ColorAt(x, y);
            // Colour is weighted by alpha as well, so a fully transparent neighbour cannot tint
            // the result.
            p += w * al;
            sum[0] += w * al * k.r;
            sum[1] += w * al * k.g;
            sum[2] += w * al * k.b;
        }
    // Adding half the divisor rounds to nearest: p = 524287 gives 0, p = 524288 gives 1.
    alpha = static_cast<int>((p + 524288) / 1048576);
    // With all four neighbours outside or transparent there is no mean colour, and the divisions
    // below would divide by zero.
    if (p == 0) {
        c = {};
        return;
    }
    // Doubling both sides rounds sum / p to nearest even for odd p: sum 5 and p 3 give 13 / 6 = 2.
    c.r = static_cast<int>((2 * sum[0] + p) / (2 * p));
    c.g = static_cast<int>((2 * sum[1] + p) / (2 * p));
    c.b = static_cast<int>((2 * sum[2] + p) / (2 * p));
}

void CosSin(std::int32_t angle, double& c, double& s) {
    std::int64_t a = angle % 65536;
    if (a < 0) a += 65536;
    // Quarter turns are exact here; std::cos near a quarter turn gives a tiny non-zero value that
    // could move a position across a pixel border.
    if (a % 16384 == 0) {
        constexpr double kC[4] = {1, 0, -1, 0}, kS[4] = {0, 1, 0, -1};
        c = kC[a / 16384], s = kS[a / 16384];
        return;
    }
    c = std::cos(kTwoPi * static_cast<double>(a) / 65536.0);
    s = std::sin(kTwoPi * static_cast<double>(a) / 65536.0);
}

} // namespace

void TransformAlphaModel(Format16 f, const fx::FxTransform& t, const AlphaPicture& src, int opacity,
                         Frame16& dst) {
    const bool bilinear = t.filter == fx::FxFilter::Bilinear;
    for (int y = 0; y < dst.height; ++y)
        for (int x = 0; x < dst.width; ++x) {
            const fxref::SourcePoint p = fxref::TransformSourcePoint(t, src.width, src.height, x, y);
            if (!bilinear) {
                // Negative positions are dropped first, so the plain divisions below act as a
                // floor.
                if (p.x < 0 || p.y < 0 || p.x >= src.width * kOne || p.y >= src.height * kOne) continue;
                const int i = static_cast<int>(p.x / kOne), j = static_cast<int>(p.y / kOne);
                dst.at(x, y) = Over(f, dst.at(x, y), src.ColorAt(i, j), src.AlphaAt(i, j), opacity);
                continue;
            }
            const std::int64_t half = kOne / 2;
            // The filter still meets an edge pixel up to half a pixel outside the source.
            if (p.x < -half || p.y < -half || p.x >= src.width * kOne + half ||
                p.y >= src.height * kOne + half)
                continue;
            int alpha = 0;
            Rgb8 c;
            // Half a pixel is taken off to measure from pixel centres: position 0.5 becomes 0,
            // which gives pixel 0 the full weight.
            Filter(src, p.x - half, p.y - half, alpha, c);
            dst.at(x, y) = Over(f, dst.at(x, y), c, alpha, opacity);
        }
}

void TransformAlphaBilinearReference(Format16 f, const fx::FxTransform& t, const AlphaPicture& src,
                                     int opacity, Frame16 before, std::vector<RealPixel>& out) {
    double c, s;
    CosSin(t.angle, c, s);
    const double mx = (t.flags & fx::kFxFlipX) ? -1 : 1, my = (t.flags & fx::kFxFlipY) ? -1 : 1;
    const double sx = t.scaleX / 65536.0, sy = t.scaleY / 65536.0;
    const double pivotX = src.width / 2.0 + t.pivotX / 256.0, pivotY = src.height / 2.0 + t.pivotY / 256.0;
    const int maxCh[3] = {31, GreenMax(f), 31};
    out.assign(before.px.size(), RealPixel{});
    for (int y = 0; y < before.height; ++y)
        for (int x = 0; x < before.width; ++x) {
            const std::uint16_t d = Stored(f, before.at(x, y)); // native (the byte swap is its own inverse)
            const double e[3] = {static_cast<double>(Red(f, d)), static_cast<double>(Green(f, d)),
                                 static_cast<double>(Blue(f, d))};
            RealPixel& o = out[static_cast<std::size_t>(y) * static_cast<std::size_t>(before.width) +
                               static_cast<std::size_t>(x)];
            // The frame's own channels are the result unless the blend below replaces them.
            for (int k = 0; k < 3; ++k)
                o.ch[k] = e[k];
            const double ux = x + 0.5 - t.x / 256.0, uy = y + 0.5 - t.y / 256.0;
            // Inverse map: rotate back, divide by the scale, mirror, then add the pivot; the final
            // 0.5 moves to pixel centres.
            const double px = pivotX + mx * (c * ux + s * uy) / sx - 0.5;
            const double py = pivotY + my * (-s * ux + c * uy) / sy - 0.5;
            const double fx = px - std::floor(px), fy = py - std::floor(py);
            const int i0 = static_cast<int>(std::floor(px)), j0 = static_cast<int>(std::floor(py));
            double p = 0, sum[3] = {0, 0, 0};
            for (int b = 0; b < 2; ++b)
                for (int a = 0; a < 2; ++a) {
                    const int i = i0 + a, j = j0 + b;
                    if (i < 0 || j < 0 || i >= src.width || j >= src.height) continue;
                    const double w = (a ? fx : 1 - fx) * (b ? fy : 1 - fy) * src.AlphaAt(i, j);
                    const Rgb8& k = src.ColorAt(i, j);
                    p += w;
                    sum[0] += w * k.r, sum[1] += w * k.g, sum[2] += w * k.b;
                }
            if (p <= 0) continue;
            const double alpha = p / 255.0 * opacity / 255.0;
            // Both colours are brought to 0..1, blended, and scaled back without rounding: full
            // red at alpha 0.5 over 0 gives 15.5.
            for (int k = 0; k < 3; ++k)
                o.ch[k] = (sum[k] / p / 255.0 * alpha + e[k] / maxCh[k] * (1 - alpha)) * maxCh[k];
        }
}

} // namespace fxref::alpha
