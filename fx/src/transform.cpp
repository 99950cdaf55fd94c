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
#include "transform_geometry.h"
#include "transform_kernels.h"

namespace fx {

namespace {

using namespace xform;

constexpr std::int32_t kChunk = kFxWalkChunk; // pixels per call of a body
constexpr std::int32_t kStrip = 256;          // columns per strip of a blocked quarter turn

std::int64_t FloorDiv(std::int64_t n, std::int64_t d) {
    const std::int64_t q = n / d;
    return (n % d != 0 && ((n < 0) != (d < 0))) ? q - 1 : q;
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

// Nearest: per row, the span whose centres map inside [0, width) × [0, height); the path's walk
// gives its pixels.
void Nearest(const Job& j) {
    const Inverse& m = j.inv;
    const std::int64_t stepX = 256 * m.m00, stepY = 256 * m.m10;
    const FxNearestWalk walk = FxActiveTransformWalks().nearest;
    std::uint16_t run[kChunk];
    ForStrips(
        j, [&](std::int64_t y) { return NearestRowOf(m, j.box, j.width, j.height, y); },
        [&](std::int64_t y, const NearestRow& row, std::int64_t k, std::int32_t count) {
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
    // The keyed copy, drawn by the path: the whole bands in one call (the path's walk orders its
    // tiles for the caches itself).
    if (copy != nullptr && bands > 0)
        copy(start, step, rowStep, j.dst + top * j.dstPitch + 2 * left, j.dstPitch,
             static_cast<std::int32_t>(width), static_cast<std::int32_t>(bands), j.terms.key);
    for (std::int64_t c0 = 0; copy == nullptr && c0 < width; c0 += kStrip) {
        const auto count = static_cast<std::int32_t>(std::min<std::int64_t>(kStrip, width - c0));
        for (std::int64_t r0 = 0; r0 < bands; r0 += kBand) {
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
    const std::int64_t stepX = 256 * m.m00, stepY = 256 * m.m10;
    const FxTransformWalks& walks = FxActiveTransformWalks();
    const auto format = static_cast<std::size_t>(FxFormatIndex(F::format));
    const FxBilinearWalk walk = walks.bilinear[format];
    const FxCoverWalk blend = walks.cover[format];
    std::uint16_t run[kChunk], before[kChunk];
    std::uint32_t cover[kChunk];
    ForStrips(
        j, [&](std::int64_t y) { return BilinearRowOf(m, j.box, j.width, j.height, y); },
        [&](std::int64_t y, const BilinearRow& row, std::int64_t k, std::int32_t count) {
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
