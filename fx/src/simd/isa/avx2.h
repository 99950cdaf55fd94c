// Lumora FX — the AVX2 path's primitives: 256-bit vectors of sixteen pixels.
#pragma once

#define FX_VEC_BYTES 32
#define FX_VEC_OWN_WIDE_PRODUCT 1
#define FX_VEC_OWN_PLACED_BYTES 1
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
// The byte-wise saturating sum and the lanes' saturating differences, unsigned and signed
// (channels.h, FX_VEC_SAT_BYTES).
#define FX_VEC_SAT_BYTES 1
inline V AddSatBytes(V a, V b) {
    return __builtin_bit_cast(V, _mm256_adds_epu8(__builtin_bit_cast(Raw, a), __builtin_bit_cast(Raw, b)));
}
inline V SubSat(V a, V b) {
    return __builtin_bit_cast(V, _mm256_subs_epu16(__builtin_bit_cast(Raw, a), __builtin_bit_cast(Raw, b)));
}
inline V SubSatSigned(V a, V b) {
    return __builtin_bit_cast(V, _mm256_subs_epi16(__builtin_bit_cast(Raw, a), __builtin_bit_cast(Raw, b)));
}
inline V SwapBytes(V p) {
    const Raw order = _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14, 1, 0, 3, 2, 5, 4,
                                       7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
    return __builtin_bit_cast(V, _mm256_shuffle_epi8(__builtin_bit_cast(Raw, p), order));
}

// ---- pixels of 4 and 3 bytes ------------------------------------------------------------------------
// SplitBytes4 / SplitBytes3 (isa/vector.h says what they give). The byte shuffle works within each
// 128-bit half, so the sixteen pixels are loaded as x = pixels 0-3 | 8-11 and y = 4-7 | 12-15: a
// shuffle gathers byte k of a half's four pixels into one 64-bit quarter (as 16-bit lanes), and the
// quarters of x and y then join in pixel order (x's, then y's, in each half).
inline Raw HalvesAt(const std::uint8_t* low, const std::uint8_t* high) {
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
}
// Bytes a, a + s, a + 2s, a + 3s (16-bit lanes, high bytes 0) and the same from b, per half; o is
// added in the high half.
constexpr char kZero = -1; // a shuffle index with its top bit set gives 0
inline Raw Gather4(int a, int b, int s, int o) {
    const auto at = [](int i) { return static_cast<char>(i); };
    return _mm256_setr_epi8(at(a), kZero, at(a + s), kZero, at(a + 2 * s), kZero, at(a + 3 * s), kZero, at(b),
                            kZero, at(b + s), kZero, at(b + 2 * s), kZero, at(b + 3 * s), kZero, at(a + o),
                            kZero, at(a + s + o), kZero, at(a + 2 * s + o), kZero, at(a + 3 * s + o), kZero,
                            at(b + o), kZero, at(b + s + o), kZero, at(b + 2 * s + o), kZero,
                            at(b + 3 * s + o), kZero);
}
inline V JoinLow(Raw x, Raw y) {
    return __builtin_bit_cast(V, _mm256_unpacklo_epi64(x, y));
}
inline V JoinHigh(Raw x, Raw y) {
    return __builtin_bit_cast(V, _mm256_unpackhi_epi64(x, y));
}
inline void SplitBytes4(const std::uint8_t* p, V& c0, V& c1, V& c2, V& c3) {
    const Raw x = HalvesAt(p, p + 32), y = HalvesAt(p + 16, p + 48);
    const Raw first = Gather4(0, 1, 4, 0), second = Gather4(2, 3, 4, 0);
    const Raw x01 = _mm256_shuffle_epi8(x, first), y01 = _mm256_shuffle_epi8(y, first);
    const Raw x23 = _mm256_shuffle_epi8(x, second), y23 = _mm256_shuffle_epi8(y, second);
    c0 = JoinLow(x01, y01);
    c1 = JoinHigh(x01, y01);
    c2 = JoinLow(x23, y23);
    c3 = JoinHigh(x23, y23);
}
// Pixels 0-3, 8-11, 4-7 start at bytes 0, 24, 12; pixels 12-15 are read from byte 32 (their bytes
// 4..15 there), so nothing past the 48 bytes is read.
inline void SplitBytes3(const std::uint8_t* p, V& c0, V& c1, V& c2) {
    const Raw x = HalvesAt(p, p + 24), y = HalvesAt(p + 12, p + 32);
    const Raw x01 = _mm256_shuffle_epi8(x, Gather4(0, 1, 3, 0)),
              y01 = _mm256_shuffle_epi8(y, Gather4(0, 1, 3, 4));
    const Raw x2 = _mm256_shuffle_epi8(x, Gather4(2, 2, 3, 0)),
              y2 = _mm256_shuffle_epi8(y, Gather4(2, 2, 3, 4));
    c0 = JoinLow(x01, y01);
    c1 = JoinHigh(x01, y01);
    c2 = JoinLow(x2, y2);
}

// ---- whole 32-bit pixels weighed into 16-bit ones ----------------------------------------------------
// PlacedBytes4<Keep, W0, W1, W2, Scale, Swapped>(p): kLanes pixels of 4 bytes b0..b3 at p (exactly
// 4 × kLanes bytes read), each as the bits 8..23 of ((b0 & k0) × W0 + (b1 & k1) × W1) × Scale +
// (b2 & k2) × W2 × 16384, Keep = k2 k1 k0 as bytes 2..0 (b3 is dropped), the sum below 2^24; with
// Swapped its two bytes are given the other way round. pmaddubsw weighs the byte pairs (b0, b1)
// and (b2, b3), pmaddwd joins each pixel's two pair sums. In the host's order the sums are shifted
// down and packed (packusdw takes pixels 0-3 | 8-11 and 4-7 | 12-15 per half); swapped, a byte
// shuffle takes bytes 2 and 1 of the four pixels of each half into its low quarter (the first
// eight pixels) or its high quarter (the second eight) and a blend joins them, as cheap as the
// shift and pack but for the swap it saves. vpermq puts the quarters in order.
template <std::uint32_t Keep, int W0, int W1, int W2, int Scale, bool Swapped>
inline V PlacedBytes4(const std::uint8_t* p) {
    static_assert(Keep <= 0xFFFFFFu && W0 < 128 && W1 < 128 && W2 < 128 && Scale < 32768);
    static_assert(255 * (W0 + W1) < 32768 && 255 * W2 < 32768, "a pair sum is a signed 16-bit value");
    const Raw keep = _mm256_set1_epi32(static_cast<int>(Keep));
    const Raw bytes = _mm256_set1_epi32(W0 | W1 << 8 | W2 << 16);
    const Raw pairs = _mm256_set1_epi32(Scale | 16384 << 16);
    const auto sums = [&](const std::uint8_t* q) {
        return _mm256_madd_epi16(
            _mm256_maddubs_epi16(_mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const Raw*>(q)), keep),
                                 bytes),
            pairs);
    };
    Raw joined;
    if constexpr (Swapped) {
        constexpr char z = kZero;
#define FX_PLACED_QUARTER 2, 1, 6, 5, 10, 9, 14, 13
#define FX_EMPTY_QUARTER z, z, z, z, z, z, z, z
        const Raw first =
            _mm256_setr_epi8(FX_PLACED_QUARTER, FX_EMPTY_QUARTER, FX_PLACED_QUARTER, FX_EMPTY_QUARTER);
        const Raw second =
            _mm256_setr_epi8(FX_EMPTY_QUARTER, FX_PLACED_QUARTER, FX_EMPTY_QUARTER, FX_PLACED_QUARTER);
#undef FX_PLACED_QUARTER
#undef FX_EMPTY_QUARTER
        joined = _mm256_blend_epi32(_mm256_shuffle_epi8(sums(p), first),
                                    _mm256_shuffle_epi8(sums(p + 32), second), 0xCC);
    } else {
        joined = _mm256_packus_epi32(_mm256_srli_epi32(sums(p), 8), _mm256_srli_epi32(sums(p + 32), 8));
    }
    return __builtin_bit_cast(V, _mm256_permute4x64_epi64(joined, 0xD8));
}

// ---- pixels of 4 bytes as byte pairs: the rounding and dithering conversions ----------------------
// SplitBytes4Pairs(p, pairs, third): kLanes pixels of 4 bytes b0..b3 at p as 16-bit lanes b0 | b1 << 8
// and b2 (b3 is dropped), in pixel order: a byte shuffle takes a half's four pixels apart into its
// low quarter (the pairs) and its high quarter (b2), the halves loaded as in SplitBytes4.
#define FX_VEC_OWN_BYTE_PAIRS 1
inline void SplitBytes4Pairs(const std::uint8_t* p, V& pairs, V& third) {
    const Raw x = HalvesAt(p, p + 32), y = HalvesAt(p + 16, p + 48);
    constexpr char z = kZero;
    const Raw order = _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, 2, z, 6, z, 10, z, 14, z, 0, 1, 4, 5, 8, 9,
                                       12, 13, 2, z, 6, z, 10, z, 14, z);
    const Raw xs = _mm256_shuffle_epi8(x, order), ys = _mm256_shuffle_epi8(y, order);
    pairs = JoinLow(xs, ys);
    third = JoinHigh(xs, ys);
}
// Every lane's low byte × Low + its high byte × High (pmaddubsw: the bytes unsigned, each sum below
// 2^15).
template <int Low, int High> inline V WeighBytePairs(V v) {
    static_assert(Low >= 0 && High >= 0 && 255 * (Low + High) < 32768);
    return __builtin_bit_cast(V,
                              _mm256_maddubs_epi16(__builtin_bit_cast(Raw, v),
                                                   _mm256_set1_epi16(static_cast<short>(Low | High << 8))));
}

// ---- transform walks ----
// A vector of the eight pixels at low, then the eight at high: the second half inserted from
// memory (one instruction; built from two loaded halves, the compilers join them with a slower
// cross-lane permute).
#define FX_VEC_OWN_TWO_GROUPS 1
inline V TwoGroupsAt(const std::uint8_t* low, const std::uint8_t* high) {
    return __builtin_bit_cast(V, HalvesAt(low, high));
}

// The 64-bit products of the lanes' low 32 bits (pmuludq).
inline Addresses WideProduct(Addresses a, Addresses b) {
    return __builtin_bit_cast(
        Addresses, _mm256_mul_epu32(__builtin_bit_cast(__m256i, a), __builtin_bit_cast(__m256i, b)));
}

// The dot products of 32-bit lanes' 16-bit halves, low × low + high × high (pmaddwd; every half
// below 2^15).
#define FX_VEC_OWN_PAIR_DOT 1
typedef std::uint32_t PairLanes __attribute__((vector_size(32)));
inline PairLanes PairDot(PairLanes p, PairLanes w) {
    return __builtin_bit_cast(
        PairLanes, _mm256_madd_epi16(__builtin_bit_cast(__m256i, p), __builtin_bit_cast(__m256i, w)));
}

} // namespace
} // namespace fx::FX_PATH_NS
