// Lumora FX — the transform call (fx/transform.h): an exact integer inverse map per destination row
// (the span of pixels whose centre maps inside the source rectangle, found by division, then a
// walk of 32.32 source positions), which delivers the row's source pixels in bounded chunks to the
// drawing mode's body on the current path. The bodies do the mode's arithmetic, so every effect on
// every path gives the pixels of the untransformed blit for the same source pixels.
#include "fx/transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "fx_internal.h"
#include "fx_overlap.h"
#include "fx_view_call.h"
#include "transform_kernels.h"

namespace fx {

namespace {

constexpr std::int32_t kChunk = kFxWalkChunk;        // pixels per call of a body
constexpr std::int32_t kStrip = 256;                 // columns per strip of a blocked quarter turn
constexpr std::int64_t kOne = std::int64_t{1} << 32; // a source pixel in position units
constexpr std::int64_t kHalf = kOne / 2;
constexpr double kPi = 3.14159265358979323846;

std::int64_t FloorDiv(std::int64_t n, std::int64_t d) {
    const std::int64_t q = n / d;
    return (n % d != 0 && ((n < 0) != (d < 0))) ? q - 1 : q;
}

struct Span {
    std::int64_t first = 0, end = 0;
};

// The integers k in [0, n) with lo <= a + k × step <= hi, as [first, end). The bounds are
// estimated in floating point (a 64-bit division per bound would cost more than a short row) and
// then made exact by testing the integers next to them.
Span Within(std::int64_t a, std::int64_t step, std::int64_t lo, std::int64_t hi, std::int64_t n) {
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

Inverse MakeInverse(const FxTransform& t, std::int32_t width, std::int32_t height) {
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
Box Bounds(const FxTransform& t, std::int32_t width, std::int32_t height, double grow, std::int32_t dstW,
           std::int32_t dstH) {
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

// One call as the walks see it.
struct Job {
    const std::uint8_t* src = nullptr; // the rectangle's top-left pixel
    std::ptrdiff_t srcPitch = 0;
    std::int32_t width = 0, height = 0; // of the rectangle
    std::uint8_t* dst = nullptr;
    std::ptrdiff_t dstPitch = 0;
    Inverse inv;
    Box box;
    FxRowBody body = nullptr;
    FxRowTerms terms;
    bool keyedCopy = false; // the body is the keyed copy's: the whole-pixel walks may draw it themselves
    FxWalkSource walk;      // the rectangle as the path's walks read it
};

void Draw(const Job& j, const std::uint16_t* run, std::int64_t x, std::int64_t y, std::int32_t count) {
    j.body(FxRows{reinterpret_cast<const std::uint8_t*>(run), j.dst + y * j.dstPitch + 2 * x, 0, 0, count, 1},
           j.terms);
}

// The rows of the box in bands, and each band in strips of columns: a strip's rows read a small
// patch of the source, which stays in the first-level cache from one row to the next (a whole row
// of a turned picture reads a slanted line across many source rows). `span(y)` gives row y's
// drawn columns, from the box's left; `draw(y, span, from, count)` draws `count` of them from `from`.
template <class SpanOf, class DrawRun> void ForStrips(const Job& j, SpanOf&& span, DrawRun&& draw) {
    constexpr std::int64_t kBandRows = 64, kStripColumns = 128;
    static_assert(kStripColumns <= kChunk);
    using Row = decltype(span(std::int64_t{}));
    Row rows[kBandRows];
    for (std::int64_t top = j.box.top; top < j.box.bottom; top += kBandRows) {
        const std::int64_t count = std::min(kBandRows, j.box.bottom - top);
        std::int64_t lo = j.box.right - j.box.left, hi = 0;
        for (std::int64_t r = 0; r < count; ++r) {
            rows[r] = span(top + r);
            if (rows[r].first < rows[r].end) lo = std::min(lo, rows[r].first), hi = std::max(hi, rows[r].end);
        }
        for (std::int64_t c = lo; c < hi; c += kStripColumns)
            for (std::int64_t r = 0; r < count; ++r) {
                const std::int64_t from = std::max(c, rows[r].first),
                                   to = std::min(c + kStripColumns, rows[r].end);
                if (from < to) draw(top + r, rows[r], from, static_cast<std::int32_t>(to - from));
            }
    }
}

// Nearest: per row, the span whose centres map inside [0, width) × [0, height); the path's walk
// gives its pixels.
void Nearest(const Job& j) {
    const Inverse& m = j.inv;
    const std::int64_t stepX = 256 * m.m00, stepY = 256 * m.m10, n = j.box.right - j.box.left;
    const std::int64_t hiX = j.width * kOne - 1, hiY = j.height * kOne - 1;
    const FxNearestWalk walk = FxActiveTransformWalks().nearest;
    struct Row {
        std::int64_t first, end, ax, ay;
    };
    std::uint16_t run[kChunk];
    ForStrips(
        j,
        [&](std::int64_t y) {
            const std::int64_t ax = m.X(j.box.left, y), ay = m.Y(j.box.left, y);
            const Span sx = Within(ax, stepX, 0, hiX, n), sy = Within(ay, stepY, 0, hiY, n);
            return Row{std::max(sx.first, sy.first), std::min(sx.end, sy.end), ax, ay};
        },
        [&](std::int64_t y, const Row& row, std::int64_t k, std::int32_t count) {
            walk(j.walk, FxWalkRun{row.ax + k * stepX, row.ay + k * stepY, stepX, stepY}, count, run);
            Draw(j, run, j.box.left + k, y, count);
        });
}

// Whole-pixel steps (quarter turns and flips at scale 1, and any scale whose steps are whole
// pixels): one span for every row, a constant byte step per pixel and per row. A step of one pixel
// to the right draws from the source row itself; others gather, in strips of columns so that the
// source lines a strip reads stay in the first-level cache from one row to the next.
bool WholeSteps(const Job& j) {
    const Inverse& m = j.inv;
    const std::int64_t sx = 256 * m.m00, sy = 256 * m.m10, rx = 256 * m.m01, ry = 256 * m.m11;
    const std::int64_t ax = m.X(j.box.left, j.box.top), ay = m.Y(j.box.left, j.box.top);
    // Each source axis moves with the pixel or with the row, not both (no shear), so the block's
    // columns and rows are found axis by axis.
    return sx % kOne == 0 && sy % kOne == 0 && rx % kOne == 0 && ry % kOne == 0 && (ax - kHalf) % kOne == 0 &&
           (ay - kHalf) % kOne == 0 && (sx == 0 || rx == 0) && (sy == 0 || ry == 0);
}

// count pixels from p on, `step` bytes apart.
void Strided(const std::uint8_t* p, std::ptrdiff_t step, std::uint16_t* out, std::int32_t count) {
    std::int32_t i = 0;
    for (; i + 4 <= count; i += 4, p += 4 * step) {
        out[i] = Load16(p);
        out[i + 1] = Load16(p + step);
        out[i + 2] = Load16(p + 2 * step);
        out[i + 3] = Load16(p + 3 * step);
    }
    for (; i < count; ++i, p += step)
        out[i] = Load16(p);
}

// A quarter turn: destination column k of the block reads the pixels of one source row (or the
// same leftward), so the path's walk gathers bands of eight destination rows (as 8 × 8 tiles
// transposed in registers) and the body draws each band in one call.
void Transposed(const Job& j, const std::uint8_t* start, std::ptrdiff_t step, std::ptrdiff_t rowStep,
                std::int64_t left, std::int64_t top, std::int64_t width, std::int64_t height) {
    constexpr int kBand = 8;
    static_assert(kStrip <= kChunk);
    std::uint16_t band[kBand][kChunk];
    const FxTransformWalks& walks = FxActiveTransformWalks();
    const FxTransposedWalk walk = walks.transposed;
    const FxKeyedCopyTransposed copy = j.keyedCopy ? walks.keyedCopyTransposed : nullptr;
    const std::int64_t bands = height / kBand * kBand;
    for (std::int64_t c0 = 0; c0 < width; c0 += kStrip) {
        const auto count = static_cast<std::int32_t>(std::min<std::int64_t>(kStrip, width - c0));
        for (std::int64_t r0 = 0; r0 < bands; r0 += kBand) {
            if (copy != nullptr) {
                copy(start + c0 * step + r0 * rowStep, step, rowStep,
                     j.dst + (top + r0) * j.dstPitch + 2 * (left + c0), j.dstPitch, count, j.terms.key);
                continue;
            }
            walk(start + c0 * step + r0 * rowStep, step, rowStep, band, count);
            j.body(FxRows{reinterpret_cast<const std::uint8_t*>(band[0]),
                          j.dst + (top + r0) * j.dstPitch + 2 * (left + c0), 2 * kChunk, j.dstPitch, count,
                          kBand},
                   j.terms);
        }
    }
    for (std::int64_t r0 = bands; r0 < height; ++r0)
        for (std::int64_t c0 = 0; c0 < width; c0 += kChunk) {
            const auto count = static_cast<std::int32_t>(std::min<std::int64_t>(kChunk, width - c0));
            Strided(start + c0 * step + r0 * rowStep, step, band[0], count);
            Draw(j, band[0], left + c0, top + r0, count);
        }
}

// Mirrored rows: the path's walk reverses eight rows at a time into a band, which the body draws in
// one call, band after band down the block (each source and destination row read and written in
// order); the keyed copy, where the path draws it from the walk's registers, in one call.
void Mirrored(const Job& j, const std::uint8_t* start, std::ptrdiff_t rowStep, std::int64_t left,
              std::int64_t top, std::int64_t width, std::int64_t height) {
    constexpr int kBand = 8;
    const FxTransformWalks& walks = FxActiveTransformWalks();
    if (j.keyedCopy && walks.keyedCopyReversed != nullptr) {
        walks.keyedCopyReversed(start, rowStep, j.dst + top * j.dstPitch + 2 * left, j.dstPitch,
                                static_cast<std::int32_t>(width), static_cast<std::int32_t>(height),
                                j.terms.key);
        return;
    }
    std::uint16_t band[kBand][kChunk];
    const FxReversedWalk walk = walks.reversed;
    for (std::int64_t r0 = 0; r0 < height; r0 += kBand) {
        const auto rows = static_cast<std::int32_t>(std::min<std::int64_t>(kBand, height - r0));
        for (std::int64_t c0 = 0; c0 < width; c0 += kChunk) {
            const auto count = static_cast<std::int32_t>(std::min<std::int64_t>(kChunk, width - c0));
            for (std::int32_t r = 0; r < rows; ++r)
                walk(start + (r0 + r) * rowStep - 2 * c0, band[r], count);
            j.body(FxRows{reinterpret_cast<const std::uint8_t*>(band[0]),
                          j.dst + (top + r0) * j.dstPitch + 2 * (left + c0), 2 * kChunk, j.dstPitch, count,
                          rows},
                   j.terms);
        }
    }
}

void Blocked(const Job& j) {
    const Inverse& m = j.inv;
    const std::int64_t n = j.box.right - j.box.left, rows = j.box.bottom - j.box.top;
    const std::int64_t ax = m.X(j.box.left, j.box.top), ay = m.Y(j.box.left, j.box.top);
    const std::int64_t dx = 256 * m.m00 / kOne, dy = 256 * m.m10 / kOne; // per pixel
    const std::int64_t rx = 256 * m.m01 / kOne, ry = 256 * m.m11 / kOne; // per row
    const std::int64_t x0 = FloorDiv(ax, kOne), y0 = FloorDiv(ay, kOne);
    // Columns: k with 0 <= x0 + k dx + r rx < width for every row r drawn; without a shear each
    // axis depends on the column or on the row alone.
    const auto span = [](std::int64_t a, std::int64_t step, std::int64_t size, std::int64_t count) {
        return Within(a, step, 0, size - 1, count);
    };
    Span cols{0, n}, lines{0, rows};
    const auto cut = [](Span& s, const Span& t) {
        s.first = std::max(s.first, t.first);
        s.end = std::max(s.first, std::min(s.end, t.end));
    };
    if (dx != 0) cut(cols, span(x0, dx, j.width, n));
    if (dy != 0) cut(cols, span(y0, dy, j.height, n));
    if (rx != 0) cut(lines, span(x0, rx, j.width, rows));
    if (ry != 0) cut(lines, span(y0, ry, j.height, rows));
    // An axis with neither step must lie inside already.
    if ((dx == 0 && rx == 0 && (x0 < 0 || x0 >= j.width)) ||
        (dy == 0 && ry == 0 && (y0 < 0 || y0 >= j.height)))
        return;
    if (cols.first >= cols.end || lines.first >= lines.end) return;

    const auto step = static_cast<std::ptrdiff_t>(2 * dx + dy * j.srcPitch);
    const auto rowStep = static_cast<std::ptrdiff_t>(2 * rx + ry * j.srcPitch);
    const std::uint8_t* start = j.src + (y0 + cols.first * dy + lines.first * ry) * j.srcPitch +
                                2 * (x0 + cols.first * dx + lines.first * rx);
    const std::int64_t left = j.box.left + cols.first, top = j.box.top + lines.first;
    const std::int64_t width = cols.end - cols.first, height = lines.end - lines.first;
    if (step == 2) {
        for (std::int64_t r = 0; r < height; ++r)
            j.body(FxRows{start + r * rowStep, j.dst + (top + r) * j.dstPitch + 2 * left, 0, 0,
                          static_cast<std::int32_t>(width), 1},
                   j.terms);
        return;
    }
    if (rowStep == 2 || rowStep == -2) {
        Transposed(j, start, step, rowStep, left, top, width, height);
        return;
    }
    if (step == -2) {
        Mirrored(j, start, rowStep, left, top, width, height);
        return;
    }
    std::uint16_t run[kChunk];
    for (std::int64_t c = 0; c < width; c += kStrip) {
        const auto count = static_cast<std::int32_t>(std::min<std::int64_t>(kStrip, width - c));
        for (std::int64_t r = 0; r < height; ++r) {
            Strided(start + r * rowStep + c * step, step, run, count);
            Draw(j, run, left + c, top + r, count);
        }
    }
}

// Bilinear: per row, the span whose centres map within half a pixel of the rectangle and inside it
// the span whose four neighbours all lie in it; the path's walk gives the filtered pixels and their
// covers, the mode's body draws them, and where a cover is not full its result is blended onto the
// destination as it was, per channel of F (the stored format's traits).
template <class F> void Bilinear(const Job& j) {
    const Inverse& m = j.inv;
    const std::int64_t stepX = 256 * m.m00, stepY = 256 * m.m10, n = j.box.right - j.box.left;
    const std::int64_t loX = -kHalf, hiX = j.width * kOne + kHalf - 1;
    const std::int64_t loY = -kHalf, hiY = j.height * kOne + kHalf - 1;
    const FxTransformWalks& walks = FxActiveTransformWalks();
    const auto format = static_cast<std::size_t>(FxFormatIndex(F::format));
    const FxBilinearWalk walk = walks.bilinear[format];
    const FxCoverWalk blend = walks.cover[format];
    struct Row {
        std::int64_t first, end, innerFirst, innerEnd, bx, by;
    };
    std::uint16_t run[kChunk], before[kChunk];
    std::uint32_t cover[kChunk];
    ForStrips(
        j,
        [&](std::int64_t y) {
            const std::int64_t ax = m.X(j.box.left, y), ay = m.Y(j.box.left, y);
            const Span sx = Within(ax, stepX, loX, hiX, n), sy = Within(ay, stepY, loY, hiY, n);
            // The top-left neighbours' positions; all four lie inside where both are within
            // [0, size − 1) pixels.
            const std::int64_t bx = ax - kHalf, by = ay - kHalf;
            Span inner{0, 0};
            if (j.width > 1 && j.height > 1) {
                const Span ix = Within(bx, stepX, 0, (j.width - 1) * kOne - 1, n),
                           iy = Within(by, stepY, 0, (j.height - 1) * kOne - 1, n);
                inner = Span{std::max(ix.first, iy.first), std::min(ix.end, iy.end)};
            }
            return Row{
                std::max(sx.first, sy.first), std::min(sx.end, sy.end), inner.first, inner.end, bx, by};
        },
        [&](std::int64_t y, const Row& row, std::int64_t k, std::int32_t count) {
            const std::int64_t innerFirst = std::clamp<std::int64_t>(row.innerFirst - k, 0, count),
                               innerEnd = std::clamp<std::int64_t>(row.innerEnd - k, innerFirst, count);
            const FxWalkRun r{row.bx + k * stepX,
                              row.by + k * stepY,
                              stepX,
                              stepY,
                              static_cast<std::int32_t>(innerFirst),
                              static_cast<std::int32_t>(innerEnd)};
            const bool partial = walk(j.walk, r, count, run, cover);
            std::uint8_t* to = j.dst + y * j.dstPitch + 2 * (j.box.left + k);
            if (partial) std::memcpy(before, to, 2 * static_cast<std::size_t>(count));
            Draw(j, run, j.box.left + k, y, count);
            if (partial) blend(to, before, cover, count);
        });
}

// ---- the transform's own checks ------------------------------------------------------------------

FxResult CheckTransform(const FxTransform& t, const FxRect& r) {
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

using BilinearWalk = void (*)(const Job&);
template <class F> struct BilinearOf { static constexpr BilinearWalk value = Bilinear<F>; };
constexpr auto kBilinear = FxPerFormat<BilinearOf>();

} // namespace

FxResult FxTransformBlt(FxContext& ctx, const ConstView& src, const FxRect& srcRect, const View& dst,
                        const FxTransform& transform, Mode mode, const FxParams& params) {
    // Every refusal comes before the context or a pixel changes: the view blit's checks (context,
    // views, the rectangle inside its view — nothing outside it is read —, the mode, its levels),
    // then the transform's own.
    if (const FxResult r = FxCheckViewContext(ctx); r != FxResult::Ok) return r;
    if (const FxResult r = FxCheckViews(ctx, src, dst); r != FxResult::Ok) return r;
    if ((srcRect.width | srcRect.height) < 0 || srcRect.x < 0 || srcRect.y < 0 ||
        static_cast<std::int64_t>(srcRect.x) + srcRect.width > src.width ||
        static_cast<std::int64_t>(srcRect.y) + srcRect.height > src.height)
        return FxResult::Rect;
    const FxViewMode& m = FxFindViewMode(ctx.format, mode);
    if (m.refused != FxResult::Ok) return m.refused;
    std::int32_t level = 0;
    if (const FxResult r = FxCheckViewLevels(m, params, level); r != FxResult::Ok) return r;
    if (const FxResult r = CheckTransform(transform, srcRect); r != FxResult::Ok) return r;

    // The geometry, then a refusal where the source rectangle shares memory with what the call may
    // draw: a walk reads anywhere in the rectangle, so no order of rows draws that as from a copy.
    Job j;
    j.inv = MakeInverse(transform, srcRect.width, srcRect.height);
    const bool bilinear = transform.filter == FxFilter::Bilinear;
    if (srcRect.width != 0 && srcRect.height != 0) {
        j.box = Bounds(transform, srcRect.width, srcRect.height, bilinear ? 0.5 : 0.0, dst.width, dst.height);
        const auto address = [](const void* p) {
            return static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(p));
        };
        if (!j.box.Empty() && !FxViewsApart(src, dst) &&
            FxBlocksMeet(
                {address(src.pixels) + srcRect.y * std::int64_t{src.pitch} + 2 * std::int64_t{srcRect.x},
                 srcRect.height, 2 * std::int64_t{srcRect.width}, src.pitch},
                {address(dst.pixels) + j.box.top * dst.pitch + 2 * j.box.left, j.box.bottom - j.box.top,
                 2 * (j.box.right - j.box.left), dst.pitch}))
            return FxResult::Overlap;
    }

    // Accepted: what the call leaves in its context, as the view blit does; then the mode's body,
    // which draws the source pixels the walk delivers (a rotating number draws its op).
    if (!FxRecordViewCall(ctx, m, level)) return FxResult::Ok;
    if (srcRect.width == 0 || srcRect.height == 0) return FxResult::Ok;
    j.body = FxViewBody(ctx, m, level, params.destLevel, FxActiveBodies(), j.terms);
    j.keyedCopy = j.body != nullptr &&
                  j.body == FxActiveBodies().body[static_cast<std::size_t>(FxKernel::CopyKeyed)][m.column];

    j.src = static_cast<const std::uint8_t*>(src.pixels) +
            static_cast<std::ptrdiff_t>(srcRect.y) * src.pitch + 2 * static_cast<std::ptrdiff_t>(srcRect.x);
    j.srcPitch = src.pitch;
    j.width = srcRect.width;
    j.height = srcRect.height;
    j.dst = static_cast<std::uint8_t*>(dst.pixels);
    j.dstPitch = dst.pitch;
    j.walk.src = j.src;
    j.walk.pitch = j.srcPitch;
    j.walk.width = j.width;
    j.walk.height = j.height;
    j.walk.key = j.terms.key;
    j.walk.keyed = m.row->Has(kFxModeKeyed);
    j.walk.narrow =
        static_cast<std::int64_t>(j.height - 1) * j.srcPitch + 2 * static_cast<std::int64_t>(j.width) <=
        std::int64_t{INT32_MAX};
    if (j.box.Empty()) return FxResult::Ok;
    // Whole-pixel steps from pixel centres: the filter's weights all fall on one pixel, so both
    // filters draw the nearest pixels.
    if (WholeSteps(j))
        Blocked(j);
    else if (bilinear)
        kBilinear[static_cast<std::size_t>(FxFormatIndex(ctx.format))](j);
    else
        Nearest(j);
    return FxResult::Ok;
}

} // namespace fx
