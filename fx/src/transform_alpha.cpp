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
    FxAlphaBody nearest = nullptr;  // the kind's blend body
    FxAlphaBody filtered = nullptr; // bilinear: the Argb8888 blend (Mask: the mask's blend)
    FxAlphaBody widen = nullptr;    // bilinear, Plane: the colour plane's pixels to Argb8888
    FxWalkSource walk;              // Plane: the colour plane as the path's nearest walk reads it
};

inline std::uint32_t Load32At(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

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

// Nearest: per row, the span whose centres map inside the rectangle; the run's source pixels (and
// alpha) gathered, then blended.
void Nearest(const AlphaJob& j) {
    const Inverse& m = j.inv;
    const std::int64_t stepX = 256 * m.m00, stepY = 256 * m.m10;
    const FxNearestWalk walk = FxActiveTransformWalks().nearest;
    std::uint32_t wide[kChunk];
    std::uint16_t color[kChunk];
    std::uint8_t alpha[kChunk];
    ForStrips(
        j, [&](std::int64_t y) { return NearestRowOf(m, j.box, j.width, j.height, y); },
        [&](std::int64_t y, const NearestRow& row, std::int64_t k, std::int32_t count) {
            const std::int64_t px = row.ax + k * stepX, py = row.ay + k * stepY, x = j.box.left + k;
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

// Bilinear, premultiplied (fx/alpha.h): per pixel the four neighbours as Argb8888 words (0 where a
// neighbour lies outside the rectangle: it takes no weight and is not read) and their weights, then
// the filter into an Argb8888 run (Mask: an A8 run) that the blend draws. A 16-bit colour plane's
// neighbours are widened by the path's conversion to Argb8888 first, a run at a time.

// Neighbour (u, v) of kind K as an Argb8888 word (Plane: its alpha only; its colour into `color`).
template <Kind K>
inline std::uint32_t Texel(const AlphaJob& j, std::int64_t u, std::int64_t v, std::uint32_t solid,
                           std::uint16_t& color) {
    if constexpr (K == Kind::Argb) {
        return Load32At(j.color + v * j.colorPitch + 4 * u);
    } else if constexpr (K == Kind::Plane) {
        color = Load16(j.color + v * j.colorPitch + 2 * u);
        return std::uint32_t{j.alpha[v * j.alphaPitch + u]} << 24;
    } else {
        return (std::uint32_t{j.color[v * j.colorPitch + u]} << 24) | solid;
    }
}

// The four neighbours (top-left, top-right, bottom-left, bottom-right) of the top-left position
// (x, y) and their weights; `inner`: all four lie inside the rectangle.
template <Kind K>
inline void Around(const AlphaJob& j, std::int64_t x, std::int64_t y, bool inner, std::uint32_t solid,
                   std::uint32_t px[4], std::uint32_t weight[4], std::uint16_t color[4]) {
    const std::int64_t i0 = x >> 32, j0 = y >> 32;
    const auto fx = static_cast<std::uint32_t>((x >> (32 - kFxWeightBits)) & (kFxWeightOne - 1));
    const auto fy = static_cast<std::uint32_t>((y >> (32 - kFxWeightBits)) & (kFxWeightOne - 1));
    const std::uint32_t wx[2] = {kFxWeightOne - fx, fx}, wy[2] = {kFxWeightOne - fy, fy};
    for (int q = 0; q < 4; ++q) {
        const std::int64_t u = i0 + (q & 1), v = j0 + (q >> 1);
        if (inner || (u >= 0 && v >= 0 && u < j.width && v < j.height)) {
            weight[q] = wx[q & 1] * wy[q >> 1];
            px[q] = Texel<K>(j, u, v, solid, color[q]);
        } else {
            weight[q] = 0;
            px[q] = 0;
            color[q] = 0;
        }
    }
}

// floor(2^32 / m) for m = 512..1023: the reciprocals of a divisor's top ten bits.
constexpr std::array<std::uint32_t, 512> kReciprocals = [] {
    std::array<std::uint32_t, 512> r{};
    for (std::size_t m = 512; m < 1024; ++m)
        r[m - 512] = static_cast<std::uint32_t>((std::uint64_t{1} << 32) / m);
    return r;
}();

// floor(n / d) for n < 2^40 and 0 < d < 2^40 with n / d at most 256, without a division: n times
// the reciprocal of d's top ten bits is at most half a unit above the quotient (d's lower bits make
// d up to 1/512 larger) and a trifle below it (the reciprocal's rounding), so the remainder
// corrects it by one step at most.
inline std::uint64_t Quotient(std::uint64_t n, std::uint64_t d) {
    if (d < 512) return n / d;
    const int shift = 63 - __builtin_clzll(d) - 9; // d >> shift in [512, 1024)
    std::uint64_t q = (n * kReciprocals[static_cast<std::size_t>((d >> shift) - 512)]) >> (32 + shift);
    // Without branches: which way the correction goes is as good as random.
    q -= static_cast<std::uint64_t>(q * d > n);
    q += static_cast<std::uint64_t>((q + 1) * d <= n);
    return q;
}

// The filtered pixel of four neighbours: alpha and the alpha-weighted mean of each channel.
template <bool Color> inline std::uint32_t Filter(const std::uint32_t px[4], const std::uint32_t weight[4]) {
    std::uint32_t aw[4]; // weight × alpha, below 2^28
    std::uint64_t p = 0;
    for (int q = 0; q < 4; ++q) {
        aw[q] = weight[q] * (px[q] >> 24);
        p += aw[q];
    }
    if (p == 0) return 0;
    const auto a = static_cast<std::uint32_t>((p + kFxCoverFull / 2) >> kFxCoverBits);
    if constexpr (!Color) return a << 24;
    std::uint32_t out = a << 24;
    for (int c = 0; c < 3; ++c) {
        const int shift = 16 - 8 * c;
        std::uint64_t s = 0;
        for (int q = 0; q < 4; ++q)
            s += std::uint64_t{aw[q]} * ((px[q] >> shift) & 0xFFu);
        out |= static_cast<std::uint32_t>(Quotient(2 * s + p, 2 * p)) << shift;
    }
    return out;
}

template <Kind K> void Bilinear(const AlphaJob& j) {
    const Inverse& m = j.inv;
    const std::int64_t stepX = 256 * m.m00, stepY = 256 * m.m10;
    const std::uint32_t solid =
        (std::uint32_t{j.terms.red} << 16) | (std::uint32_t{j.terms.green} << 8) | j.terms.blue;
    std::uint32_t wide[kChunk];
    std::uint8_t alpha[kChunk];
    ForStrips(
        j, [&](std::int64_t y) { return BilinearRowOf(m, j.box, j.width, j.height, y); },
        [&](std::int64_t y, const BilinearRow& row, std::int64_t k, std::int32_t count) {
            const std::int64_t innerFirst = row.innerFirst - k, innerEnd = row.innerEnd - k;
            std::int64_t x0 = row.bx + k * stepX, y0 = row.by + k * stepY;
            const auto inner = [&](std::int32_t i) { return i >= innerFirst && i < innerEnd; };
            std::uint32_t px[4], weight[4];
            std::uint16_t color[4];
            if constexpr (K == Kind::Plane) {
                // The run's neighbours, their colours widened four runs at a time, then the filter.
                std::uint32_t runPx[4][kChunk], runWeight[4][kChunk];
                std::uint16_t runColor[4][kChunk];
                for (std::int32_t i = 0; i < count; ++i, x0 += stepX, y0 += stepY) {
                    Around<K>(j, x0, y0, inner(i), solid, px, weight, color);
                    for (int q = 0; q < 4; ++q)
                        runPx[q][i] = px[q], runWeight[q][i] = weight[q], runColor[q][i] = color[q];
                }
                for (int q = 0; q < 4; ++q) {
                    FxAlphaRows rows;
                    rows.src = reinterpret_cast<const std::uint8_t*>(runColor[q]);
                    rows.dst = reinterpret_cast<std::uint8_t*>(wide);
                    rows.width = count;
                    rows.height = 1;
                    j.widen(rows, j.terms);
                    for (std::int32_t i = 0; i < count; ++i)
                        runPx[q][i] |= wide[i] & 0xFFFFFFu;
                }
                for (std::int32_t i = 0; i < count; ++i) {
                    for (int q = 0; q < 4; ++q)
                        px[q] = runPx[q][i], weight[q] = runWeight[q][i];
                    wide[i] = Filter<true>(px, weight);
                }
                Blend(j, j.filtered, wide, nullptr, j.box.left + k, y, count);
            } else if constexpr (K == Kind::Argb) {
                for (std::int32_t i = 0; i < count; ++i, x0 += stepX, y0 += stepY) {
                    Around<K>(j, x0, y0, inner(i), solid, px, weight, color);
                    wide[i] = Filter<true>(px, weight);
                }
                Blend(j, j.filtered, wide, nullptr, j.box.left + k, y, count);
            } else {
                for (std::int32_t i = 0; i < count; ++i, x0 += stepX, y0 += stepY) {
                    Around<K>(j, x0, y0, inner(i), solid, px, weight, color);
                    alpha[i] = static_cast<std::uint8_t>(Filter<false>(px, weight) >> 24);
                }
                Blend(j, j.filtered, alpha, nullptr, j.box.left + k, y, count);
            }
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
    else if (j.kind == Kind::Argb)
        Bilinear<Kind::Argb>(j);
    else if (j.kind == Kind::Plane)
        Bilinear<Kind::Plane>(j);
    else
        Bilinear<Kind::Mask>(j);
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
    j.widen = bodies.widen[c];
    return Draw(j, color, 2, &alpha, srcRect, dst, transform);
}

FxResult FxBlendMaskTransformed(const ConstView& mask, const FxRect& srcRect, std::uint32_t color,
                                const View& dst, const FxTransform& transform, std::int32_t opacity) {
    if (const FxResult r = FxCheckMaskCall(mask, dst, opacity); r != FxResult::Ok) return r;
    AlphaJob j;
    j.kind = Kind::Mask;
    j.terms = FxMaskTerms(color, opacity);
    j.nearest = j.filtered = FxActiveAlphaBodies().mask[FxFormatIndex(dst.format)][opacity == 255];
    return Draw(j, mask, 1, nullptr, srcRect, dst, transform);
}

} // namespace fx
