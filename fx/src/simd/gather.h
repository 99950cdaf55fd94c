// Lumora FX — the rotation's gathers (FxGatherRun): the pixels at a row's offsets in one buffer,
// with 32-bit gathers on AVX2 and AVX-512, and with 16-bit loads into the lanes of a vector on the
// x86 paths (and WebAssembly SIMD's, from isa/wasm128.h); the other paths have neither, and the
// walk reads the pixels one at a time.
#pragma once

#include <cstdint>
#include <utility>

#include "fx_kernels.h"

namespace fx::FX_PATH_NS {
namespace {

#if defined(FX_PATH_AVX2) || defined(FX_PATH_AVX512)
// 32-bit gathers at the byte offsets (at offset - 2 with `high`), the pixel kept from each word and
// the words narrowed to 16 bits; the last pixels one at a time.
inline void GatherPixels(const std::uint8_t* row, const std::int32_t* offset, std::int32_t count,
                         std::uint16_t* out, bool high) {
    const std::uint8_t* base = high ? row - 2 : row;
    const int shift = high ? 16 : 0;
    std::int32_t k = 0;
#if defined(FX_PATH_AVX512)
    for (; k + 16 <= count; k += 16) {
        // The zeroing forms: the plain ones start from an undefined vector that gcc 12 warns about.
        constexpr __mmask16 all = 0xFFFF;
        const __m512i at = _mm512_loadu_si512(offset + k);
        const __m512i words = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), all, at, base, 1);
        const __m512i pixels = _mm512_maskz_srli_epi32(all, words, static_cast<unsigned>(shift));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), _mm512_maskz_cvtepi32_epi16(all, pixels));
    }
#else
    const __m256i low = _mm256_set1_epi32(0xFFFF);
    for (; k + 16 <= count; k += 16) {
        const auto gather = [&](std::int32_t from) {
            const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(offset + from));
            const __m256i words = _mm256_i32gather_epi32(reinterpret_cast<const int*>(base), at, 1);
            return _mm256_and_si256(_mm256_srl_epi32(words, _mm_cvtsi32_si128(shift)), low);
        };
        // packus interleaves the 128-bit halves of its two inputs; the permutation puts them back.
        const __m256i both = _mm256_packus_epi32(gather(k), gather(k + 8));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), _mm256_permute4x64_epi64(both, 0xD8));
    }
#endif
    for (; k < count; ++k)
        out[k] = Load16(row + offset[k]);
}
constexpr FxGatherRun GatherRun() {
    return &GatherPixels;
}
#else
constexpr FxGatherRun GatherRun() {
    return nullptr;
} // the walk reads the pixels one at a time
#endif

#if defined(FX_PATH_SSE2) || defined(FX_PATH_AVX2) || defined(FX_PATH_AVX512)
// Eight pixels a turn, each 16-bit load straight into its lane (pinsrw from memory), the eight
// stored at once: two memory accesses a pixel (its offset, its pixel) where loading into the
// buffer takes three, and exactly the pixel's own bytes read. The last pixels one at a time.
template <std::size_t... L>
inline __m128i LoadLanes(const std::uint8_t* row, const std::int32_t* at, std::index_sequence<L...>) {
    __m128i v = _mm_cvtsi32_si128(Load16(row + at[0]));
    ((v = _mm_insert_epi16(v, Load16(row + at[L + 1]), static_cast<int>(L + 1))), ...);
    return v;
}
inline void LanePixels(const std::uint8_t* row, const std::int32_t* offset, std::int32_t count,
                       std::uint16_t* out, bool) {
    std::int32_t k = 0;
    for (; k + 8 <= count; k += 8)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k),
                         LoadLanes(row, offset + k, std::make_index_sequence<7>{}));
    for (; k < count; ++k)
        out[k] = Load16(row + offset[k]);
}
constexpr FxGatherRun LaneRun() {
    return &LanePixels;
}
#elif !defined(FX_VEC_OWN_LANE_LOADS) // else the instruction-set file's (isa/wasm128.h)
constexpr FxGatherRun LaneRun() {
    return nullptr;
} // the walk loads the pixels into its buffer one at a time
#endif

#if defined(FX_PATH_SSE2) || defined(FX_PATH_AVX2)
// The pixels at row[n] + at[0..8) for each of N rows, one 16-bit load into each lane: an offset
// read once serves every row (the rows of a strip share their column offsets).
template <std::size_t N, std::size_t... L>
[[gnu::always_inline]] inline void LoadLanesOfRows(const std::uint8_t* const* row, const std::int32_t* at,
                                                   __m128i (&v)[N], std::index_sequence<L...>) {
    for (std::size_t n = 0; n < N; ++n)
        v[n] = _mm_cvtsi32_si128(Load16(row[n] + at[0]));
    const auto insert = [&]<int Lane>() __attribute__((always_inline)) {
        const std::int32_t o = at[Lane];
        for (std::size_t n = 0; n < N; ++n)
            v[n] = _mm_insert_epi16(v[n], Load16(row[n] + o), Lane);
    };
    (insert.template operator()<static_cast<int>(L + 1)>(), ...);
}
// A vector of source pixels for each of N rows at at[0..kLanes): eight lanes per 128 bits (on AVX2
// two independent chains of inserts, joined). Inlined: as a call, gcc returned the vectors through
// the stack.
template <std::size_t N>
[[gnu::always_inline]] inline void LaneVectors(const std::uint8_t* const* row, const std::int32_t* at,
                                               V (&v)[N]) {
    constexpr auto seven = std::make_index_sequence<7>{};
    __m128i low[N];
    LoadLanesOfRows<N>(row, at, low, seven);
#if defined(FX_PATH_AVX2)
    __m128i high[N];
    LoadLanesOfRows<N>(row, at + 8, high, seven);
    for (std::size_t n = 0; n < N; ++n)
        v[n] = __builtin_bit_cast(V, _mm256_set_m128i(high[n], low[n]));
#else
    for (std::size_t n = 0; n < N; ++n)
        v[n] = __builtin_bit_cast(V, low[n]);
#endif
}
#endif
#if defined(FX_PATH_SSE2) || defined(FX_PATH_AVX2) || defined(FX_VEC_OWN_LANE_LOADS)
// The keyed driver's vector (KeyedVector) on source pixels straight from their lanes, N rows of a
// strip at a time; the last pixels one at a time.
template <class Op, bool Swapped, std::size_t N>
void LaneRows(const std::uint8_t* const* row, std::uint8_t* const* dst, const std::int32_t* offset,
              std::int32_t count, const FxRowTerms& t) {
    const Op op(t);
    const std::uint16_t key16 = t.key;
    const V key = Splat<V>(key16);
    std::uint16_t* d[N];
    for (std::size_t n = 0; n < N; ++n)
        d[n] = reinterpret_cast<std::uint16_t*>(dst[n]);
    std::int32_t k = 0;
    for (; k + kLanes <= count; k += kLanes) {
        V v[N];
        LaneVectors<N>(row, offset + k, v); // every load before the stores, which could alias them
        for (std::size_t n = 0; n < N; ++n)
            KeyedVector<Swapped>(op, v[n], key, d[n] + k);
    }
    for (; k < count; ++k) {
        const std::int32_t o = offset[k];
        for (std::size_t n = 0; n < N; ++n) {
            const Word p = Load16(row[n] + o);
            if (p != key16) d[n][k] = Pixel<Swapped>(op, p, d[n] + k);
        }
    }
}
template <class Op, bool Swapped>
void LaneBody(const std::uint8_t* const* row, std::uint8_t* const* dst, std::int32_t rows,
              const std::int32_t* offset, std::int32_t count, const FxRowTerms& t) {
    if (rows == 2)
        LaneRows<Op, Swapped, 2>(row, dst, offset, count, t);
    else
        LaneRows<Op, Swapped, 1>(row, dst, offset, count, t);
}
template <class Op, bool Swapped> constexpr FxLaneBody LaneBodyOf() {
    return &LaneBody<Op, Swapped>;
}
#else
template <class Op, bool Swapped> constexpr FxLaneBody LaneBodyOf() {
    return nullptr;
} // the walk reads a run into its buffer and draws it with the kernel's body
#endif

} // namespace
} // namespace fx::FX_PATH_NS
