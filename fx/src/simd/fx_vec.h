// Lumora FX — the toolkit of the pixel-loop paths, for the path being compiled.
//
// An op (simd/ops/*.h) holds one formula, written once as a template over the word type W: either
// `Word`, a 32-bit scalar word holding one pixel, or `V`, a vector of 16-bit lanes holding one
// pixel each. Every lane value an op computes stays below 2^16, except sums that the pixel keeps
// mod 2^16 and that nothing shifts down again, so a scalar word and a lane give the same pixel.
//
// simd/fx_bodies.cpp is compiled once per path of fx/src/fx_paths.h, in namespace fx::<path>
// (FX_PATH_NS), with FX_PATH_<PATH> defined and the path's instruction-set file (FX_PATH_ISA,
// simd/isa/<path>.h) included here: the word and, on a vector path, the vector with their
// primitives. The pixels after the last whole vector of a row run one at a time with the same op.
// Everything here has internal linkage, so the compilations never share a function.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "fx_format.h"
#include "fx_kernels.h"

#if !defined(FX_PATH_NS) || !defined(FX_PATH_ISA)
#error "compiled as one path of fx/src/fx_paths.h: the build defines FX_PATH_NS and FX_PATH_ISA"
#endif

#include FX_PATH_ISA // the word, and the vector where the path has one

#include "byte_order.h"
#include "channels.h"
#include "drivers.h"
#include "gather.h"
#include "pairs.h"
