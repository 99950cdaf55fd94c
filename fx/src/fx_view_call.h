// Lumora FX — the view blit in steps, for the one call and the batch: the checks of the context and of
// each view, what a mode number takes in the context's format, and the rest of the call once those
// have passed. A batch does the first three once per distinct context, view and number and the last
// per sprite; the single call does them all in the same order, so both refuse alike.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fx/view.h"
#include "fx_internal.h"

namespace fx {

// What a mode number takes in a context's format, or why a view call refuses it (Mode,
// ModeFormat). The rows are those of the number as passed, of the number it runs as in the format
// and of the loop that draws it (the library's own copy for a driver copy).
struct FxViewMode {
    FxResult refused = FxResult::Mode;
    const FxModeEntry* passed = nullptr;
    const FxModeEntry* runs = nullptr;
    const FxModeEntry* row = nullptr;
    FxFormat format = FxFormat::None; // the arithmetic
    std::uint8_t column = 0;          // the body column of the arithmetic over the context's pixels
    // A plain row reads no level, checks nothing of its own, takes no terms but the key and records
    // nothing in the state (copies, keyed copies and most fixed formulas): its call is the
    // rectangle's checks, the clip and the body of `slot`.
    bool plain = false;
    bool movesRows = false; // the body moves rows with memmove (the overlap rules' copy)
    std::uint8_t slot = 0;  // a plain row's body slot
};

// Whether `f` is a format of kFxFormats (a switch: no loop over the list).
constexpr bool FxFormatSetUp(FxFormat f) {
    switch (f) {
    case FxFormat::Rgb565:
    case FxFormat::Rgb555:
    case FxFormat::Rgb565Swapped:
        return true;
    default:
        return false;
    }
}
static_assert(FxFormatSetUp(FxFormat::Rgb565) && FxFormatSetUp(FxFormat::Rgb555) &&
                  FxFormatSetUp(FxFormat::Rgb565Swapped) && kFxFormatCount == 3,
              "FxFormatSetUp lists the formats of kFxFormats");
// Context (not set up: FxInit has not given it a format), then nothing.
inline FxResult FxCheckViewContext(const FxContext& ctx) {
    return FxFormatSetUp(ctx.format) ? FxResult::Ok : FxResult::Context;
}
// A view's own checks: NullView, ViewSize, Pitch, Alignment, ViewFormat, in this order.
inline FxResult FxCheckView(const ConstView& v) {
    if (!v.pixels) return FxResult::NullView;
    if ((v.width | v.height) < 0) return FxResult::ViewSize;
    if (v.pitch < 2 * static_cast<std::int64_t>(v.width)) return FxResult::Pitch;
    // 16-bit pixels are loaded and stored as such: every row starts on an even address.
    if (((reinterpret_cast<std::uintptr_t>(v.pixels) | static_cast<std::uint32_t>(v.pitch)) & 1u) != 0)
        return FxResult::Alignment;
    if (!FxFormatSetUp(v.format)) return FxResult::ViewFormat;
    return FxResult::Ok;
}
// Both views' checks, then FormatMismatch: what a call checks of its views after the context.
inline FxResult FxCheckViews(const FxContext& ctx, const ConstView& src, const View& dst) {
    if (const FxResult r = FxCheckView(src); r != FxResult::Ok) return r;
    if (const FxResult r = FxCheckView(dst); r != FxResult::Ok) return r;
    return src.format != ctx.format || dst.format != ctx.format ? FxResult::FormatMismatch : FxResult::Ok;
}
// The mode facts of `mode` in a context of `contextFormat` (set up: one of kFxFormats).
const FxViewMode& FxFindViewMode(FxFormat contextFormat, Mode mode);
// What the view calls after the mode (the view blit, the batch, the transform call) share: the
// levels' checks (Level, DestLevel; `level` the effective level), what an accepted call records in
// its state (lowLevel, the level terms; false: the level draws nothing, 30 at 16), and the row's
// body on `bodies` with its terms.
FxResult FxCheckViewLevels(const FxViewMode& m, const FxParams& params, std::int32_t& level);
bool FxRecordViewCall(FxContext& ctx, const FxViewMode& m, std::int32_t level);
FxRowBody FxViewBody(const FxContext& ctx, const FxViewMode& m, std::int32_t level, std::int32_t destLevel,
                     const FxBodyTable& bodies, FxRowTerms& t);
// The rest of a view call whose context and views passed their checks: the rectangle's shape, the
// mode's refusal, the levels, the row's checks, the rectangle inside the source, then the state and
// the pixels. `bodies` are the current path's.
// With `apart` (FxViewsApart of the two views) the rows need no overlap test.
FxResult FxDrawView(FxContext& ctx, const ConstView& src, const FxRect& srcRect, const View& dst,
                    std::int32_t x, std::int32_t y, const FxViewMode& mode, const FxParams& params,
                    const FxBodyTable& bodies, bool apart = false);
// Whether the bytes two checked views span (from the first row's start to the last row's end) do
// not meet: then no rectangle of one meets a rectangle of the other.
bool FxViewsApart(const ConstView& a, const ConstView& b);

// A batch over `count` sprites, `read(i, sprite)` giving sprite i with its source view (null: none):
// the sprites drawn in order as separate view calls would draw them, up to the first one refused.
// The checks of the context, of the destination, of each source view and of each mode number run
// once for a run of sprites that share them.
template <class Read>
FxBatchResult FxDrawBatch(FxContext& ctx, const View& dst, std::size_t count, Read&& read) {
    if (const FxResult r = FxCheckViewContext(ctx); r != FxResult::Ok) return {r, 0};
    const FxResult dstChecked = FxCheckView(dst);
    const FxBodyTable& bodies = FxActiveBodies();
    ConstView src;
    FxResult srcChecked = FxResult::NullView;
    bool haveSource = false, apart = false;
    const FxViewMode* mode = nullptr;
    Mode modeNumber{};
    bool haveMode = false;
    for (std::size_t i = 0; i < count; ++i) {
        const ConstView* view = nullptr;
        FxSprite s;
        read(i, s, view);
        if (!view) return {FxResult::NullView, i};
        if (!haveSource || view->pixels != src.pixels || view->width != src.width ||
            view->height != src.height || view->pitch != src.pitch || view->format != src.format) {
            src = *view;
            haveSource = true;
            srcChecked = FxCheckView(src);
            if (srcChecked == FxResult::Ok) srcChecked = dstChecked;
            if (srcChecked == FxResult::Ok && (src.format != ctx.format || dst.format != ctx.format))
                srcChecked = FxResult::FormatMismatch;
            apart = srcChecked == FxResult::Ok && FxViewsApart(src, dst);
        }
        if (srcChecked != FxResult::Ok) return {srcChecked, i};
        if (!haveMode || s.mode != modeNumber) {
            mode = &FxFindViewMode(ctx.format, s.mode);
            modeNumber = s.mode;
            haveMode = true;
        }
        if (const FxResult r = FxDrawView(ctx, src, s.srcRect, dst, s.x, s.y, *mode, s.params, bodies, apart);
            r != FxResult::Ok)
            return {r, i};
    }
    return {FxResult::Ok, count};
}

} // namespace fx
