// Lumora FX — the transform call's geometry (fx/transform.h), shared by the calls that draw through
// it (the keyed modes in transform.cpp, the pictures with alpha in transform_alpha.cpp): the checks
// of a transform, the exact integer inverse map, the box of destination pixels that can be drawn,
// each row's span of drawn pixels, and the order of rows and strips in which they are drawn.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "fx/transform.h"
#include "transform_kernels.h"

namespace fx::xform {

constexpr std::int64_t kOne = std::int64_t{1} << 32; // a source pixel in position units
constexpr std::int64_t kHalf = kOne / 2;
constexpr double kPi = 3.14159265358979323846;

struct Span {
    std::int64_t first = 0, end = 0;
};

// The integers k in [0, n) with lo <= a + k × step <= hi, as [first, end). The bounds are
// estimated in floating point (a 64-bit division per bound would cost more than a short row) and
// then made exact by testing the integers next to them.
inline Span Within(std::int64_t a, std::int64_t step, std::int64_t lo, std::int64_t hi, std::int64_t n) {
    Span s{0, n};
    if (step == 0) {
        if (a < lo || a > hi) s.end = 0;
        return s;
    }
    const auto inside = [&](std::int64_t k) {
        const std::int64_t v = a + k * step;
        return v >= lo && v <= hi;
    };
    double from = static_cast<double>(lo - a) / static_cast<double>(step);
    double to = static_cast<double>(hi - a) / static_cast<double>(step);
    if (step < 0) std::swap(from, to);
    const double limit = static_cast<double>(n) + 2;
    from = std::clamp(std::ceil(from), -2.0, limit);
    to = std::clamp(std::floor(to), -2.0, limit);
    std::int64_t first = static_cast<std::int64_t>(from), last = static_cast<std::int64_t>(to);
    // The estimates are within one of the exact bounds (or clamped outside [0, n)).
    while (first <= last && !inside(first))
        ++first;
    while (first > 0 && inside(first - 1))
        --first;
    while (last >= first && !inside(last))
        --last;
    while (last < n && inside(last + 1))
        ++last;
    if (last < first) return Span{0, 0};
    s.first = std::clamp<std::int64_t>(first, 0, n);
    s.end = std::clamp<std::int64_t>(last + 1, s.first, n);
    return s;
}

// The inverse map. A destination point q (1/256 pixel) maps to the source position
//   pivot + M (q − T), in 2^-32 source pixel from the rectangle's top-left corner,
// M's entries in 2^-32 source pixel per 1/256 destination pixel: round(f cos / s × 2^40) ...
struct Inverse {
    std::int64_t m00 = 0, m01 = 0, m10 = 0, m11 = 0;
    std::int64_t pivotX = 0, pivotY = 0; // 1/256 source pixel from the rectangle's top-left
    std::int64_t tx = 0, ty = 0;         // the destination point, 1/256 pixel

    // The source position of destination pixel (X, Y)'s centre.
    std::int64_t X(std::int64_t x, std::int64_t y) const {
        return pivotX * (std::int64_t{1} << 24) + ((2 * x + 1) * 128 - tx) * m00 +
               ((2 * y + 1) * 128 - ty) * m01;
    }
    std::int64_t Y(std::int64_t x, std::int64_t y) const {
        return pivotY * (std::int64_t{1} << 24) + ((2 * x + 1) * 128 - tx) * m10 +
               ((2 * y + 1) * 128 - ty) * m11;
    }
};

inline Inverse MakeInverse(const FxTransform& t, std::int32_t width, std::int32_t height) {
    // cos and sin of the angle, exact at the quarter turns.
    const std::int32_t a = ((t.angle % kFxTurn) + kFxTurn) % kFxTurn;
    double c = 0, s = 0;
    if (a % (kFxTurn / 4) == 0) {
        constexpr double kC[4] = {1, 0, -1, 0}, kS[4] = {0, 1, 0, -1};
        c = kC[a / (kFxTurn / 4)];
        s = kS[a / (kFxTurn / 4)];
    } else {
        const double theta = 2 * kPi * a / kFxTurn;
        c = std::cos(theta);
        s = std::sin(theta);
    }
    const double fx = (t.flags & kFxFlipX) ? -1.0 : 1.0, fy = (t.flags & kFxFlipY) ? -1.0 : 1.0;
    constexpr double k = 1099511627776.0; // 2^40
    Inverse m;
    m.m00 = std::llround(fx * c * k / t.scaleX);
    m.m01 = std::llround(fx * s * k / t.scaleX);
    m.m10 = std::llround(-fy * s * k / t.scaleY);
    m.m11 = std::llround(fy * c * k / t.scaleY);
    m.pivotX = static_cast<std::int64_t>(width) * 128 + t.pivotX;
    m.pivotY = static_cast<std::int64_t>(height) * 128 + t.pivotY;
    m.tx = t.x;
    m.ty = t.y;
    return m;
}

// A rectangle of destination pixels, right and bottom exclusive.
struct Box {
    std::int64_t left = 0, top = 0, right = 0, bottom = 0;
    bool Empty() const { return right <= left || bottom <= top; }
};

// The destination pixels that can be drawn: the turned rectangle's bounds (grown by `grow` source
// pixels and a margin of two pixels, so rounding cannot cut it), clipped to the view. The exact
// spans decide within it.
inline Box Bounds(const FxTransform& t, std::int32_t width, std::int32_t height, double grow,
                  std::int32_t dstW, std::int32_t dstH) {
    const std::int32_t a = ((t.angle % kFxTurn) + kFxTurn) % kFxTurn;
    const double theta = 2 * kPi * a / kFxTurn, c = std::cos(theta), s = std::sin(theta);
    const double sx = t.scaleX / 65536.0, sy = t.scaleY / 65536.0;
    const double px = width / 2.0 + t.pivotX / 256.0, py = height / 2.0 + t.pivotY / 256.0;
    double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
    for (int corner = 0; corner < 4; ++corner) {
        const double u = ((corner & 1) ? width + grow : -grow) - px,
                     v = ((corner & 2) ? height + grow : -grow) - py;
        const double x = u * sx, y = v * sy; // the flips mirror about the pivot: the bounds cover both
        for (const double fx : {-1.0, 1.0})
            for (const double fy : {-1.0, 1.0}) {
                const double dx = t.x / 256.0 + c * fx * x - s * fy * y,
                             dy = t.y / 256.0 + s * fx * x + c * fy * y;
                lo[0] = std::min(lo[0], dx), hi[0] = std::max(hi[0], dx);
                lo[1] = std::min(lo[1], dy), hi[1] = std::max(hi[1], dy);
            }
    }
    Box b;
    b.left = std::max<std::int64_t>(0, static_cast<std::int64_t>(std::floor(lo[0])) - 2);
    b.top = std::max<std::int64_t>(0, static_cast<std::int64_t>(std::floor(lo[1])) - 2);
    b.right = std::min<std::int64_t>(dstW, static_cast<std::int64_t>(std::ceil(hi[0])) + 2);
    b.bottom = std::min<std::int64_t>(dstH, static_cast<std::int64_t>(std::ceil(hi[1])) + 2);
    return b;
}

// Row y of the box (`width` × `height` the rectangle's size): the columns from the box's left whose
// centres map inside the rectangle (nearest), and the source position of the box's left pixel.
struct NearestRow {
    std::int64_t first, end, ax, ay;
};
inline NearestRow NearestRowOf(const Inverse& m, const Box& box, std::int32_t width, std::int32_t height,
                               std::int64_t y) {
    const std::int64_t n = box.right - box.left, ax = m.X(box.left, y), ay = m.Y(box.left, y);
    const Span sx = Within(ax, 256 * m.m00, 0, width * kOne - 1, n),
               sy = Within(ay, 256 * m.m10, 0, height * kOne - 1, n);
    return NearestRow{std::max(sx.first, sy.first), std::min(sx.end, sy.end), ax, ay};
}

// Bilinear: the columns whose centres map within half a pixel of the rectangle, inside them those
// whose four neighbours all lie in it, and the position of the box's left pixel's top-left
// neighbour (its centre's position less half a pixel).
struct BilinearRow {
    std::int64_t first, end, innerFirst, innerEnd, bx, by;
};
inline BilinearRow BilinearRowOf(const Inverse& m, const Box& box, std::int32_t width, std::int32_t height,
                                 std::int64_t y) {
    const std::int64_t stepX = 256 * m.m00, stepY = 256 * m.m10, n = box.right - box.left;
    const std::int64_t ax = m.X(box.left, y), ay = m.Y(box.left, y);
    const Span sx = Within(ax, stepX, -kHalf, width * kOne + kHalf - 1, n),
               sy = Within(ay, stepY, -kHalf, height * kOne + kHalf - 1, n);
    // All four lie inside where both top-left positions are within [0, size − 1) pixels.
    const std::int64_t bx = ax - kHalf, by = ay - kHalf;
    Span inner{0, 0};
    if (width > 1 && height > 1) {
        const Span ix = Within(bx, stepX, 0, (width - 1) * kOne - 1, n),
                   iy = Within(by, stepY, 0, (height - 1) * kOne - 1, n);
        inner = Span{std::max(ix.first, iy.first), std::min(ix.end, iy.end)};
    }
    return BilinearRow{
        std::max(sx.first, sy.first), std::min(sx.end, sy.end), inner.first, inner.end, bx, by};
}

// The most columns of a strip: the most pixels `draw` of ForStrips is given at once.
constexpr std::int64_t kStripColumns = 128;
static_assert(kStripColumns <= kFxWalkChunk);

// The rows of the box in bands, and each band in strips of columns: a strip's rows read a small
// patch of the source, which stays in the first-level cache from one row to the next (a whole row
// of a turned picture reads a slanted line across many source rows). `span(y)` gives row y's
// drawn columns, from the box's left (`first`, `end`: any integer type); `draw(y, span, from, count)`
// draws `count` of them from `from`.
template <class Job, class SpanOf, class DrawRun>
void ForStrips(const Job& j, SpanOf&& span, DrawRun&& draw) {
    constexpr std::int64_t kBandRows = 64;
    using Row = decltype(span(std::int64_t{}));
    Row rows[kBandRows];
    for (std::int64_t top = j.box.top; top < j.box.bottom; top += kBandRows) {
        const std::int64_t count = std::min(kBandRows, j.box.bottom - top);
        std::int64_t lo = j.box.right - j.box.left, hi = 0;
        for (std::int64_t r = 0; r < count; ++r) {
            rows[r] = span(top + r);
            if (rows[r].first < rows[r].end)
                lo = std::min<std::int64_t>(lo, rows[r].first), hi = std::max<std::int64_t>(hi, rows[r].end);
        }
        for (std::int64_t c = lo; c < hi; c += kStripColumns)
            for (std::int64_t r = 0; r < count; ++r) {
                const std::int64_t from = std::max<std::int64_t>(c, rows[r].first),
                                   to = std::min<std::int64_t>(c + kStripColumns, rows[r].end);
                if (from < to) draw(top + r, rows[r], from, static_cast<std::int32_t>(to - from));
            }
    }
}

// The transform's own checks (after the views' and the rectangle's).
inline FxResult CheckTransform(const FxTransform& t, const FxRect& r) {
    if (t.filter != FxFilter::Nearest && t.filter != FxFilter::Bilinear) return FxResult::TransformFilter;
    if ((t.flags & ~static_cast<std::uint32_t>(kFxFlipX | kFxFlipY)) != 0) return FxResult::TransformFilter;
    if (t.scaleX < kFxScaleMin || t.scaleY < kFxScaleMin ||
        static_cast<std::int64_t>(r.width) * t.scaleX > std::int64_t{kFxTransformMaxSize} * kFxScaleOne ||
        static_cast<std::int64_t>(r.height) * t.scaleY > std::int64_t{kFxTransformMaxSize} * kFxScaleOne)
        return FxResult::TransformScale;
    for (const std::int32_t p : {t.x, t.y, t.pivotX, t.pivotY})
        if (p < -kFxTransformMaxPoint || p > kFxTransformMaxPoint) return FxResult::TransformPoint;
    if (t.angle < -kFxTransformMaxAngle || t.angle > kFxTransformMaxAngle) return FxResult::TransformAngle;
    return FxResult::Ok;
}

} // namespace fx::xform
