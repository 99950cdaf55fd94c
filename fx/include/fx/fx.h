// Lumora FX — special-effects blits for 16-bit RGB surfaces (5-6-5 and 5-5-5).
//
// Usage: call DDFxInit once with the pixel format of your surfaces and the colour key, then
// DDFxBlt as often as you like. The library keeps its state in one process-wide record, fxState;
// calls must not overlap.
//
// Argument rules (what the library does where a caller's values do not fit):
//  - An empty or inverted source rectangle draws nothing and returns DD_OK.
//  - A source rectangle that does not lie inside the source surface is refused with
//    DDERR_INVALIDRECT before anything is drawn (both surfaces end unlocked and unchanged).
//  - The destination area is clipped to the destination surface; the source start moves along
//    with a clipped left or top edge. Nothing outside either locked surface is ever read or written.
//  - The driver modes 0, 4 and 10 pass everything to the destination's BltFast, which refuses
//    rectangles that do not fit (MemorySurface answers DDERR_INVALIDRECT).
//  - A mode number without a handler draws nothing and returns DD_OK, as does mode 30 at the
//    effective level 16.
//  - Levels: modes 31/310, 34/340, 36/360 and 51/510 refuse an effective level outside 0..32, and
//    36/360 a destLevel outside 0..32, with DDERR_INVALIDPARAMS before anything is locked (a 555
//    number named directly is halved first, so 310 takes levels up to 65). Modes 30, 32, 52 and 60
//    at an effective level outside 0..16 use the level terms the previous DDFxSetLevel left.
//    Modes 31/310 without blendLut (DDFxInit not run or out of memory) return DDERR_OUTOFMEMORY.
//  - Rotation (13, 14, 140): scale <= 0 or a scaled size above 999 → DDERR_INVALIDPARAMS; a scaled
//    size of 0 draws nothing (DD_OK); an angle outside -360..1079 is first reduced modulo 360; a
//    scaled height above the width gets row steps of its own; after the fixed 640 × 480 clamp the
//    output is cropped to the destination surface (the source walk moves on over cropped pixels);
//    a source position the walk would read outside the source surface → DDERR_INVALIDRECT,
//    nothing drawn. The reach is computed exactly from the step tables before anything is locked
//    and checked again against the locked source.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "fx/surface.h"

namespace fx {

// The effect mode numbers. Names are in the mode table (FxModes / FxModeName).
using FxMode = std::int32_t;

// Arguments of one effect blit, in the order callers know them.
struct DDFxBltArgs {
    Surface* srcSurface = nullptr; // read only
    Surface* dstSurface = nullptr; // receives the result
    std::int32_t x = 0;            // destination column of the source rectangle's left edge
    std::int32_t y = 0;            // destination row of its top edge
    FxMode mode = 0;
    std::int32_t level = 0;     // effect strength; most modes halve it (see DDFxBlt)
    std::int32_t destLevel = 0; // destination weight in 32nds, modes 14, 36, 140, 360
    RECT srcRect;               // in source pixels, right and bottom exclusive
    std::int32_t angle = 0;     // whole degrees, modes 13, 14, 140
    std::int32_t scale = 128;   // 128 = natural size, modes 13, 14, 140
};

// Number of levels in blendLut (0..32) and entries per level (32 × 32 channel pairs).
constexpr int kBlendLevels = 33;
constexpr int kBlendLevelSize = 32 * 32;
constexpr int kAngleTableSize = 720;
constexpr int kRotationStepsSize = 1000;

// The library's process-wide state. Everything is zero until DDFxInit; afterwards only the level
// terms, the per-call fields and the rotation step tables change.
struct FxState {
    std::int32_t format = 0; // 555 or 565
    std::uint16_t colorKey = 0;

    // (p >> n) & mask takes 1/2, 1/4, 1/8, 1/16 of every channel of a pixel or a pixel pair.
    std::uint32_t halfMask = 0;
    std::uint32_t quarterMask = 0;
    std::uint32_t eighthMask = 0;
    std::uint32_t sixteenthMask = 0;

    // Level terms set by DDFxSetLevel: the mask above or 0, one per bit of the level.
    std::uint32_t levelHalf = 0;
    std::uint32_t levelQuarter = 0;
    std::uint32_t levelEighth = 0;
    std::uint32_t levelSixteenth = 0;

    std::uint32_t greenMask = 0;
    std::uint32_t blueMask = 0;

    // Spread layout: one pixel's channels far apart in a 32-bit word, with carry room above each.
    std::uint32_t redOverflow = 0;
    std::uint32_t redMax = 0;
    std::uint32_t greenOverflow = 0;
    std::uint32_t greenMax = 0;
    std::uint32_t blueOverflow = 0;
    std::uint32_t blueMax = 0;

    // blendLut[L × 1024 + s × 32 + d] = floor((32 − L) × s / 32) + floor(L × d / 32).
    std::unique_ptr<std::uint16_t[]> blendLut;
    // trunc(sin(k × 3.1415 / 180) × 128) and the same for cosine, k = 0..719.
    std::int32_t sinTable[kAngleTableSize] = {};
    std::int32_t cosTable[kAngleTableSize] = {};
    // Rotation: byte steps through the source, filled per call.
    std::unique_ptr<std::int32_t[]> rotColumnSteps;
    std::unique_ptr<std::int32_t[]> rotRowSteps;

    // Per call.
    std::uint8_t lowLevel = 0; // 1 when the effective level of a mode 70..79 call is below 8
    std::int32_t srcLeft = 0;
    std::int32_t srcTop = 0;
    std::int32_t blitWidth = 0;
    std::int32_t blitHeight = 0;
};

extern FxState fxState;

// Sets up fxState for `format` (555 or 565) and the colour key. Another format shows the message
// "Bad Mode...555 or 565 supported", keeps the format masks as they were and returns
// DDERR_INVALIDPARAMS; the remaining set-up still runs. Returns DDERR_OUTOFMEMORY when a table
// cannot be allocated. A second call reuses the tables.
HRESULT DDFxInit(std::int32_t format, std::uint16_t colorKey);

// Chooses the level terms for `level` 0..16 (16 acts as 15); other levels change nothing.
void DDFxSetLevel(std::int32_t level);

// Draws args.srcRect of the source at (x, y) of the destination in args.mode. Returns DD_OK or
// the failure of the surface operation that stopped it (see the argument rules above).
HRESULT DDFxBlt(DDFxBltArgs args);

// One row of the mode table.
struct FxHandler; // the library's own
struct FxModeEntry {
    FxMode mode;
    const char* name;          // title text, null for the 555 variants
    FxMode variant555;         // the number the mode runs as in 555 (itself when it serves both)
    const FxHandler* handler;  // null: the number draws nothing
};

// Every mode number the library knows, in ascending order: the named modes and the 555 variants.
std::span<const FxModeEntry> FxModes();
// The entry for `mode`, or null for a number outside the table.
const FxModeEntry* FxModeFind(FxMode mode);
// The title name of `mode`, or null when the number has none.
const char* FxModeName(FxMode mode);

// Pixel-loop paths. Every path gives the same pixels; Scalar is the plain reference loop, Sse2, Avx2
// and Avx512 (AVX-512BW) the vector loops (x86-64 only). The library starts on the fastest path the processor
// supports; FxSetPath switches for every later call (calls must not overlap it).
enum class FxPath : std::int32_t { Scalar = 0, Sse2 = 1, Avx2 = 2, Avx512 = 3 };
bool FxPathSupported(FxPath path); // built in and the processor has the instructions
// Switches to `path` and returns DD_OK, or returns DDERR_INVALIDPARAMS and keeps the current path
// when `path` is not supported here.
HRESULT FxSetPath(FxPath path);
FxPath FxGetPath();

// Messages the library shows. The platform layer replaces the default (a line on stderr).
constexpr std::uint32_t kFxMessageError = 0x10;
using FxMessageBoxFn = void (*)(const char* text, const char* caption, std::uint32_t style);
using FxDebugOutputFn = void (*)(const char* text);
void FxSetMessageBox(FxMessageBoxFn fn);   // null restores the default
void FxSetDebugOutput(FxDebugOutputFn fn); // null restores the default
void FxMessageBox(const char* text, const char* caption, std::uint32_t style);
void FxDebugOutput(const char* text);

} // namespace fx
