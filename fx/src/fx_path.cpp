// Lumora FX — the pixel-loop path: which row bodies the draws use (FxSetPath, FxActiveBodies).
#include "fx_internal.h"
#include "fx_simd.h"

namespace fx {

namespace {

constexpr FxCopyBodies kNoCopy{};
constexpr FxMaskBodies kNoMasks{};
constexpr FxMulBodies kNoMul{};
constexpr FxDarkenBodies kNoDarken{};
constexpr FxShadowBodies kNoShadow{};
constexpr FxReplaceBodies kNoReplace{};
constexpr FxBodies kScalar{&kNoCopy, &kNoMasks, &kNoMul, &kNoDarken, &kNoShadow, &kNoReplace};

#if defined(__x86_64__) || defined(_M_X64)
constexpr bool kX86 = true;
constexpr FxBodies kSse2{&sse2::kCopyBodies, &sse2::kMaskBodies, &sse2::kMulBodies,
                         &sse2::kDarkenBodies, &sse2::kShadowBodies, &sse2::kReplaceBodies};
constexpr FxBodies kAvx2{&avx2::kCopyBodies, &avx2::kMaskBodies, &avx2::kMulBodies,
                         &avx2::kDarkenBodies, &avx2::kShadowBodies, &avx2::kReplaceBodies};
constexpr FxBodies kAvx512{&avx512::kCopyBodies, &avx512::kMaskBodies, &avx512::kMulBodies,
                           &avx512::kDarkenBodies, &avx512::kShadowBodies, &avx512::kReplaceBodies};
bool HasAvx2() { return __builtin_cpu_supports("avx2"); }
// The AVX-512 bodies are compiled with -mavx512bw (which brings AVX-512F).
bool HasAvx512() { return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw"); }
#else
constexpr bool kX86 = false;
constexpr FxBodies kSse2 = kScalar, kAvx2 = kScalar, kAvx512 = kScalar;
bool HasAvx2() { return false; }
bool HasAvx512() { return false; }
#endif

const FxBodies& BodiesOf(FxPath path) {
    switch (path) {
    case FxPath::Sse2: return kSse2;
    case FxPath::Avx2: return kAvx2;
    case FxPath::Avx512: return kAvx512;
    case FxPath::Scalar: break;
    }
    return kScalar;
}

FxPath Fastest() {
    if (HasAvx512()) return FxPath::Avx512;
    if (HasAvx2()) return FxPath::Avx2;
    return kX86 ? FxPath::Sse2 : FxPath::Scalar;
}

// Chosen once, on first use; FxSetPath changes it.
struct Active {
    FxPath path;
    const FxBodies* bodies;
};
Active& Current() {
    static Active active{Fastest(), &BodiesOf(Fastest())};
    return active;
}

} // namespace

bool FxPathSupported(FxPath path) {
    switch (path) {
    case FxPath::Scalar: return true;
    case FxPath::Sse2: return kX86;
    case FxPath::Avx2: return kX86 && HasAvx2();
    case FxPath::Avx512: return kX86 && HasAvx512();
    }
    return false;
}

HRESULT FxSetPath(FxPath path) {
    if (!FxPathSupported(path)) return DDERR_INVALIDPARAMS;
    Current() = Active{path, &BodiesOf(path)};
    return DD_OK;
}

FxPath FxGetPath() { return Current().path; }

const FxBodies& FxActiveBodies() { return *Current().bodies; }

} // namespace fx
