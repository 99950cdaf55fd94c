// Lumora FX — the view blit in steps, for the one call and the batch: the checks of the context and of
// each view, what a mode number takes in the context's format, and the rest of the call once those
// have passed. A batch does the first three once per distinct context, view and number and the last
// per sprite; the single call does them all in the same order, so both refuse alike.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fx/view.h"
#include "fx_internal.h"
#include "fx_overlap.h"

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
// A view's own checks: NullView, ViewSize, Pitch, Alignment, ViewFormat, in this order. `known` is a
// format already found set up (the checked context's): a view in it needs no look at the list.
inline FxResult FxCheckView(const ConstView& v, FxFormat known) {
    if (!v.pixels) return FxResult::NullView;
    if ((v.width | v.height) < 0) return FxResult::ViewSize;
    if (v.pitch < 2 * static_cast<std::int64_t>(v.width)) return FxResult::Pitch;
    // 16-bit pixels are loaded and stored as such: every row starts on an even address.
    if (((reinterpret_cast<std::uintptr_t>(v.pixels) | static_cast<std::uint32_t>(v.pitch)) & 1u) != 0)
        return FxResult::Alignment;
    if (v.format != known && !FxFormatSetUp(v.format)) return FxResult::ViewFormat;
    return FxResult::Ok;
}
// Both views' checks, then FormatMismatch: what a call checks of its views after the context.
inline FxResult FxCheckViews(const FxContext& ctx, const ConstView& src, const View& dst) {
    if (const FxResult r = FxCheckView(src, ctx.format); r != FxResult::Ok) return r;
    if (const FxResult r = FxCheckView(dst, ctx.format); r != FxResult::Ok) return r;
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
// The rows a body draws: the source rectangle at (left, top) of `width` × `height` drawn at (x, y),
// clipped to the destination with the source start moved along. False when nothing is left.
inline bool FxClipRows(const std::uint8_t* srcPixels, std::ptrdiff_t srcPitch, const FxDestPlane& dst,
                       std::int64_t left, std::int64_t top, std::int64_t width, std::int64_t height,
                       std::int64_t x, std::int64_t y, FxRows& rows) {
    if (x < 0) {
        left -= x;
        width += x;
        x = 0;
    }
    if (y < 0) {
        top -= y;
        height += y;
        y = 0;
    }
    width = width < dst.width - x ? width : dst.width - x;
    height = height < dst.height - y ? height : dst.height - y;
    if (width <= 0 || height <= 0) return false;
    rows.srcPitch = srcPitch;
    rows.dstPitch = dst.pitch;
    rows.src = srcPixels + top * srcPitch + 2 * left;
    rows.dst = dst.pixels + y * dst.pitch + 2 * x;
    rows.width = static_cast<std::int32_t>(width);
    rows.height = static_cast<std::int32_t>(height);
    return true;
}

// A plain row's call (FxViewMode::plain) once its context, views and mode have passed: the
// rectangle's shape, the rectangle inside the source, the clip, then `body` (the row's slot on the
// current path) with the key in `t`; `movesRows` as FxViewMode's. With `apart` (FxViewsApart of the
// two views) the rows need no overlap test.
inline FxResult FxDrawPlain(const ConstView& src, const FxRect& srcRect, const View& dst, std::int32_t x,
                            std::int32_t y, FxRowBody body, const FxRowTerms& t, bool movesRows, bool apart) {
    constexpr std::int64_t kInt32Max = 0x7FFFFFFF;
    const std::int64_t right = static_cast<std::int64_t>(srcRect.x) + srcRect.width;
    const std::int64_t bottom = static_cast<std::int64_t>(srcRect.y) + srcRect.height;
    if ((srcRect.width | srcRect.height) < 0) return FxResult::Rect;
    // An empty rectangle draws nothing unless it ends beyond the 32-bit range; a drawn one ends
    // inside the source, which lies inside that range, so one test of the source covers both.
    if (srcRect.width == 0 || srcRect.height == 0)
        return right > kInt32Max || bottom > kInt32Max ? FxResult::Rect : FxResult::Ok;
    if ((srcRect.x | srcRect.y) < 0 || right > src.width || bottom > src.height) return FxResult::Rect;
    FxRows rows;
    const FxDestPlane to{static_cast<std::uint8_t*>(dst.pixels), dst.pitch, dst.width, dst.height};
    if (!FxClipRows(static_cast<const std::uint8_t*>(src.pixels), src.pitch, to, srcRect.x, srcRect.y,
                    srcRect.width, srcRect.height, x, y, rows))
        return FxResult::Ok;
    if (apart) {
        body(rows, t);
        return FxResult::Ok;
    }
    return FxDrawRowsWith(body, rows, t, movesRows) == FxRefusal::None ? FxResult::Ok : FxResult::Overlap;
}
// A plain row's body on `bodies` and its terms (the context's key as stored).
inline FxRowBody FxPlainBody(const FxContext& ctx, const FxViewMode& m, const FxBodyTable& bodies,
                             FxRowTerms& t) {
    t.key = FxStoredKey(ctx.format, ctx.colorKey);
    return bodies.body[m.slot][m.column];
}

// The rest of a view call whose context and views passed their checks: the rectangle's shape, the
// mode's refusal, the levels, the row's checks, the rectangle inside the source, then the state and
// the pixels. `bodies` are the current path's. FxDrawView draws a plain row inline (FxDrawPlain) and
// hands every other to FxDrawModeView, which draws any row (a plain one too, by the same body).
// With `apart` (FxViewsApart of the two views) a plain row's rows need no overlap test.
FxResult FxDrawModeView(FxContext& ctx, const ConstView& src, const FxRect& srcRect, const View& dst,
                        std::int32_t x, std::int32_t y, const FxViewMode& mode, const FxParams& params,
                        const FxBodyTable& bodies);
inline FxResult FxDrawView(FxContext& ctx, const ConstView& src, const FxRect& srcRect, const View& dst,
                           std::int32_t x, std::int32_t y, const FxViewMode& mode, const FxParams& params,
                           const FxBodyTable& bodies, bool apart = false) {
    if (mode.plain) {
        FxRowTerms t;
        const FxRowBody body = FxPlainBody(ctx, mode, bodies, t);
        return FxDrawPlain(src, srcRect, dst, x, y, body, t, mode.movesRows, apart);
    }
    return FxDrawModeView(ctx, src, srcRect, dst, x, y, mode, params, bodies);
}
// Whether the bytes two checked views span (from the first row's start to the last row's end) do
// not meet: then no rectangle of one meets a rectangle of the other.
bool FxViewsApart(const ConstView& a, const ConstView& b);

// A batch over `count` sprites, `read(i)` giving sprite i (its `src` the source view, null: none;
// what it refers to stays as it is until the next read): the sprites drawn in order as separate view calls
// would draw them, up to the first one refused. The checks of the context, of the destination, of each source
// view and of each mode number run once for a run of sprites that share them, and so does the choice of a
// plain row's body.
template <class Read>
FxBatchResult FxDrawBatch(FxContext& ctx, const View& dst, std::size_t count, Read&& read) {
    if (const FxResult r = FxCheckViewContext(ctx); r != FxResult::Ok) return {r, 0};
    const FxResult dstChecked = FxCheckView(dst, ctx.format);
    const FxBodyTable& bodies = FxActiveBodies();
    ConstView src;
    FxResult srcChecked = FxResult::NullView;
    bool haveSource = false, apart = false;
    const FxViewMode* mode = nullptr;
    Mode modeNumber{};
    bool haveMode = false;
    FxRowTerms plainTerms;
    FxRowBody plainBody = nullptr; // the mode's when it is plain (the key does not change in a batch)
    for (std::size_t i = 0; i < count; ++i) {
        const FxSprite& s = read(i);
        const ConstView* view = s.src;
        if (!view) return {FxResult::NullView, i};
        if (!haveSource || view->pixels != src.pixels || view->width != src.width ||
            view->height != src.height || view->pitch != src.pitch || view->format != src.format) {
            src = *view;
            haveSource = true;
            srcChecked = FxCheckView(src, ctx.format);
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
            if (mode->plain) plainBody = FxPlainBody(ctx, *mode, bodies, plainTerms);
        }
        const FxResult r =
            mode->plain
                ? FxDrawPlain(src, s.srcRect, dst, s.x, s.y, plainBody, plainTerms, mode->movesRows, apart)
                : FxDrawModeView(ctx, src, s.srcRect, dst, s.x, s.y, *mode, s.params, bodies);
        if (r != FxResult::Ok) return {r, i};
    }
    return {FxResult::Ok, count};
}

} // namespace fx
