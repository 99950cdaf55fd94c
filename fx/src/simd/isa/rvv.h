// Lumora FX — the RISC-V vector (RVV 1.0) path's primitives: the generic path's vector extension
// forms (isa/generic.h), compiled by clang with -march=rv64gcv and a least vector length of 128
// bits (each vector is one register at 8 lanes of 16 bits, on any longer vector length too). clang
// turns the minima, the saturating add and the high half of a product into vminu, vsaddu and
// vmulhu by itself, the any-lane test into a reduction (vredor), and the byte splits' shuffles into
// vrgather and vslide.
#pragma once

#if !defined(__clang__)
#error "the RVV path is compiled by clang (gcc 12 has no code generation for the vector extension)"
#endif

#include "generic.h"
