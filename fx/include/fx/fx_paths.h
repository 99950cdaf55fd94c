// Lumora FX — the pixel-loop paths, one row each. FxPath, kFxPaths and FxPathName (fx/fx.h), the
// C interface's FX_PATH_* constants (fx/fx_c.h), the paths each target builds and their processor
// checks (fx/src/fx_kernels.h, fx/src/fx_path.cpp), the build's compilations and flags
// (fx/CMakeLists.txt reads the rows of this file) and the tests' own processor checks all come
// from this list. It is C as well as C++ (fx/fx_c.h includes it).
//
//   X(name, Enum, NAME, value, Target, "flags", Check)
//   name    what --fx-path= takes; the namespace of the path's compilation of
//           fx/src/simd/fx_bodies.cpp, whose instruction-set file is fx/src/simd/isa/<name>.h
//   Enum    its FxPath enumerator, whose value stays (a new path takes the next free value)
//   NAME    name in capitals: its C constant is FX_PATH_<NAME>, of the same value
//   Target  the targets that build it: AnyTarget, X86_64, ArmLinux (AArch64, and 32-bit ARM
//           Linux), X86_64OrArmLinux, ArmMve (bare-metal ARMv8.1-M with the integer vector
//           extension: Cortex-M55, M85), ArmDsp (32-bit ARM with the DSP extension's SIMD32
//           instructions: Cortex-M4, M7, M33, M55, and every ARMv7-A Linux), Riscv64Clang
//           (64-bit RISC-V Linux built by clang, the compiler with code generation for the
//           vector extension),
//           WasmSimd (WebAssembly built with -msimd128 throughout: a
//           module with SIMD instructions does not validate where the engine lacks them, so the
//           scalar WebAssembly build holds none at all and the SIMD build is a build of its own)
//   flags   the compile flags of its compilation
//   Check   whether the processor runs it: Always, or the library's FxHas<Check>()
//
// The rows run least preferred first: the library starts on the last one the processor runs. The
// generic path (vector extensions only, none of an instruction set's own forms) comes first, so
// the library never starts on it; it runs where it is asked for (FxSetPath, --fx-path=generic). A
// new instruction set starts from it: a copy of its file under the new name, and a row here.
//
// One row per line, `X(` first: the build parses these lines.
#pragma once

#define FX_PATH_LIST(X)                                                                                      \
    X(generic, Generic, GENERIC, 5, X86_64OrArmLinux, "", Always)                                            \
    X(scalar, Scalar, SCALAR, 0, AnyTarget, "", Always)                                                      \
    X(dsp, Dsp, DSP, 9, ArmDsp, "", Always)                                                                  \
    X(sse2, Sse2, SSE2, 1, X86_64, "-msse2", Always)                                                         \
    X(avx2, Avx2, AVX2, 2, X86_64, "-mavx2", Avx2)                                                           \
    X(avx512, Avx512, AVX512, 3, X86_64, "-mavx512bw", Avx512)                                               \
    X(neon, Neon, NEON, 4, ArmLinux, "", Neon)                                                               \
    X(mve, Mve, MVE, 6, ArmMve, "", Always)                                                                  \
    X(rvv, Rvv, RVV, 7, Riscv64Clang, "-march=rv64gcv -mllvm -riscv-v-vector-bits-min=128", Rvv)             \
    X(wasm128, Wasm128, WASM128, 8, WasmSimd, "-msimd128", Always)

// FX_PATH_IF_BUILT(Target, ...): the tokens after Target where this target builds the path, else
// nothing.
#define FX_PATH_IF_BUILT(target, ...) FX_PATH_ON_##target(__VA_ARGS__)
#define FX_PATH_ON_AnyTarget(...) __VA_ARGS__
#if defined(__wasm_simd128__)
#define FX_PATH_ON_WasmSimd(...) __VA_ARGS__
#else
#define FX_PATH_ON_WasmSimd(...)
#endif
#if defined(__x86_64__) || defined(_M_X64)
#define FX_PATH_ON_X86_64(...) __VA_ARGS__
#define FX_PATH_ON_ArmLinux(...)
#define FX_PATH_ON_X86_64OrArmLinux(...) __VA_ARGS__
#elif defined(__aarch64__) || (defined(__arm__) && defined(__linux__))
#define FX_PATH_ON_X86_64(...)
#define FX_PATH_ON_ArmLinux(...) __VA_ARGS__
#define FX_PATH_ON_X86_64OrArmLinux(...) __VA_ARGS__
#else
#define FX_PATH_ON_X86_64(...)
#define FX_PATH_ON_ArmLinux(...)
#define FX_PATH_ON_X86_64OrArmLinux(...)
#endif
// Helium: the whole program is compiled for the processor, so its vector instructions are there.
#if defined(__ARM_FEATURE_MVE) && (__ARM_FEATURE_MVE & 1) && !defined(__linux__)
#define FX_PATH_ON_ArmMve(...) __VA_ARGS__
#else
#define FX_PATH_ON_ArmMve(...)
#endif
// The DSP extension (SIMD32), likewise part of what the whole program is compiled for, unless the
// build leaves the path out (LUMORA_FX_DSP=OFF).
#if defined(__arm__) && defined(__ARM_FEATURE_SIMD32) && !defined(LUMORA_FX_NO_DSP)
#define FX_PATH_ON_ArmDsp(...) __VA_ARGS__
#else
#define FX_PATH_ON_ArmDsp(...)
#endif
#if defined(__riscv) && __riscv_xlen == 64 && defined(__linux__) && defined(__clang__)
#define FX_PATH_ON_Riscv64Clang(...) __VA_ARGS__
#else
#define FX_PATH_ON_Riscv64Clang(...)
#endif
