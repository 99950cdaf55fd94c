// Lumora FX — what every vector path shares, for the width its instruction-set file sets
// (FX_VEC_BYTES): the vector of 16-bit lanes holding one pixel each, its lane masks, loads, stores
// and the lane select (GCC / clang vector extensions), and the shifts by a constant unless the
// instruction set has forms of its own (FX_VEC_OWN_SHIFTS).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "scalar.h"

#if !defined(FX_VEC_BYTES) || FX_VEC_BYTES <= 0
#error "an instruction-set file sets its vector width (FX_VEC_BYTES) before this"
#endif

namespace fx::FX_PATH_NS {
namespace {

constexpr std::int32_t kLanes = FX_VEC_BYTES / 2;
typedef std::uint16_t V __attribute__((vector_size(FX_VEC_BYTES))); // pixels or channels
typedef std::int16_t M __attribute__((vector_size(FX_VEC_BYTES)));  // lane masks: 0 or all ones

inline V Load(const std::uint16_t* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void Store(std::uint16_t* p, V v) {
    std::memcpy(p, &v, sizeof v);
}
// Lanes of `m` set: b, others: a.
inline V Select(M m, V b, V a) {
    return m ? b : a;
}

#if !defined(FX_VEC_OWN_SHIFTS)
// v >> n and v << n (a lane keeps its low 16 bits).
template <int N> inline V ShiftDown(V v) {
    if constexpr (N == 0)
        return v;
    else
        return v >> N;
}
template <int N> inline V ShiftUp(V v) {
    if constexpr (N == 0)
        return v;
    else
        return v << N;
}
#endif

#if !defined(FX_VEC_OWN_VARIABLE_SHIFTS)
// v >> n for a count known only at run time (0..15), the same count in every lane.
inline V ShiftDownBy(V v, int n) {
    return v >> n;
}
#endif

// ---- pixels of 4 and 3 bytes: the generic forms --------------------------------------------------
// SplitBytes4 / SplitBytes3 (every instruction-set file defines them, with these forms or its own):
// kLanes pixels of 4 (3) bytes at p, exactly 4 × kLanes (3 × kLanes) bytes read, as byte k of
// every pixel widened to its lane, k = 0..3 (0..2). Here by whole-vector shuffles: the 16-bit
// halves of the 4-byte pixels sorted into two vectors, or the bytes of the 3-byte pixels widened
// and every third lane gathered from three vectors.

typedef std::uint8_t ByteLanes __attribute__((vector_size(kLanes))); // one byte a lane

// kLanes bytes at p, each widened to its lane.
inline V LoadByteLanes(const std::uint8_t* p) {
    ByteLanes b;
    std::memcpy(&b, p, sizeof b);
    return __builtin_convertvector(b, V);
}

// Lane 3i + K of the 3 × kLanes lanes of a, b, c (in that order), for every lane i.
template <std::size_t K, std::size_t... I> inline V EveryThirdLane(V a, V b, V c, std::index_sequence<I...>) {
    constexpr std::size_t n = kLanes;
    const V ab = __builtin_shufflevector(a, b, (3 * I + K < 2 * n ? 3 * I + K : 0)...);
    return __builtin_shufflevector(ab, c, (3 * I + K < 2 * n ? I : 3 * I + K - n)...);
}
// The even and the odd lanes of a then b.
template <std::size_t... I> inline V EvenLanes(V a, V b, std::index_sequence<I...>) {
    return __builtin_shufflevector(a, b, (2 * I)...);
}
template <std::size_t... I> inline V OddLanes(V a, V b, std::index_sequence<I...>) {
    return __builtin_shufflevector(a, b, (2 * I + 1)...);
}

inline void SplitBytes4Generic(const std::uint8_t* p, V& c0, V& c1, V& c2, V& c3) {
    V first, second; // the 16-bit halves: bytes 0 | 1 << 8, then 2 | 3 << 8, of each pixel
    std::memcpy(&first, p, sizeof first);
    std::memcpy(&second, p + sizeof first, sizeof second);
    const V low = EvenLanes(first, second, std::make_index_sequence<kLanes>{});
    const V high = OddLanes(first, second, std::make_index_sequence<kLanes>{});
    c0 = low & 0xFF;
    c1 = low >> 8;
    c2 = high & 0xFF;
    c3 = high >> 8;
}
inline void SplitBytes3Generic(const std::uint8_t* p, V& c0, V& c1, V& c2) {
    const V a = LoadByteLanes(p), b = LoadByteLanes(p + kLanes), c = LoadByteLanes(p + 2 * kLanes);
    c0 = EveryThirdLane<0>(a, b, c, std::make_index_sequence<kLanes>{});
    c1 = EveryThirdLane<1>(a, b, c, std::make_index_sequence<kLanes>{});
    c2 = EveryThirdLane<2>(a, b, c, std::make_index_sequence<kLanes>{});
}

// ---- transform walks: 64-bit lanes ----
// Addresses: 64-bit lanes. WideProduct(a, b): the 64-bit products of the lanes' low 32 bits, for
// operands below 2^32 (the compilers make a whole 64-bit product of a plain a * b).
typedef std::uint64_t Addresses __attribute__((vector_size(FX_VEC_BYTES)));
#if !defined(FX_VEC_OWN_WIDE_PRODUCT)
inline Addresses WideProduct(Addresses a, Addresses b) {
    return a * b;
}
#endif

} // namespace
} // namespace fx::FX_PATH_NS
