// Lumora FX — the pixel-loop paths: which table of bodies the calls use (FxSetPath, FxActiveBodies).
#include <atomic>

#if defined(__arm__) && defined(__linux__)
#include <asm/hwcap.h> // HWCAP_NEON
#include <sys/auxv.h>  // getauxval
#endif

#include "fx_internal.h"

namespace fx {

namespace {

bool FxAlways() { return true; }
#if defined(__x86_64__) || defined(_M_X64)
bool FxHasAvx2() { return __builtin_cpu_supports("avx2"); }
// The AVX-512 bodies are compiled with -mavx512bw (which brings AVX-512F).
bool FxHasAvx512() { return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw"); }
#elif defined(__arm__) && defined(__linux__)
// The NEON bodies are compiled with -mfpu=neon; the rest of the library runs without it.
bool FxHasNeon() { return (getauxval(AT_HWCAP) & HWCAP_NEON) != 0; }
#endif

struct Path {
    FxPath path;
    const FxBodyTable* bodies;
    bool (*supported)(); // the processor has the instructions
};

#define FX_PATH_ROW(ns, path, supported) {FxPath::path, &ns::kBodies, supported},
constexpr Path kPaths[] = {FX_PATHS(FX_PATH_ROW)};
#undef FX_PATH_ROW

const Path* Find(FxPath path) {
    for (const Path& p : kPaths)
        if (p.path == path && p.supported()) return &p;
    return nullptr;
}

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

const Path* Current() {
    if (const Path* chosen = gChosen.load(std::memory_order_relaxed)) return chosen;
    const Path* fastest = gFastest.load(std::memory_order_relaxed);
    if (!fastest) {
        fastest = Fastest();
        gFastest.store(fastest, std::memory_order_relaxed);
    }
    return fastest;
}

} // namespace

bool FxPathSupported(FxPath path) { return Find(path) != nullptr; }

HRESULT FxSetPath(FxPath path) {
    const Path* p = Find(path);
    if (!p) return DDERR_INVALIDPARAMS;
    gChosen.store(p, std::memory_order_relaxed);
    return DD_OK;
}

FxPath FxGetPath() { return Current()->path; }

const FxBodyTable& FxActiveBodies() { return *Current()->bodies; }

} // namespace fx
