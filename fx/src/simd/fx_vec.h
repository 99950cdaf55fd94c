// Lumora FX — the vector toolkit of the row bodies: 16-bit lanes, one pixel per lane, written with
// the compiler's vector extensions. Each simd/*.cpp unit is compiled twice: without -mavx2 the
// vectors are 128 bits (SSE2, 8 pixels) and the unit's tables land in fx::sse2, with -mavx2 they are
// 256 bits (16 pixels) in fx::avx2. Everything here has internal linkage, so the two compilations
// never share a function.
#pragma once

#include <immintrin.h>

#include <concepts>
#include <cstdint>
#include <cstring>
#include <utility>

#include "fx_simd.h"

#if defined(__AVX2__)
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
// Bits: one bit per byte of a mask (movemask); MinS: signed minimum (channel values are small);
// MulHi: (a × b) >> 16, unsigned.
#if defined(__AVX2__)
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
