// Lumora FX — the SSE2 path's primitives (x86-64's baseline): 128-bit vectors of eight pixels.
#pragma once

#define FX_VEC_BYTES 16
#define FX_VEC_OWN_WIDE_PRODUCT 1
#include <immintrin.h>

#include "vector.h"

namespace fx::FX_PATH_NS {
namespace {

using Raw = __m128i;
// Bits: not 0 where a lane of the mask is set (movemask); Min: signed minimum; MulHi: unsigned.
inline unsigned Bits(M m) {
    return static_cast<unsigned>(_mm_movemask_epi8(__builtin_bit_cast(Raw, m)));
}
inline V Min(V a, V b) {
    return __builtin_bit_cast(V, _mm_min_epi16(__builtin_bit_cast(Raw, a), __builtin_bit_cast(Raw, b)));
}
inline V MulHi(V a, V b) {
    return __builtin_bit_cast(V, _mm_mulhi_epu16(__builtin_bit_cast(Raw, a), __builtin_bit_cast(Raw, b)));
}
// SSE2 has no unsigned 16-bit minimum: a − (a − b saturated at 0).
inline V MinU(V a, V b) {
    return a - __builtin_bit_cast(V, _mm_subs_epu16(__builtin_bit_cast(Raw, a), __builtin_bit_cast(Raw, b)));
}
inline V AddSat(V a, V b) {
    return __builtin_bit_cast(V, _mm_adds_epu16(__builtin_bit_cast(Raw, a), __builtin_bit_cast(Raw, b)));
}
// SSE2 has no byte shuffle: the 16-bit rotate by 8 (two shifts and an or).
inline V SwapBytes(V p) {
    return (p << 8) | (p >> 8);
}

// ---- transform walks: 64-bit lanes ----
// The 64-bit products of the lanes' low 32 bits (pmuludq).
inline Addresses WideProduct(Addresses a, Addresses b) {
    return __builtin_bit_cast(Addresses,
                              _mm_mul_epu32(__builtin_bit_cast(__m128i, a), __builtin_bit_cast(__m128i, b)));
}

} // namespace
} // namespace fx::FX_PATH_NS
