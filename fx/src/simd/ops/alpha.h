// Lumora FX — ops of the alpha sources and the conversions, per channel (F the destination's
// native traits, M = 2^n − 1 its channel maximum, c8 an 8-bit source channel, e a destination
// channel, a the alpha, every division by 255 an integer one):
//   widen(e)  = e << (8 − n) | e >> (2n − 8)                    (bit replication)
//   narrow    = floor((c8 × M + t) / 255)                       t = 127: round(c8 × M / 255);
//                                                               t from the dither index: dither
//   truncate  = c8 >> (8 − n)
//   over      = narrow₁₂₇(round((c8 × a + widen(e) × (255 − a)) / 255)),  a = round(A × opacity / 255)
// narrow is computed as (c8 × A + B(t)) >> S (Narrowing below). Every lane value stays below 2^16:
// c8 × a + e8 × (255 − a) + 128 <= 255 × 255 + 128, c8 × A + B(t) checked at compile time.
// 555's bit 15: 0 in every result, except under alpha 0, where the destination stays as it was.
#pragma once

#include <algorithm>
#include <array>

#include "../../alpha_kernels.h"
#include "../fx_vec.h"

namespace fx::FX_PATH_NS {
namespace {

// floor(x / 255) = ((x + 1) × 257) >> 16 for 0 <= x < 65535: the high half of one product.
template <class W> inline W Div255(W x) {
    return MulHi(x + 1, Splat<W>(257));
}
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

// floor((c8 × M + t) / 255) of every 8-bit c8, for a t of 0..254, is one multiply, add and shift:
// (c8 × A + B(t)) >> S with A = 249, S = 11 for 5 bits and A = 253, S = 10 for 6 bits, and B(t)
// the least value that gives every c8 its quotient (found here, checked for every c8 and every t
// the calls use; c8 × A + B(t) stays below 2^16).
template <int Bits> struct Narrowing {
    static constexpr int shift = Bits == 5 ? 11 : 10;
    static constexpr std::uint32_t factor = Bits == 5 ? 249 : 253, max = (1u << Bits) - 1u;
    static constexpr std::uint32_t Quotient(std::uint32_t c, std::uint32_t t) { return (c * max + t) / 255u; }
    static constexpr std::uint16_t Bias(std::uint32_t t) {
        std::uint32_t b = 0;
        for (std::uint32_t c = 0; c < 256; ++c)
            if ((Quotient(c, t) << shift) > c * factor)
                b = std::max(b, (Quotient(c, t) << shift) - c * factor);
        return static_cast<std::uint16_t>(b);
    }
    static constexpr bool Holds(std::uint32_t t) {
        const std::uint32_t b = Bias(t);
        for (std::uint32_t c = 0; c < 256; ++c)
            if ((c * factor + b) >> shift != Quotient(c, t) || c * factor + b > 0xFFFFu) return false;
        return true;
    }
};

// The rounding bias t = 127 and the dither biases t = floor(255 × (2b + 1) / 128), b = 0..63.
constexpr std::uint32_t kRoundBias = 127;
constexpr std::uint32_t DitherBias(std::uint32_t b) {
    return 255u * (2u * b + 1u) / 128u;
}
template <int Bits> constexpr bool NarrowingHolds() {
    for (std::uint32_t b = 0; b < 64; ++b)
        if (!Narrowing<Bits>::Holds(DitherBias(b))) return false;
    return Narrowing<Bits>::Holds(kRoundBias);
}
static_assert(NarrowingHolds<5>() && NarrowingHolds<6>());
// B(t) of the rounding t, and of the dither t for every index b.
template <int Bits> constexpr std::uint16_t kRoundingBias = Narrowing<Bits>::Bias(kRoundBias);
template <int Bits>
constexpr std::array<std::uint16_t, 64> kDitherBiases = [] {
    std::array<std::uint16_t, 64> a{};
    for (std::uint32_t b = 0; b < 64; ++b)
        a[b] = Narrowing<Bits>::Bias(DitherBias(b));
    return a;
}();

// The factors A of the quotients, as values the compiler does not know: it would otherwise spell a
// multiply by 249 as four shifts and adds where one 16-bit multiply does (the factor is the same
// for every pixel, so it is made once per call, outside the loops).
struct NarrowFactors {
    std::uint16_t five = Narrowing<5>::factor, six = Narrowing<6>::factor;
    NarrowFactors() { __asm__("" : "+r"(five), "+r"(six)); }
};

// A channel's quotient (c8 × A + B) >> S put at bit `At` of the pixel, as its shift allows (At <= S).
template <int Bits, int At, class W> inline W NarrowChannel(W c8, W bias, const NarrowFactors& k) {
    using N = Narrowing<Bits>;
    static_assert(At <= N::shift);
    const W x = c8 * Splat<W>(Bits == 5 ? k.five : k.six) + bias;
    static_assert(N::shift + Bits == 16, "x < 2^16: the quotient is all of x >> S");
    if constexpr (At + Bits == 16)
        return x & static_cast<std::uint16_t>(N::max << At); // the shift drops nothing
    else if constexpr (At == 0)
        return ShiftDown<N::shift>(x); // nothing below to clear
    else
        return ShiftDown<N::shift - At>(x) & static_cast<std::uint16_t>(N::max << At);
}

// The three channels of F from 8 bits: floor((c8 × M + t) / 255), `bias5` and `bias6` the B(t) of
// every pixel for 5- and 6-bit channels.
template <class F, class W> inline W Narrow(W r8, W g8, W b8, W bias5, W bias6, const NarrowFactors& k) {
    const W r = NarrowChannel<5, F::redShift>(r8, bias5, k);
    W g;
    if constexpr (F::greenBits == 6)
        g = NarrowChannel<6, 5>(g8, bias6, k);
    else
        g = NarrowChannel<5, 5>(g8, bias5, k);
    return r | g | NarrowChannel<5, 0>(b8, bias5, k);
}
// round(c8 × M / 255) of the three channels.
template <class F, class W> inline W NarrowRound(W r8, W g8, W b8, const NarrowFactors& k) {
    return Narrow<F>(r8, g8, b8, Splat<W>(kRoundingBias<5>), Splat<W>(kRoundingBias<6>), k);
}

// The rounding and dithering conversions: narrow with the pixel's t.
template <class F> struct NarrowOp {
    NarrowFactors k;
    explicit NarrowOp(const FxAlphaTerms&) {}
    template <class W> W operator()(const Rgba<W>& s, W bias5, W bias6) const {
        return Narrow<F>(s.r, s.g, s.b, bias5, bias6, k);
    }
#if defined(FX_VEC_OWN_BYTE_PAIRS)
    // The same of kLanes whole pixels 0xAARRGGBB at p, stored as `Swapped` says; `above` is t + 1
    // of every pixel. Blue and green from the lanes B | G << 8: c8 × M + t weighed from the pair
    // (pmaddubsw), then divided by 255 as floor(x / 255) = ((x + 1) × 257) >> 16 (Div255), green's
    // quotient taken at bit 5 from the product by 257 × 32; red from its own lanes as above.
    template <bool Swapped> V Pixels(const std::uint8_t* p, V bias5, V, V above) const {
        constexpr int greenMax = (1 << F::greenBits) - 1;
        V pairs, red;
        SplitBytes4Pairs(p, pairs, red);
        const V b = MulHi(WeighBytePairs<31, 0>(pairs) + above, Splat<V>(257));
        const V g = MulHi(WeighBytePairs<0, greenMax>(pairs) + above, Splat<V>(257 << 5)) &
                    static_cast<std::uint16_t>(greenMax << 5);
        return Order<Swapped>(b | g | NarrowChannel<5, F::redShift>(red, bias5, k));
    }
#endif
};

// The truncating conversion: the top bits of every channel, each shifted straight to its place and
// masked there (c8 >> (8 − n) << at as one shift).
template <class F> struct TruncateOp {
    explicit TruncateOp(const FxAlphaTerms&) {}
    template <int Bits, int At, class W> static W Place(W c8) {
        constexpr int up = At + Bits - 8;
        const W moved = up >= 0 ? ShiftUp<(up > 0 ? up : 0)>(c8) : ShiftDown<(up < 0 ? -up : 0)>(c8);
        return moved & Splat<W>(((1u << Bits) - 1u) << At);
    }
    template <class W> W operator()(const Rgba<W>& s, W, W) const {
        return Place<5, F::redShift>(s.r) | Place<F::greenBits, 5>(s.g) | ShiftDown<3>(s.b);
    }
#if defined(FX_VEC_OWN_PLACED_BYTES)
    // The same of kLanes whole pixels 0xAARRGGBB at p, stored as `Swapped` says, without taking
    // them apart: every channel's top bits kept in its byte, and the bytes weighted so that their
    // sum is the pixel shifted up by 8: (B & top5) × 2^5 + (G & topG) × 2^(5 + greenBits) +
    // (R & top5) × 2^(redShift + 5).
    static constexpr std::uint32_t Top(int bits) {
        return (0xFFu << (8 - bits)) & 0xFFu;
    }
    template <bool Swapped> static V Pixels(const std::uint8_t* p) {
        constexpr std::uint32_t keep = Top(5) | Top(F::greenBits) << 8 | Top(5) << 16;
        static_assert(F::redShift >= 9 && F::redShift <= 15, "red's weight is 2^(redShift - 9) × 16384");
        return PlacedBytes4<keep, 1, 1 << F::greenBits, 1 << (F::redShift - 9), 32, Swapped>(p);
    }
#endif
};

// The blend of an 8-bit source with alpha over a destination pixel d of F. FullOpacity: the
// opacity is 255 and a is the pixel's alpha as it comes.
template <class F, bool FullOpacity> struct OverOp {
    std::uint16_t opacity;
    NarrowFactors k;
    explicit OverOp(const FxAlphaTerms& t) : opacity(t.opacity) {}
    template <class W> W operator()(const Rgba<W>& s, W d) const {
        W a = s.a;
        if constexpr (!FullOpacity) a = Round255(a * Splat<W>(opacity));
        const W rest = Splat<W>(255) - a;
        const W red = F::redShift + 5 == 16 ? W(d >> F::redShift) : F::R(d); // 565: nothing above red
        const W r8 = Round255(s.r * a + WidenChannel<5>(red) * rest);
        const W g8 = Round255(s.g * a + WidenChannel<F::greenBits>(F::G(d)) * rest);
        const W b8 = Round255(s.b * a + WidenChannel<5>(F::B(d)) * rest);
        const W out = NarrowRound<F>(r8, g8, b8, k);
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
