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

// ---- pixels of 4 and 3 bytes ------------------------------------------------------------------------
// SplitBytes4 / SplitBytes3 (isa/vector.h says what they give), as on AVX2 with four 128-bit
// quarters: the byte shuffle works within each quarter, so the 32 pixels are loaded as x = pixels
// 0-3 | 8-11 | 16-19 | 24-27 and y = 4-7 | 12-15 | 20-23 | 28-31; a shuffle gathers byte k of a
// quarter's four pixels into one 64-bit eighth (as 16-bit lanes), and the eighths of x and y then
// join in pixel order.
inline Raw QuartersAt(const std::uint8_t* p, std::ptrdiff_t q0, std::ptrdiff_t q1, std::ptrdiff_t q2,
                      std::ptrdiff_t q3) {
    const auto at = [p](std::ptrdiff_t o) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + o));
    };
    Raw v = _mm512_zextsi128_si512(at(q0));
    v = _mm512_inserti32x4(v, at(q1), 1);
    v = _mm512_inserti32x4(v, at(q2), 2);
    return _mm512_inserti32x4(v, at(q3), 3);
}
// The shuffle of every quarter: bytes a, a + s, a + 2s, a + 3s (16-bit lanes, high bytes 0) and the
// same from b; o is added in the last quarter.
struct Gather4 {
    alignas(64) std::uint8_t index[64];
    constexpr Gather4(int a, int b, int s, int o) : index{} {
        for (int q = 0; q < 4; ++q)
            for (int k = 0; k < 4; ++k) {
                const int add = q == 3 ? o : 0;
                index[16 * q + 2 * k] = static_cast<std::uint8_t>(a + k * s + add);
                index[16 * q + 2 * k + 1] = 0x80; // top bit set: 0
                index[16 * q + 8 + 2 * k] = static_cast<std::uint8_t>(b + k * s + add);
                index[16 * q + 9 + 2 * k] = 0x80;
            }
    }
    Raw operator()(Raw v) const { return _mm512_shuffle_epi8(v, _mm512_load_si512(index)); }
};
inline constexpr Gather4 kBytes01Of4{0, 1, 4, 0}, kBytes23Of4{2, 3, 4, 0};
inline constexpr Gather4 kBytes01Of3{0, 1, 3, 0}, kBytes2Of3{2, 2, 3, 0};
inline constexpr Gather4 kBytes01Of3Last{0, 1, 3, 4}, kBytes2Of3Last{2, 2, 3, 4};
// The low (high) 64 bits of every 128-bit quarter of x, each beside those of y (vpunpcklqdq /
// vpunpckhqdq, as shuffles: gcc 12's intrinsics of them warn of an undefined operand).
typedef std::uint64_t Quads __attribute__((vector_size(64)));
inline V JoinLow(Raw x, Raw y) {
    return __builtin_bit_cast(V, __builtin_shufflevector(__builtin_bit_cast(Quads, x),
                                                         __builtin_bit_cast(Quads, y), 0, 8, 2, 10, 4, 12, 6,
                                                         14));
}
inline V JoinHigh(Raw x, Raw y) {
    return __builtin_bit_cast(V, __builtin_shufflevector(__builtin_bit_cast(Quads, x),
                                                         __builtin_bit_cast(Quads, y), 1, 9, 3, 11, 5, 13, 7,
                                                         15));
}
inline void SplitBytes4(const std::uint8_t* p, V& c0, V& c1, V& c2, V& c3) {
    const Raw x = QuartersAt(p, 0, 32, 64, 96), y = QuartersAt(p, 16, 48, 80, 112);
    const Raw x01 = kBytes01Of4(x), y01 = kBytes01Of4(y), x23 = kBytes23Of4(x), y23 = kBytes23Of4(y);
    c0 = JoinLow(x01, y01);
    c1 = JoinHigh(x01, y01);
    c2 = JoinLow(x23, y23);
    c3 = JoinHigh(x23, y23);
}
// Pixels 0-3, 8-11, 16-19, 24-27 start at bytes 0, 24, 48, 72 and 4-7, 12-15, 20-23 at 12, 36, 60;
// pixels 28-31 are read from byte 80 (their bytes 4..15 there), so nothing past the 96 bytes is read.
inline void SplitBytes3(const std::uint8_t* p, V& c0, V& c1, V& c2) {
    const Raw x = QuartersAt(p, 0, 24, 48, 72), y = QuartersAt(p, 12, 36, 60, 80);
    const Raw x01 = kBytes01Of3(x), y01 = kBytes01Of3Last(y), x2 = kBytes2Of3(x), y2 = kBytes2Of3Last(y);
    c0 = JoinLow(x01, y01);
    c1 = JoinHigh(x01, y01);
    c2 = JoinLow(x2, y2);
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
