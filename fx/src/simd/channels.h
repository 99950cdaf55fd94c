// Lumora FX — channel arithmetic the ops share, built from the primitives of the path's
// instruction-set file for the word and (on a vector path) the vector: products shifted down,
// saturated channel sums and the level terms' shares.
#pragma once

#include <cstdint>

#include "fx_kernels.h"

namespace fx::FX_PATH_NS {
namespace {

// Whether W is the path's vector (not a word holding one pixel or a pair), and whether W's channel
// products (below) hold them apart, unrounded, as a word does (then SumRoundingEach exists).
#if FX_VEC_BYTES > 0
template <class W> constexpr bool kIsVector = std::is_same_v<W, V>;
#else
template <class W> constexpr bool kIsVector = false;
#endif
#if defined(FX_VEC_OWN_PRODUCTS)
template <class W> constexpr bool kProductsApart = true;
#else
template <class W> constexpr bool kProductsApart = !kIsVector<W>;
#endif

// floor((x & Mask) × l / 2^N) of 16-bit x and a level l of 0..32, Mask one channel's bits in place
// (its value times 32 below 2^16): a word multiplies and shifts; a vector takes the high half of
// (x & Mask) × (l << (16 − N)), so l << (16 − N) must stay below 2^16 (the factor is the same for
// every pixel, so the compiler makes it once, outside the loop), unless its instruction-set file
// has a form of its own (FX_VEC_OWN_CHANNEL_PRODUCT: ChannelProduct<N, Mask>).
template <int N, std::uint16_t Mask> inline Word MulShift(Word x, std::uint16_t l) {
    return ((x & Mask) * l) >> N;
}
#if FX_VEC_BYTES > 0
template <int N, std::uint16_t Mask> inline V MulShift(V x, std::uint16_t l) {
    static_assert(N <= 16 && Mask != 0);
#if defined(FX_VEC_OWN_CHANNEL_PRODUCT)
    return ChannelProduct<N, Mask>(x, l);
#else
    return MulHi(x & Mask, Splat<V>(static_cast<std::uint32_t>(l) << (16 - N)));
#endif
}
#endif

// min(a + b, Max) of two channel values kept in place (a, b <= Max, the channel's mask): a channel
// whose doubled mask passes 16 bits (565's red) saturates the lane first, the others cannot wrap.
template <std::uint32_t Max, class W> inline W SatSum(W a, W b) {
    static_assert(Max <= 0xFFFFu);
    if constexpr (2 * Max <= 0xFFFFu)
        return MinU(a + b, Splat<W>(Max));
    else
        return MinU(AddSat(a, b), Splat<W>(Max));
}

// min(a + b, redMask) of two reds in place. Where red is the top of the lane (565), a lane's
// saturating sum is either the sum, a multiple of red's lowest bit no larger than redMask, or all
// ones: AND-ing it with redMask gives the minimum (a word, which does not saturate, takes it).
template <class F, class W> inline W RedSum(W a, W b) {
    if constexpr (std::is_same_v<W, Word> || 2u * F::redMask <= 0xFFFFu)
        return SatSum<F::redMask>(a, b);
    else
        return AddSat(a, b) & F::redMask;
}

// ---- channel products: floor(w × c / 32) of a pixel's channels, weights w of 0..32 ---------------
//
// Channels<F, Mask>: the channels of the 16-bit Mask (blue's run of bits at bit 0, green's, red's;
// each channel's value counted from its run's lowest bit: 565 green at its top five bits is the run
// greenMask & ~0x20). Over them, for every word type:
//   Scaled<C>(p, w)          each channel c of p → floor(w × c / 32), the products apart
//   a + b                    the channel sums of two products, each at most its channel's maximum
//   SumRoundingEach<C, Each>(a, b)   (words only) the same, except that the channels not in Each
//                            are floor((w × c + v × e) / 32), rounded down once after the sum
//   Join<C>(a)               the pixel of those values, each in its run (nothing else set)
//   JoinSaturated<C>(a, b)   the pixel of min(a + b, the channel's maximum) per channel
// A word (and the DSP path's pixel pair) holds the channels apart in one 32-bit word (scalar.h:
// one product for all three); a vector holds red and blue in place in one lane (one product, the
// high half of x × (w << 11); or, where the instruction set multiplies a channel in the lane,
// FX_VEC_OWN_CHANNEL_PRODUCT, red's and blue's products rounded down each, in place) and green's
// value at bit 0 in another.

// The operators of the ops on these products, on a path without vectors: inlined into the
// one-pixel loops (at -Os gcc kept them as calls, which read the op's weights and masks again for
// every pixel). A vector path keeps the compiler's choice (inlined, its Helium loops grew).
#if FX_VEC_BYTES == 0 || defined(FX_VEC_OWN_PRODUCTS)
#define FX_PRODUCTS_INLINE [[gnu::always_inline]]
#else
#define FX_PRODUCTS_INLINE
#endif

// floor(x × w / 32) for a vector x = red and blue in place: red × w × 2^(redShift − 5), red's
// product with its fraction, above bit 5, and floor(blue × w / 32) at bit 0, so that (· & red and
// blue) is each channel's product rounded down in place: the high half of x × (w << 11); for
// w = 32, whose factor does not fit 16 bits, the high half of (x + 1) × (2^16 − 1), which is x for
// every x below 2^16 − 1.
struct Weight {
    std::uint16_t w, factor, bias;
    explicit Weight(std::uint32_t weight)
        : w(static_cast<std::uint16_t>(weight)),
          factor(static_cast<std::uint16_t>(weight == 32 ? 0xFFFFu : weight << 11)),
          bias(weight == 32 ? std::uint16_t{1} : std::uint16_t{0}) {}
#if FX_VEC_BYTES > 0
    V Of(V x) const {
        return MulHi(x + bias, Splat<V>(factor));
    }
#endif
};

template <class F, std::uint16_t Mask> struct Channels {
    using Format = F;
    static constexpr std::uint16_t green = Mask & F::greenMask, redBlue = Mask & ~F::greenMask;
    static constexpr int greenLow = green != 0 ? __builtin_ctz(green) : 0;
    static constexpr std::uint16_t greenMax = green >> greenLow;
    static constexpr std::uint32_t apart = static_cast<std::uint32_t>(green) << 16 | redBlue;
    static_assert(redBlue == (Mask & (F::redMask | F::blueMask)));
    // The apart mask of the channels of `Each` (a 16-bit mask of the format).
    template <std::uint16_t Each>
    static constexpr std::uint32_t Apart = static_cast<std::uint32_t>(Each& F::greenMask) << 16 |
                                           (Each & ~F::greenMask);
};

// A word: scalar.h's channels apart.
template <class C> [[gnu::always_inline]] inline ApartProducts<C::apart> Scaled(Word p, const Weight& w) {
    return {Apart16<C::apart>(p) * w.w};
}
template <class C, std::uint16_t Each, std::uint32_t Apart>
[[gnu::always_inline]] inline ApartProducts<Apart> SumRoundingEach(ApartProducts<Apart> a,
                                                                   ApartProducts<Apart> b) {
    return ApartSum<C::template Apart<Each>>(a, b);
}
template <class C> [[gnu::always_inline]] inline Word Join(ApartProducts<C::apart> a) {
    const std::uint32_t x = ApartFloors(a);
    return (x | x >> 16) & 0xFFFFu;
}
template <class C>
[[gnu::always_inline]] inline Word JoinSaturated(ApartProducts<C::apart> a, ApartProducts<C::apart> b) {
    const std::uint32_t x = ApartSaturated<C::apart>(ApartFloors(a) + ApartFloors(b));
    return (x | x >> 16) & 0xFFFFu;
}

#if FX_VEC_BYTES > 0 && !defined(FX_VEC_OWN_PRODUCTS) // else the instruction-set file's
// A vector: red and blue in place (their fractions dropped once Masked) and green's value at bit 0.
template <class C, bool Masked> struct VectorProducts { V redBlue, green; };
template <class C, bool M1, bool M2>
[[gnu::always_inline]] inline VectorProducts<C, true> operator+(VectorProducts<C, M1> a,
                                                                VectorProducts<C, M2> b) {
    return {(a.redBlue & C::redBlue) + (b.redBlue & C::redBlue), a.green + b.green};
}
template <class C> [[gnu::always_inline]] inline VectorProducts<C, false> Scaled(V p, const Weight& w) {
#if defined(FX_VEC_OWN_CHANNEL_PRODUCT)
    using F = typename C::Format;
    static_assert((C::redBlue & F::redMask) == F::redMask && (C::redBlue & F::blueMask) == F::blueMask);
    const V redBlue = ShiftUp<F::redShift>(MulShift<F::redShift + 5, F::redMask>(p, w.w)) |
                      MulShift<5, F::blueMask>(p, w.w);
#else
    const V redBlue = w.Of(p & C::redBlue);
#endif
    return {redBlue, MulShift<C::greenLow + 5, C::green>(p, w.w)};
}
template <class C, bool Masked> [[gnu::always_inline]] inline V Join(VectorProducts<C, Masked> a) {
    if constexpr (Masked)
        return a.redBlue | ShiftUp<C::greenLow>(a.green);
    else
        return (a.redBlue & C::redBlue) | ShiftUp<C::greenLow>(a.green);
}
#if defined(FX_VEC_SAT_BYTES)
// Whether each byte of m holds one run of bits or none.
constexpr bool OneRunEachByte(std::uint16_t m) {
    for (int k = 0; k < 16; k += 8) {
        const unsigned b = (static_cast<unsigned>(m) >> k) & 0xFFu;
        if (b != 0 && ((b >> __builtin_ctz(b)) & ((b >> __builtin_ctz(b)) + 1)) != 0) return false;
    }
    return true;
}
// Red and blue saturate in one byte-wise saturating sum: every bit of the lane outside them (the
// fill: 565's green; 555's green and bit 15) is set in a's products, so each byte with a channel
// holds ones above it (or the channel is its top) and overflows past 255 exactly when the channel's
// sum passes its maximum, giving all ones; a's red fraction lies in the fill and b's is masked off.
// The sum then has every fill bit set: green's field less (greenMax − min(green sum, greenMax)) is
// the saturated green. Where the fill also holds bit 15 (555), the difference is taken signed in
// place, 0x8000 | green's field less the green sum, which saturates at −2^15 = 0x8000 (green's
// maximum): subtracted, it clears bit 15 too.
template <class C>
[[gnu::always_inline]] inline V JoinSaturated(VectorProducts<C, false> a, VectorProducts<C, false> b) {
    constexpr std::uint16_t fill = static_cast<std::uint16_t>(~C::redBlue);
    static_assert(OneRunEachByte(C::redBlue));
    const V sum = AddSatBytes(a.redBlue | fill, b.redBlue & C::redBlue);
    const V green = a.green + b.green;
    if constexpr (fill == C::green)
        return sum - ShiftUp<C::greenLow>(SubSat(Splat<V>(C::greenMax), green));
    else {
        static_assert(fill == (C::green | 0x8000u) && C::greenMax * 2u << C::greenLow < 0x8000u);
        return sum - SubSatSigned(Splat<V>(fill), ShiftUp<C::greenLow>(green));
    }
}
#else
template <class C>
[[gnu::always_inline]] inline V JoinSaturated(VectorProducts<C, false> a, VectorProducts<C, false> b) {
    using F = typename C::Format;
    const V red = RedSum<F>(a.redBlue & F::redMask, b.redBlue & F::redMask);
    const V blue = Min((a.redBlue & F::blueMask) + (b.redBlue & F::blueMask), Splat<V>(F::blueMask));
    return red | ShiftUp<C::greenLow>(Min(a.green + b.green, Splat<V>(C::greenMax))) | blue;
}
#endif
#endif

// The level terms: share(p) = Σ (p >> k) & term_k over the terms in Set (bit k − 1: term k); the
// others are 0.
template <unsigned Set> struct Shares {
    std::uint16_t m[4];
    explicit Shares(const FxRowTerms& t) : m{t.mask[0], t.mask[1], t.mask[2], t.mask[3]} {}
    template <class W> W operator()(W p) const {
        W r{};
        if constexpr ((Set & 1u) != 0) r += (p >> 1) & Splat<W>(m[0]);
        if constexpr ((Set & 2u) != 0) r += (p >> 2) & Splat<W>(m[1]);
        if constexpr ((Set & 4u) != 0) r += (p >> 3) & Splat<W>(m[2]);
        if constexpr ((Set & 8u) != 0) r += (p >> 4) & Splat<W>(m[3]);
        return r;
    }
};

} // namespace
} // namespace fx::FX_PATH_NS
