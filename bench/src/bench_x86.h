// Whether this build has the x86 instructions the copiers and the processor check use (CPUID, MMX,
// x87 64-bit integer moves) through GCC-style inline assembly and intrinsics.
#pragma once

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define LUMORA_BENCH_X86 1
#include <cpuid.h>
#include <mmintrin.h>
#else
#define LUMORA_BENCH_X86 0
#endif
