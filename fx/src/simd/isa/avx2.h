// Lumora FX — the AVX2 path's primitives: 256-bit vectors of sixteen pixels.
#pragma once

#define FX_VEC_BYTES 32
#define FX_VEC_OWN_WIDE_PRODUCT 1
#include <immintrin.h>

#include "vector.h"

namespace fx::FX_PATH_NS {
namespace {

using Raw = __m256i;
// Bits: not 0 where a lane of the mask is set (movemask); Min: signed minimum; MulHi: unsigned.
inline unsigned Bits(M m) {
    return static_cast<unsigned>(_mm256_movemask_epi8(__builtin_bit_cast(Raw, m)));
}
inline V Min(V a, V b) {
    return __builtin_bit_cast(V, _mm256_min_epi16(__builtin_bit_cast(Raw, a), __builtin_bit_cast(Raw, b)));
}
inline V MulHi(V a, V b) {
    return __builtin_bit_cast(V, _mm256_mulhi_epu16(__builtin_bit_cast(Raw, a), __builtin_bit_cast(Raw, b)));
}
inline V MinU(V a, V b) {
    return __builtin_bit_cast(V, _mm256_min_epu16(__builtin_bit_cast(Raw, a), __builtin_bit_cast(Raw, b)));
}
inline V AddSat(V a, V b) {
    return __builtin_bit_cast(V, _mm256_adds_epu16(__builtin_bit_cast(Raw, a), __builtin_bit_cast(Raw, b)));
}
inline V SwapBytes(V p) {
    const Raw order = _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14, 1, 0, 3, 2, 5, 4,
                                       7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
    return __builtin_bit_cast(V, _mm256_shuffle_epi8(__builtin_bit_cast(Raw, p), order));
}

// ---- transform walks: 64-bit lanes ----
// The 64-bit products of the lanes' low 32 bits (pmuludq).
inline Addresses WideProduct(Addresses a, Addresses b) {
    return __builtin_bit_cast(
        Addresses, _mm256_mul_epu32(__builtin_bit_cast(__m256i, a), __builtin_bit_cast(__m256i, b)));
}

} // namespace
} // namespace fx::FX_PATH_NS
