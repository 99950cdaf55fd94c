// Lumora FX — the vector row bodies and how a family's draw uses them.
//
// A body works on one row from its first pixel, whole vectors at a time, and returns how many
// pixels it finished (a multiple of its vector width). It stops before the tail, and before a
// vector it cannot compute exactly as the scalar kernel does; FxRunRow then runs the scalar kernel
// over the next pixels and hands the rest of the row back to the body. Keyed bodies read the
// destination vector, select d = (s == key) ? d : f(s, d) and store it back: every pixel of the
// row is written at most once with a value the scalar kernel would leave there, and nothing
// outside the row is touched. The AVX-512 keyed bodies instead load and store under the mask of
// the pixels that are not the key, so a key pixel's destination is neither read nor written, and
// they finish the row's tail under a shorter mask.
//
// The bodies live in fx/src/simd/, one file per family, each compiled once for SSE2, AVX2 and
// AVX-512BW into the namespaces fx::sse2, fx::avx2 and fx::avx512. This header is all those units
// include from the library, so no inline function of the library is ever compiled with the wider
// instructions.
#pragma once

#include <array>
#include <cstdint>

namespace fx {

// What a body needs of its call, set once per call by the family's draw.
struct FxRowTerms {
    std::uint16_t key = 0;
    std::uint16_t mask[4] = {}; // the family's 16-bit masks (halfMask, level terms, ...)
    std::uint16_t level = 0;    // weights, 0..32 where a body takes them
    std::uint16_t destLevel = 0;
    std::uint16_t shift = 0;    // mode 70..77 555: lowLevel
    const std::uint16_t* plane = nullptr; // modes 31/310: blendLut's plane for the level
};

using FxRowBody = std::int32_t (*)(const std::uint16_t* s, std::uint16_t* d, std::int32_t w, const FxRowTerms& t);

// ---- the bodies of each family (null: the scalar kernel does the whole row) -----------------------

struct FxCopyBodies {
    FxRowBody keyed; // 12, and the rotated copy 13 over a gathered row
};
// Bodies over level terms come in 16, one for each set of terms that are not 0 (bit k: mask[k]),
// so a body computes only the terms the call's level has.
using FxTermBodies = std::array<FxRowBody, 16>;
constexpr std::size_t FxTermSet(const FxRowTerms& t) {
    return (t.mask[0] ? 1u : 0u) | (t.mask[1] ? 2u : 0u) | (t.mask[2] ? 4u : 0u) | (t.mask[3] ? 8u : 0u);
}

struct FxMaskBodies {
    FxRowBody half;      // 20: half(s) + half(d), mask[0] = halfMask
    FxTermBodies levels; // 30, 32: s − share(s) + share(d), keyed, mask[0..3] = level terms
    FxRowBody add;       // 33
    FxRowBody halfKeyed; // 37
};
struct FxMulBodies {
    FxRowBody lut565, lut555;       // 31, 310
    FxRowBody mul565, mul555;       // 34, 340
    FxRowBody addSat565, addSat555; // 35, 350
    FxRowBody two565, two555;       // 36, 360, and the rotated blends 14 / 140 over a gathered row
};
struct FxDarkenBodies {
    FxRowBody half;          // 40: (s >> 1) & mask[0]
    FxRowBody quarter;       // 41: (s >> 2) & mask[0]
    FxRowBody quarterKeyed;  // 50
    FxRowBody mul565, mul555; // 51, 510
    FxTermBodies shares;     // 52: s − share(s), mask[0..3] = level terms
};
struct FxShadowBodies {
    FxTermBodies shadow;       // 60: d − share(d), mask[0..3] = level terms
    FxRowBody lightenNoCheck;  // 61
    FxRowBody half;            // 62
    FxRowBody check565, check555;       // 63, 630
    FxRowBody variable565, variable555; // 64, 640
};
struct FxReplaceBodies {
    FxRowBody r565[8]; // 70 + i
    FxRowBody r555[8]; // 700 + 10 i, t.shift = lowLevel
};

// One path's bodies, family by family.
struct FxBodies {
    const FxCopyBodies* copy;
    const FxMaskBodies* masks;
    const FxMulBodies* mul;
    const FxDarkenBodies* darken;
    const FxShadowBodies* shadow;
    const FxReplaceBodies* replace;
};

#define FX_DECLARE_SIMD_BODIES(ns)              \
    namespace ns {                              \
    extern const FxCopyBodies kCopyBodies;      \
    extern const FxMaskBodies kMaskBodies;      \
    extern const FxMulBodies kMulBodies;        \
    extern const FxDarkenBodies kDarkenBodies;  \
    extern const FxShadowBodies kShadowBodies;  \
    extern const FxReplaceBodies kReplaceBodies; \
    }
FX_DECLARE_SIMD_BODIES(sse2)
FX_DECLARE_SIMD_BODIES(avx2)
FX_DECLARE_SIMD_BODIES(avx512)
#undef FX_DECLARE_SIMD_BODIES

// The bodies of the current path (FxSetPath); every body of the scalar path is null.
const FxBodies& FxActiveBodies();

// Pixels the scalar kernel takes over where a body stops inside a row: at least any body's vector.
constexpr std::int32_t kFxScalarRun = 32;

// One row: the body as far as it goes, the scalar kernel row(s, d, n) over what it leaves.
template <class ScalarRow>
inline void FxRunRow(FxRowBody body, const FxRowTerms& t, const std::uint16_t* s, std::uint16_t* d, std::int32_t w,
                     ScalarRow&& row) {
    if (!body) {
        row(s, d, w);
        return;
    }
    std::int32_t i = 0;
    while (i < w) {
        i += body(s + i, d + i, w - i, t);
        const std::int32_t n = w - i < kFxScalarRun ? w - i : kFxScalarRun;
        if (n > 0) row(s + i, d + i, n);
        i += n;
    }
}

} // namespace fx
