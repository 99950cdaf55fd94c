// Lumora FX — rotation modes: the source rectangle turned by `angle` whole degrees about its centre
// and scaled by scale / 128, pixels equal to colorKey left out.
//   13   keyed copy (both formats)
//   14   keyed blend, 565 arithmetic: min(cs × level / 32 + cd × destLevel / 32, max) per channel
//   140  the same blend in 555 arithmetic
// In a byte-swapped set-up the walk moves the pixels as stored; the blends turn them native for the
// arithmetic and back (the bodies' drivers, or KeyedBlend).
//
// Mapping. Per call, in floating point: the source position (x0, y0) of the destination's top-left
// pixel, the rectangle's top-left corner turned about its centre. Then two tables of whole-pixel
// source steps, built by accumulating the fixed-point steps (cS, sS) = (cos A, sin A) × 128 / scale
// (7 fraction bits). rotColumnSteps[j] is the move after a pixel of a row, rotRowSteps[j] the move
// of a row's start; both are byte offsets 2 × dx + dy × lPitch of the source, and the row step is
// the column step turned, (-dy, dx). The walk reads the tables from the top index down: the pixel k
// of a W'c-pixel row is followed by entry W'c - k, row n of H'c by entry H'c - n; entry 0 is
// never used. The pixel loop has no floating point and no multiplication.
//
// Argument rules (calls inside the documented limits draw exactly as described above):
//  - An empty or inverted source rectangle draws nothing and returns DD_OK; the tables stay.
//  - scale <= 0: DDERR_INVALIDPARAMS, nothing drawn.
//  - scale × W < 128 or scale × H < 128 (a scaled size of 0): nothing drawn, DD_OK.
//  - A scaled width or height above 999 (the tables hold 1000 entries): DDERR_INVALIDPARAMS.
//  - A scaled height above the scaled width: the tables are built for entries 0 to max(W', H'),
//    so every row has its row step; nothing else changes (the step limit stays W').
//  - An angle outside -360..1079 is first reduced modulo 360 into 0..359, then normalised as any
//    other: 1080 draws as 0 (and 360, 720), -361 as 359.
//  - Position: the fixed 640 × 480 clamp gives W'c, H'c as always. The walk is then cropped to
//    the destination surface: columns left of 0 or from its width on, rows above 0 or from its
//    height on are not drawn, while the source walk moves on over them. A negative x or y, or a
//    destination smaller than the image, draws the part of the image that lies inside it; a
//    position that leaves no column or row (e.g. x >= 640) draws nothing and returns DD_OK.
//  - Source: the exact reach of the source positions the walk reads (after the 640 × 480 clamp and
//    the left / top crop) is found from the step tables during preparation; if any lies outside
//    the source surface's description the call returns DDERR_INVALIDRECT and draws nothing.
//    The same applies to a table entry that does not fit 32 bits (a surface over 2 GB).
//  - The locked source is authoritative: if its lPitch differs from the one the tables were built
//    with, or the reach does not fit its size, nothing is drawn (the call returns the frame's
//    result: the handler has no result of its own inside the locks).
//  - level and destLevel are used as they come: the products are taken mod 2^32 and masked as for
//    in-range values; no table is indexed by them, so no value is refused.
//  - Angle tables missing (DDFxInit / FxInit not run on the state): DDERR_OUTOFMEMORY.
//
// Every table a call fills (the byte steps and their whole-pixel twins) belongs to its state, and
// the walk it prepares to the call, so calls on different states may run side by side.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "fx_internal.h"
#include "fx_tables.h" // kFxDegree

namespace fx {

namespace {

constexpr std::int64_t kScreenWidth = 640;
constexpr std::int64_t kScreenHeight = 480;
constexpr std::int64_t kMaxScaled = kRotationStepsSize - 1;

// A = angle; if A > 360, A -= 360; then if A <= 0, A += 360 — each test once, so -360..1079 gives
// 0..719. Angles outside that range are first brought to 0..359.
std::int32_t NormaliseAngle(std::int32_t angle) {
    std::int64_t a = angle;
    if (a < -360 || a > 1079) a = (a % 360 + 360) % 360;
    if (a > 360) a -= 360;
    if (a <= 0) a += 360;
    return static_cast<std::int32_t>(a);
}

// Smallest and largest value of a running sum.
struct Range {
    std::int64_t lo = 0, hi = 0;
    void Take(std::int64_t v, bool first) {
        if (first || v < lo) lo = v;
        if (first || v > hi) hi = v;
    }
};

// Mode 13 one pixel at a time: the source pixel unless it is the key; the destination is not read.
struct KeyedCopy {
    std::uint16_t key;
    void operator()(std::uint16_t s, std::uint8_t* d) const {
        if (s != key) Store16(d, s);
    }
};

// Modes 14 / 140 at weights outside 0..32, one pixel at a time, on spread pixels:
//   u = ((spread(s) × level) mod 2^32 >> 5) & fields, v the same for d and destLevel,
//   result = pack(saturate(u + v)).
// For weights 0..32 this is mode 36's per-channel arithmetic, which the two-weight body draws; the
// channels of other weights interfere, and this form defines them.
// F is the body column's traits: the key is compared as stored, the arithmetic is on native values.
template <class F> struct KeyedBlend {
    using N = typename F::Native;
    std::uint16_t key;
    std::uint32_t level, destLevel;
    void operator()(std::uint16_t s, std::uint8_t* d) const {
        if (s == key) return;
        const std::uint32_t u = ((N::Spread(F::Stored(s)) * level) >> 5) & N::fields;
        const std::uint32_t v = ((N::Spread(F::Stored(Load16(d))) * destLevel) >> 5) & N::fields;
        Store16(d, F::Stored(N::Pack(FxSaturate<N>(u + v))));
    }
};

// Walks the prepared rows inside the locks, cropped to the locked destination. A locked source
// that differs from its description (another pitch, too small for the reach) is refused.
// With a body, each row goes in runs of up to kGatherRun pixels: the walk gathers the run's source
// pixels into a buffer, then the body draws the buffer as a one-row rectangle; without one, `op`
// draws each pixel as the walk reads it.
constexpr std::int32_t kGatherRun = 128;

template <class Op> void Walk(FxCall& call, const Op& op, FxRowBody body = nullptr) {
    const FxRotateWalk& w = call.walk;
    if (!w.draw) return;
    const DDSURFACEDESC& sd = call.srcDesc;
    const DDSURFACEDESC& dd = call.dstDesc;
    if (sd.lPitch != w.pitch || w.maxX >= static_cast<std::int64_t>(sd.dwWidth) ||
        w.maxY >= static_cast<std::int64_t>(sd.dwHeight)) {
        call.refused = DDERR_INVALIDRECT;
        return;
    }
    const std::int64_t x = call.args.x, y = call.args.y;
    const std::int64_t columnEnd = std::min<std::int64_t>(w.width, static_cast<std::int64_t>(dd.dwWidth) - x);
    const std::int64_t rowEnd = std::min<std::int64_t>(w.height, static_cast<std::int64_t>(dd.dwHeight) - y);
    if (columnEnd <= w.firstColumn || rowEnd <= w.firstRow) return;

    const std::uint8_t* src = static_cast<const std::uint8_t*>(sd.lpSurface);
    std::uint8_t* dst = static_cast<std::uint8_t*>(dd.lpSurface);
    const std::int32_t* columnSteps = call.ctx.rotColumnSteps;
    const std::int32_t* rowSteps = call.ctx.rotRowSteps;
    const std::int32_t columns = static_cast<std::int32_t>(columnEnd) - w.firstColumn;
    const std::int32_t top = w.width - w.firstColumn; // entry after the first drawn pixel
    const std::ptrdiff_t dstPitch = dd.lPitch;

    // Offsets, not pointers: the walk's position after a row's last pixel is never read and may lie
    // outside the surface.
    std::ptrdiff_t srcRow = static_cast<std::ptrdiff_t>(w.startY) * sd.lPitch + 2 * static_cast<std::ptrdiff_t>(w.startX);
    std::ptrdiff_t dstRow = static_cast<std::ptrdiff_t>(y + w.firstRow) * dstPitch + 2 * static_cast<std::ptrdiff_t>(x + w.firstColumn);

    // Every row takes the same column steps, so drawn pixel i of a row reads the row's start plus
    // the sum of the first i of them: summed once per call, the rows read their pixels without a
    // chain of additions (the same integer sums, so the same pixels).
    std::int32_t columnOffset[kRotationStepsSize];
    std::int64_t sum = 0;
    bool offsetsFit = true;
    for (std::int32_t i = 0; i < columns; ++i) {
        columnOffset[i] = static_cast<std::int32_t>(sum);
        offsetsFit = offsetsFit && columnOffset[i] == sum;
        sum += columnSteps[top - i];
    }
    // A vector gather reads 32 bits per pixel: the word that starts with the pixel when the reach
    // leaves out the source's last pixel, else the one that ends with it when the reach leaves out
    // its first; with neither (or rows that overlap), the pixels are read one at a time.
    FxGatherRun gather = body ? FxActiveBodies().gather : nullptr;
    bool high = false;
    if (gather) {
        const bool rowsApart = sd.lPitch > 0 && sd.lPitch >= 2 * static_cast<std::int64_t>(sd.dwWidth);
        const bool lastOut = w.maxY + 1 < static_cast<std::int64_t>(sd.dwHeight) ||
                             w.maxX + 1 < static_cast<std::int64_t>(sd.dwWidth);
        const bool firstOut = w.minY > 0 || w.minX > 0;
        high = !lastOut;
        if (!rowsApart || (!lastOut && !firstOut)) gather = nullptr;
    }
    if (offsetsFit && body) {
        // Strips of kGatherRun columns, each from the top row to the bottom: the source lines a strip
        // reads stay in the first-level cache from one row to the next, where a whole turned row of
        // a wide image would reach more lines than it holds. Every pixel is still read and written
        // once, with the value of the walk.
        std::uint16_t run[kGatherRun];
        for (std::int32_t i = 0; i < columns; i += kGatherRun) {
            const std::int32_t count = std::min(kGatherRun, columns - i);
            std::ptrdiff_t from = srcRow, to = dstRow + 2 * static_cast<std::ptrdiff_t>(i);
            for (std::int32_t n = w.firstRow; n < static_cast<std::int32_t>(rowEnd); ++n) {
                if (gather) gather(src + from, columnOffset + i, count, run, high);
                else
                    for (std::int32_t k = 0; k < count; ++k) run[k] = Load16(src + from + columnOffset[i + k]);
                body(FxRows{reinterpret_cast<const std::uint8_t*>(run), dst + to, 0, 0, count, 1}, call.terms);
                from += rowSteps[w.height - n];
                to += dstPitch;
            }
        }
        return;
    }
    if (offsetsFit) {
        for (std::int32_t n = w.firstRow; n < static_cast<std::int32_t>(rowEnd); ++n) {
            const std::uint8_t* from = src + srcRow;
            std::uint8_t* d = dst + dstRow;
            for (std::int32_t i = 0; i < columns; ++i) op(Load16(from + columnOffset[i]), d + 2 * i);
            srcRow += rowSteps[w.height - n];
            dstRow += dstPitch;
        }
        return;
    }
    for (std::int32_t n = w.firstRow; n < static_cast<std::int32_t>(rowEnd); ++n) {
        std::ptrdiff_t s = srcRow;
        std::uint8_t* d = dst + dstRow;
        if (!body) {
            for (std::int32_t i = 0; i < columns; ++i) {
                op(Load16(src + s), d + 2 * i);
                s += columnSteps[top - i];
            }
        } else {
            std::uint16_t run[kGatherRun];
            for (std::int32_t i = 0; i < columns; i += kGatherRun) {
                const std::int32_t count = std::min(kGatherRun, columns - i);
                for (std::int32_t k = 0; k < count; ++k) {
                    run[k] = Load16(src + s);
                    s += columnSteps[top - i - k];
                }
                body(FxRows{reinterpret_cast<const std::uint8_t*>(run), d + 2 * i, 0, 0, count, 1}, call.terms);
            }
        }
        srcRow += rowSteps[w.height - n];
        dstRow += dstPitch;
    }
}

// 14 / 140 at weights 0..32: the walk gathers runs for the kernel's body on every path (mode 36's two
// weights, whose per-channel arithmetic is the blend there); at other weights it draws each pixel
// as it reads it.
template <class F> void DrawBlend(FxCall& call) {
    const std::int32_t level = call.level, destLevel = call.args.destLevel;
    if (level >= 0 && level <= 32 && destLevel >= 0 && destLevel <= 32) {
        Walk(call, KeyedCopy{}, call.body);
    } else {
        Walk(call, KeyedBlend<F>{call.terms.key, static_cast<std::uint32_t>(level), static_cast<std::uint32_t>(destLevel)});
    }
}
template <class F> struct BlendWalk {
    static constexpr void (*value)(FxCall&) = DrawBlend<F>;
};
constexpr auto kBlendWalks = FxPerFormat<BlendWalk>(FxBodyFormats{});

} // namespace

// The key is the one the body was given (as the pixels store it): a copy compares stored pixels.
// 13 runs through the keyed copy's body on a vector path, pixel by pixel on the scalar path.
void FxRotateDraw(FxCall& call) {
    const int column = FxBodyColumn(call.format, call.ctx.format);
    if (call.entry->kernel != FxKernel::CopyKeyed) return kBlendWalks[static_cast<std::size_t>(column)](call);
    const bool gather = call.body != scalar::kBodies.body[static_cast<std::size_t>(call.entry->kernel)][column];
    if (gather) Walk(call, KeyedCopy{}, call.body);
    else Walk(call, KeyedCopy{call.terms.key});
}

HRESULT FxRotatePrepare(FxState& s, const DDFxBltArgs& a, bool stepLimit, const DDSURFACEDESC& src,
                        FxRotateWalk& walk) {
    walk = FxRotateWalk{};
    const std::int64_t width = static_cast<std::int64_t>(a.srcRect.right) - a.srcRect.left;
    const std::int64_t height = static_cast<std::int64_t>(a.srcRect.bottom) - a.srcRect.top;
    if (width <= 0 || height <= 0) {
        s.blitWidth = s.blitHeight = 0;
        return DD_OK;
    }
    if (a.scale <= 0) return DDERR_INVALIDPARAMS;
    if (!s.sinTable || !s.cosTable) return DDERR_OUTOFMEMORY;

    // Scaled size W' = scale × W / 128, H' likewise.
    const std::int64_t scaledW = a.scale * width / 128;
    const std::int64_t scaledH = a.scale * height / 128;
    if (scaledW > kMaxScaled || scaledH > kMaxScaled) return DDERR_INVALIDPARAMS;
    if (scaledW < 1 || scaledH < 1) {
        s.blitWidth = s.blitHeight = 0;
        return DD_OK;
    }

    // Per-pixel steps in 128ths of a source pixel, rounded toward zero.
    const std::int32_t angle = NormaliseAngle(a.angle);
    const std::int32_t cS = s.cosTable[angle] * 128 / a.scale;
    const std::int32_t sS = s.sinTable[angle] * 128 / a.scale;
    walk.angle = angle;
    walk.cosStep = cS;
    walk.sinStep = sS;

    // Start: the corner at radius r = sqrt(W × W / 2), angle 45 - A, from the centre (cx, cy).
    const double r = std::sqrt(static_cast<double>(width * width / 2));
    const double theta = (45 - angle) * kFxDegree;
    const std::int64_t cx = (static_cast<std::int64_t>(a.srcRect.left) + a.srcRect.right) / 2;
    const std::int64_t cy = (static_cast<std::int64_t>(a.srcRect.top) + a.srcRect.bottom) / 2;
    walk.x0 = static_cast<std::int64_t>(static_cast<double>(cx) - r * std::sin(theta));
    walk.y0 = static_cast<std::int64_t>(static_cast<double>(cy) - r * std::cos(theta));

    // The fixed 640 × 480 clamp.
    std::int64_t clampedW = scaledW, clampedH = scaledH;
    if (a.x + scaledW >= kScreenWidth) clampedW = kScreenWidth - a.x;
    if (a.y + scaledH >= kScreenHeight) clampedH = kScreenHeight - a.y;
    s.blitWidth = static_cast<std::int32_t>(std::max<std::int64_t>(clampedW, 0));
    s.blitHeight = static_cast<std::int32_t>(std::max<std::int64_t>(clampedH, 0));

    // Step tables, entries 0..max(W', H'). The accumulators keep the fraction left after each whole
    // step; exactly +-128 does not move. Modes 13 and 14 limit a step to W' pixels.
    const std::int64_t pitch = src.lPitch;
    const std::int32_t limit = static_cast<std::int32_t>(scaledW);
    const std::int32_t last = static_cast<std::int32_t>(std::max(scaledW, scaledH));
    std::int32_t* columnSteps = s.rotColumnSteps;
    std::int32_t* rowSteps = s.rotRowSteps;
    std::int32_t* stepX = s.rotStepX;
    std::int32_t* stepY = s.rotStepY;
    std::int32_t ac = 0, as = 0;
    bool fits = true;
    for (std::int32_t j = 0; j <= last; ++j) {
        ac += cS;
        as += sS;
        std::int32_t stepA = std::abs(ac / 128);
        if (stepLimit) stepA = std::min(stepA, limit);
        const std::int32_t stepB = std::abs(as / 128);
        std::int32_t dx = 0, dy = 0;
        if (ac > 128) {
            dx = stepA;
            ac -= 128 * stepA;
        } else if (ac < -128) {
            dx = -stepA;
            ac += 128 * stepA;
        }
        if (as > 128) {
            dy = stepB;
            as -= 128 * stepB;
        } else if (as < -128) {
            dy = -stepB;
            as += 128 * stepB;
        }
        stepX[j] = dx;
        stepY[j] = dy;
        const std::int64_t column = 2 * dx + dy * pitch; // (dx, dy)
        const std::int64_t row = -2 * dy + dx * pitch;   // (-dy, dx)
        columnSteps[j] = static_cast<std::int32_t>(column);
        rowSteps[j] = static_cast<std::int32_t>(row);
        fits = fits && column == columnSteps[j] && row == rowSteps[j];
    }
    walk.pitch = src.lPitch;

    const std::int64_t firstColumn = std::max<std::int64_t>(0, -static_cast<std::int64_t>(a.x));
    const std::int64_t firstRow = std::max<std::int64_t>(0, -static_cast<std::int64_t>(a.y));
    if (clampedW <= firstColumn || clampedH <= firstRow) return DD_OK; // no column or row to draw
    const auto wc = static_cast<std::int32_t>(clampedW), hc = static_cast<std::int32_t>(clampedH);
    walk.width = wc;
    walk.height = hc;
    walk.firstColumn = static_cast<std::int32_t>(firstColumn);
    walk.firstRow = static_cast<std::int32_t>(firstRow);

    // Reach: pixel (n, k) reads (x0, y0) + R(n) + C(k), C(k) the sum of the column steps W'c down
    // to W'c - k + 1 and R(n) the sum of the row steps H'c down to H'c - n + 1. The drawn set is
    // every pair of a drawn row and a drawn column, so its range is the sum of the two ranges.
    Range cX, cY, rX, rY;
    std::int64_t px = 0, py = 0, startCX = 0, startCY = 0;
    for (std::int32_t k = 0; k < wc; ++k) {
        if (k >= walk.firstColumn) {
            const bool first = k == walk.firstColumn;
            if (first) startCX = px, startCY = py;
            cX.Take(px, first);
            cY.Take(py, first);
        }
        px += stepX[wc - k];
        py += stepY[wc - k];
    }
    std::int64_t qx = 0, qy = 0, startRX = 0, startRY = 0;
    for (std::int32_t n = 0; n < hc; ++n) {
        if (n >= walk.firstRow) {
            const bool first = n == walk.firstRow;
            if (first) startRX = qx, startRY = qy;
            rX.Take(qx, first);
            rY.Take(qy, first);
        }
        qx -= stepY[hc - n];
        qy += stepX[hc - n];
    }
    walk.startX = walk.x0 + startRX + startCX;
    walk.startY = walk.y0 + startRY + startCY;
    walk.minX = walk.x0 + rX.lo + cX.lo;
    walk.maxX = walk.x0 + rX.hi + cX.hi;
    walk.minY = walk.y0 + rY.lo + cY.lo;
    walk.maxY = walk.y0 + rY.hi + cY.hi;
    if (!fits || walk.minX < 0 || walk.minY < 0 || walk.maxX >= static_cast<std::int64_t>(src.dwWidth) ||
        walk.maxY >= static_cast<std::int64_t>(src.dwHeight))
        return DDERR_INVALIDRECT;
    walk.draw = true;
    return DD_OK;
}

} // namespace fx
