// Lumora FX — ops of the alpha sources and the conversions, per channel (F the destination's
// native traits, M = 2^n − 1 its channel maximum, c8 an 8-bit source channel, e a destination
// channel, a the alpha, every division by 255 an integer one):
//   widen(e)  = e << (8 − n) | e >> (2n − 8)                    (bit replication)
//   narrow    = floor((c8 × M + t) / 255)                       t = 127: round(c8 × M / 255);
//                                                               t from the dither index: dither
//   truncate  = c8 >> (8 − n)
//   over      = narrow₁₂₇(round((c8 × a + widen(e) × (255 − a)) / 255)),  a = round(A × opacity / 255)
// Every lane value stays below 2^16: c8 × a + e8 × (255 − a) <= 255 × 255, c8 × M + t < 255 × 64.
// 555's bit 15: 0 in every result, except under alpha 0, where the destination stays as it was.
#pragma once

#include "../../alpha_kernels.h"
#include "../fx_vec.h"

namespace fx::FX_PATH_NS {
namespace {

// floor(x / 255) = ((x + 1) × 257) >> 16 for 0 <= x < 65535: the high half of one product.
template <class W> inline W Div255(W x) { return MulHi(x + 1, Splat<W>(257)); }
// round(x / 255) for 0 <= x <= 65025 (x / 255 is never half-way: 255 is odd).
template <class W> inline W Round255(W x) {
    return Div255(x + 127);
}

// An n-bit channel value to 8 bits by repeating its top bits.
template <int Bits, class W> inline W WidenChannel(W e) {
    static_assert(Bits == 5 || Bits == 6);
    return (e << (8 - Bits)) | (e >> (2 * Bits - 8));
}

// Not 0 (all ones in the pixel's 16 bits) where a is 0.
inline Word IsZero(Word a) {
    return a == 0 ? 0xFFFFu : 0u;
}
#if FX_VEC_BYTES > 0
inline V IsZero(V a) {
    return reinterpret_cast<V>(a == 0);
}
#endif

// One pixel's 8-bit channels and alpha, each at bit 0 of its word or lane.
template <class W> struct Rgba { W r, g, b, a; };

// The three channels of F from 8 bits: floor((c8 × M + t) / 255) with the bias t of every pixel.
template <class F, class W> inline W Narrow(W r8, W g8, W b8, W t) {
    const W r = Div255(r8 * 31 + t);
    const W g = Div255(g8 * static_cast<std::uint16_t>(F::greenValueMax) + t);
    const W b = Div255(b8 * 31 + t);
    return F::Join(r, g, b);
}

// The rounding and dithering conversions: narrow with the pixel's t.
template <class F> struct NarrowOp {
    template <class W> W operator()(const Rgba<W>& s, W t) const { return Narrow<F>(s.r, s.g, s.b, t); }
};

// The truncating conversion: the top bits of every channel.
template <class F> struct TruncateOp {
    template <class W> W operator()(const Rgba<W>& s, W) const {
        return F::Join(s.r >> 3, s.g >> (8 - F::greenBits), s.b >> 3);
    }
};

// The blend of an 8-bit source with alpha over a destination pixel d of F. FullOpacity: the
// opacity is 255 and a is the pixel's alpha as it comes.
template <class F, bool FullOpacity> struct OverOp {
    std::uint16_t opacity;
    explicit OverOp(const FxAlphaTerms& t) : opacity(t.opacity) {}
    template <class W> W operator()(const Rgba<W>& s, W d) const {
        W a = s.a;
        if constexpr (!FullOpacity) a = Round255(a * Splat<W>(opacity));
        const W rest = Splat<W>(255) - a;
        const W r8 = Round255(s.r * a + WidenChannel<5>(F::R(d)) * rest);
        const W g8 = Round255(s.g * a + WidenChannel<F::greenBits>(F::G(d)) * rest);
        const W b8 = Round255(s.b * a + WidenChannel<5>(F::B(d)) * rest);
        const W out = Narrow<F>(r8, g8, b8, Splat<W>(127));
        if constexpr (F::redShift + 5 < 16)
            return out | (d & Splat<W>(0x8000) & IsZero(a));
        else
            return out;
    }
};

// A 16-bit pixel of F widened: its 32-bit word 0xFFRRGGBB as the low half (GGBB) and the high
// half (FFRR).
template <class F> struct WidenOp {
    template <class W> void operator()(W p, W& low, W& high) const {
        low = (WidenChannel<F::greenBits>(F::G(p)) << 8) | WidenChannel<5>(F::B(p));
        high = WidenChannel<5>(F::R(p)) | Splat<W>(0xFF00);
    }
};

} // namespace
} // namespace fx::FX_PATH_NS
