// Lumora FX — blits between plain views of caller memory.
//
// A View is a framebuffer the caller owns: the top-left pixel, the size in pixels, the pitch
// (bytes from one row to the next) and the pixel format. A ConstView is the same over memory that
// is only read (a sprite in flash, say). Nothing is locked or called through a virtual function:
// the blit draws straight into the memory, on the same code path as DDFxBlt.
//
//   static fx::FxContext ctx;                        // under 100 bytes: anywhere
//   fx::FxInit(ctx, fx::FxFormat::Rgb565, 0x001F);   // format and colour key, once
//   fx::View screen(framebuffer, 320, 240, 640);
//   fx::ConstView sprite(spritePixels, 64, 64, 128);
//   fx::FxResult r = fx::FxBlt(ctx, sprite, sprite.bounds(), screen, 100, 80, fx::Mode::BlendHalfKeyed);
//   if (r != fx::FxResult::Ok) std::puts(fx::FxResultName(r));
//
// Rules of the view blit (the classic argument rules of fx.h hold where nothing else is said):
//  - Pixels and pitch are even (FxResult::Alignment): 16-bit pixels are loaded as such.
//  - Each view is in a format the library draws (FxResult::ViewFormat: 0 or another number), both
//    in the context's (FxResult::FormatMismatch); a mode of three digits (the 555 arithmetic)
//    takes 555 views only (FxResult::ModeFormat).
//  - Every failure is found before anything is drawn or the context changes, and has its own
//    FxResult (fx/fx_names.h); a number that draws nothing is FxResult::Mode (DDFxBlt answers
//    DD_OK for it).
//  - The levels are checked against the mode's ranges (fx/fx_names.h, FxModeInfo; DDFxBlt lets
//    modes 30, 32, 52 and 60 fall back to the previous call's level terms instead).
//  - A rotation's scale 0 means natural size (128): FxParams{} and a zeroed fx_params turn nothing.
//  - The source rectangle must lie inside the source view (an empty one draws nothing); the
//    destination area is clipped to the destination view.
//  - The driver copies 0, 4 and 10 have no driver on a view: they draw as 5 and 12 (10 with the
//    context's colour key), clipped like every other mode.
//  - The views may share memory: every mode draws as if the whole source rectangle had been read
//    first (a framebuffer scrolls in place). A rotation whose reach shares memory with what it
//    draws is FxResult::Overlap.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fx/fx.h"
#include "fx/fx_export.h"
#include "fx/fx_names.h"
#include "fx/modes.h"

namespace fx {

// A rectangle by its top-left corner and size, in pixels.
struct FxRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// Writable caller memory: `pitch` bytes per row, even and at least 2 × width; pixels at an even
// address.
struct View {
    void* pixels = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t pitch = 0;
    FxFormat format = FxFormat::Rgb565;

    constexpr View() = default;
    constexpr View(void* px, std::int32_t w, std::int32_t h, std::int32_t pitchBytes,
                   FxFormat f = FxFormat::Rgb565)
        : pixels(px), width(w), height(h), pitch(pitchBytes), format(f) {}
    constexpr FxRect bounds() const { return {0, 0, width, height}; }
};

// Caller memory that is only read; every View is one.
struct ConstView {
    const void* pixels = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t pitch = 0;
    FxFormat format = FxFormat::Rgb565;

    constexpr ConstView() = default;
    constexpr ConstView(const void* px, std::int32_t w, std::int32_t h, std::int32_t pitchBytes,
                        FxFormat f = FxFormat::Rgb565)
        : pixels(px), width(w), height(h), pitch(pitchBytes), format(f) {}
    constexpr ConstView(const View& v)
        : pixels(v.pixels), width(v.width), height(v.height), pitch(v.pitch), format(v.format) {}
    constexpr FxRect bounds() const { return {0, 0, width, height}; }
};

// The parameters of a mode (what each mode reads: fx/fx_names.h, FxModeInfo).
struct FxParams {
    std::int32_t level = 0;
    std::int32_t destLevel = 0;
    std::int32_t angle = 0;   // whole degrees, rotation modes
    std::int32_t scale = 128; // 128ths of the natural size, rotation modes; 0 also means 128
};

#define FX_RESULT_ENUMERATOR(name, cname, number, text) name = number,
enum class FxResult : std::int32_t { FX_RESULT_LIST(FX_RESULT_ENUMERATOR) };
#undef FX_RESULT_ENUMERATOR

// A short text for `result` ("pitch is smaller than a row"); "unknown result" for another value.
FX_API const char* FxResultName(FxResult result);

// What a mode is and what it takes: the mode table's facts (fx/fx_names.h says them in words).
struct FxModeFacts {
    Mode mode = Mode::NoDraw;
    const char* name = nullptr;         // as in FX_MODE_LIST: "BlendTwoWeights"
    const char* title = nullptr;        // the demo's title text, or null
    const char* levelMeaning = nullptr; // null: the mode does not read the level
    std::int32_t levelMin = 0;          // the levels a view call takes, as passed
    std::int32_t levelMax = 0;
    const char* destLevelMeaning = nullptr; // null: the mode does not read destLevel
    std::int32_t destLevelMin = 0;
    std::int32_t destLevelMax = 0;
    FxFormat format = FxFormat::None; // Rgb555: the 555 arithmetic, on 555 views only; None: any
    bool draws = false;               // false: a view call answers FxResult::Mode
    bool keyed = false;               // source pixels equal to the colour key are left out
    bool rotates = false;             // turned by angle and scaled by scale
};

// The facts of `mode`: FxResult::Ok, or FxResult::Mode for a number FX_MODE_LIST does not name
// (`facts` is then left as it was).
FX_API FxResult FxModeInfo(Mode mode, FxModeFacts& facts);

// Draws `srcRect` of `src` with its top-left corner at (x, y) of `dst` in `mode`. FxResult::Ok,
// or the reason nothing was drawn. `ctx` is set up by FxInit in the views' format.
FX_API FxResult FxBlt(FxContext& ctx, const ConstView& src, const FxRect& srcRect, const View& dst,
                      std::int32_t x, std::int32_t y, Mode mode, const FxParams& params = {});

// One sprite of a batch: `srcRect` of `*src` with its top-left corner at (x, y), in `mode` with
// `params` (what FxBlt takes for one call).
struct FxSprite {
    const ConstView* src = nullptr;
    FxRect srcRect;
    std::int32_t x = 0;
    std::int32_t y = 0;
    Mode mode = Mode::KeyedCopy;
    FxParams params;
};

// What a batch did: the sprites before `drawn` are drawn, in order; `result` is Ok when every
// sprite was, else the refusal of sprite number `drawn`, of which nothing is drawn (the sprites
// after it are not looked at).
struct FxBatchResult {
    FxResult result = FxResult::Ok;
    std::size_t drawn = 0;
};

// Draws `count` sprites into `dst` in order: the same pixels, context and results as one FxBlt
// per sprite, stopping at the first one FxBlt would refuse (a null `src` is FxResult::NullView).
// The context, the destination, each source view and each mode number are checked once for a
// run of sprites that share them, so many small sprites (a tile map over one tile sheet) cost
// little beyond their pixels. Sprites may read what earlier ones drew (the overlap rules hold for
// each). Nothing is allocated; a null `sprites` with a count is FxResult::NullView.
FX_API FxBatchResult FxBltBatch(FxContext& ctx, const View& dst, const FxSprite* sprites, std::size_t count);

} // namespace fx
