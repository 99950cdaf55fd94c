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
// The byte-wise saturating sum and the lanes' saturating differences, unsigned and signed
// (channels.h, FX_VEC_SAT_BYTES).
#define FX_VEC_SAT_BYTES 1
inline V AddSatBytes(V a, V b) {
    return __builtin_bit_cast(V, _mm_adds_epu8(__builtin_bit_cast(Raw, a), __builtin_bit_cast(Raw, b)));
}
inline V SubSat(V a, V b) {
    return __builtin_bit_cast(V, _mm_subs_epu16(__builtin_bit_cast(Raw, a), __builtin_bit_cast(Raw, b)));
}
inline V SubSatSigned(V a, V b) {
    return __builtin_bit_cast(V, _mm_subs_epi16(__builtin_bit_cast(Raw, a), __builtin_bit_cast(Raw, b)));
}
// SSE2 has no byte shuffle: the 16-bit rotate by 8 (two shifts and an or).
inline V SwapBytes(V p) {
    return (p << 8) | (p >> 8);
}

// ---- pixels of 4 and 3 bytes ------------------------------------------------------------------------
// SplitBytes4 / SplitBytes3 (isa/vector.h says what they give). SSE2 has no byte shuffle: the 4-byte
// pixels' bytes 0 and 2 (masked) and 1 and 3 (shifted down) pack with unsigned saturation into
// 16-bit lanes of two bytes each, which split as any pixel's channels do. The 3-byte pixels are
// first spread to four bytes each: pixel k of four starts at byte 3k, so the register shifted up by
// k bytes holds it in its 32-bit lane k, and four masks keep each lane's three bytes.
inline void SplitBytes4(const std::uint8_t* p, V& c0, V& c1, V& c2, V& c3) {
    const Raw a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const Raw b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const Raw even = _mm_set1_epi16(0xFF);
    // Bytes 0 | 2 << 8 and 1 | 3 << 8 of every pixel.
    const V b02 = __builtin_bit_cast(V, _mm_packus_epi16(_mm_and_si128(a, even), _mm_and_si128(b, even)));
    const V b13 = __builtin_bit_cast(V, _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8)));
    c0 = b02 & 0xFF;
    c2 = b02 >> 8;
    c1 = b13 & 0xFF;
    c3 = b13 >> 8;
}
// The four 3-byte pixels in bytes 0..11 of v as four 32-bit words (their top bytes 0).
inline Raw SpreadThree(Raw v) {
    const Raw low3 = _mm_setr_epi32(0xFFFFFF, 0, 0, 0);
    return _mm_or_si128(
        _mm_or_si128(_mm_and_si128(v, low3), _mm_and_si128(_mm_slli_si128(v, 1), _mm_slli_si128(low3, 4))),
        _mm_or_si128(_mm_and_si128(_mm_slli_si128(v, 2), _mm_slli_si128(low3, 8)),
                     _mm_and_si128(_mm_slli_si128(v, 3), _mm_slli_si128(low3, 12))));
}
inline void SplitBytes3(const std::uint8_t* p, V& c0, V& c1, V& c2) {
    // Pixels 0-3 in bytes 0..11 of the first 16 bytes, 4-7 in bytes 4..15 of the 16 from byte 8.
    const Raw a = SpreadThree(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    const Raw b = SpreadThree(_mm_srli_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8)), 4));
    const Raw even = _mm_set1_epi16(0xFF);
    const V b02 = __builtin_bit_cast(V, _mm_packus_epi16(_mm_and_si128(a, even), _mm_and_si128(b, even)));
    const V b1 = __builtin_bit_cast(V, _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8)));
    c0 = b02 & 0xFF;
    c2 = b02 >> 8;
    c1 = b1; // byte 3 of the spread words is 0
}

// ---- transform walks: 64-bit lanes ----
// The 64-bit products of the lanes' low 32 bits (pmuludq).
inline Addresses WideProduct(Addresses a, Addresses b) {
    return __builtin_bit_cast(Addresses,
                              _mm_mul_epu32(__builtin_bit_cast(__m128i, a), __builtin_bit_cast(__m128i, b)));
}

} // namespace
} // namespace fx::FX_PATH_NS
