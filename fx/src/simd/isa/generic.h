// Lumora FX — the generic path's primitives: 128-bit vectors of eight pixels in GCC / clang vector
// extensions only, no instruction set's intrinsics. The compiler lowers them to whatever the target
// has (on x86-64 its SSE2 baseline, on RISC-V the vector extension: isa/rvv.h). A new instruction set
// starts as a copy of this file and replaces the forms its own instructions do better.
#pragma once

#define FX_VEC_BYTES 16

#include "vector.h"

namespace fx::FX_PATH_NS {
namespace {

typedef std::uint32_t Wide __attribute__((vector_size(FX_VEC_BYTES * 2)));

// Bits: not 0 where a lane of the mask is set.
// A reduction where the compiler has one (clang: vredor on RVV), else one lane move per lane.
inline unsigned Bits(M m) {
#if defined(__has_builtin)
#if __has_builtin(__builtin_reduce_or)
#define FX_GENERIC_REDUCE_OR 1
#endif
#endif
#if defined(FX_GENERIC_REDUCE_OR)
    return static_cast<std::uint16_t>(__builtin_reduce_or(m));
#else
    unsigned any = 0;
    for (std::int32_t k = 0; k < kLanes; ++k)
        any |= m[k] != 0 ? 1u : 0u;
    return any;
#endif
}
// Min: of channel values (below 2^15, so the unsigned minimum is the signed one); MinU: unsigned.
inline V Min(V a, V b) {
    return a < b ? a : b;
}
inline V MinU(V a, V b) {
    return a < b ? a : b;
}
// a + b at most 2^16 − 1.
inline V AddSat(V a, V b) {
    const V sum = a + b;
    return sum < a ? ~V{} : sum;
}
// (a × b) >> 16 of the lanes, through 32-bit lanes.
inline V MulHi(V a, V b) {
    return __builtin_convertvector(
        (__builtin_convertvector(a, Wide) * __builtin_convertvector(b, Wide)) >> 16, V);
}
inline V SwapBytes(V p) {
    return (p << 8) | (p >> 8);
}

// ---- pixels of 4 and 3 bytes ------------------------------------------------------------------------
// SplitBytes4 / SplitBytes3 (isa/vector.h says what they give): the generic forms.
inline void SplitBytes4(const std::uint8_t* p, V& c0, V& c1, V& c2, V& c3) {
    SplitBytes4Generic(p, c0, c1, c2, c3);
}
inline void SplitBytes3(const std::uint8_t* p, V& c0, V& c1, V& c2) {
    SplitBytes3Generic(p, c0, c1, c2);
}

} // namespace
} // namespace fx::FX_PATH_NS
