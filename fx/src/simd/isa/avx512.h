// Lumora FX — the AVX-512BW path's primitives: 512-bit vectors of 32 pixels. The 512-bit shifts
// issue on one port and the multiplies on two, so the shifts by a constant are multiplies here.
#pragma once

#define FX_VEC_BYTES 64
#define FX_VEC_OWN_SHIFTS 1
#define FX_VEC_OWN_WIDE_PRODUCT 1
#include <immintrin.h>

#include "vector.h"

namespace fx::FX_PATH_NS {
namespace {

using Raw = __m512i;
// Bits: not 0 where a lane of the mask is set (movemask); Min: signed minimum; MulHi: unsigned.
inline unsigned Bits(M m) {
    return static_cast<unsigned>(_mm512_movepi16_mask(__builtin_bit_cast(Raw, m)));
}
inline V Min(V a, V b) {
    return __builtin_bit_cast(V, _mm512_min_epi16(__builtin_bit_cast(Raw, a), __builtin_bit_cast(Raw, b)));
}
inline V MulHi(V a, V b) {
    return __builtin_bit_cast(V, _mm512_mulhi_epu16(__builtin_bit_cast(Raw, a), __builtin_bit_cast(Raw, b)));
}
inline V MinU(V a, V b) {
    return __builtin_bit_cast(V, _mm512_min_epu16(__builtin_bit_cast(Raw, a), __builtin_bit_cast(Raw, b)));
}
inline V AddSat(V a, V b) {
    return __builtin_bit_cast(V, _mm512_adds_epu16(__builtin_bit_cast(Raw, a), __builtin_bit_cast(Raw, b)));
}
inline V MulLo(V a, V b) {
    return __builtin_bit_cast(V, _mm512_mullo_epi16(__builtin_bit_cast(Raw, a), __builtin_bit_cast(Raw, b)));
}
inline V SwapBytes(V p) {
    const Raw order = _mm512_set4_epi32(0x0E0F0C0D, 0x0A0B0809, 0x06070405, 0x02030001);
    return __builtin_bit_cast(V, _mm512_shuffle_epi8(__builtin_bit_cast(Raw, p), order));
}

// v >> n and v << n (a lane keeps its low 16 bits): the high and the low half of v × 2^(16 − n)
// and v × 2^n.
template <int N> inline V ShiftDown(V v) {
    if constexpr (N == 0)
        return v;
    else
        return MulHi(v, Splat<V>(1u << (16 - N)));
}
template <int N> inline V ShiftUp(V v) {
    if constexpr (N == 0)
        return v;
    else {
        // The compiler turns a multiply by a known power of two back into the shift: hide the factor.
        V factor = Splat<V>(1u << N);
        __asm__("" : "+v"(factor));
        return MulLo(v, factor);
    }
}

// ---- transform walks: 64-bit lanes ----
// The 64-bit products of the lanes' low 32 bits (pmuludq; the zeroing form: the plain one starts
// from an undefined vector that gcc 12 warns about).
inline Addresses WideProduct(Addresses a, Addresses b) {
    return __builtin_bit_cast(Addresses, _mm512_maskz_mul_epu32(0xFF, __builtin_bit_cast(__m512i, a),
                                                                __builtin_bit_cast(__m512i, b)));
}

} // namespace
} // namespace fx::FX_PATH_NS
