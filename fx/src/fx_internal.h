// Lumora FX — what the blit call, the mode table, the set-up and the rotation share: the per-call
// record, the kinds of per-call terms and checks the mode table names, and the rotation's steps.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fx/fx.h"
#include "fx_format.h"
#include "fx_kernels.h"

namespace fx {

// The per-call terms a kernel takes beside the key, the weights and lowLevel.
enum class FxTerms : std::uint8_t {
    None,
    Half,      // mask[0] = halfMask
    Quarter,   // mask[0] = quarterMask
    Levels,    // mask[0..3] = the four level terms
    LevelsTwo, // mask[0..1] = the half and quarter level terms only (32)
};

// What a call checks before the locks (a failure ends it with that result, nothing drawn).
enum class FxCheck : std::uint8_t {
    None,
    Level,        // the effective level is in the row's range (0..level.max), else DDERR_INVALIDPARAMS
    LevelAndDest, // the same for the level and destLevel (0..destLevel.max)
    LevelAndLut,  // the level, then blendLut exists (DDFxInit ran), else DDERR_OUTOFMEMORY
    Rotate,       // the rotation's preparation (FxRotatePrepare)
};

// What the preparation of a rotation call found. Source positions are in pixels; the reach is the
// exact range of every source pixel the walk reads (inclusive), already checked against the
// source description.
struct FxRotateWalk {
    bool draw = false;             // false: nothing to draw (the call returns DD_OK)
    std::int32_t angle = 0;        // A after normalisation, 0..719
    std::int32_t cosStep = 0;      // cS, 128ths of a source pixel per destination pixel
    std::int32_t sinStep = 0;      // sS
    std::int64_t x0 = 0, y0 = 0;   // source position of destination pixel (x, y)
    std::int32_t width = 0;        // W'c: columns of the walk after the 640 clamp
    std::int32_t height = 0;       // H'c
    std::int32_t firstColumn = 0;  // first column right of the left edge: max(0, -x)
    std::int32_t firstRow = 0;     // first row below the top edge: max(0, -y)
    std::int64_t startX = 0, startY = 0; // source position of the first drawn pixel
    std::int32_t pitch = 0;        // the source lPitch the step tables hold
    std::int64_t minX = 0, maxX = 0, minY = 0, maxY = 0;
};

// One call as the prologue, the frame and the rotation see it. Everything a call writes lives here
// or in its state.
struct FxCall {
    FxCall(FxState& state, const DDFxBltArgs& a) : ctx(state), args(a) {}

    FxState& ctx;
    DDFxBltArgs args;                   // as passed
    const FxModeEntry* entry = nullptr; // the row of the number the call runs as
    FxFormat format = FxFormat::None;   // the arithmetic it runs
    std::int32_t level = 0;             // effective level
    DDSURFACEDESC srcDesc;              // GetSurfaceDesc, then the source's Lock
    DDSURFACEDESC dstDesc;              // the destination's Lock

    FxRowTerms terms;         // for the body
    FxRowBody body = nullptr; // the kernel's body on the current path, in `format`
    FxRows rows;              // set by the frame: the clipped rectangle (not for rotation)
    FxRotateWalk walk;        // rotation: set by its preparation

    // A draw that finds, inside the locks, that it must not touch the surfaces sets this; the
    // frame unlocks both and returns it.
    HRESULT refused = DD_OK;
};

// The effective level of `level` for the row of the number as passed (null: outside the table):
// FxEffectiveLevel once the row is found.
inline std::int32_t FxEffectiveLevelOf(const FxModeEntry* passed, std::int32_t level) {
    return passed && passed->levelRule == FxLevelRule::AsPassed ? level : level / 2;
}

// What a row's kernel and checks imply (FxModeEntry::Draws, DrawnByDriver, Rotates).
constexpr bool FxRowDraws(const FxModeEntry& e) { return e.kernel != FxKernel::None; }
constexpr bool FxRowDrawnByDriver(const FxModeEntry& e) { return e.kernel == FxKernel::BltFast; }
constexpr bool FxRowRotates(const FxModeEntry& e) { return e.check == FxCheck::Rotate; }

// a − b in 32-bit two's complement, as the per-call size fields hold it; extreme rectangles wrap
// instead of overflowing (they are refused later).
constexpr std::int32_t FxWrapSub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// Steps 1-7 of a rotation call for `args` over the source described by `src` (lPitch, dwWidth,
// dwHeight): fills the state's step tables, blitWidth / blitHeight and `walk`. stepLimit: modes 13
// and 14 limit a whole-pixel step to W'. Returns DD_OK or the refusal.
HRESULT FxRotatePrepare(FxState& ctx, const DDFxBltArgs& args, bool stepLimit, const DDSURFACEDESC& src,
                        FxRotateWalk& walk);
// The rotation's walk inside the locks.
void FxRotateDraw(FxCall& call);

} // namespace fx
