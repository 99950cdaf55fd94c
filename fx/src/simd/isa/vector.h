// Lumora FX — what every vector path shares, for the width its instruction-set file sets
// (FX_VEC_BYTES): the vector of 16-bit lanes holding one pixel each, its lane masks, loads, stores
// and the lane select (GCC / clang vector extensions), and the shifts by a constant unless the
// instruction set has forms of its own (FX_VEC_OWN_SHIFTS).
#pragma once

#include <cstdint>
#include <cstring>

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
