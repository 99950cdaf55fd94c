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

// ---- channel products (channels.h): scalar.h's two words of channels apart, in 32-bit lanes ------
// Eight pixels are four 32-bit lanes of two: each lane takes one product by the weight for the
// red and blue of its left pixel and the green of its right one, another for the rest (vmul by a
// core register, vrev32 swapping the lanes' halves), where 16-bit lanes took a high product for
// red and blue and one for green, each with its factor.
#define FX_VEC_OWN_PRODUCTS 1
typedef std::uint32_t PixelPairs __attribute__((vector_size(16)));
template <> struct Halves<PixelPairs> {
    [[gnu::always_inline]] static PixelPairs Swapped(PixelPairs x) {
        return __builtin_bit_cast(PixelPairs, vrev32q_u16(__builtin_bit_cast(uint16x8_t, x)));
    }
};
template <std::uint32_t Apart> using VectorProducts = ApartPairs<Apart, PixelPairs>;
[[gnu::always_inline]] inline PixelPairs Times(PixelPairs x, std::uint32_t w) { // vmul by a core register
    return __builtin_bit_cast(PixelPairs, vmulq_n_u32(__builtin_bit_cast(uint32x4_t, x), w));
}
template <class C, class Weight>
[[gnu::always_inline]] inline VectorProducts<C::apart> Scaled(V p, const Weight& w) {
    const PixelPairs x = __builtin_bit_cast(PixelPairs, p);
    return {{Times(x & C::apart, w.w)}, {Times(Halves<PixelPairs>::Swapped(x) & C::apart, w.w)}};
}
template <class C, std::uint16_t Each, std::uint32_t Apart>
[[gnu::always_inline]] inline VectorProducts<Apart> SumRoundingEach(VectorProducts<Apart> a,
                                                                    VectorProducts<Apart> b) {
    return ApartPairsSum<C::template Apart<Each>>(a, b);
}
template <class C> [[gnu::always_inline]] inline V Join(VectorProducts<C::apart> a) {
    return __builtin_bit_cast(V, JoinPairs(a));
}
template <class C>
[[gnu::always_inline]] inline V JoinSaturated(VectorProducts<C::apart> a, VectorProducts<C::apart> b) {
    return __builtin_bit_cast(V, JoinPairsSaturated(a, b));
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
