// Lumora FX — the Helium (MVE, ARMv8.1-M) path's primitives: 128-bit vectors of eight pixels on
// Cortex-M55 class processors. The vector extensions' forms compile to MVE instructions; the
// across-vector maximum, the minima, the saturating add, the high half of a product and the byte
// swap are single MVE instructions here (the generic forms would go lane by lane through core
// registers or through 32-bit products).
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

// ---- pixels of 4 and 3 bytes ------------------------------------------------------------------------
// SplitBytes4 / SplitBytes3 (isa/vector.h says what they give): the generic forms.
inline void SplitBytes4(const std::uint8_t* p, V& c0, V& c1, V& c2, V& c3) {
    SplitBytes4Generic(p, c0, c1, c2, c3);
}
inline void SplitBytes3(const std::uint8_t* p, V& c0, V& c1, V& c2) {
    SplitBytes3Generic(p, c0, c1, c2);
}

} // namespace
} // namespace fx::FX_PATH_NS
