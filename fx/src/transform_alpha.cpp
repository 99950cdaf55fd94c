// Lumora FX — the pictures with alpha through the transform (fx/alpha.h): the transform's geometry
// (transform_geometry.h) gives each row's span of drawn pixels and their source positions; the
// walk gathers the source pixels of a run (nearest) or filters them (bilinear) into buffers in the
// source's own layout, and the blend bodies of the current path (simd/alpha_bodies.h) draw the run
// as the untransformed call draws a row: one blend formula for every call.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "alpha_kernels.h"
#include "fx/alpha.h"
#include "fx_overlap.h"
#include "transform_geometry.h"

namespace fx {

constinit const std::array<std::uint32_t, 512> kFxReciprocals = [] {
    std::array<std::uint32_t, 512> r{};
    for (std::size_t m = 512; m < 1024; ++m)
        r[m - 512] = static_cast<std::uint32_t>((std::uint64_t{1} << 32) / m);
    return r;
}();

namespace {

using namespace xform;

constexpr std::int32_t kChunk = kStripColumns; // the most pixels of a run (ForStrips)

enum class Kind { Argb, Plane, Mask };

// One call as the walks see it.
struct AlphaJob {
    Kind kind = Kind::Argb;
    const std::uint8_t* color = nullptr; // the rectangle's top-left pixel of the colour plane (or mask)
    const std::uint8_t* alpha = nullptr; // of the A8 plane (Plane)
    std::ptrdiff_t colorPitch = 0, alphaPitch = 0;
    std::int32_t width = 0, height = 0;
    std::uint8_t* dst = nullptr;
    std::ptrdiff_t dstPitch = 0;
    Inverse inv;
    Box box;
    FxAlphaTerms terms;
    FxAlphaBody nearest = nullptr;      // the kind's blend body
    FxAlphaBody filtered = nullptr;     // bilinear: the Argb8888 blend (Mask: the mask's blend)
    FxAlphaFilterWalk filter = nullptr; // bilinear: the kind's filter walk
    FxWalkSource walk;                  // Plane: the colour plane as the path's nearest walk reads it
};

// count pixels of P (1, 2 or 4 bytes) of the plane at `base` with `pitch`, at the positions
// (x + i × stepX, y + i × stepY), every one inside the rectangle.
template <class P>
void Gather(const std::uint8_t* base, std::ptrdiff_t pitch, std::int64_t x, std::int64_t y,
            std::int64_t stepX, std::int64_t stepY, std::int32_t count, P* out) {
    for (std::int32_t i = 0; i < count; ++i, x += stepX, y += stepY) {
        const std::uint8_t* at =
            base + (y >> 32) * pitch + static_cast<std::ptrdiff_t>(sizeof(P)) * (x >> 32);
        std::memcpy(out + i, at, sizeof(P));
    }
}

void Blend(const AlphaJob& j, FxAlphaBody body, const void* color, const void* alpha, std::int64_t x,
           std::int64_t y, std::int32_t count) {
    FxAlphaRows rows;
    rows.src = static_cast<const std::uint8_t*>(color);
    rows.alpha = static_cast<const std::uint8_t*>(alpha);
    rows.dst = j.dst + y * j.dstPitch + 2 * x;
    rows.width = count;
    rows.height = 1;
    rows.x = static_cast<std::int32_t>(x);
    rows.y = static_cast<std::int32_t>(y);
    body(rows, j.terms);
}

// A row's drawn columns from the box's left: what ForStrips keeps of each row of a band (the
// positions are computed again per run), so that the band stays small on the stack.
struct Columns {
    std::int32_t first, end;
};

// Nearest: per row, the span whose centres map inside the rectangle; the run's source pixels (and
// alpha) gathered, then blended.
[[gnu::noinline]] void Nearest(const AlphaJob& j) {
    const Inverse& m = j.inv;
    const std::int64_t stepX = 256 * m.m00, stepY = 256 * m.m10;
    const FxNearestWalk walk = FxActiveTransformWalks().nearest;
    std::uint32_t wide[kChunk];
    std::uint16_t color[kChunk];
    std::uint8_t alpha[kChunk];
    ForStrips(
        j,
        [&](std::int64_t y) {
            const NearestRow r = NearestRowOf(m, j.box, j.width, j.height, y);
            return Columns{static_cast<std::int32_t>(r.first), static_cast<std::int32_t>(r.end)};
        },
        [&](std::int64_t y, const Columns&, std::int64_t k, std::int32_t count) {
            const std::int64_t px = m.X(j.box.left, y) + k * stepX, py = m.Y(j.box.left, y) + k * stepY,
                               x = j.box.left + k;
            switch (j.kind) {
            case Kind::Argb:
                Gather(j.color, j.colorPitch, px, py, stepX, stepY, count, wide);
                Blend(j, j.nearest, wide, nullptr, x, y, count);
                break;
            case Kind::Plane:
                walk(j.walk, FxWalkRun{px, py, stepX, stepY}, count, color);
                Gather(j.alpha, j.alphaPitch, px, py, stepX, stepY, count, alpha);
                Blend(j, j.nearest, color, alpha, x, y, count);
                break;
            case Kind::Mask:
                Gather(j.color, j.colorPitch, px, py, stepX, stepY, count, alpha);
                Blend(j, j.nearest, alpha, nullptr, x, y, count);
                break;
            }
        });
}

// Bilinear, premultiplied (fx/alpha.h): the path's filter walk of the kind gives the run's filtered
// pixels, an Argb8888 run (Mask: an A8 run) that the blend draws. The rows of a band keep only
// their spans (ForStrips holds a band of them); the positions are computed again per run.
struct FilterRow {
    std::int32_t first, end, innerFirst, innerEnd;
};

[[gnu::noinline]] void Bilinear(const AlphaJob& j, FxAlphaFilterWalk filter) {
    const Inverse& m = j.inv;
    const std::int64_t stepX = 256 * m.m00, stepY = 256 * m.m10;
    FxAlphaWalkSource s;
    s.color = j.color;
    s.alpha = j.alpha;
    s.colorPitch = j.colorPitch;
    s.alphaPitch = j.alphaPitch;
    s.width = j.width;
    s.height = j.height;
    const std::int64_t bytes = j.kind == Kind::Argb ? 4 : j.kind == Kind::Plane ? 2 : 1;
    const auto fits = [&](std::ptrdiff_t pitch, std::int64_t pixel) {
        return static_cast<std::int64_t>(j.height - 1) * pitch + pixel * j.width <= std::int64_t{INT32_MAX};
    };
    s.narrow = fits(j.colorPitch, bytes) && (j.kind != Kind::Plane || fits(j.alphaPitch, 1));
    std::uint32_t out[kChunk]; // Argb8888 words, or the mask's alpha bytes
    ForStrips(
        j,
        [&](std::int64_t y) {
            const BilinearRow r = BilinearRowOf(m, j.box, j.width, j.height, y);
            return FilterRow{static_cast<std::int32_t>(r.first), static_cast<std::int32_t>(r.end),
                             static_cast<std::int32_t>(r.innerFirst), static_cast<std::int32_t>(r.innerEnd)};
        },
        [&](std::int64_t y, const FilterRow& row, std::int64_t k, std::int32_t count) {
            FxWalkRun run;
            run.x = m.X(j.box.left, y) - kHalf + k * stepX;
            run.y = m.Y(j.box.left, y) - kHalf + k * stepY;
            run.stepX = stepX;
            run.stepY = stepY;
            run.innerFirst =
                static_cast<std::int32_t>(std::clamp<std::int64_t>(row.innerFirst - k, 0, count));
            run.innerEnd =
                static_cast<std::int32_t>(std::clamp<std::int64_t>(row.innerEnd - k, run.innerFirst, count));
            filter(s, run, count, out);
            Blend(j, j.filtered, out, nullptr, j.box.left + k, y, count);
        });
}

FxResult CheckRect(const ConstView& v, const FxRect& r) {
    if ((r.width | r.height) < 0 || r.x < 0 || r.y < 0 ||
        static_cast<std::int64_t>(r.x) + r.width > v.width ||
        static_cast<std::int64_t>(r.y) + r.height > v.height)
        return FxResult::Rect;
    return FxResult::Ok;
}

std::int64_t Address(const void* p) {
    return static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(p));
}

// The rectangle's bytes in plane `v` (`bytes` a pixel).
FxBlock RectBlock(const ConstView& v, const FxRect& r, std::int64_t bytes) {
    return {Address(v.pixels) + r.y * std::int64_t{v.pitch} + bytes * r.x, r.height, bytes * r.width,
            v.pitch};
}

// The checks after the kind's and the drawing: the rectangle, the transform, the overlap of each
// source plane with the destination pixels the call may draw; then the walk.
FxResult Draw(AlphaJob& j, const ConstView& color, std::int64_t colorBytes, const ConstView* alpha,
              const FxRect& r, const View& dst, const FxTransform& t) {
    if (const FxResult e = CheckRect(color, r); e != FxResult::Ok) return e;
    if (const FxResult e = CheckTransform(t, r); e != FxResult::Ok) return e;
    if (r.width == 0 || r.height == 0) return FxResult::Ok;
    const bool bilinear = t.filter == FxFilter::Bilinear;
    j.inv = MakeInverse(t, r.width, r.height);
    j.box = Bounds(t, r.width, r.height, bilinear ? 0.5 : 0.0, dst.width, dst.height);
    if (j.box.Empty()) return FxResult::Ok;
    const FxBlock drawn{Address(dst.pixels) + j.box.top * dst.pitch + 2 * j.box.left,
                        j.box.bottom - j.box.top, 2 * (j.box.right - j.box.left), dst.pitch};
    if (FxBlocksMeet(RectBlock(color, r, colorBytes), drawn) ||
        (alpha && FxBlocksMeet(RectBlock(*alpha, r, 1), drawn)))
        return FxResult::Overlap;

    j.color = static_cast<const std::uint8_t*>(color.pixels) +
              static_cast<std::ptrdiff_t>(r.y) * color.pitch + colorBytes * r.x;
    j.colorPitch = color.pitch;
    if (alpha) {
        j.alpha = static_cast<const std::uint8_t*>(alpha->pixels) +
                  static_cast<std::ptrdiff_t>(r.y) * alpha->pitch + r.x;
        j.alphaPitch = alpha->pitch;
    }
    j.width = r.width;
    j.height = r.height;
    j.dst = static_cast<std::uint8_t*>(dst.pixels);
    j.dstPitch = dst.pitch;
    j.walk.src = j.color;
    j.walk.pitch = j.colorPitch;
    j.walk.width = j.width;
    j.walk.height = j.height;
    if (!bilinear)
        Nearest(j);
    else
        Bilinear(j, j.filter);
    return FxResult::Ok;
}

} // namespace

FxResult FxBlendArgbTransformed(const ConstView& src, const FxRect& srcRect, const View& dst,
                                const FxTransform& transform, std::int32_t opacity) {
    if (const FxResult r = FxCheckArgbCall(src, dst, opacity); r != FxResult::Ok) return r;
    const FxAlphaBodyTable& bodies = FxActiveAlphaBodies();
    AlphaJob j;
    j.kind = Kind::Argb;
    j.terms.opacity = static_cast<std::uint16_t>(opacity);
    j.nearest = j.filtered = bodies.argb[FxFormatIndex(dst.format)][opacity == 255];
    j.filter = FxActiveTransformWalks().argbFilter;
    return Draw(j, src, 4, nullptr, srcRect, dst, transform);
}

FxResult FxBlendAlphaPlaneTransformed(const ConstView& color, const ConstView& alpha, const FxRect& srcRect,
                                      const View& dst, const FxTransform& transform, std::int32_t opacity) {
    if (const FxResult r = FxCheckAlphaPlaneCall(color, alpha, dst, opacity); r != FxResult::Ok) return r;
    const FxAlphaBodyTable& bodies = FxActiveAlphaBodies();
    const int d = FxFormatIndex(dst.format), c = FxFormatIndex(color.format);
    AlphaJob j;
    j.kind = Kind::Plane;
    j.terms.opacity = static_cast<std::uint16_t>(opacity);
    j.nearest = bodies.plane[c][d][opacity == 255];
    j.filtered = bodies.argb[d][opacity == 255];
    j.filter = FxActiveTransformWalks().planeFilter[c];
    return Draw(j, color, 2, &alpha, srcRect, dst, transform);
}

FxResult FxBlendMaskTransformed(const ConstView& mask, const FxRect& srcRect, std::uint32_t color,
                                const View& dst, const FxTransform& transform, std::int32_t opacity) {
    if (const FxResult r = FxCheckMaskCall(mask, dst, opacity); r != FxResult::Ok) return r;
    AlphaJob j;
    j.kind = Kind::Mask;
    j.terms = FxMaskTerms(color, opacity);
    j.nearest = j.filtered = FxActiveAlphaBodies().mask[FxFormatIndex(dst.format)][opacity == 255];
    j.filter = FxActiveTransformWalks().maskFilter;
    return Draw(j, mask, 1, nullptr, srcRect, dst, transform);
}

} // namespace fx
