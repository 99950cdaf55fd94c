// Lumora FX — the pixel-loop kernels: their names, what a body of one is given, and the table of
// bodies that each pixel-loop path exports. This header is what the library and the per-path
// units (simd/fx_bodies.cpp, compiled once per path) share; it holds no vector code, so nothing of
// the library is ever compiled with wider instructions than the processor may have.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fx/fx.h"
#include "fx_format.h"

namespace fx {

// Every kernel, with the drivers that run its op on a vector path and on the scalar path, and the
// op itself (simd/ops/*.h; the replacement's hues are in ops/replace.h). One line here and one op
// make a kernel.
//   X   the op is one type for every format: one body per byte order (one in all if the op passes
//       pixels through unchanged)
//   XF  the op is a template over the format traits: one body per format and byte order
//   XT  the op is a template over the 16 sets of level terms that are not 0 (FxTermSet): one body
//       per set, so a body computes only the terms the call's level has
#define FX_KERNELS(X, XF, XT)                                                                                \
    X(Copy, MoveRows, MoveRows, CopyOp)                                                                      \
    X(CopyKeyed, Keyed, Keyed, CopyOp)                                                                       \
    X(Half, Plain, PairsFromAligned, HalfOp)                                                                 \
    XT(Levels, Keyed, Keyed, LevelsOp)                                                                       \
    X(Add, Keyed, Keyed, AddOp)                                                                              \
    X(HalfKeyed, Keyed, Keyed, HalfOp)                                                                       \
    XF(Lut, Keyed, Keyed, LutOp)                                                                             \
    XF(Mul, Keyed, Keyed, MulOp)                                                                             \
    XF(AddSat, Keyed, Keyed, AddSatOp)                                                                       \
    XF(TwoWeights, Keyed, Keyed, TwoWeightsOp)                                                               \
    X(DarkenHalf, Plain, PairsOddFirst, ShiftOp<1>)                                                          \
    X(DarkenQuarter, Plain, PairsOddFirst, ShiftOp<2>)                                                       \
    X(DarkenQuarterKeyed, Keyed, Keyed, ShiftOp<2>)                                                          \
    XF(DarkenMul, Keyed, Keyed, DarkenMulOp)                                                                 \
    XT(DarkenShares, Keyed, Keyed, DarkenSharesOp)                                                           \
    XT(Shadow, Keyed, Keyed, ShadowOp)                                                                       \
    X(LightenNoCheck, Keyed, Keyed, LightenNoCheckOp)                                                        \
    X(ShadowHalf, Keyed, Keyed, ShadowHalfOp)                                                                \
    XF(LightenCheck, Keyed, Keyed, LightenCheckOp)                                                           \
    XF(LightenVariable, Keyed, Keyed, LightenVariableOp)                                                     \
    XF(ReplaceBlue, Keyed, Keyed, ReplaceOp<kHueBlue>::Of)                                                   \
    XF(ReplaceGreen, Keyed, Keyed, ReplaceOp<kHueGreen>::Of)                                                 \
    XF(ReplaceRed, Keyed, Keyed, ReplaceOp<kHueRed>::Of)                                                     \
    XF(ReplaceBlueGreen, Keyed, Keyed, ReplaceOp<kHueBlueGreen>::Of)                                         \
    XF(ReplaceBlueRed, Keyed, Keyed, ReplaceOp<kHueBlueRed>::Of)                                             \
    XF(ReplaceRedGreen, Keyed, Keyed, ReplaceOp<kHueRedGreen>::Of)                                           \
    XF(ReplaceGrey, Keyed, Keyed, ReplaceOp<kHueGrey>::Of)                                                   \
    XF(ReplaceOrange, Keyed, Keyed, ReplaceOp<kHueOrange>::Of)

#define FX_KERNEL_NAME(k, ...) k,
#define FX_KERNEL_NAME_SETS(k, ...) k, k##LastSet = k + 15,
enum class FxKernel : std::uint8_t {
    FX_KERNELS(FX_KERNEL_NAME, FX_KERNEL_NAME, FX_KERNEL_NAME_SETS) Count, // the size of a body table
    None = Count,                                                          // the number draws nothing
    BltFast,  // the destination's BltFast does the work (modes 0, 4, 10)
    NotBuilt, // a mode this build leaves out (LUMORA_FX_MODES, fx_mode_rows.h)
};
#undef FX_KERNEL_NAME
#undef FX_KERNEL_NAME_SETS
constexpr std::size_t kFxKernelCount = static_cast<std::size_t>(FxKernel::Count);

// Whether a kernel's bodies come one per set of level terms.
#define FX_KERNEL_NO(k, ...) false,
#define FX_KERNEL_YES_SETS(k, ...) true, FX_KERNEL_NO_15
#define FX_KERNEL_NO_15                                                                                      \
    false, false, false, false, false, false, false, false, false, false, false, false, false, false, false,
constexpr bool kFxKernelTermSets[kFxKernelCount] = {
    FX_KERNELS(FX_KERNEL_NO, FX_KERNEL_NO, FX_KERNEL_YES_SETS)};
#undef FX_KERNEL_NO
#undef FX_KERNEL_YES_SETS
#undef FX_KERNEL_NO_15

// The rectangle a body draws: top-left pixels of both locked surfaces, their pitches in bytes,
// pixels per row and rows.
struct FxRows {
    const std::uint8_t* src = nullptr;
    std::uint8_t* dst = nullptr;
    std::ptrdiff_t srcPitch = 0;
    std::ptrdiff_t dstPitch = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// What a body needs of its call, set once per call.
struct FxRowTerms {
    std::uint16_t key = 0;      // the colour key as the pixels store it (byte-swapped in a swapped set-up)
    std::uint16_t mask[4] = {}; // the kernel's 16-bit masks (halfMask, level terms, ...)
    std::uint16_t level = 0;    // weights, 0..32 where a body takes them
    std::uint16_t destLevel = 0;
    std::uint16_t shift = 0; // the replacement's brightness shift: lowLevel for 700..770, else 0
};

// Which level terms are not 0 (bit k: mask[k]): the body of a term-set kernel to use.
constexpr std::size_t FxTermSet(const FxRowTerms& t) {
    return (t.mask[0] ? 1u : 0u) | (t.mask[1] ? 2u : 0u) | (t.mask[2] ? 4u : 0u) | (t.mask[3] ? 8u : 0u);
}

// A body draws the whole rectangle: rows top to bottom, pixels left to right, every pixel written
// at most once with the value its op gives, nothing outside the rectangle touched.
using FxRowBody = void (*)(const FxRows& rows, const FxRowTerms& t);

// The rotation's gather: out[k] = the pixel at row + offset[k] for k < count. With `high`, the
// vector forms read the 32 bits that end with the pixel (otherwise those that start with it); the
// caller makes sure those bytes lie inside the locked source.
using FxGatherRun = void (*)(const std::uint8_t* row, const std::int32_t* offset, std::int32_t count,
                             std::uint16_t* out, bool high);

// The rotation's read and draw in one, for a walk that reads by lanes: for each of `rows` rows
// (1 or 2) n, the pixel at row[n] + offset[k] drawn over dst[n][k] by the kernel's keyed body, for
// k < count, each vector of source pixels loaded into its lanes and handed to the op in registers
// (no run buffer between); the rows share the offsets, each read once.
using FxLaneBody = void (*)(const std::uint8_t* const* row, std::uint8_t* const* dst, std::int32_t rows,
                            const std::int32_t* offset, std::int32_t count, const FxRowTerms& t);
// The kernels the rotations draw with: the index of FxBodyTable::laneBody.
enum class FxRotationKernel : std::uint8_t { CopyKeyed, TwoWeights, Count };

// One path's bodies: [kernel (plus term set)][FxBodyColumn] (a format's own column is its
// FxFormatIndex); its gather where it has a vector one (`gather`), and its 16-bit loads into
// vector lanes where it has those (`lanes`, which reads only the pixels' own bytes and ignores
// `high`), with the rotation kernels' bodies fed by them (`laneBody`, [FxRotationKernel][column];
// null where the path has none).
struct FxBodyTable {
    FxRowBody body[kFxKernelCount][kFxBodyColumns] = {};
    FxGatherRun gather = nullptr;
    FxGatherRun lanes = nullptr;
    FxLaneBody laneBody[static_cast<std::size_t>(FxRotationKernel::Count)][kFxBodyColumns] = {};
};

// The pixel-loop paths built for this target (fx/fx_paths.h): each exports its table of bodies.
#define FX_DECLARE_PATH(name, path, cname, value, target, ...)                                               \
    FX_PATH_IF_BUILT(                                                                                        \
        target, namespace name { extern const FxBodyTable kBodies; })
FX_PATH_LIST(FX_DECLARE_PATH)
#undef FX_DECLARE_PATH

// The bodies of the current path (FxSetPath).
const FxBodyTable& FxActiveBodies();

} // namespace fx
