// Lumora FX — what the blit call and the effect units share: the per-call record, the handler
// shape, pixel access and the format traits with spread / saturate / pack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fx/fx.h"

namespace fx {

// One DDFxBlt call as the prologue and the frame see it.
struct FxCall {
    DDFxBltArgs args;      // as passed
    FxMode mode = 0;       // after the 555 renumbering
    std::int32_t level = 0; // effective level
    DDSURFACEDESC srcDesc;  // GetSurfaceDesc, then the source's Lock
    DDSURFACEDESC dstDesc;  // the destination's Lock

    // Set by the frame for handlers with FxBounds::Rect: the clipped rectangle to draw.
    const std::uint8_t* src = nullptr; // top-left source pixel
    std::uint8_t* dst = nullptr;       // top-left destination pixel
    std::ptrdiff_t srcPitch = 0;
    std::ptrdiff_t dstPitch = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    // A draw that finds, inside the locks, that it must not touch the surfaces sets this; the
    // frame unlocks both and returns it.
    HRESULT refused = DD_OK;
};

enum class FxBounds {
    Rect, // the frame refuses a source rectangle outside the source and clips the destination
    Own,  // the handler bounds its own reads and writes (rotation); the frame only locks
};

struct FxHandler {
    // Modes that leave the work to the driver: no frame, the result is returned as it is.
    HRESULT (*driver)(FxCall& call) = nullptr;
    // Work before the locks (level terms, tables). A failure ends the call with that result.
    HRESULT (*prepare)(FxCall& call) = nullptr;
    // The pixel loop, run inside the frame with both surfaces locked and both pointers valid.
    void (*draw)(FxCall& call) = nullptr;
    FxBounds bounds = FxBounds::Rect;
};

// The prologue's two rules, on their own for the tests.
std::int32_t FxEffectiveLevel(FxMode mode, std::int32_t level);
FxMode FxRenumber(FxMode mode, std::int32_t format); // the number `mode` runs as in `format`

// a − b in 32-bit two's complement, as the per-call size fields hold it; extreme rectangles wrap
// instead of overflowing (they are refused later).
constexpr std::int32_t FxWrapSub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// ---- level terms -----------------------------------------------------------------------------

// Preparation of the modes that read the level terms: DDFxSetLevel(effective level) before the
// locks (outside 0..16 it keeps the terms an earlier call chose).
HRESULT FxPrepareLevelTerms(FxCall& call);

// The level terms as one pixel uses them (the low halves of FxState's):
// share(p) = ((p >> 1) & half) + ((p >> 2) & quarter) + ((p >> 3) & eighth) + ((p >> 4) & sixteenth).
struct FxLevelShare {
    std::uint16_t half, quarter, eighth, sixteenth;
    constexpr std::uint32_t operator()(std::uint32_t p) const {
        return ((p >> 1) & half) + ((p >> 2) & quarter) + ((p >> 3) & eighth) + ((p >> 4) & sixteenth);
    }
};
// The terms in force; without the four terms, only the half and quarter ones (mode 32).
inline FxLevelShare FxCurrentShare(bool fourTerms = true) {
    const FxState& s = fxState;
    const auto lo = [](std::uint32_t m) { return static_cast<std::uint16_t>(m & 0xFFFFu); };
    return {lo(s.levelHalf), lo(s.levelQuarter), fourTerms ? lo(s.levelEighth) : std::uint16_t{0},
            fourTerms ? lo(s.levelSixteenth) : std::uint16_t{0}};
}

// ---- pixel access --------------------------------------------------------------------------

inline std::uint16_t FxLoad16(const std::uint8_t* p) {
    std::uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void FxStore16(std::uint8_t* p, std::uint16_t v) { std::memcpy(p, &v, sizeof v); }
// A pixel pair: the left pixel (lower address) in bits 0-15.
inline std::uint32_t FxLoad32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void FxStore32(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, sizeof v); }

// Runs row(src, dst, width) for every row of the frame's rectangle, top to bottom, with pixel
// pointers into the locked surfaces.
template <class RowFn> inline void FxForEachRow(const FxCall& call, RowFn&& row) {
    const std::uint8_t* s = call.src;
    std::uint8_t* d = call.dst;
    for (std::int32_t n = call.height; n > 0; --n) {
        row(reinterpret_cast<const std::uint16_t*>(s), reinterpret_cast<std::uint16_t*>(d), call.width);
        s += call.srcPitch;
        d += call.dstPitch;
    }
}

// ---- format traits ---------------------------------------------------------------------------
//
// Spread layout (32 bits), blue 21-25, green 10-15 (565) or 10-14 (555), red 0-4:
//   565: ....BBBBB.....GGGGGG.....RRRRR     555: ....BBBBB......GGGGG.....RRRRR
// with carry room above each field.

struct Fmt565 {
    static constexpr std::int32_t format = 565;
    static constexpr std::uint32_t fields = 0x03E0FC1Fu;   // redMax | greenMax | blueMax
    static constexpr std::uint32_t overflow = 0x0C030060u; // the carry bits above the fields
    static constexpr std::uint32_t redMax = 0x1Fu, greenMax = 0xFC00u, blueMax = 0x3E00000u;
    static constexpr std::uint32_t redOverflow = 0x60u, greenOverflow = 0x30000u, blueOverflow = 0xC000000u;
    static constexpr std::uint32_t greenMask = 0x7E0u;
    static constexpr std::uint32_t halfMask = 0x7BEF7BEFu;
    static constexpr int redShift = 11;

    static constexpr std::uint32_t Spread(std::uint32_t p) {
        return ((p << 21) | ((p & 0x7E0u) << 5) | (p >> 11)) & fields;
    }
    static constexpr std::uint16_t Pack(std::uint32_t v) {
        return static_cast<std::uint16_t>(((v & 0x1Fu) << 11) | (((v >> 10) & 0x3Fu) << 5) | ((v >> 21) & 0x1Fu));
    }
};

struct Fmt555 {
    static constexpr std::int32_t format = 555;
    static constexpr std::uint32_t fields = 0x03E07C1Fu;
    static constexpr std::uint32_t overflow = 0x0C018060u;
    static constexpr std::uint32_t redMax = 0x1Fu, greenMax = 0x7C00u, blueMax = 0x3E00000u;
    static constexpr std::uint32_t redOverflow = 0x60u, greenOverflow = 0x18000u, blueOverflow = 0xC000000u;
    static constexpr std::uint32_t greenMask = 0x3E0u;
    static constexpr std::uint32_t halfMask = 0x3DEF3DEFu;
    static constexpr int redShift = 10;

    static constexpr std::uint32_t Spread(std::uint32_t p) {
        return ((p << 21) | ((p & 0x3E0u) << 5) | (p >> 10)) & fields;
    }
    static constexpr std::uint16_t Pack(std::uint32_t v) {
        return static_cast<std::uint16_t>(((v & 0x1Fu) << 10) | (((v >> 10) & 0x1Fu) << 5) | ((v >> 21) & 0x1Fu));
    }
};

// A channel that passed its maximum becomes its maximum (all ones): blue, then green, then red.
template <class F> constexpr std::uint32_t FxSaturate(std::uint32_t v) {
    if (v & F::blueOverflow) v |= F::blueMax;
    if (v & F::greenOverflow) v |= F::greenMax;
    if (v & F::redOverflow) v |= F::redMax;
    return v;
}

// ---- registry of the effect units --------------------------------------------------------------
//
// Each unit defines the handlers the mode table names.

// copy.cpp
extern const FxHandler kFxCopyBltFast;      // 0, 4
extern const FxHandler kFxCopyBltFastKeyed; // 10
extern const FxHandler kFxCopyPairs;        // 5
extern const FxHandler kFxCopyKeyed;        // 12

// blend_masks.cpp: 20, 30, 32, 33, 37
extern const FxHandler kFxBlendHalfPairs;     // 20
extern const FxHandler kFxBlendSixteenLevels; // 30
extern const FxHandler kFxBlendFourLevels;    // 32
extern const FxHandler kFxBlendAdd;           // 33
extern const FxHandler kFxBlendHalfKeyed;     // 37

// blend_mul.cpp: 31/310, 34/340, 35/350, 36/360
extern const FxHandler kFxBlendLut565, kFxBlendLut555;               // 31, 310
extern const FxHandler kFxBlendMul565, kFxBlendMul555;               // 34, 340
extern const FxHandler kFxBlendAddSat565, kFxBlendAddSat555;         // 35, 350
extern const FxHandler kFxBlendTwoWeights565, kFxBlendTwoWeights555; // 36, 360

// darken.cpp: 40, 41, 50, 51/510, 52
extern const FxHandler kFxDarkenHalf;         // 40
extern const FxHandler kFxDarkenQuarter;      // 41
extern const FxHandler kFxDarkenQuarterKeyed; // 50
extern const FxHandler kFxDarkenMul565;       // 51
extern const FxHandler kFxDarkenMul555;       // 510
extern const FxHandler kFxDarkenShift;        // 52

// shadow.cpp: 60, 61, 62, 63/630, 64/640
extern const FxHandler kFxShadow;             // 60
extern const FxHandler kFxLightenNoCheck;     // 61
extern const FxHandler kFxShadowHalf;         // 62
extern const FxHandler kFxLightenCheck565;    // 63
extern const FxHandler kFxLightenCheck555;    // 630
extern const FxHandler kFxLightenVariable565; // 64
extern const FxHandler kFxLightenVariable555; // 640

// replace.cpp: 70-77 / 700-770
extern const FxHandler kFxReplace565[8]; // 70 + i
extern const FxHandler kFxReplace555[8]; // 700 + 10 i

// rotate.cpp: 13, 14, 140
extern const FxHandler kFxRotateKeyed;    // 13: rotated keyed copy
extern const FxHandler kFxRotateBlend565; // 14: rotated keyed blend, 565 arithmetic
extern const FxHandler kFxRotateBlend555; // 140: the same blend, 555 arithmetic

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
// Steps 1-7 of a rotation call for `args` over the source described by `src` (lPitch, dwWidth,
// dwHeight): fills the step tables, blitWidth / blitHeight and `walk`. stepLimit: modes 13 and 14
// limit a whole-pixel step to W'. Returns DD_OK or the refusal.
HRESULT FxRotatePrepare(const DDFxBltArgs& args, bool stepLimit, const DDSURFACEDESC& src, FxRotateWalk& walk);

} // namespace fx
