// Lumora FX — the pixel-loop paths: which table of bodies the calls use (FxSetPath, FxActiveBodies).
#include <atomic>
#include <iterator>

#if defined(__arm__) && defined(__linux__)
#include <asm/hwcap.h> // HWCAP_NEON
#include <sys/auxv.h>  // getauxval
#elif defined(__riscv) && defined(__linux__)
#include <sys/auxv.h> // getauxval
#endif

#include "alpha_kernels.h"
#include "fx_internal.h"
#include "transform_kernels.h"

namespace fx {

namespace {

// The processor checks of the list's Check column (fx/fx_paths.h).
bool FxHasAlways() {
    return true;
}
#if defined(__x86_64__) || defined(_M_X64)
bool FxHasAvx2() {
    return __builtin_cpu_supports("avx2");
}
// The AVX-512 bodies are compiled with -mavx512bw (which brings AVX-512F).
bool FxHasAvx512() {
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
}
#elif defined(__aarch64__)
// Advanced SIMD is part of every AArch64 processor.
bool FxHasNeon() {
    return true;
}
#elif defined(__arm__) && defined(__linux__)
// 32-bit ARM: the NEON bodies run only where the kernel reports NEON (HWCAP_NEON); the rest of the
// library runs without it.
bool FxHasNeon() {
    return (getauxval(AT_HWCAP) & HWCAP_NEON) != 0;
}
#elif defined(__riscv) && defined(__linux__)
// RISC-V Linux: the RVV bodies (compiled with -march=rv64gcv) run only where the kernel reports the
// vector extension, as the bit of its letter; the rest of the library is RV64GC.
[[maybe_unused]] bool FxHasRvv() {
    return (getauxval(AT_HWCAP) & (1ul << ('V' - 'A'))) != 0;
}
#endif

struct Path {
    FxPath path;
    const FxBodyTable* bodies;
    bool (*supported)(); // the processor has the instructions
};

// The paths this target builds, least preferred first.
#define FX_PATH_ROW(name, path, cname, value, target, flags, check)                                          \
    FX_PATH_IF_BUILT(target, {FxPath::path, &name::kBodies, FxHas##check}, )
constexpr Path kPaths[] = {FX_PATH_LIST(FX_PATH_ROW)};
#undef FX_PATH_ROW
// The alpha bodies of each row of kPaths, apart: only a program that draws an alpha source or
// converts links them (the linker keeps this array, and the bodies it names, for
// FxActiveAlphaBodies alone).
#define FX_PATH_ALPHA(name, path, cname, value, target, ...) FX_PATH_IF_BUILT(target, &name::kAlphaBodies, )
constexpr const FxAlphaBodyTable* kAlphaBodiesOf[] = {FX_PATH_LIST(FX_PATH_ALPHA)};
#undef FX_PATH_ALPHA
static_assert(std::size(kAlphaBodiesOf) == std::size(kPaths));
// The transform walks likewise: only a program that calls the transform call links them.
#define FX_PATH_WALKS(name, path, cname, value, target, ...)                                                 \
    FX_PATH_IF_BUILT(target, &name::kTransformWalks, )
constexpr const FxTransformWalks* kTransformWalksOf[] = {FX_PATH_LIST(FX_PATH_WALKS)};
#undef FX_PATH_WALKS
static_assert(std::size(kTransformWalksOf) == std::size(kPaths));

const Path* Find(FxPath path) {
    for (const Path& p : kPaths)
        if (p.path == path && p.supported()) return &p;
    return nullptr;
}

// The last path of the list that the processor runs (the scalar path runs everywhere).
const Path* Fastest() {
    const Path* best = &kPaths[0];
    for (const Path& p : kPaths)
        if (p.supported()) best = &p;
    return best;
}

// The path FxSetPath chose, else the fastest the processor has, found on first use. Two
// constant-initialised atomics rather than a local static, which would need a guard from the C++
// runtime, and plain stores only (no read-modify-write, which ARMv6-M lacks): threads that meet
// gFastest unset all store the same path, and FxSetPath's choice is never overwritten by them.
constinit std::atomic<const Path*> gChosen{nullptr};
constinit std::atomic<const Path*> gFastest{nullptr};

// The first use's look for the fastest path, apart from Current: every call after it reads two
// atomics and saves no registers.
[[gnu::noinline]] const Path* FindFastest() {
    const Path* fastest = Fastest();
    gFastest.store(fastest, std::memory_order_relaxed);
    return fastest;
}

const Path* Current() {
    if (const Path* chosen = gChosen.load(std::memory_order_relaxed)) return chosen;
    if (const Path* fastest = gFastest.load(std::memory_order_relaxed)) return fastest;
    return FindFastest();
}

} // namespace

bool FxPathSupported(FxPath path) {
    return Find(path) != nullptr;
}

HRESULT FxSetPath(FxPath path) {
    const Path* p = Find(path);
    if (!p) return DDERR_INVALIDPARAMS;
    gChosen.store(p, std::memory_order_relaxed);
    return DD_OK;
}

FxPath FxGetPath() {
    return Current()->path;
}

const FxAlphaBodyTable& FxActiveAlphaBodies() {
    return *kAlphaBodiesOf[static_cast<std::size_t>(Current() - kPaths)];
}

const FxTransformWalks& FxActiveTransformWalks() {
    return *kTransformWalksOf[static_cast<std::size_t>(Current() - kPaths)];
}

const FxBodyTable& FxActiveBodies() {
    return *Current()->bodies;
}

} // namespace fx
