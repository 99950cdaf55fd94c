/*
 * Maps destination pixels back into a source rectangle and models the nearest and bilinear draws
 * built on that map. TransformSourcePoint works in fixed point, and TransformNearestModel uses it
 * to pick a source pixel for the mode's pixel function. TransformBilinearReference computes the
 * same geometry again in doubles, so its result does not depend on the fixed-point rounding. Both
 * draws change the destination in place and skip pixels that the rectangle does not reach.
 */
#include "transform_reference.h"

#include <cmath>

namespace fxref {

namespace {

constexpr double kTwoPi = 6.283185307179586476925;

// cos and sin of `angle` (1/65536 turn); exactly 0 and ±1 at the quarter turns.
void CosSin(std::int32_t angle, double& c, double& s) {
    std::int64_t a = angle % 65536;
    // The remainder keeps the sign of the angle, so a negative one is moved into 0..65535: -16384
    // becomes 49152, with sine -1.
    if (a < 0) a += 65536;
    switch (a) {
    case 0:
        c = 1, s = 0;
        return;
    case 16384:
        c = 0, s = 1;
        return;
    case 32768:
        c = -1, s = 0;
        return;
    case 49152:
        c = 0, s = -1;
        return;
    default:
        c = std::cos(kTwoPi * static_cast<double>(a) / 65536.0),
        s = std::sin(kTwoPi * static_cast<double>(a) / 65536.0);
    }
}

// Any format other than 555 is read as 565, where green has six bits.
int Channel(std::uint16_t p, int format, int k) { // 0 red, 1 green, 2 blue
    if (format == 555) return k == 0 ? (p >> 10) & 31 : k == 1 ? (p >> 5) & 31 : p & 31;
    return k == 0 ? p >> 11 : k == 1 ? (p >> 5) & 63 : p & 31;
}
// Nothing is masked, so each channel must already fit its field or it spills into the next one.
std::uint16_t Join(int format, const int ch[3]) {
    return static_cast<std::uint16_t>(format == 555 ? (ch[0] << 10) | (ch[1] << 5) | ch[2]
                                                    : (ch[0] << 11) | (ch[1] << 5) | ch[2]);
}

} // namespace

SourcePoint TransformSourcePoint(const fx::FxTransform& t, int width, int height, int x, int y) {
    double c, s;
    CosSin(t.angle, c, s);
    const double mx = (t.flags & fx::kFxFlipX) ? -1 : 1, my = (t.flags & fx::kFxFlipY) ? -1 : 1;
    // At scale 65536 (1.0) a step of 1/256 pixel becomes 2^40 / 2^16 = 2^24, which is 1/256 of a
    // source pixel in 2^-32 units.
    const double k = std::ldexp(1.0, 40);
    // Per 1/256 destination pixel, in 2^-32 source pixel.
    const std::int64_t a = std::llround(mx * c * k / t.scaleX), b = std::llround(mx * s * k / t.scaleX);
    // The minus sign sits on this sine because the inverse of a rotation is its transpose. The
    // four factors are rounded once here; everything after them is exact integer arithmetic.
    const std::int64_t d = std::llround(-my * s * k / t.scaleY), e = std::llround(my * c * k / t.scaleY);
    // Offset of the pixel's centre from the transform's position in 1/256 pixel; the 128 is the
    // half pixel.
    const std::int64_t qx = 256 * static_cast<std::int64_t>(x) + 128 - t.x;
    const std::int64_t qy = 256 * static_cast<std::int64_t>(y) + 128 - t.y;
    const std::int64_t px = 128 * static_cast<std::int64_t>(width) + t.pivotX;
    const std::int64_t py = 128 * static_cast<std::int64_t>(height) + t.pivotY;
    // The pivot goes from 1/256 to 2^-32 units by 2^24. Example without turn, flip or scaling:
    // width 4, pivotX 0, t.x 512 and x = 0 give px = 512 and qx = -384, so 128 * 2^24 = 2^31, the
    // centre of source pixel 0.
    return {px * (std::int64_t{1} << 24) + a * qx + b * qy, py * (std::int64_t{1} << 24) + d * qx + e * qy};
}

void TransformNearestModel(const Call& c, const fx::FxTransform& t, const Picture& src,
                           const fx::FxRect& rect, Picture& dst) {
    // A driver copy on a view is the library's own copy.
    Call call = c;
    if (c.mode == 0 || c.mode == 4) call.mode = 5;
    if (c.mode == 10) call.mode = 12;
    // The substituted mode must reach both this lookup and the pixel function, which gets `call`
    // and not `c`.
    const ModeModel* m = FindModel(call.mode);
    const std::int64_t one = std::int64_t{1} << 32;
    for (int y = 0; y < dst.height; ++y)
        for (int x = 0; x < dst.width; ++x) {
            const SourcePoint p = TransformSourcePoint(t, rect.width, rect.height, x, y);
            // The limits are those of the rectangle and not of the picture, so pixels around a
            // view are not drawn. The test for negatives also lets the divisions below act as a
            // floor.
            if (p.x < 0 || p.y < 0 || p.x >= rect.width * one || p.y >= rect.height * one) continue;
            const std::uint16_t s =
                src.at(rect.x + static_cast<int>(p.x / one), rect.y + static_cast<int>(p.y / one));
            // A model that yields no value leaves the destination pixel as it was.
            if (const auto v = m->pixel(s, dst.at(x, y), call)) dst.at(x, y) = *v;
        }
}

void TransformBilinearReference(int format, bool keyed, std::uint16_t key, const fx::FxTransform& t,
                                const Picture& src, const fx::FxRect& rect, Picture& dst) {
    double c, s;
    CosSin(t.angle, c, s);
    const double mx = (t.flags & fx::kFxFlipX) ? -1 : 1, my = (t.flags & fx::kFxFlipY) ? -1 : 1;
    const double sx = t.scaleX / 65536.0, sy = t.scaleY / 65536.0;
    const double pivotX = rect.width / 2.0 + t.pivotX / 256.0, pivotY = rect.height / 2.0 + t.pivotY / 256.0;
    for (int y = 0; y < dst.height; ++y)
        for (int x = 0; x < dst.width; ++x) {
            const double ux = x + 0.5 - t.x / 256.0, uy = y + 0.5 - t.y / 256.0;
            const double px = pivotX + mx * (c * ux + s * uy) / sx - 0.5;
            const double py = pivotY + my * (-s * ux + c * uy) / sy - 0.5;
            const double fx = px - std::floor(px), fy = py - std::floor(py);
            const int i0 = static_cast<int>(std::floor(px)), j0 = static_cast<int>(std::floor(py));
            double sum[3] = {0, 0, 0}, cover = 0;
            for (int b = 0; b < 2; ++b)
                for (int a = 0; a < 2; ++a) {
                    const int i = i0 + a, j = j0 + b;
                    if (i < 0 || j < 0 || i >= rect.width || j >= rect.height) continue;
                    const std::uint16_t p = src.at(rect.x + i, rect.y + j);
                    // A key-coloured pixel is left out of both the sum and the cover, so it thins
                    // the result without tinting it.
                    if (keyed && p == key) continue;
                    const double w = (a ? fx : 1 - fx) * (b ? fy : 1 - fy);
                    for (int k = 0; k < 3; ++k)
                        sum[k] += w * Channel(p, format, k);
                    cover += w;
                }
            // No neighbour counted: nothing to draw, and the mean below would divide by zero.
            if (cover <= 0) continue;
            int out[3];
            for (int k = 0; k < 3; ++k) {
                const double d = Channel(dst.at(x, y), format, k);
                // Moves from the old channel toward the mean by the cover, then rounds: d = 10,
                // mean 20 and cover 0.25 give 12.5, stored as 13. The result stays between the
                // two, as Join needs. The pixel is written only after all three channels have been
                // read.
                out[k] = static_cast<int>(std::floor(d + (sum[k] / cover - d) * cover + 0.5));
            }
            dst.at(x, y) = Join(format, out);
        }
}

} // namespace fxref
