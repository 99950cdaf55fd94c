// Lumora FX — the vector toolkit of the row bodies: 16-bit lanes, one pixel per lane, written with
// the compiler's vector extensions. Each simd/*.cpp unit is compiled three times: without -mavx2 the
// vectors are 128 bits (SSE2, 8 pixels) and the unit's tables land in fx::sse2, with -mavx2 they are
// 256 bits (16 pixels) in fx::avx2, with -mavx512bw 512 bits (32 pixels) in fx::avx512, where the
// keyed bodies load and store under a lane mask. Everything here has internal linkage, so the
// compilations never share a function.
#pragma once

#include <immintrin.h>

#include <concepts>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "fx_simd.h"

#if defined(__AVX512BW__)
#define FX_SIMD_NS avx512
#define FX_VEC_BYTES 64
#elif defined(__AVX2__)
#define FX_SIMD_NS avx2
#define FX_VEC_BYTES 32
#else
#define FX_SIMD_NS sse2
#define FX_VEC_BYTES 16
#endif

namespace fx::FX_SIMD_NS {
namespace {

constexpr std::int32_t kLanes = FX_VEC_BYTES / 2;
typedef std::uint16_t V __attribute__((vector_size(FX_VEC_BYTES))); // pixels or channels
typedef std::int16_t M __attribute__((vector_size(FX_VEC_BYTES)));  // lane masks: 0 or all ones
// Bits: not 0 where a lane of the mask is set (movemask); MinS: signed minimum (channel values are
// small); MulHi: (a × b) >> 16, unsigned.
#if defined(__AVX512BW__)
using Raw = __m512i;
inline unsigned Bits(M m) { return static_cast<unsigned>(_mm512_movepi16_mask(__builtin_bit_cast(Raw, m))); }
inline V MinS(V a, V b) { return __builtin_bit_cast(V, _mm512_min_epi16(__builtin_bit_cast(Raw, a), __builtin_bit_cast(Raw, b))); }
inline V MulHi(V a, V b) { return __builtin_bit_cast(V, _mm512_mulhi_epu16(__builtin_bit_cast(Raw, a), __builtin_bit_cast(Raw, b))); }
#elif defined(__AVX2__)
using Raw = __m256i;
inline unsigned Bits(M m) { return static_cast<unsigned>(_mm256_movemask_epi8(__builtin_bit_cast(Raw, m))); }
inline V MinS(V a, V b) { return __builtin_bit_cast(V, _mm256_min_epi16(__builtin_bit_cast(Raw, a), __builtin_bit_cast(Raw, b))); }
inline V MulHi(V a, V b) { return __builtin_bit_cast(V, _mm256_mulhi_epu16(__builtin_bit_cast(Raw, a), __builtin_bit_cast(Raw, b))); }
#else
using Raw = __m128i;
inline unsigned Bits(M m) { return static_cast<unsigned>(_mm_movemask_epi8(__builtin_bit_cast(Raw, m))); }
inline V MinS(V a, V b) { return __builtin_bit_cast(V, _mm_min_epi16(__builtin_bit_cast(Raw, a), __builtin_bit_cast(Raw, b))); }
inline V MulHi(V a, V b) { return __builtin_bit_cast(V, _mm_mulhi_epu16(__builtin_bit_cast(Raw, a), __builtin_bit_cast(Raw, b))); }
#endif

inline V Load(const std::uint16_t* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void Store(std::uint16_t* p, V v) { std::memcpy(p, &v, sizeof v); }
inline V Splat(std::uint32_t x) { return V{} + static_cast<std::uint16_t>(x); }
// Lanes of `m` set: b, others: a.
inline V Select(M m, V b, V a) { return m ? b : a; }

// Channels of a pixel in lanes, and back. 565: RRRRRGGGGGGBBBBB; 555: xRRRRRGGGGGBBBBB (bit 15 is
// dropped by R and written as 0 by Pack).
struct Ch565 {
    static constexpr int redShift = 11;
    static constexpr std::uint16_t redMask = 0xF800, greenMask = 0x07E0;
    static constexpr std::uint16_t greenMax = 63;
    static V R(V p) { return p >> 11; }
    static V G(V p) { return (p >> 5) & 63; }
    static V B(V p) { return p & 31; }
    static V Pack(V r, V g, V b) { return (r << 11) | (g << 5) | b; }
};
struct Ch555 {
    static constexpr int redShift = 10;
    static constexpr std::uint16_t redMask = 0x7C00, greenMask = 0x03E0;
    static constexpr std::uint16_t greenMax = 31;
    static V R(V p) { return (p >> 10) & 31; }
    static V G(V p) { return (p >> 5) & 31; }
    static V B(V p) { return p & 31; }
    static V Pack(V r, V g, V b) { return (r << 10) | (g << 5) | b; }
};

// An operation that cannot do some lanes exactly names them in Refuse(s); the body stops before
// such a vector and the scalar kernel takes it.
template <class Op>
concept Refusing = requires(const Op& op, V s) {
    { op.Refuse(s) } -> std::same_as<M>;
};
// An operation whose result does not depend on d derives from FromSource; with masked stores its
// keyed body never loads the destination.
struct FromSource {};
template <class Op> constexpr bool SourceOnly() { return std::is_base_of_v<FromSource, Op>; }

#if defined(__AVX512BW__)
// d = op(s, d) under every source pixel that is not t.key. The lanes of key pixels are masked off
// both the destination load and the store, so a key pixel neither reads nor writes its
// destination pixel, and an operation of s alone reads no destination at all. The row's tail is
// one more vector under a shorter mask (masked-off lanes touch no memory), except for an operation
// that refuses lanes, which leaves the tail to the scalar kernel.
template <class Op> std::int32_t Keyed(const std::uint16_t* s, std::uint16_t* d, std::int32_t w, const FxRowTerms& t) {
    const Op op(t);
    const Raw key = _mm512_set1_epi16(static_cast<short>(t.key));
    const auto draw = [&](std::int32_t i, __mmask32 lanes) {
        const Raw sr = _mm512_maskz_loadu_epi16(lanes, s + i);
        const __mmask32 put = _mm512_mask_cmpneq_epi16_mask(lanes, sr, key);
        const V sv = __builtin_bit_cast(V, sr);
        V dv{};
        if constexpr (!SourceOnly<Op>()) dv = __builtin_bit_cast(V, _mm512_maskz_loadu_epi16(put, d + i));
        _mm512_mask_storeu_epi16(d + i, put, __builtin_bit_cast(Raw, op(sv, dv)));
    };
    std::int32_t i = 0;
    for (; i + kLanes <= w; i += kLanes) {
        if constexpr (Refusing<Op>) {
            const V sv = Load(s + i);
            if (Bits(op.Refuse(sv) & (sv != Splat(t.key))) != 0) return i;
        }
        draw(i, ~__mmask32{0});
    }
    if constexpr (!Refusing<Op>) {
        if (i < w) {
            draw(i, static_cast<__mmask32>((1u << (w - i)) - 1u));
            i = w;
        }
    }
    return i;
}
#else
// d = op(s, d) under every source pixel that is not t.key: every vector reads d, selects and
// stores back, without a branch on the key (at the edges of key areas branches mispredict often
// enough to cost more than the destination reads they would save).
template <class Op> std::int32_t Keyed(const std::uint16_t* s, std::uint16_t* d, std::int32_t w, const FxRowTerms& t) {
    const Op op(t);
    const V key = Splat(t.key);
    std::int32_t i = 0;
    for (; i + kLanes <= w; i += kLanes) {
        const V sv = Load(s + i);
        const M isKey = sv == key;
        if constexpr (Refusing<Op>) {
            if (Bits(op.Refuse(sv) & ~isKey) != 0) break;
        }
        const V dv = Load(d + i);
        Store(d + i, Select(isKey, dv, op(sv, dv)));
    }
    return i;
}
#endif

// d = op(s, d) for every pixel.
template <class Op> std::int32_t Plain(const std::uint16_t* s, std::uint16_t* d, std::int32_t w, const FxRowTerms& t) {
    const Op op(t);
    std::int32_t i = 0;
    for (; i + kLanes <= w; i += kLanes) Store(d + i, op(Load(s + i), Load(d + i)));
    return i;
}

// share(p) = Σ (p >> k) & term_k over the terms in Set (bit k − 1: term k); the others are 0.
template <unsigned Set> struct Shares {
    V m[4];
    explicit Shares(const FxRowTerms& t) : m{Splat(t.mask[0]), Splat(t.mask[1]), Splat(t.mask[2]), Splat(t.mask[3])} {}
    V operator()(V p) const {
        V r{};
        if constexpr ((Set & 1u) != 0) r += (p >> 1) & m[0];
        if constexpr ((Set & 2u) != 0) r += (p >> 2) & m[1];
        if constexpr ((Set & 4u) != 0) r += (p >> 3) & m[2];
        if constexpr ((Set & 8u) != 0) r += (p >> 4) & m[3];
        return r;
    }
};

// The 16 bodies of a keyed op over the term sets, Op<Set>.
template <template <unsigned> class Op, std::size_t... Set>
constexpr FxTermBodies KeyedTermTable(std::index_sequence<Set...>) {
    return {Keyed<Op<static_cast<unsigned>(Set)>>...};
}
template <template <unsigned> class Op> constexpr FxTermBodies KeyedTerms() {
    return KeyedTermTable<Op>(std::make_index_sequence<16>{});
}

} // namespace
} // namespace fx::FX_SIMD_NS
