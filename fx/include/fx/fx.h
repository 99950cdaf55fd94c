// Lumora FX — special-effects blits for 16-bit RGB surfaces (5-6-5 and 5-5-5).
//
// Usage: call DDFxInit once with the pixel format of your surfaces and the colour key, then
// DDFxBlt as often as you like. These classic calls keep their state in one process-wide record,
// fxState, so they must not overlap. A caller that draws from several threads, or in both formats
// at once, gives each user an FxContext of its own (FxInit, FxSetLevel, FxBlt): calls on
// different contexts may run at the same time on different surfaces. Both are one code path; the
// classic calls are FxBlt on fxState.
//
// A caller with plain framebuffers in memory draws through views instead of surfaces: fx/view.h
// (View, ConstView, the named modes fx::Mode, FxResult) and, from C, fx/fx_c.h. The view blit runs
// the same code path after checks of its own (fx/view.h).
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
//    Modes 31/310 before DDFxInit (no blendLut) return DDERR_OUTOFMEMORY.
//  - Rotation (13, 14, 140): scale <= 0 or a scaled size above 999 → DDERR_INVALIDPARAMS; a scaled
//    size of 0 draws nothing (DD_OK); an angle outside -360..1079 is first reduced modulo 360; a
//    scaled height above the width gets row steps of its own; after the fixed 640 × 480 clamp the
//    output is cropped to the destination surface (the source walk moves on over cropped pixels);
//    a source position the walk would read outside the source surface → DDERR_INVALIDRECT,
//    nothing drawn. The reach is computed exactly from the step tables before anything is locked
//    and checked again against the locked source.
//  - Source and destination may share memory (two surfaces over the same pixels): every mode
//    draws as if the whole source rectangle had been read first. A rotation whose reach shares
//    memory with what it draws, and rows that meet with one side upside down or a pitch under a
//    row, are refused with DDERR_INVALIDPARAMS, nothing drawn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "fx/fx_export.h"
#include "fx/fx_paths.h"
#include "fx/surface.h"

namespace fx {

// The effect mode numbers. Names and every other fact of a number are in the mode table (FxModes).
using FxMode = std::int32_t;

// The pixel formats. 565 and 555 by the numbers DDFxInit takes; None: not set up (draws as the
// first format). Rgb565Swapped is 565 with the two bytes of every pixel swapped: on the
// little-endian machines the library runs on, the big-endian 565 that SPI panel controllers take.
// Only FxInit sets it up (DDFxInit refuses it as any other number); every mode then draws exactly
// the 565 result with each pixel's bytes swapped, the same numbers running the same arithmetic as
// in a 565 set-up (the 555 numbers too: 555 arithmetic, bytes swapped). Its colour key is given to
// FxInit as the ordinary 565 value; a surface's own key (SetColorKey, for the destination's
// BltFast in mode 10) is compared with the pixels as stored. The blits draw in the state's format
// and do not read the surfaces' pixel formats, so any Surface over such memory serves; a
// MemorySurface of 5650 describes its pixels by the masks of the stored 16-bit words (red 0x00F8,
// green 0xE007, blue 0x1F00).
// Argb8888, Rgb888 and A8 are the other pictures of the alpha and conversion calls (fx/alpha.h):
// no set-up or effect blit takes them.
enum class FxFormat : std::int32_t {
    None = 0,
    Rgb565 = 565,
    Rgb555 = 555,
    Rgb565Swapped = 5650,
    Argb8888 = 8888,
    Rgb888 = 888,
    A8 = 8
};
constexpr FxFormat kFxFormats[] = {FxFormat::Rgb565, FxFormat::Rgb555, FxFormat::Rgb565Swapped};
constexpr int kFxFormatCount = static_cast<int>(std::size(kFxFormats));
constexpr bool FxFormatSupported(FxFormat format) {
    for (FxFormat f : kFxFormats)
        if (f == format) return true;
    return false;
}
// The position of `format` in kFxFormats; 0 for a format that is not set up.
constexpr int FxFormatIndex(FxFormat format) {
    for (int i = 0; i < kFxFormatCount; ++i)
        if (kFxFormats[i] == format) return i;
    return 0;
}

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

// One user's state: format, colour key, masks, level terms and the per-call fields; a few hundred
// bytes. A context keeps no table: the rotation works its steps out as it walks, and the blends and
// angles come from the library's constant data. FxInit sets one up; calls on different contexts may
// run side by side.
struct FxContext {
    FxFormat format = FxFormat::None; // 555, 565 or 565 byte-swapped
    std::uint16_t colorKey = 0;       // as a 565 / 555 value (not byte-swapped)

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

    // Per call.
    std::uint8_t lowLevel = 0; // 1 when the effective level of a mode 70..79 call is below 8
    std::int32_t srcLeft = 0;
    std::int32_t srcTop = 0;
    std::int32_t blitWidth = 0;
    std::int32_t blitHeight = 0;
};

// The classic interface's state: a context with the pointers to the shared constant tables and
// the rotation's step tables, which the classic calls record (DDFxInit points the tables; a
// rotation fills entries 0..max(W', H') of the step tables, the rest keep what earlier calls left).
// The tables are never written after they are made. fxState is the classic interface's state.
struct FxState : FxContext {
    // blendLut[L × 1024 + s × 32 + d] = floor((32 − L) × s / 32) + floor(L × d / 32).
    const std::uint16_t* blendLut = nullptr;
    // trunc(sin(k × 3.1415 / 180) × 128) and the same for cosine, k = 0..719.
    const std::int32_t* sinTable = nullptr;
    const std::int32_t* cosTable = nullptr;
    // Rotation: byte steps through the source, filled per call.
    std::int32_t rotColumnSteps[kRotationStepsSize] = {};
    std::int32_t rotRowSteps[kRotationStepsSize] = {};
};

extern FX_API FxState fxState;

// Sets up `ctx` for `format` (any of kFxFormats) and the colour key. Another format shows the
// message "Bad Mode...555 or 565 supported", keeps the format masks as they were and returns
// DDERR_INVALIDPARAMS; the remaining set-up still runs.
FX_API HRESULT FxInit(FxContext& ctx, FxFormat format, std::uint16_t colorKey);
// The same for a classic state, which it also points at the constant tables.
FX_API HRESULT FxInit(FxState& state, FxFormat format, std::uint16_t colorKey);
// The same for fxState, `format` 555 or 565 (any other number, 5650 too, as FxInit does with a
// format it does not know).
FX_API HRESULT DDFxInit(std::int32_t format, std::uint16_t colorKey);

// Chooses the level terms for `level` 0..16 (16 acts as 15); other levels change nothing.
FX_API void FxSetLevel(FxContext& ctx, std::int32_t level);
FX_API void DDFxSetLevel(std::int32_t level); // on fxState

// Draws args.srcRect of the source at (x, y) of the destination in args.mode. Returns DD_OK or
// the failure of the surface operation that stopped it (see the argument rules above). On a
// classic state a rotation records its step tables there, and modes 31 / 310 and the rotations
// refuse a state whose table pointers are null with DDERR_OUTOFMEMORY; a context has no tables to
// miss.
FX_API HRESULT FxBlt(FxContext& ctx, const DDFxBltArgs& args);
FX_API HRESULT FxBlt(FxState& state, const DDFxBltArgs& args);
FX_API HRESULT DDFxBlt(DDFxBltArgs args); // on fxState

// ---- the mode table ----------------------------------------------------------------------------

// Which function key of the demo cycles a mode (F1 .. F8), and the gallery's grouping.
enum class FxFamily : std::uint8_t {
    None,          // named only (1), or no number of its own
    Copy,          // F1: 0, 4, 5
    KeyedCopy,     // F2: 10, 12, 13, 14
    HalfBlend,     // F3: 20
    Blend,         // F4: 30 .. 37
    Darken,        // F5: 40, 41
    KeyedDarken,   // F6: 50 .. 52
    ShadowLighten, // F7: 60 .. 64
    Replace,       // F8: 70 .. 77
};

// How the prologue turns the caller's level into the effective level.
enum class FxLevelRule : std::uint8_t {
    AsPassed,    // unchanged (14, 31, 34, 36, 51)
    Halved,      // level / 2, rounded toward zero
    HalvedTerms, // halved, then the level terms are chosen for it before the locks (30, 32, 52, 60)
};

// Facts of a mode number that its kernel and checks do not imply, as bits of FxModeEntry::flags.
enum FxModeFlag : std::uint16_t {
    kFxModeKeyed = 1u << 0,         // leaves out source pixels equal to the colour key
    kFxModeStepLimit = 1u << 1,     // rotation: a whole-pixel step is limited to the scaled width
    kFxModeSetsLowLevel = 1u << 2,  // the prologue records lowLevel (70 .. 79 as passed)
    kFxModeReadsLowLevel = 1u << 3, // the pixel loop halves its brightness by lowLevel (700 .. 770)
    kFxModeNoOpAtLevel16 = 1u << 4, // effective level 16 changes nothing: returns at once (30)
};

// Internal to the library: the pixel loop, the per-call terms it takes and the checks before the
// locks (defined in the library's own sources).
enum class FxKernel : std::uint8_t;
enum class FxTerms : std::uint8_t;
enum class FxCheck : std::uint8_t;

// What a mode does with one of its weights (level or destLevel).
struct FxLevelUse {
    const char* meaning = nullptr; // what the value means; null: the mode does not read it
    // The effective values a view call takes, 0..max (the level after the halving of its
    // FxLevelRule); -1: any value (unread, or read without a range of its own).
    std::int32_t max = -1;
    constexpr bool Limited() const { return max >= 0; }
};

// One row of the mode table: every fact of one mode number.
struct FxModeEntry {
    FxMode mode;
    const char* name;       // title text, null for the 555 variants and unnamed numbers
    const char* identifier; // its name in FX_MODE_LIST ("KeyedCopy": fx::Mode::KeyedCopy, FX_MODE_KEYED_COPY)
    FxFamily family;
    FxLevelRule levelRule;
    std::uint16_t flags;           // FxModeFlag bits
    FxMode runsAs[kFxFormatCount]; // the number it runs as in each format (FxFormatIndex)
    FxFormat format;               // a 555 number: the arithmetic it runs in every set-up; else None
    FxKernel kernel;
    FxTerms terms;
    FxCheck check;
    FxLevelUse level;     // the level, as the effective level
    FxLevelUse destLevel; // the destination weight, as passed

    constexpr bool Has(std::uint16_t flag) const { return (flags & flag) == flag; }
    constexpr FxMode RunsAs(FxFormat f) const { return runsAs[FxFormatIndex(f)]; }
    constexpr bool FixedFormat() const { return format != FxFormat::None; }
    // What its kernel and checks imply.
    FX_API bool Draws() const;         // false: the number draws nothing
    FX_API bool DrawnByDriver() const; // the destination's BltFast does the work; nothing is locked
    FX_API bool Rotates() const;       // turns and scales the source (13, 14, 140)
};

// The rows of the mode table, walked with a range-for or by index (a C++17 stand-in for a span).
struct FxModeList {
    const FxModeEntry* rows;
    std::size_t count;

    constexpr const FxModeEntry* begin() const { return rows; }
    constexpr const FxModeEntry* end() const { return rows + count; }
    constexpr const FxModeEntry* data() const { return rows; }
    constexpr std::size_t size() const { return count; }
    constexpr bool empty() const { return count == 0; }
    constexpr const FxModeEntry& operator[](std::size_t i) const { return rows[i]; }
};

// Every mode number the library knows, in ascending order: the named modes, the 555 variants and
// the numbers that only pass through the numbering (78, 79).
FX_API FxModeList FxModes();
// The entry for `mode`, or null for a number outside the table.
FX_API const FxModeEntry* FxModeFind(FxMode mode);
// The title name of `mode`, or null when the number has none.
FX_API const char* FxModeName(FxMode mode);
// The number `mode` runs as in `format` (itself for a number outside the table).
FX_API FxMode FxModeRunsAs(FxMode mode, FxFormat format);
// The effective level of `level` for `mode` as passed (halved for a number outside the table).
FX_API std::int32_t FxEffectiveLevel(FxMode mode, std::int32_t level);

// Pixel-loop paths (the list: fx/fx_paths.h). Every path gives the same pixels; Scalar runs every
// formula one pixel at a time, Sse2, Avx2 and Avx512 (AVX-512BW) are the vector loops of x86-64,
// Neon (Advanced SIMD) the one of ARM Linux: always there on AArch64, on 32-bit ARM where the
// processor reports NEON. Generic, on x86-64 and ARM Linux, runs the vector loops in the compiler's
// vector extensions alone (where asked for: the library never starts on it). The library starts on
// the fastest path the processor supports; FxSetPath switches for every later call of every
// context (no call may run while it does).
#define FX_PATH_ENUMERATOR(name, path, cname, value, ...) path = value,
enum class FxPath : std::int32_t { FX_PATH_LIST(FX_PATH_ENUMERATOR) };
#undef FX_PATH_ENUMERATOR
// Every path of the list, least preferred first, built here or not.
#define FX_PATH_ITEM(name, path, ...) FxPath::path,
constexpr FxPath kFxPaths[] = {FX_PATH_LIST(FX_PATH_ITEM)};
#undef FX_PATH_ITEM
// "generic", "scalar", "sse2", "avx2", "avx512", "neon" (what --fx-path= options take); null for
// another value.
constexpr const char* FxPathName(FxPath path) {
#define FX_PATH_NAME(name, path_, ...)                                                                       \
    if (path == FxPath::path_) return #name;
    FX_PATH_LIST(FX_PATH_NAME)
#undef FX_PATH_NAME
    return nullptr;
}
FX_API bool FxPathSupported(FxPath path); // built in and the processor has the instructions
// Switches to `path` and returns DD_OK, or returns DDERR_INVALIDPARAMS and keeps the current path
// when `path` is not supported here.
FX_API HRESULT FxSetPath(FxPath path);
FX_API FxPath FxGetPath();

// Messages the library shows. The platform layer replaces the default (a line on stderr).
constexpr std::uint32_t kFxMessageError = 0x10;
using FxMessageBoxFn = void (*)(const char* text, const char* caption, std::uint32_t style);
using FxDebugOutputFn = void (*)(const char* text);
FX_API void FxSetMessageBox(FxMessageBoxFn fn);   // null restores the default
FX_API void FxSetDebugOutput(FxDebugOutputFn fn); // null restores the default
FX_API void FxMessageBox(const char* text, const char* caption, std::uint32_t style);
FX_API void FxDebugOutput(const char* text);

} // namespace fx
