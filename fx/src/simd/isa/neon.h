// Lumora FX — the NEON (Advanced SIMD) path's primitives: 128-bit vectors of eight pixels, on
// AArch64 and on 32-bit ARM. On 32-bit ARM only this path's compilation may use NEON (the rest of
// the library runs on processors without it), so it turns NEON on for what follows here.
#pragma once

#if !defined(__aarch64__)
#pragma GCC target("fpu=neon")
#endif

#define FX_VEC_BYTES 16
#include <arm_neon.h>

#include "vector.h"

#if __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "MulHi below takes the high halves of the products as the odd 16-bit lanes (little-endian)"
#endif

namespace fx::FX_PATH_NS {
namespace {

// NEON has no movemask: Bits is not 0 where a lane of the mask is set (the largest lane; 32-bit ARM
// has no across-vector maximum, so two pairwise maxima of the 32-bit halves). Min: signed minimum,
// as on x86. MulHi: the widened products of the low and high four lanes, and their high halves.
inline unsigned Bits(M m) {
#if defined(__aarch64__)
    return vmaxvq_u16(__builtin_bit_cast(uint16x8_t, m));
#else
    const uint32x4_t w = __builtin_bit_cast(uint32x4_t, m);
    const uint32x2_t p = vpmax_u32(vget_low_u32(w), vget_high_u32(w));
    return vget_lane_u32(vpmax_u32(p, p), 0);
#endif
}
inline V Min(V a, V b) {
    return __builtin_bit_cast(V,
                              vminq_s16(__builtin_bit_cast(int16x8_t, a), __builtin_bit_cast(int16x8_t, b)));
}
inline V MulHi(V a, V b) {
    const uint16x8_t x = __builtin_bit_cast(uint16x8_t, a), y = __builtin_bit_cast(uint16x8_t, b);
    const uint32x4_t low = vmull_u16(vget_low_u16(x), vget_low_u16(y));
#if defined(__aarch64__)
    const uint32x4_t high = vmull_high_u16(x, y);
    return __builtin_bit_cast(V, vuzp2q_u16(vreinterpretq_u16_u32(low), vreinterpretq_u16_u32(high)));
#else
    const uint32x4_t high = vmull_u16(vget_high_u16(x), vget_high_u16(y));
    return __builtin_bit_cast(V, vcombine_u16(vshrn_n_u32(low, 16), vshrn_n_u32(high, 16)));
#endif
}
inline V SwapBytes(V p) {
    return __builtin_bit_cast(V, vrev16q_u8(__builtin_bit_cast(uint8x16_t, p)));
}
inline V MinU(V a, V b) {
    return __builtin_bit_cast(
        V, vminq_u16(__builtin_bit_cast(uint16x8_t, a), __builtin_bit_cast(uint16x8_t, b)));
}
inline V AddSat(V a, V b) {
    return __builtin_bit_cast(
        V, vqaddq_u16(__builtin_bit_cast(uint16x8_t, a), __builtin_bit_cast(uint16x8_t, b)));
}

// ---- pixels of 4 and 3 bytes ------------------------------------------------------------------------
// SplitBytes4 / SplitBytes3 (isa/vector.h says what they give): the structure loads (ld4, ld3 of
// eight pixels) deinterleave the bytes, each widened to its lane.
inline void SplitBytes4(const std::uint8_t* p, V& c0, V& c1, V& c2, V& c3) {
    const uint8x8x4_t b = vld4_u8(p);
    c0 = __builtin_bit_cast(V, vmovl_u8(b.val[0]));
    c1 = __builtin_bit_cast(V, vmovl_u8(b.val[1]));
    c2 = __builtin_bit_cast(V, vmovl_u8(b.val[2]));
    c3 = __builtin_bit_cast(V, vmovl_u8(b.val[3]));
}
inline void SplitBytes3(const std::uint8_t* p, V& c0, V& c1, V& c2) {
    const uint8x8x3_t b = vld3_u8(p);
    c0 = __builtin_bit_cast(V, vmovl_u8(b.val[0]));
    c1 = __builtin_bit_cast(V, vmovl_u8(b.val[1]));
    c2 = __builtin_bit_cast(V, vmovl_u8(b.val[2]));
}

} // namespace
} // namespace fx::FX_PATH_NS
