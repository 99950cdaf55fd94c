// Lumora FX — the DSP extension's path (the SIMD32 instructions of ARMv7E-M and ARMv8-M mainline:
// Cortex-M4, M7, M33, M55): two pixels in one 32-bit register, the left (lower address) in bits
// 0-15. The path is the scalar path (no vector of fx_vec.h: FX_VEC_BYTES stays 0, so every kernel
// takes its scalar driver, the alpha bodies theirs) except for Keyed, which draws a row two
// pixels at a time where the ops' formulas are exact on a pair and cost fewer instructions than
// two single pixels:
//   Pair             the word type of the ops (simd/ops/*.h) for two pixels: + and − are uadd16 /
//                    usub16, the shifts are the 32-bit ones with the bits that crossed into the
//                    other lane masked off, MinU is usub16 then sel, AddSat uqadd16;
//   the key test     eor with the key in both halves, uadd16 with 0xFFFF in both (GE set in the
//                    lanes that are not the key), sel of the op's pair and the destination pair;
//   the copy         four pairs per ldm / ldm / stm where both rows' pairs are 4-aligned.
//   channel products the ops of channels.h's products (31, 34, 36, 51) on a pair: the pair AND
//                    the apart mask and the pair rotated by 16 AND it are two words of channels
//                    apart (scalar.h), one 32-bit product each for all their channels.
// LightenVariableOp, whose weight differs from pixel to pixel, stays one pixel at a time: SIMD32
// has no multiply that gives both lanes' low or high halves (smulbb and smultt take one lane
// each), so a pair's product costs more instructions than two pixels' do.
#pragma once

#if !defined(__ARM_FEATURE_SIMD32)
#error "the DSP path is compiled for a processor with the SIMD32 instructions (__ARM_FEATURE_SIMD32)"
#endif
#if __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "a pixel pair holds the left pixel in its low half (little-endian)"
#endif

#include <arm_acle.h>

#include <concepts>
#include <cstdint>
#include <type_traits>

#include "scalar.h"

namespace fx::FX_PATH_NS {
namespace {

// ---- two pixels as one word of the ops ------------------------------------------------------------

struct Pair {
    std::uint32_t w;
};
// x in both lanes.
template <> [[gnu::always_inline]] inline Pair Splat<Pair>(std::uint32_t x) {
    return Pair{(x & 0xFFFFu) * 0x10001u};
}
template <class T>
concept Scalar = std::integral<T>;
template <Scalar T> [[gnu::always_inline]] inline Pair Lanes(T x) {
    return Splat<Pair>(static_cast<std::uint32_t>(x));
}

// Lane sums and differences mod 2^16. A 0 operand (a sum that starts from W{}) costs nothing.
[[gnu::always_inline]] inline Pair operator+(Pair a, Pair b) {
    if (__builtin_constant_p(a.w) && a.w == 0) return b;
    if (__builtin_constant_p(b.w) && b.w == 0) return a;
    return Pair{__uadd16(a.w, b.w)};
}
[[gnu::always_inline]] inline Pair operator-(Pair a, Pair b) {
    if (__builtin_constant_p(b.w) && b.w == 0) return a;
    return Pair{__usub16(a.w, b.w)};
}
[[gnu::always_inline]] inline Pair operator&(Pair a, Pair b) {
    return Pair{a.w & b.w};
}
[[gnu::always_inline]] inline Pair operator|(Pair a, Pair b) {
    return Pair{a.w | b.w};
}
[[gnu::always_inline]] inline Pair operator^(Pair a, Pair b) {
    return Pair{a.w ^ b.w};
}
[[gnu::always_inline]] inline Pair operator~(Pair a) {
    return Pair{~a.w};
}
template <Scalar T> [[gnu::always_inline]] inline Pair operator+(Pair a, T b) {
    return a + Lanes(b);
}
template <Scalar T> [[gnu::always_inline]] inline Pair operator-(Pair a, T b) {
    return a - Lanes(b);
}
template <Scalar T> [[gnu::always_inline]] inline Pair operator&(Pair a, T b) {
    return a & Lanes(b);
}
template <Scalar T> [[gnu::always_inline]] inline Pair operator|(Pair a, T b) {
    return a | Lanes(b);
}
// Each lane shifted by n (0..15): the bits that cross into the other lane are masked off. A right
// shift keeps its mask apart until it is used, so that an AND that follows takes the two masks as
// one (outside the loop, where the second is the same for every pair).
struct Shifted {
    std::uint32_t raw, lanes;
    [[gnu::always_inline]] operator Pair() const { return Pair{raw & lanes}; }
};
[[gnu::always_inline]] inline Shifted operator>>(Pair a, int n) {
    return Shifted{a.w >> n, Splat<Pair>(0xFFFFu >> n).w};
}
[[gnu::always_inline]] inline Pair operator&(Shifted a, Pair b) {
    return Pair{a.raw & (a.lanes & b.w)};
}
template <Scalar T> [[gnu::always_inline]] inline Pair operator&(Shifted a, T b) {
    return a & Lanes(b);
}
[[gnu::always_inline]] inline Pair operator<<(Pair a, int n) {
    return Pair{(a.w << n) & Splat<Pair>(0xFFFFu << n).w};
}
[[gnu::always_inline]] inline Pair& operator+=(Pair& a, Pair b) {
    return a = a + b;
}
[[gnu::always_inline]] inline Pair& operator-=(Pair& a, Pair b) {
    return a = a - b;
}
[[gnu::always_inline]] inline Pair& operator&=(Pair& a, Pair b) {
    return a = a & b;
}
[[gnu::always_inline]] inline Pair& operator|=(Pair& a, Pair b) {
    return a = a | b;
}

template <int N> [[gnu::always_inline]] inline Pair ShiftDown(Pair v) {
    return Pair(v >> N);
}
template <int N> [[gnu::always_inline]] inline Pair ShiftUp(Pair v) {
    return v << N;
}
[[gnu::always_inline]] inline Pair ShiftDownBy(Pair v, int n) {
    return Pair(v >> n);
}
// Unsigned minimum of each lane: usub16 sets GE where a >= b, sel takes b there. Min is the same
// for the channel values it takes (below 2^15).
[[gnu::always_inline]] inline Pair MinU(Pair a, Pair b) {
    (void)__usub16(a.w, b.w);
    return Pair{__sel(b.w, a.w)};
}
[[gnu::always_inline]] inline Pair Min(Pair a, Pair b) {
    return MinU(a, b);
}
// a + b at most 2^16 − 1 in each lane.
[[gnu::always_inline]] inline Pair AddSat(Pair a, Pair b) {
    return Pair{__uqadd16(a.w, b.w)};
}
// min(a + b, Max) of two channel values in place (channels.h), for a pair: where the channel is
// the top of the lane (565's red, 2 Max > 2^16 − 1) the saturated sum is a multiple of the
// channel's lowest bit or all ones, so the AND with Max is the minimum (one instruction where
// MinU takes two).
template <std::uint32_t Max> [[gnu::always_inline]] inline Pair SatSum(Pair a, Pair b) {
    static_assert(Max <= 0xFFFFu);
    if constexpr (2 * Max <= 0xFFFFu)
        return MinU(a + b, Splat<Pair>(Max));
    else {
        static_assert(((Max + (Max & (0u - Max))) & 0xFFFFu) == 0, "a channel at the top of the lane");
        return AddSat(a, b) & Max;
    }
}
// Both pixels' bytes swapped (rev16).
[[gnu::always_inline]] inline Pair SwapBytes(Pair p) {
    return Pair{SwapPairBytes(p.w)};
}

// ---- channel products of a pair (channels.h) -----------------------------------------------------
// The pair and its weight, taken apart when they are used: a sum of products, or one product, as
// scalar.h's two words of channels apart; mode 36's saturated sums by channel (JoinSaturated).
template <class C> struct PairFactors { std::uint32_t p, w; };
template <class C> [[gnu::always_inline]] inline ApartPairs<C::apart, std::uint32_t> Apart(PairFactors<C> a) {
    return ScaledPairs<C::apart>(a.p, a.w);
}
template <class C, class Weight>
[[gnu::always_inline]] inline PairFactors<C> Scaled(Pair p, const Weight& w) {
    return {p.w, w.w};
}
template <class C>
[[gnu::always_inline]] inline ApartPairs<C::apart, std::uint32_t> operator+(PairFactors<C> a,
                                                                            PairFactors<C> b) {
    return Apart(a) + Apart(b);
}
template <class C, std::uint16_t Each>
[[gnu::always_inline]] inline ApartPairs<C::apart, std::uint32_t> SumRoundingEach(PairFactors<C> a,
                                                                                  PairFactors<C> b) {
    return ApartPairsSum<C::template Apart<Each>>(Apart(a), Apart(b));
}
template <class C> [[gnu::always_inline]] inline Pair Join(ApartPairs<C::apart, std::uint32_t> a) {
    return Pair{JoinPairs(a)};
}
template <class C> [[gnu::always_inline]] inline Pair Join(PairFactors<C> a) {
    return Join<C>(Apart(a));
}
// min(floor(ws × c / 32) + floor(wd × e / 32), 2^Bits − 1) of both pixels' channel c of s and e of
// d (its Bits bits from Shift), times 32, with the second product's fraction below it, in each
// half: the channel at bit 0 of the halves (an AND with a shifted operand), one product each (no
// half's product passes 2^11), the first's fraction dropped and the second added (mla), the sum
// saturated at the channel's maximum and 31 (usat16).
// (x >> Shift) & mask as one AND with a shifted operand: gcc takes a mask that is an immediate as
// one and shifts first, which costs an instruction for each channel of s and d.
template <int Shift>
[[gnu::always_inline]] inline std::uint32_t ShiftedAnd(std::uint32_t x, std::uint32_t mask) {
    if constexpr (Shift == 0) {
        return x & mask;
    } else {
        std::uint32_t r;
        __asm__("and %0, %1, %2, lsr #%c3" : "=r"(r) : "r"(mask), "r"(x), "i"(Shift));
        return r;
    }
}
// x | y << Shift as one ORR with a shifted operand: gcc moves the shift before an AND of y, which
// then takes a mask of its own.
template <int Shift> [[gnu::always_inline]] inline std::uint32_t OrShifted(std::uint32_t x, std::uint32_t y) {
    std::uint32_t r;
    __asm__("orr %0, %1, %2, lsl #%c3" : "=r"(r) : "r"(x), "r"(y), "i"(Shift));
    return r;
}
template <int Shift, int Bits>
[[gnu::always_inline]] inline std::uint32_t SaturatedPairSum(std::uint32_t s, std::uint32_t d,
                                                             std::uint32_t ws, std::uint32_t wd) {
    constexpr std::uint32_t values = ((1u << Bits) - 1u) * 0x10001u, fractions = 31u * 0x10001u;
    const std::uint32_t t =
        ((ShiftedAnd<Shift>(s, values) * ws) & ~fractions) + ShiftedAnd<Shift>(d, values) * wd;
    // (arm_acle.h's __usat16 converts the builtin's unsigned result to a signed type.)
    return static_cast<std::uint32_t>(__builtin_arm_usat16(static_cast<std::int32_t>(t), Bits + 5));
}
template <class C> [[gnu::always_inline]] inline Pair JoinSaturated(PairFactors<C> a, PairFactors<C> b) {
    using F = typename C::Format;
    constexpr std::uint32_t fractions = 31u * 0x10001u;
    static_assert(F::blueMask == 31u && F::greenMask == F::greenValueMax << 5 &&
                  F::redShift == 5 + F::greenBits);
    // Each sum's floor: blue's shifted down, green's where it is, red's shifted up to its place.
    const std::uint32_t blue = ShiftedAnd<5>(SaturatedPairSum<0, 5>(a.p, b.p, a.w, b.w), fractions);
    const std::uint32_t green = SaturatedPairSum<5, F::greenBits>(a.p, b.p, a.w, b.w) & ~fractions;
    const std::uint32_t red = SaturatedPairSum<F::redShift, 5>(a.p, b.p, a.w, b.w) & ~fractions;
    return Pair{OrShifted<F::redShift - 5>(blue | green, red)};
}

// The op's pair where a lane of s is not the key, the destination's where it is: the lanes of
// s ^ key that are not 0 carry out of a 16-bit add of 0xFFFF (uadd16 sets their GE bits), and sel
// takes `out` in them. Nothing between the two reads or sets GE.
[[gnu::always_inline]] inline std::uint32_t KeepKey(std::uint32_t s, std::uint32_t key, std::uint32_t out,
                                                    std::uint32_t d) {
    (void)__uadd16(s ^ key, 0xFFFFFFFFu);
    return __sel(out, d);
}

// Four pairs of each row (8 pixels, both rows 4-aligned): ldm of the source with write-back, ldm
// of the destination, pair(s, d) for each, stm of the results with write-back. gcc 12 forms ldrd
// and ldr here at -Os, which takes a third more instructions for a keyed copy, so the moves are
// written out; the register variables name the registers that ldm and stm list.
struct [[gnu::may_alias]] Block {
    std::uint32_t w[4];
};
template <class PairFn>
[[gnu::always_inline]] inline void Quad(const std::uint16_t*& s, std::uint16_t*& d, PairFn&& pair) {
    register std::uint32_t s0 asm("r0"), s1 asm("r1"), s2 asm("r2"), s3 asm("r3");
    register std::uint32_t d0 asm("r4"), d1 asm("r5"), d2 asm("r6"), d3 asm("r8"); // not r7, a frame pointer
    register const std::uint16_t* from asm("r10") = s;
    std::uint16_t* to = d;
    __asm__("ldm %[p]!, {r0, r1, r2, r3}"
            : [p] "+r"(from), "=r"(s0), "=r"(s1), "=r"(s2), "=r"(s3)
            : "m"(*reinterpret_cast<const Block*>(s)));
    __asm__("ldm %[p], {r4, r5, r6, r8}"
            : "=r"(d0), "=r"(d1), "=r"(d2), "=r"(d3)
            : [p] "r"(to), "m"(*reinterpret_cast<const Block*>(d)));
    d0 = pair(s0, d0);
    d1 = pair(s1, d1);
    d2 = pair(s2, d2);
    d3 = pair(s3, d3);
    __asm__("stm %[p]!, {r4, r5, r6, r8}"
            : [p] "+r"(to), "=m"(*reinterpret_cast<Block*>(d))
            : "r"(d0), "r"(d1), "r"(d2), "r"(d3));
    s = from;
    d = to;
}

} // namespace
} // namespace fx::FX_PATH_NS

// ---- the keyed driver ---------------------------------------------------------------------------

#include "../byte_order.h"
#define FX_PATH_OWN_KEYED 1 // drivers.h leaves Keyed to this file
#include "../drivers.h"

namespace fx::FX_PATH_NS {
namespace {

// The op that stays one pixel at a time (see the top of this file), defined in simd/ops/.
template <class F> struct LightenVariableOp;
template <class Op> constexpr bool kByPixel = false;
template <class F> constexpr bool kByPixel<LightenVariableOp<F>> = true;
// The ops of channel products (channels.h), whose pairs take some 20 instructions: a rectangle of
// aligned pairs is one function for them (PairRows). Every other op keeps a function per row: a
// rectangle's function of each of its bodies took 17.5 KB of the M4's flash for 0.4 instructions
// a pixel.
template <class F> struct LutOp;
template <class F> struct MulOp;
template <class F> struct TwoWeightsOp;
template <class F> struct DarkenMulOp;
template <class Op> constexpr bool kPairRows = false;
template <class F> constexpr bool kPairRows<LutOp<F>> = true;
template <class F> constexpr bool kPairRows<MulOp<F>> = true;
template <class F> constexpr bool kPairRows<TwoWeightsOp<F>> = true;
template <class F> constexpr bool kPairRows<DarkenMulOp<F>> = true;

// d = op(s, d) under every source pixel that is not the key, two at a time: every destination
// pair is read and written back, a key pixel's with its own value (as the vector paths do). A
// lone first pixel aligns the destination's pairs; a copy takes four pairs per ldm / stm where
// the source's pairs are then aligned too; the last odd pixel goes alone.
template <class Op, bool Swapped> struct KeyedPairs {
    static_assert(!Refusing<Op>, "an op that refuses pixels runs one pixel at a time here");
    // The blocks of a row up to `end`, a function of its own: its loop takes 14 registers, which
    // gcc gives it only where nothing of the row walk is live around it.
    template <class PairFn>
    [[gnu::noinline, gnu::flatten]] static void Quads(const std::uint16_t* s, std::uint16_t* d,
                                                      const std::uint16_t* end, const PairFn& fn) {
        const PairFn pair = fn; // a copy of its own, which no store can alias
        do
            Quad(s, d, pair);
        while (s != end);
    }
    // The pairs of a row up to `end`, one at a time, likewise with the registers to itself.
    template <class PairFn>
    [[gnu::noinline, gnu::flatten]] static void Pairs(const std::uint16_t* s, std::uint16_t* d,
                                                      const std::uint16_t* end, const PairFn& fn) {
        const PairFn pair = fn;
        do {
            const auto* from = reinterpret_cast<const std::uint8_t*>(s);
            auto* to = reinterpret_cast<std::uint8_t*>(d);
            Store32(to, pair(Load32(from), Load32(to)));
            s += 2;
            d += 2;
        } while (s != end);
    }
    // A rectangle of whole blocks only (every row's pairs 4-aligned on both sides, its width a
    // multiple of 8): the rows' blocks in one function, the row steps kept on the stack.
    template <class PairFn>
    [[gnu::noinline, gnu::flatten]] static void QuadRows(const FxRows& r, const PairFn& fn) {
        const PairFn pair = fn;
        const std::uint16_t* s = reinterpret_cast<const std::uint16_t*>(r.src);
        std::uint16_t* d = reinterpret_cast<std::uint16_t*>(r.dst);
        const std::ptrdiff_t bytes = 2 * static_cast<std::ptrdiff_t>(r.width);
        std::ptrdiff_t steps[3] = {r.srcPitch - bytes, r.dstPitch - bytes, r.width};
        std::int32_t rows = r.height;
        __asm__("" : "+m"(steps), "+m"(rows)); // read once a row, from memory
        do {
            const std::uint16_t* const end = s + steps[2];
            do
                Quad(s, d, pair);
            while (s != end);
            s = reinterpret_cast<const std::uint16_t*>(reinterpret_cast<const std::uint8_t*>(s) + steps[0]);
            d = reinterpret_cast<std::uint16_t*>(reinterpret_cast<std::uint8_t*>(d) + steps[1]);
        } while (--rows > 0);
    }
    // A rectangle of whole pairs only (every row's pairs 4-aligned on both sides, its width even):
    // the rows' pairs in one function, the row steps kept on the stack (a function per row took
    // its set-up, some 50 instructions, once a row).
    template <class PairFn>
    [[gnu::noinline, gnu::flatten]] static void PairRows(const FxRows& r, const PairFn& fn) {
        const PairFn pair = fn;
        const std::uint8_t* s = r.src;
        std::uint8_t* d = r.dst;
        const std::ptrdiff_t bytes = 2 * static_cast<std::ptrdiff_t>(r.width);
        std::ptrdiff_t steps[3] = {r.srcPitch - bytes, r.dstPitch - bytes, bytes};
        std::int32_t rows = r.height;
        __asm__("" : "+m"(steps), "+m"(rows)); // read once a row, from memory
        do {
            const std::uint8_t* const end = s + steps[2];
            do {
                Store32(d, pair(Load32(s), Load32(d)));
                s += 4;
                d += 4;
            } while (s != end);
            s += steps[0];
            d += steps[1];
        } while (--rows > 0);
    }
    static void Run(const FxRows& r, const FxRowTerms& t) {
        const Op op(t);
        const std::uint16_t key16 = t.key; // read once: the stores could alias t
        const std::uint32_t key = key16 * 0x10001u;
        // The op and the key by value: the row's stores could alias them, and they stay in
        // registers only as the pair function's own.
        const auto pair = [op, key](std::uint32_t sp, std::uint32_t dp) {
            const Pair out = Order<Swapped>(Pair(op(Order<Swapped>(Pair{sp}), Order<Swapped>(Pair{dp}))));
            return KeepKey(sp, key, out.w, dp);
        };
        const auto at = reinterpret_cast<std::uintptr_t>(r.src) | reinterpret_cast<std::uintptr_t>(r.dst) |
                        static_cast<std::uintptr_t>(r.srcPitch) | static_cast<std::uintptr_t>(r.dstPitch);
        if constexpr (PassesPixels<Op>()) {
            if ((at & 3u) == 0 && r.width > 0 && r.width % 8 == 0 && r.height > 0) {
                QuadRows(r, [key](std::uint32_t sp, std::uint32_t dp) { return KeepKey(sp, key, sp, dp); });
                return;
            }
        } else if constexpr (kPairRows<Op>) {
            if ((at & 3u) == 0 && r.width > 0 && r.width % 2 == 0 && r.height > 0) {
                PairRows(r, pair);
                return;
            }
        }
        ForRows(r, [&](const std::uint16_t* s, std::uint16_t* d, std::int32_t w) {
            if (w > 0 && (reinterpret_cast<std::uintptr_t>(d) & 2u) != 0) {
                KeyedPixels<Swapped>(op, s, d, 1, key16);
                ++s;
                ++d;
                --w;
            }
            if constexpr (PassesPixels<Op>()) {
                if ((reinterpret_cast<std::uintptr_t>(s) & 2u) == 0 && w >= 8) {
                    const std::int32_t blocks = w & ~7;
                    Quads(s, d, s + blocks, pair);
                    s += blocks;
                    d += blocks;
                    w &= 7;
                }
            }
            const std::int32_t pairs = w & ~1;
            if (pairs > 0) Pairs(s, d, s + pairs, pair);
            if (w > pairs) KeyedPixels<Swapped>(op, s + pairs, d + pairs, 1, key16);
        });
    }
};

template <class Op, bool Swapped>
using Keyed = std::conditional_t<kByPixel<Op>, KeyedByPixel<Op, Swapped>, KeyedPairs<Op, Swapped>>;

} // namespace
} // namespace fx::FX_PATH_NS
