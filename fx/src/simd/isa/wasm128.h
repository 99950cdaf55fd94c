// Lumora FX — the WebAssembly SIMD path's primitives: 128-bit vectors of eight pixels
// (wasm_simd128.h, compiled with -msimd128). The generic forms where the compiler already emits
// the one instruction (the lane compares, selects and shifts of vector.h); the instructions of the
// set where the generic form takes several: the saturating add, the unsigned minimum, the
// any-lane test, the high half of the products, the channel products (in the lane, by i16x8.mul),
// the byte swap and the shift by a count known only at run time. Also the rotation's lane loads and,
// at the end, the keyed driver of the ops that refuse no pixel.
#pragma once

#include <wasm_simd128.h>

#define FX_VEC_BYTES 16
#define FX_VEC_OWN_VARIABLE_SHIFTS 1
#define FX_VEC_OWN_CHANNEL_PRODUCT 1

#include "vector.h"

namespace fx::FX_PATH_NS {
namespace {

// Bits: not 0 where a lane of the mask is set.
inline unsigned Bits(M m) {
    return wasm_v128_any_true(reinterpret_cast<v128_t>(m)) ? 1u : 0u;
}
// Min: of channel values (below 2^15, so the unsigned minimum is the signed one); MinU: unsigned.
inline V Min(V a, V b) {
    return reinterpret_cast<V>(wasm_u16x8_min(reinterpret_cast<v128_t>(a), reinterpret_cast<v128_t>(b)));
}
inline V MinU(V a, V b) {
    return reinterpret_cast<V>(wasm_u16x8_min(reinterpret_cast<v128_t>(a), reinterpret_cast<v128_t>(b)));
}
// a + b at most 2^16 − 1.
inline V AddSat(V a, V b) {
    return reinterpret_cast<V>(wasm_u16x8_add_sat(reinterpret_cast<v128_t>(a), reinterpret_cast<v128_t>(b)));
}
// (a × b) >> 16 of the lanes. The set has no 16-bit high multiply, and its widening multiplies
// (extmul) become, once the compiler has hoisted the widened splat out of the loop, two widenings
// and an i32x4.mul per half and a shuffle. Two i32x4.mul serve instead, over the 32-bit lanes as
// they are: the even pixels' products of the low halves (shifted down to the low half), the odd
// pixels' of the high halves (already in the high half), and one blend of the two.
inline V MulHi(V a, V b) {
    const v128_t va = reinterpret_cast<v128_t>(a);
    const v128_t vb = reinterpret_cast<v128_t>(b);
    const v128_t low = wasm_i32x4_splat(0xFFFF);
    const v128_t even = wasm_u32x4_shr(wasm_i32x4_mul(wasm_v128_and(va, low), wasm_v128_and(vb, low)), 16);
    const v128_t odd = wasm_i32x4_mul(wasm_u32x4_shr(va, 16), wasm_u32x4_shr(vb, 16));
    return reinterpret_cast<V>(wasm_i16x8_shuffle(even, odd, 0, 9, 2, 11, 4, 13, 6, 15));
}
// floor((x & Mask) × l / 2^N) of a channel in place (Mask), l of 0..32. MulHi takes two i32x4.mul
// and a shuffle here, but the channel's whole product fits a lane, so one i16x8.mul takes it: of
// the channel in place where its mask times 32 fits 16 bits (then shifted down by N), else of the
// channel shifted down by N where its lowest bit is at N or above (the product is the result), else
// of the channel at bit 0 (then shifted down by the rest of N).
template <int N, std::uint16_t Mask> inline V ChannelProduct(V x, std::uint16_t l) {
    constexpr int low = __builtin_ctz(Mask);
    if constexpr (Mask * 32u <= 0xFFFFu) {
        return ShiftDown<N>((x & Mask) * Splat<V>(l));
    } else if constexpr (N <= low) {
        static_assert((Mask >> N) * 32u <= 0xFFFFu);
        return ShiftDown<N>(x & Mask) * Splat<V>(l);
    } else {
        static_assert((Mask >> low) * 32u <= 0xFFFFu);
        return ShiftDown<N - low>(ShiftDown<low>(x & Mask) * Splat<V>(l));
    }
}
// v >> n with a count known only at run time: one i16x8.shr_u. clang 14 hoists the count's splat
// out of the row loop, and the shift whose count is then a vector register goes lane by lane; the
// empty asm keeps the count a scalar in the loop (volatile: else it is hoisted with the splat
// where the loop has no branch around the op, as in the keyed driver that always selects).
inline V ShiftDownBy(V v, int n) {
    __asm__ volatile("" : "+r"(n));
    return reinterpret_cast<V>(wasm_u16x8_shr(reinterpret_cast<v128_t>(v), static_cast<std::uint32_t>(n)));
}
inline V SwapBytes(V p) {
    const v128_t v = reinterpret_cast<v128_t>(p);
    return reinterpret_cast<V>(
        wasm_i8x16_shuffle(v, v, 1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14));
}

// ---- pixels of 4 and 3 bytes ------------------------------------------------------------------------
// SplitBytes4 / SplitBytes3 (isa/vector.h says what they give): the generic forms (clang makes
// each shuffle one i8x16.shuffle, each widening one extend).
inline void SplitBytes4(const std::uint8_t* p, V& c0, V& c1, V& c2, V& c3) {
    SplitBytes4Generic(p, c0, c1, c2, c3);
}
inline void SplitBytes3(const std::uint8_t* p, V& c0, V& c1, V& c2) {
    SplitBytes3Generic(p, c0, c1, c2);
}

// ---- lane loads: the rotation's source pixels at a row's offsets -----------------------------------
// Each 16-bit load straight into its lane (v128.load16_lane, which V8 makes one pinsrw from memory;
// the first a load16_splat), exactly the pixel's bytes read: the wasm forms of the x86 paths' lane
// loads, feeding gather.h's lane-fed keyed bodies (LaneRows) and the walk's runs (LaneRun).
#define FX_VEC_OWN_LANE_LOADS 1
template <std::size_t... L>
inline V LoadLanes(const std::uint8_t* row, const std::int32_t* at, std::index_sequence<L...>) {
    v128_t v = wasm_v128_load16_splat(row + at[0]);
    ((v = wasm_v128_load16_lane(row + at[L + 1], v, L + 1)), ...);
    return reinterpret_cast<V>(v);
}
// A vector of source pixels for each of N rows at at[0..kLanes): the lanes of the rows in turn, an
// offset read once for every row.
template <std::size_t N>
[[gnu::always_inline]] inline void LaneVectors(const std::uint8_t* const* row, const std::int32_t* at,
                                               V (&v)[N]) {
    for (std::size_t n = 0; n < N; ++n)
        v[n] = LoadLanes(row[n], at, std::make_index_sequence<kLanes - 1>{});
}
inline void LanePixels(const std::uint8_t* row, const std::int32_t* offset, std::int32_t count,
                       std::uint16_t* out, bool) {
    std::int32_t k = 0;
    for (; k + kLanes <= count; k += kLanes)
        Store(out + k, LoadLanes(row, offset + k, std::make_index_sequence<kLanes - 1>{}));
    for (; k < count; ++k)
        out[k] = Load16(row + offset[k]);
}
constexpr FxGatherRun LaneRun() {
    return &LanePixels;
}

} // namespace
} // namespace fx::FX_PATH_NS

// ---- the keyed driver ------------------------------------------------------------------------------

#include "../byte_order.h"
#define FX_PATH_OWN_KEYED 1 // drivers.h names its keyed driver KeyedVectors and leaves Keyed here
#include "../drivers.h"

namespace fx::FX_PATH_NS {
namespace {

// Every op that refuses no pixel: the generic driver's vector step (KeyedVector: the select by the
// key, without a branch), four vectors a loop step over pointers that move, so that each vector's
// addresses are a load's and a store's constant offsets and the loop's count and compare come once
// for four vectors (the generic loop's index took two address computations a vector, and V8 keeps
// the loop's shape). Rows of one vector (small sprites) keep the generic driver's form.
template <class Op, bool Swapped> struct KeyedUnrolled {
    static_assert(!Refusing<Op>);
    static void Run(const FxRows& r, const FxRowTerms& t) {
        if (r.width == kLanes) return KeyedVectors<Op, Swapped>::Run(r, t);
        const Op op(t);
        const std::uint16_t key16 = t.key; // read once: the stores could alias t
        const V key = Splat<V>(key16);
        ForRows(r, [&](const std::uint16_t* s, std::uint16_t* d, std::int32_t w) {
            for (const std::uint16_t* const end = s + (w & -(4 * kLanes)); s != end;
                 s += 4 * kLanes, d += 4 * kLanes) {
                KeyedVector<Swapped>(op, Load(s), key, d);
                KeyedVector<Swapped>(op, Load(s + kLanes), key, d + kLanes);
                KeyedVector<Swapped>(op, Load(s + 2 * kLanes), key, d + 2 * kLanes);
                KeyedVector<Swapped>(op, Load(s + 3 * kLanes), key, d + 3 * kLanes);
            }
            for (const std::uint16_t* const end = s + (w & (3 * kLanes)); s != end; s += kLanes, d += kLanes)
                KeyedVector<Swapped>(op, Load(s), key, d);
            KeyedPixels<Swapped>(op, s, d, w % kLanes, key16);
        });
    }
};

template <class Op, bool Swapped>
using Keyed = std::conditional_t<Refusing<Op>, KeyedVectors<Op, Swapped>, KeyedUnrolled<Op, Swapped>>;

} // namespace
} // namespace fx::FX_PATH_NS
