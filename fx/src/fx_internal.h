// Lumora FX — what the blit call, the mode table, the set-up and the rotation share: the call as the
// core sees it, its refusals, the kinds of per-call terms and checks the mode table names, and the
// rotation's plan.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fx/fx.h"
#include "fx/view.h"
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

// Why the core refuses a call; nothing is drawn and, from a view or C call, nothing of the state
// changes. The classic frame answers it as an HRESULT (FxClassicResult), the view and C calls as
// the FxResult of the same name.
enum class FxRefusal : std::uint8_t {
    None,
    Rect,      // the source rectangle, or a pixel the rotation reads, outside the source
    Level,     // the effective level outside the row's range
    DestLevel, // destLevel outside the row's range
    Scale,     // rotation: scale <= 0, or a scaled size above 999
    NoTables,  // the state's tables are missing (not set up)
    Overlap,   // source and destination share memory in a way no order of drawing reads first
};

// One side of a call: its top-left pixel (null: a classic source not locked yet), the bytes from
// one row to the next and the size in pixels.
template <class Byte> struct FxPlane {
    Byte* pixels = nullptr;
    std::ptrdiff_t pitch = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
};
using FxSourcePlane = FxPlane<const std::uint8_t>;
using FxDestPlane = FxPlane<std::uint8_t>;

// What the plan of a rotation call found (the plan sets every field; before it they are
// undefined). Source positions are in pixels; the reach is the exact range of every source pixel
// the walk reads (inclusive), already checked against the source.
struct FxRotateWalk {
    bool draw;              // false: nothing to draw (the call returns DD_OK / FxResult::Ok)
    bool sized;             // blitWidth / blitHeight below are the classic per-call sizes
    bool steps;             // the plan made the steps of entries 0..lastStep (a classic state records them)
    std::int32_t blitWidth; // the scaled, clamped size (0 for a scaled size of 0)
    std::int32_t blitHeight;
    std::int32_t angle;          // A after normalisation, 0..719
    std::int32_t cosStep;        // cS, 128ths of a source pixel per destination pixel
    std::int32_t sinStep;        // sS
    std::int32_t stepLimit;      // 13 and 14: a whole-pixel step is at most W'; -1: no limit
    std::int32_t lastStep;       // the tables' last entry, max(W', H')
    std::int64_t x0, y0;         // source position of destination pixel (x, y)
    std::int32_t width;          // W'c: columns of the walk after the 640 clamp
    std::int32_t height;         // H'c
    std::int32_t firstColumn;    // first column right of the left edge: max(0, -x)
    std::int32_t firstRow;       // first row below the top edge: max(0, -y)
    std::int64_t startX, startY; // source position of the first drawn pixel
    // P(m), the sum of the whole-pixel steps of entries 1..m, at m = W'c - firstColumn and at
    // m = H'c - firstRow: what the walk measures its columns and rows from.
    std::int64_t columnSpanX, columnSpanY, rowSpanX, rowSpanY;
    std::int32_t pitch; // the source pitch the step tables hold
    std::int64_t minX, maxX, minY, maxY;
};

// One call as the core sees it: the facts of both sides and the mode, whichever interface it came
// through. Everything a call writes lives here, in the destination or, where the classic state
// defines it, in its state.
struct FxCall {
    FxContext& ctx;
    // A classic frame's call on a classic state: the tables it reads, the step tables it records;
    // null on a context (FxBlt on one, a view or C call).
    FxState* classic = nullptr;
    const FxModeEntry& row; // the row of the number the call runs as
    FxFormat format;        // the arithmetic it runs
    FxSourcePlane src;
    FxDestPlane dst;
    RECT srcRect;
    std::int32_t x = 0, y = 0; // destination of the rectangle's top-left corner
    std::int32_t level = 0;    // effective level
    std::int32_t destLevel = 0;
    std::int32_t angle = 0;
    std::int32_t scale = 128;

    FxRowTerms terms{};           // for the body
    FxRowBody body = nullptr;     // the kernel's body on the current path, in `format`
    bool vectorBodies = false;    // the current path's bodies are vector loops (not the scalar path's)
    FxRotateWalk* walk = nullptr; // rotation: where its plan goes
};

// Rows of the mode table (fx_modes.cpp checks it), for tables made from it.
inline constexpr std::size_t kFxModeRowCount = 53;
// The row of `mode` in FxModes(), or -1 where the table has none (FxModeFind as an index).
std::int32_t FxModeRow(FxMode mode);

// The arithmetic a row runs: its own (the 555 numbers) or the state's format.
inline FxFormat ArithmeticOf(const FxModeEntry& e, const FxContext& s) {
    return e.FixedFormat() ? e.format : s.format;
}

// The effective level of `level` for the row of the number as passed (null: outside the table):
// FxEffectiveLevel once the row is found.
inline std::int32_t FxEffectiveLevelOf(const FxModeEntry* passed, std::int32_t level) {
    return passed && passed->levelRule == FxLevelRule::AsPassed ? level : level / 2;
}

// What a row's kernel and checks imply (FxModeEntry::Draws, DrawnByDriver, Rotates).
constexpr bool FxRowDraws(const FxModeEntry& e) {
    return e.kernel != FxKernel::None;
}
constexpr bool FxRowDrawnByDriver(const FxModeEntry& e) {
    return e.kernel == FxKernel::BltFast;
}
constexpr bool FxRowRotates(const FxModeEntry& e) {
    return e.check == FxCheck::Rotate;
}

// a − b in 32-bit two's complement, as the per-call size fields hold it; extreme rectangles wrap
// instead of overflowing (they are refused later).
constexpr std::int32_t FxWrapSub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// The facts a rotation's plan needs beside the angle tables.
struct FxRotation {
    RECT srcRect;
    std::int32_t x, y, angle, scale;
    bool stepLimit;          // modes 13 and 14 limit a whole-pixel step to W'
    std::ptrdiff_t srcPitch; // of the source, in bytes
    std::int64_t srcWidth, srcHeight;
};
// Steps 1-7 of a rotation call: the walk, its reach checked against the source, the sizes the
// classic frame records and, for a classic state (`classic` not null: its angle tables are read,
// NoTables when one is missing), the step tables' entries 0..walk.lastStep in its rotColumnSteps /
// rotRowSteps (with walk.steps). Without one the angles are the library's own tables and no step
// table is written: the walk works the steps out as it goes. Nothing else is written. Returns the
// refusal or None.
FxRefusal FxRotatePlan(FxState* classic, const FxRotation& r, FxRotateWalk& walk);
// The smallest rectangle holding every source pixel a planned walk reads over its columns
// firstColumn..columnEnd - 1 and rows firstRow..rowEnd - 1 (those a destination crop leaves).
struct FxReach {
    std::int64_t minX, maxX, minY, maxY;
};
FxReach FxRotateReach(const FxRotateWalk& walk, std::int32_t columnEnd, std::int32_t rowEnd);
// A view call's plan: the walk, then its overlap check; nothing of the context changes.
FxRefusal FxRotatePlanView(FxCall& c);
// The classic frame's preparation: the plan, then blitWidth / blitHeight and, on a classic state,
// the step tables as it records them (also when the reach is refused). DD_OK or the refusal's
// HRESULT.
HRESULT FxRotatePrepare(FxContext& ctx, const DDFxBltArgs& args, bool stepLimit, const DDSURFACEDESC& src,
                        FxRotateWalk& walk);
HRESULT FxRotatePrepare(FxState& state, const DDFxBltArgs& args, bool stepLimit, const DDSURFACEDESC& src,
                        FxRotateWalk& walk);
// The rotation's walk over the planes of the call. A source that differs from the plan (another
// pitch, too small for the reach) is refused with Rect, nothing drawn.
FxRefusal FxRotateDraw(FxCall& call);

// How a rotation's walk reads its runs: the path's vector gather, its 16-bit loads into vector
// lanes, or 16-bit loads stored one at a time; measured once per path on first use (rotate.cpp
// says the rule), or set. Every form reads the same pixels.
enum class FxRotationReads : std::uint8_t { Measured, Gather, Lanes, Loads };
// The form the walk uses on the current path (measuring it if nothing chose it yet); a form the
// path lacks gives way to the lanes, then to the scalar loads.
FxRotationReads FxGetRotationReads();
// Sets the form (Measured: measure again at the next walk). No call may run while it changes.
void FxSetRotationReads(FxRotationReads reads);

// The classic interface's answer to a refusal.
constexpr HRESULT FxClassicResult(FxRefusal r) {
    switch (r) {
    case FxRefusal::None:
        return DD_OK;
    case FxRefusal::Rect:
        return DDERR_INVALIDRECT;
    case FxRefusal::Level:
    case FxRefusal::DestLevel:
    case FxRefusal::Scale:
    case FxRefusal::Overlap:
        return DDERR_INVALIDPARAMS;
    case FxRefusal::NoTables:
        return DDERR_OUTOFMEMORY;
    }
    return DDERR_GENERIC;
}

// Copies rows on the current path, keyed (leaving out the pixels equal to `key` as stored) or not;
// with `pixelByPixel` (a keyed row onto itself) one pixel at a time from the left, so that each
// reads what the one before it wrote. What MemorySurface's BltFast and Blt use.
void FxCopyRows(const FxRows& rows, bool keyed, std::uint16_t key, bool pixelByPixel = false);

} // namespace fx
