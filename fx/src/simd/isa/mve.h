// Lumora FX — the Helium (MVE, ARMv8.1-M) path's primitives: 128-bit vectors of eight pixels on
// Cortex-M55 class processors. The vector extensions' forms compile to MVE instructions; the
// across-vector maximum, the minima, the saturating add, the high half of a product and the byte
// swap are single MVE instructions here (the generic forms would go lane by lane through core
// registers or through 32-bit products). The channel products of the multiplying blends take
// 32-bit lanes of two pixels (below).
#pragma once

#define FX_VEC_BYTES 16
#include <arm_mve.h>

#include "vector.h"

namespace fx::FX_PATH_NS {
namespace {

// Bits: not 0 where a lane of the mask is set (the largest lane, vmaxv).
inline unsigned Bits(M m) {
    return vmaxvq_u16(0, __builtin_bit_cast(uint16x8_t, m));
}
// Min: of channel values (below 2^15, so the signed minimum is the unsigned one); MinU: unsigned.
inline V Min(V a, V b) {
    return __builtin_bit_cast(V,
                              vminq_s16(__builtin_bit_cast(int16x8_t, a), __builtin_bit_cast(int16x8_t, b)));
}
inline V MinU(V a, V b) {
    return __builtin_bit_cast(
        V, vminq_u16(__builtin_bit_cast(uint16x8_t, a), __builtin_bit_cast(uint16x8_t, b)));
}
// a + b at most 2^16 − 1.
inline V AddSat(V a, V b) {
    return __builtin_bit_cast(
        V, vqaddq_u16(__builtin_bit_cast(uint16x8_t, a), __builtin_bit_cast(uint16x8_t, b)));
}
// (a × b) >> 16 of the lanes (vmulh).
inline V MulHi(V a, V b) {
    return __builtin_bit_cast(
        V, vmulhq_u16(__builtin_bit_cast(uint16x8_t, a), __builtin_bit_cast(uint16x8_t, b)));
}
inline V SwapBytes(V p) {
    return __builtin_bit_cast(V, vrev16q_u8(__builtin_bit_cast(uint8x16_t, p)));
}

// floor((x & Mask) × l / 2^N) (channels.h's MulShift), by vmul with the level in a core register:
// of the channel in place where its mask times 32 fits 16 bits (then shifted down by N), else of
// the channel at bit 0 (then shifted down by the rest of N), where vmulh would take a vector
// register for each factor.
#define FX_VEC_OWN_CHANNEL_PRODUCT 1
template <int N, std::uint16_t Mask> inline V ChannelProduct(V x, std::uint16_t l);

// ---- channel products (channels.h): two words of channels apart in 32-bit lanes ----------------
// Eight pixels are four 32-bit lanes of two (the left pixel in the low half). One word of a lane
// is scalar.h's: the lane AND Apart, the left pixel's red and blue and the right one's green, whose
// products' floors are (x >> 5) & Apart. The other is the lane shifted down 5 AND Other >> 5 (Other:
// the lane's remaining channels, the right pixel's red and blue and the left one's green): every
// channel there lies five bits below its place in the pixel, so a product's floor lies where the
// channel belongs and the lane's fractions are dropped by one AND, with no shift back and no swap of
// the halves. The products stay factors until they are used, so that a sum of two is one vmul and
// one vmla.
#define FX_VEC_OWN_PRODUCTS 1
typedef std::uint32_t PixelPairs __attribute__((vector_size(16)));
template <std::uint32_t Apart, std::uint32_t Full> struct PairLayout {
    static constexpr std::uint32_t other = Full & ~Apart, below = other >> 5;
    static_assert((other & 31u) == 0, "no channel of Other in the five bits that the shift drops");
    // The five bits from the lowest bit of each run of Runs: where a product's fraction lies.
    static constexpr std::uint32_t Fractions(std::uint32_t runs) { return (runs & ~(runs << 1)) * 31u; }
    // The high word's fractions and whatever else is clear there: the mask that drops them, a
    // mask the words already have where one serves (Apart or Below).
    static constexpr std::uint32_t fractions = Fractions(below);
    static constexpr std::uint32_t join = (fractions & ~Apart) == 0 ? Apart
                                          : fractions == below      ? below
                                                                    : fractions;
    static_assert((join & other) == 0 && (fractions & ~join) == 0);
};
// The factors: the two words of channels apart and their weight.
template <std::uint32_t Apart, std::uint32_t Full> struct VectorFactors {
    PixelPairs low, high;
    std::uint32_t w;
};
// Two products summed (or one product): the low word's products and the high word's.
template <std::uint32_t Apart, std::uint32_t Full> struct VectorProducts { PixelPairs low, high; };
[[gnu::always_inline]] inline PixelPairs Times(PixelPairs x, std::uint32_t w) { // vmul by a core register
    return __builtin_bit_cast(PixelPairs, vmulq_n_u32(__builtin_bit_cast(uint32x4_t, x), w));
}
[[gnu::always_inline]] inline PixelPairs TimesPlus(PixelPairs a, PixelPairs x, std::uint32_t w) { // vmla
    return __builtin_bit_cast(
        PixelPairs, vmlaq_n_u32(__builtin_bit_cast(uint32x4_t, a), __builtin_bit_cast(uint32x4_t, x), w));
}
// x & ~Mask and x & Mask (vbic, vand): an immediate where the mask is one byte of the lane (VBIC's
// 32-bit immediates), else the mask's own vector, so that the words' masks that agree are one
// register (the products' loops need the eight vector registers).
constexpr bool kByteImmediate(std::uint32_t m) {
    return (m & ~0xFFu) == 0 || (m & ~0xFF00u) == 0 || (m & ~0xFF0000u) == 0 || (m & ~0xFF000000u) == 0;
}
template <std::uint32_t Mask> [[gnu::always_inline]] inline PixelPairs AndNot(PixelPairs x) {
    const uint32x4_t v = __builtin_bit_cast(uint32x4_t, x);
    if constexpr (kByteImmediate(Mask))
        return __builtin_bit_cast(PixelPairs, vbicq_n_u32(v, Mask));
    else
        return __builtin_bit_cast(PixelPairs, vbicq_u32(v, vdupq_n_u32(Mask)));
}
template <std::uint32_t Mask> [[gnu::always_inline]] inline PixelPairs And(PixelPairs x) {
    const uint32x4_t v = __builtin_bit_cast(uint32x4_t, x);
    if constexpr (kByteImmediate(~Mask))
        return __builtin_bit_cast(PixelPairs, vbicq_n_u32(v, ~Mask));
    else
        return __builtin_bit_cast(PixelPairs, vandq_u32(v, vdupq_n_u32(Mask)));
}
template <class C> constexpr std::uint32_t kFull = (C::green | C::redBlue) * 0x10001u;
template <class C> using FactorsOf = VectorFactors<C::apart, kFull<C>>;
template <class C> using ProductsOf = VectorProducts<C::apart, kFull<C>>;

template <class C, class Weight> [[gnu::always_inline]] inline FactorsOf<C> Scaled(V p, const Weight& w) {
    using L = PairLayout<C::apart, kFull<C>>;
    const PixelPairs x = __builtin_bit_cast(PixelPairs, p);
    return {And<C::apart>(x), And<L::below>(x >> 5), w.w};
}
// floor((a + b) / 32) of every channel, except those of the 16-bit mask Each: their two products
// rounded down each (a's fractions of them dropped before the sum).
template <std::uint16_t Each, std::uint32_t Apart, std::uint32_t Full>
[[gnu::always_inline]] inline VectorProducts<Apart, Full> SumRoundingEachOf(VectorFactors<Apart, Full> a,
                                                                            VectorFactors<Apart, Full> b) {
    using L = PairLayout<Apart, Full>;
    constexpr std::uint32_t each = Each * 0x10001u & Full;
    constexpr std::uint32_t low = L::Fractions(each & Apart), high = L::Fractions((each & ~Apart) >> 5);
    return {TimesPlus(AndNot<low>(Times(a.low, a.w)), b.low, b.w),
            TimesPlus(AndNot<high>(Times(a.high, a.w)), b.high, b.w)};
}
template <std::uint32_t Apart, std::uint32_t Full>
[[gnu::always_inline]] inline VectorProducts<Apart, Full> operator+(VectorFactors<Apart, Full> a,
                                                                    VectorFactors<Apart, Full> b) {
    return SumRoundingEachOf<0xFFFFu>(a, b);
}
template <class C, std::uint16_t Each, std::uint32_t Apart, std::uint32_t Full>
[[gnu::always_inline]] inline VectorProducts<Apart, Full> SumRoundingEach(VectorFactors<Apart, Full> a,
                                                                          VectorFactors<Apart, Full> b) {
    return SumRoundingEachOf<Each>(a, b);
}
template <class C> [[gnu::always_inline]] inline V Join(ProductsOf<C> a) {
    using L = PairLayout<C::apart, kFull<C>>;
    return __builtin_bit_cast(V, And<C::apart>(a.low >> 5) | AndNot<L::join>(a.high));
}
template <class C> [[gnu::always_inline]] inline V Join(FactorsOf<C> a) {
    return Join<C>(ProductsOf<C>{Times(a.low, a.w), Times(a.high, a.w)});
}
// (No JoinSaturated of these: mode 36 saturates by channel, in 16-bit lanes, below.)

template <int N, std::uint16_t Mask> inline V ChannelProduct(V x, std::uint16_t l) {
    constexpr int low = __builtin_ctz(Mask);
    const auto times = [l](V v) {
        return __builtin_bit_cast(V, vmulq_n_u16(__builtin_bit_cast(uint16x8_t, v), l));
    };
    if constexpr (Mask * 32u <= 0xFFFFu) {
        return times(x & Mask) >> N;
    } else {
        static_assert(N >= low && (Mask >> low) * 32u <= 0xFFFFu);
        constexpr bool top = (Mask >> low) + 1u == (0x10000u >> low);
        return times(top ? x >> low : (x >> low) & static_cast<std::uint16_t>(Mask >> low)) >> (N - low);
    }
}

// ---- saturated sums of two products by channel, in 16-bit lanes -------------------------------
// ByChannel: eight pixels that the keyed driver takes through an op's word forms of the products
// (Scaled, JoinSaturated; the ops of kByChannel, mode 36), which compute each channel in 16-bit
// lanes with no vector register for a weight or a maximum: the weights are core registers of
// vmul / vmla / vqdmulh, and a channel's sum saturates as it is shifted to the top of its lane
// (vqshl), from where a shift-and-insert (vsri) puts it in the pixel under the channels above it,
// dropping whatever lies below it. A channel c (its run of Bits bits from Shift) of weight w:
//   at bit 0 (blue) or at the top of the lane (565 red): c at bit 0 (vand, or vshr), c × w (vmul),
//     the first product's fraction dropped (vbic) and the second added (vmla): the sum of the two
//     floors lies at bit 5 with the second's fraction below it;
//   between (green, 555 red): c × 2^Shift (vand) times w × 2^(10 − Shift) doubled, high half
//     (vqdmulh: no lane saturates, the factor is at most 2^14) is floor(c × w / 32) at bit 0, and
//     the two floors are added (vadd).
struct ByChannel {
    V v;
};
struct ByChannelFactors {
    V p;
    std::uint16_t w;
};
template <class C, class Weight>
[[gnu::always_inline]] inline ByChannelFactors Scaled(ByChannel p, const Weight& w) {
    return {p.v, w.w};
}
template <int Shift, int Bits> struct LaneChannel {
    static constexpr std::uint16_t mask = static_cast<std::uint16_t>(((1u << Bits) - 1u) << Shift);
    static constexpr bool apart = Shift == 0 || Shift + Bits == 16; // the products at bit 0
    static_assert(apart || (Shift >= 1 && Shift + Bits <= 15));
    // min(floor(ws × c / 32) + floor(wd × e / 32), 2^Bits − 1) in the Bits bits below bit Limit
    // (16, or 15 for a pixel's top channel below a clear bit 15), the bits below them any.
    template <int Limit>
    [[gnu::always_inline]] static uint16x8_t Sum(uint16x8_t s, uint16x8_t d, std::uint16_t ws,
                                                 std::uint16_t wd) {
        static_assert(Limit == 15 || Limit == 16);
        if constexpr (apart) {
            const auto value = [](uint16x8_t p) {
                if constexpr (Shift == 0)
                    return vandq_u16(p, vdupq_n_u16(mask));
                else
                    return vshrq_n_u16(p, Shift);
            };
            const uint16x8_t t = vmlaq_n_u16(vbicq_n_u16(vmulq_n_u16(value(s), ws), 31), value(d), wd);
            return Saturate<Limit - 5 - Bits, Limit>(t);
        } else {
            const auto floor = [](uint16x8_t p, std::uint16_t w) {
                return vreinterpretq_u16_s16(
                    vqdmulhq_n_s16(vreinterpretq_s16_u16(vandq_u16(p, vdupq_n_u16(mask))),
                                   static_cast<std::int16_t>(w << (10 - Shift))));
            };
            return Saturate<Limit - Bits, Limit>(vaddq_u16(floor(s, ws), floor(d, wd)));
        }
    }
    // x << N, at most the largest value below 2^Limit.
    template <int N, int Limit> [[gnu::always_inline]] static uint16x8_t Saturate(uint16x8_t x) {
        if constexpr (Limit == 16)
            return vqshlq_n_u16(x, N);
        else
            return vreinterpretq_u16_s16(vqshlq_n_s16(vreinterpretq_s16_u16(x), N));
    }
};
template <class C>
[[gnu::always_inline]] inline ByChannel JoinSaturated(ByChannelFactors a, ByChannelFactors b) {
    using F = typename C::Format;
    constexpr int greenShift = 5, redBits = 5, redTop = F::redShift + redBits;
    static_assert(F::blueMask == 31u && F::greenMask == F::greenValueMax << greenShift &&
                  greenShift + F::greenBits == F::redShift && (redTop == 15 || redTop == 16));
    using Red = LaneChannel<F::redShift, redBits>;
    using Green = LaneChannel<greenShift, F::greenBits>;
    using Blue = LaneChannel<0, 5>;
    const uint16x8_t s = __builtin_bit_cast(uint16x8_t, a.p), d = __builtin_bit_cast(uint16x8_t, b.p);
    uint16x8_t p = Red::template Sum<redTop>(s, d, a.w, b.w);
    p = vsriq_n_u16(p, Green::template Sum<16>(s, d, a.w, b.w), 16 - F::redShift);
    p = vsriq_n_u16(p, Blue::template Sum<16>(s, d, a.w, b.w), 16 - greenShift);
    return {__builtin_bit_cast(V, p)};
}

// ---- pixels of 4 and 3 bytes ------------------------------------------------------------------------
// SplitBytes4 / SplitBytes3 (isa/vector.h says what they give). The 4-byte pixels: the structure load
// of 16-bit pairs (vld20/vld21) gives their low and high halves; the 3-byte pixels: three byte
// gathers (vldrb with the offsets 3i + k), each widening its bytes to the lanes. (gcc builds the
// generic forms' shuffles one lane at a time through memory.)
inline void SplitBytes4(const std::uint8_t* p, V& c0, V& c1, V& c2, V& c3) {
    std::uint16_t const* words = reinterpret_cast<std::uint16_t const*>(p);
    const uint16x8x2_t halves = vld2q_u16(words);
    const V low = __builtin_bit_cast(V, halves.val[0]), high = __builtin_bit_cast(V, halves.val[1]);
    c0 = low & 0xFF;
    c1 = low >> 8;
    c2 = high & 0xFF;
    c3 = high >> 8;
}
inline void SplitBytes3(const std::uint8_t* p, V& c0, V& c1, V& c2) {
    const uint16x8_t at = vmulq_n_u16(vidupq_n_u16(0u, 1), 3); // 0, 3, 6, ..., 21
    c0 = __builtin_bit_cast(V, vldrbq_gather_offset_u16(p, at));
    c1 = __builtin_bit_cast(V, vldrbq_gather_offset_u16(p + 1, at));
    c2 = __builtin_bit_cast(V, vldrbq_gather_offset_u16(p + 2, at));
}

} // namespace
} // namespace fx::FX_PATH_NS

// ---- the keyed driver ------------------------------------------------------------------------------

#include "../byte_order.h"
#define FX_PATH_OWN_KEYED 1 // drivers.h names its keyed driver KeyedVectors and leaves Keyed here
#include "../drivers.h"

namespace fx::FX_PATH_NS {
namespace {

// Every op that refuses no pixel: the source compared with the key as a core register and the
// op's vector stored under that compare's predicate (one VPT block), so that a key pixel's
// destination is neither selected nor written, and an op of s alone reads no destination; the
// row's last pixels are one vector more under vctp's predicate (lanes past the row are neither
// read nor written). The generic driver's loop kept the key vector and the ops' weights in memory
// and read them again for every vector (the channel products need the eight vector registers for
// their masks and words) and selected the destination's key pixels.
template <class F> struct TwoWeightsOp;
template <class Op> constexpr bool kByChannel = false;
template <class F> constexpr bool kByChannel<TwoWeightsOp<F>> = true;

template <class Op, bool Swapped> struct KeyedPredicated {
    static_assert(!Refusing<Op>);
    // The op of two vectors: through ByChannel for the ops of kByChannel (above).
    [[gnu::always_inline]] static V Of(const Op& op, V s, V d) {
        if constexpr (kByChannel<Op>)
            return op(ByChannel{s}, ByChannel{d}).v;
        else
            return op(s, d);
    }
    // One vector of the row at s / d: a whole one, or the row's last lanes (Tail: those of `lanes`).
    template <bool Tail>
    [[gnu::always_inline]] static void Draw(const Op& op, const std::uint16_t* s, std::uint16_t* d,
                                            std::uint16_t key, mve_pred16_t lanes) {
        const uint16x8_t sv = Tail ? vldrhq_z_u16(s, lanes) : vld1q_u16(s);
        const uint16x8_t dv = Tail ? vldrhq_z_u16(d, lanes) : vld1q_u16(d);
        const V out = Order<Swapped>(
            V(Of(op, Order<Swapped>(__builtin_bit_cast(V, sv)), Order<Swapped>(__builtin_bit_cast(V, dv)))));
        if constexpr (Tail) {
            vstrhq_p_u16(d, __builtin_bit_cast(uint16x8_t, out), vcmpneq_m_n_u16(sv, key, lanes));
        } else {
            // The compare and the store under its predicate as one VPT block: gcc 12 moves an
            // intrinsic's predicate through a core register (vmrs, sxth, vmsr) before it uses it.
            struct [[gnu::may_alias]] Lanes {
                std::uint16_t p[kLanes];
            };
            __asm__("vpt.i16 ne, %q[s], %[key]\n\tvstrht.16 %q[v], [%[d]]"
                    : "+m"(*reinterpret_cast<Lanes*>(d)) // some of its lanes written
                    : [s] "w"(sv), [key] "r"(key), [v] "w"(out), [d] "r"(d)
                    : "p0"); // gcc 12 names the predicate register VPR p0
        }
    }
    [[gnu::noinline]] static void Run(const FxRows& r, const FxRowTerms& t) {
        const Op op(t);
        const std::uint16_t key = t.key; // read once: the stores could alias t
        ForRows(r, [&](const std::uint16_t* s, std::uint16_t* d, std::int32_t w) {
            const Op own = op; // a copy whose address no call has seen: the stores cannot alias it
            for (const std::uint16_t* const end = s + (w & -kLanes); s != end; s += kLanes, d += kLanes)
                Draw<false>(own, s, d, key, 0);
            if (w % kLanes != 0) Draw<true>(own, s, d, key, vctp16q(static_cast<std::uint32_t>(w % kLanes)));
        });
    }
};

template <class Op, bool Swapped>
using Keyed = std::conditional_t<Refusing<Op>, KeyedVectors<Op, Swapped>, KeyedPredicated<Op, Swapped>>;

} // namespace
} // namespace fx::FX_PATH_NS
