// Lumora FX — the RISC-V vector (RVV 1.0) path's primitives: 128-bit vectors of eight pixels, the
// vector extensions' forms compiled by clang with -march=rv64gcv and a least vector length of 128
// bits (each vector is one register at 8 lanes of 16 bits, on any longer vector length too). clang
// turns the generic forms of the minima, the saturating add and the high half of a product into
// vminu, vsaddu and vmulhu by itself; only the any-lane test needs its own form, a reduction
// (vredor) in place of one lane move per lane.
#pragma once

#if !defined(__clang__)
#error "the RVV path is compiled by clang (gcc 12 has no code generation for the vector extension)"
#endif

#define FX_VEC_BYTES 16

#include "vector.h"

namespace fx::FX_PATH_NS {
namespace {

typedef std::uint32_t Wide __attribute__((vector_size(FX_VEC_BYTES * 2)));

// Bits: not 0 where a lane of the mask is set.
inline unsigned Bits(M m) {
    return static_cast<std::uint16_t>(__builtin_reduce_or(m));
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
// SplitBytes4 / SplitBytes3 (isa/vector.h says what they give): the generic forms (clang makes
// their shuffles vrgather and vslide).
inline void SplitBytes4(const std::uint8_t* p, V& c0, V& c1, V& c2, V& c3) {
    SplitBytes4Generic(p, c0, c1, c2, c3);
}
inline void SplitBytes3(const std::uint8_t* p, V& c0, V& c1, V& c2) {
    SplitBytes3Generic(p, c0, c1, c2);
}

} // namespace
} // namespace fx::FX_PATH_NS
