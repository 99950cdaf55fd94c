// Lumora FX — the blit calls: the core that checks and draws one call from its facts (pixels,
// pitches, sizes, format, mode row, parameters) and answers a refusal, the classic frame (FxBlt /
// DDFxBlt on surfaces: prologue, source description, locks, HRESULT) around it, and the view blit
// (checks of its own, FxResult) straight onto it. One code path for every state and both
// interfaces: DDFxBlt is FxBlt on fxState.
#include <algorithm>
#include <array>
#include <limits>
#include <span>

#include "fx/view.h"
#include "fx_internal.h"
#include "fx_mode_rows.h"
#include "fx_overlap.h"
#include "fx_view_call.h"

namespace fx {

namespace {

constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

// A row the rotation's walk draws; never in a build without rotations, which so links no walk.
constexpr bool kRotations = rows::RotationBuilt();
constexpr bool Walks(const FxModeEntry& e) {
    return kRotations && FxRowRotates(e);
}

// ---- the core -------------------------------------------------------------------------------------

// A weight inside the row's range for it (0..max).
bool InRange(std::int32_t w, const FxLevelUse& use) {
    return w >= 0 && w <= use.max;
}

bool EmptyRect(const RECT& r) {
    return static_cast<std::int64_t>(r.right) - r.left <= 0 ||
           static_cast<std::int64_t>(r.bottom) - r.top <= 0;
}

// The checks of a row that does not rotate over the call's levels and a classic state's table. Levels
// outside the row's range would spill a product into the next channel of the spread layout (or
// index past blendLut's last plane).
inline FxRefusal CheckLevels(FxCheck check, const FxState* classic, std::int32_t level,
                             std::int32_t destLevel, const FxLevelUse& levelUse, const FxLevelUse& destUse) {
    switch (check) {
    case FxCheck::None:
    case FxCheck::Rotate:
        return FxRefusal::None;
    case FxCheck::Level:
        return InRange(level, levelUse) ? FxRefusal::None : FxRefusal::Level;
    case FxCheck::LevelAndDest:
        if (!InRange(level, levelUse)) return FxRefusal::Level;
        return InRange(destLevel, destUse) ? FxRefusal::None : FxRefusal::DestLevel;
    case FxCheck::LevelAndLut:
        if (!InRange(level, levelUse)) return FxRefusal::Level;
        return !classic || classic->blendLut ? FxRefusal::None : FxRefusal::NoTables;
    }
    return FxRefusal::None;
}

// The row's checks; a rotation plans its walk (c.walk) against the source's pitch and size.
inline FxRefusal CheckRow(FxCall& c, const FxLevelUse& level, const FxLevelUse& destLevel) {
    if (Walks(c.row)) return FxRotatePlanView(c);
    return CheckLevels(c.row.check, c.classic, c.level, c.destLevel, level, destLevel);
}

// A rectangle the rows walk lies inside the source (a rotation's reach is checked by its plan).
FxRefusal CheckSourceRect(const FxCall& c) {
    const RECT& r = c.srcRect;
    return r.left >= 0 && r.top >= 0 && r.right <= c.src.width && r.bottom <= c.src.height ? FxRefusal::None
                                                                                           : FxRefusal::Rect;
}

std::uint16_t Low16(std::uint32_t m) {
    return static_cast<std::uint16_t>(m & 0xFFFFu);
}

// The body's terms from the state (level terms and lowLevel as the call left them), the row and
// the levels; returns the row's slot of a body table (its kernel, and the set of level terms).
inline std::size_t ChooseTerms(const FxContext& s, const FxModeEntry& e, std::int32_t level,
                               std::int32_t destLevel, FxRowTerms& t) {
    t.key = FxStoredKey(s.format, s.colorKey);
    t.level = static_cast<std::uint16_t>(level);
    t.destLevel = static_cast<std::uint16_t>(destLevel);
    if (e.Has(kFxModeReadsLowLevel)) t.shift = s.lowLevel;
    switch (e.terms) {
    case FxTerms::None:
        break;
    case FxTerms::Half:
        t.mask[0] = Low16(s.halfMask);
        break;
    case FxTerms::Quarter:
        t.mask[0] = Low16(s.quarterMask);
        break;
    case FxTerms::Levels:
        t.mask[2] = Low16(s.levelEighth);
        t.mask[3] = Low16(s.levelSixteenth);
        [[fallthrough]];
    case FxTerms::LevelsTwo:
        t.mask[0] = Low16(s.levelHalf);
        t.mask[1] = Low16(s.levelQuarter);
        break;
    }
    // Mode 34's op takes levels 1..31; at 0 and 32 one weight is 0, and mode 36's body at (level,
    // 32 - level) draws the same pixels (each channel one product rounded down, no sum to saturate).
    if (e.kernel == FxKernel::Mul && (level == 0 || level == 32)) {
        t.destLevel = static_cast<std::uint16_t>(32 - level);
        return static_cast<std::size_t>(FxKernel::TwoWeights);
    }
    const auto kernel = static_cast<std::size_t>(e.kernel);
    return kernel + (kFxKernelTermSets[kernel] ? FxTermSet(t) : 0);
}

// The terms and the body of `bodies` (the current path's) in body column `column`.
inline void ChooseBody(FxCall& c, const FxBodyTable& bodies, int column) {
    c.body = bodies.body[ChooseTerms(c.ctx, c.row, c.level, c.destLevel, c.terms)][column];
    c.vectorBodies = &bodies != &scalar::kBodies;
}

// The rows a body draws: the source rectangle `r` at (x, y), clipped to the destination.
inline bool ClipRows(const std::uint8_t* srcPixels, std::ptrdiff_t srcPitch, const FxDestPlane& dst,
                     const RECT& r, std::int64_t x, std::int64_t y, FxRows& rows) {
    return FxClipRows(srcPixels, srcPitch, dst, r.left, r.top, static_cast<std::int64_t>(r.right) - r.left,
                      static_cast<std::int64_t>(r.bottom) - r.top, x, y, rows);
}
bool ClippedRows(const FxCall& c, FxRows& rows) {
    return ClipRows(c.src.pixels, c.src.pitch, c.dst, c.srcRect, c.x, c.y, rows);
}

// Draws a checked call whose body is chosen: a rotation walks its plan, every other mode hands
// its clipped rows to the body here, the one place rows reach a body.
inline FxRefusal Draw(FxCall& c) {
    if (Walks(c.row)) return FxRotateDraw(c); // bounds its own reads and writes
    FxRows rows;
    // The body, in an order that reads every source pixel before it is overwritten.
    return ClippedRows(c, rows) ? FxDrawRows(c, rows) : FxRefusal::None;
}

// ---- the classic frame ------------------------------------------------------------------------------

// The numbering of a call: the row of the number as passed, the effective level and the row of
// the number it runs as in the state's format (null: none).
struct Numbering {
    const FxModeEntry* passed;
    std::int32_t level;
    const FxModeEntry* runs;
};
Numbering NumberCall(const FxContext& s, FxMode mode, std::int32_t level) {
    const FxModeEntry* passed = FxModeFind(mode);
    const FxMode runsAs = passed ? passed->RunsAs(s.format) : mode;
    // Most numbers run as themselves: one look-up then.
    return {passed, FxEffectiveLevelOf(passed, level),
            passed && passed->mode == runsAs ? passed : FxModeFind(runsAs)};
}

bool NoOpAtLevel(const Numbering& n) {
    return n.passed && n.passed->Has(kFxModeNoOpAtLevel16) && n.level == 16;
}

// lowLevel as the number passed records it (70..79).
void RecordLowLevel(FxContext& s, const Numbering& n) {
    if (n.passed && n.passed->Has(kFxModeSetsLowLevel)) s.lowLevel = n.level < 8 ? 1 : 0;
}

// A locked (or described) surface as a plane of the core.
template <class Byte> FxPlane<Byte> PlaneOf(const DDSURFACEDESC& d) {
    return {static_cast<Byte*>(d.lpSurface), d.lPitch, d.dwWidth, d.dwHeight};
}

// Locks both surfaces, draws the call on what the locks give, unlocks them.
HRESULT DrawLocked(FxCall& c, const DDFxBltArgs& a, DDSURFACEDESC& srcDesc) {
    HRESULT hr = a.srcSurface->Lock(nullptr, &srcDesc, DDLOCK_WAIT, nullptr);
    if (hr != DD_OK) return hr;
    DDSURFACEDESC dstDesc{};
    dstDesc.dwSize = kSurfaceDescSize;
    hr = a.dstSurface->Lock(nullptr, &dstDesc, DDLOCK_WAIT, nullptr);
    if (hr != DD_OK) {
        a.srcSurface->Unlock(srcDesc.lpSurface);
        return hr;
    }
    FxRefusal refused = FxRefusal::None;
    if (srcDesc.lpSurface && dstDesc.lpSurface) {
        c.src = PlaneOf<const std::uint8_t>(srcDesc);
        c.dst = PlaneOf<std::uint8_t>(dstDesc);
        // The locked source is the one the rectangle must fit (a rotation checks its plan itself).
        if (!Walks(c.row))
            refused = CheckSourceRect(c);
        else
            refused = FxRotationOverlap(c); // a reach that shares memory with what it draws
        if (refused == FxRefusal::None) refused = Draw(c);
    }
    a.dstSurface->Unlock(dstDesc.lpSurface);
    hr = a.srcSurface->Unlock(srcDesc.lpSurface);
    return refused != FxRefusal::None ? FxClassicResult(refused) : hr;
}

// ---- the view blit --------------------------------------------------------------------------------

FxResult ViewResult(FxRefusal r) {
    switch (r) {
    case FxRefusal::None:
        return FxResult::Ok;
    case FxRefusal::Rect:
        return FxResult::Rect;
    case FxRefusal::Level:
        return FxResult::Level;
    case FxRefusal::DestLevel:
        return FxResult::DestLevel;
    case FxRefusal::Scale:
        return FxResult::Scale;
    case FxRefusal::NoTables:
        return FxResult::Context;
    case FxRefusal::Overlap:
        return FxResult::Overlap;
    }
    return FxResult::Context;
}

// A driver copy has no driver on a view: the row of the library's own copy loop (keyed or not)
// draws it.
const FxModeEntry& OwnCopy(bool keyed) {
    return *FxModeFind(FxModeNumber(keyed ? Mode::KeyedCopy : Mode::Copy));
}

} // namespace

void FxCopyRows(const FxRows& rows, bool keyed, std::uint16_t key, bool pixelByPixel) {
    const FxBodyTable& bodies = pixelByPixel ? scalar::kBodies : FxActiveBodies();
    const FxRowTerms t{.key = key};
    bodies.body[static_cast<std::size_t>(keyed ? FxKernel::CopyKeyed : FxKernel::Copy)][0](rows, t);
}

namespace {

// The classic frame on a context, or on a classic state (`classic`, the same object) whose tables
// it reads and records.
HRESULT FrameBlt(FxContext& ctx, FxState* classic, const DDFxBltArgs& args) {
    if (!args.srcSurface || !args.dstSurface) return DDERR_INVALIDPARAMS;
    // The prologue: effective level and numbering, lowLevel, the source's description.
    const Numbering n = NumberCall(ctx, args.mode, args.level);
    if (NoOpAtLevel(n)) return DD_OK;
    RecordLowLevel(ctx, n);
    DDSURFACEDESC srcDesc{};
    srcDesc.dwSize = kSurfaceDescSize;
    const HRESULT described = args.srcSurface->GetSurfaceDesc(&srcDesc);
    if (Failed(described)) return described;

    // The dispatch: nothing to draw, the driver's copy, or the library's own loop (not in this build:
    // refused).
    if (!n.runs || !FxRowDraws(*n.runs)) return DD_OK;
    if (n.runs->kernel == FxKernel::NotBuilt) return DDERR_UNSUPPORTED;
    if (FxRowDrawnByDriver(*n.runs)) // nothing is locked
        return args.dstSurface->BltFast(args.x, args.y, args.srcSurface, &args.srcRect,
                                        DDBLTFAST_WAIT |
                                            (n.runs->Has(kFxModeKeyed) ? DDBLTFAST_SRCCOLORKEY : 0u));

    // The per-call fields and level terms as the classic state records them, then the row's
    // checks against the description (the rotation's plan records its sizes and tables too).
    FxCall c{.ctx = ctx,
             .classic = classic,
             .row = *n.runs,
             .format = ArithmeticOf(*n.runs, ctx),
             .src = PlaneOf<const std::uint8_t>(srcDesc),
             .dst = {},
             .srcRect = args.srcRect,
             .x = args.x,
             .y = args.y,
             .level = n.level,
             .destLevel = args.destLevel,
             .angle = args.angle,
             .scale = args.scale};
    ctx.blitWidth = FxWrapSub(args.srcRect.right, args.srcRect.left);
    ctx.srcLeft = args.srcRect.left;
    ctx.srcTop = args.srcRect.top;
    ctx.blitHeight = FxWrapSub(args.srcRect.bottom, args.srcRect.top);
    if (c.row.levelRule == FxLevelRule::HalvedTerms) FxSetLevel(ctx, c.level);
    FxRotateWalk walk;
    if (Walks(c.row)) {
        c.walk = &walk;
        const bool limit = c.row.Has(kFxModeStepLimit);
        const HRESULT planned = classic ? FxRotatePrepare(*classic, args, limit, srcDesc, walk)
                                        : FxRotatePrepare(ctx, args, limit, srcDesc, walk);
        if (planned != DD_OK) return planned;
    } else {
        const FxRefusal refused = CheckRow(c, c.row.level, c.row.destLevel);
        if (refused != FxRefusal::None) return FxClassicResult(refused);
        if (EmptyRect(args.srcRect)) return DD_OK; // not walked
    }
    ChooseBody(c, FxActiveBodies(), FxBodyColumn(c.format, ctx.format));
    return DrawLocked(c, args, srcDesc);
}

} // namespace

HRESULT FxBlt(FxContext& ctx, const DDFxBltArgs& args) {
    return FrameBlt(ctx, nullptr, args);
}

HRESULT FxBlt(FxState& state, const DDFxBltArgs& args) {
    return FrameBlt(state, &state, args);
}

HRESULT DDFxBlt(DDFxBltArgs args) {
    return FxBlt(fxState, args);
}

namespace {

// What a view call takes from the row `passed` in `contextFormat`.
FxViewMode ViewModeOf(const FxModeEntry& passed, FxFormat contextFormat) {
    FxViewMode m;
    const FxMode runsAs = passed.RunsAs(contextFormat);
    const FxModeEntry* runs = passed.mode == runsAs ? &passed : FxModeFind(runsAs);
    if (!runs || !FxRowDraws(*runs)) return m;
    if (runs->kernel == FxKernel::NotBuilt) {
        m.refused = FxResult::NotBuilt;
        return m;
    }
    m.passed = &passed;
    m.runs = runs;
    if (runs->FixedFormat() && runs->format != contextFormat) {
        m.refused = FxResult::ModeFormat;
        return m;
    }
    m.row = FxRowDrawnByDriver(*runs) ? &OwnCopy(runs->Has(kFxModeKeyed)) : runs;
    m.format = m.row->FixedFormat() ? m.row->format : contextFormat;
    m.column = static_cast<std::uint8_t>(FxBodyColumn(m.format, contextFormat));
    m.refused = FxResult::Ok;
    const FxModeEntry& row = *m.row;
    constexpr std::uint16_t kRecords = kFxModeSetsLowLevel | kFxModeReadsLowLevel | kFxModeNoOpAtLevel16;
    m.plain = row.check == FxCheck::None && !runs->level.Limited() && !runs->destLevel.Limited() &&
              row.terms == FxTerms::None && !kFxKernelTermSets[static_cast<std::size_t>(row.kernel)] &&
              row.levelRule != FxLevelRule::HalvedTerms && (passed.flags & kRecords) == 0 &&
              (row.flags & kRecords) == 0;
    m.movesRows = row.kernel == FxKernel::Copy;
    m.slot = static_cast<std::uint8_t>(row.kernel);
    return m;
}

// ViewModeOf of every row of the mode table in every format, made once: a call finds its mode's with
// the row's look-up.
constexpr std::size_t kViewModeRows = kFxModeRowCount;
using ViewModeTable = std::array<std::array<FxViewMode, kViewModeRows>, kFxFormatCount>;
[[gnu::noinline]] ViewModeTable MakeViewModes() {
    ViewModeTable t{};
    const std::span<const FxModeEntry> rows = FxModes();
    for (int f = 0; f < kFxFormatCount; ++f)
        for (std::size_t i = 0; i < rows.size() && i < kViewModeRows; ++i)
            t[static_cast<std::size_t>(f)][i] = ViewModeOf(rows[i], kFxFormats[f]);
    return t;
}
// Made as the library loads (before main, from the constant mode table), so that no call, on any
// thread, ever makes it.
const ViewModeTable kViewModes = MakeViewModes();
const ViewModeTable& ViewModes() {
    return kViewModes;
}

} // namespace

const FxViewMode& FxFindViewMode(FxFormat contextFormat, Mode mode) {
    static constexpr FxViewMode kUnknown{};
    const std::int32_t row = FxModeRow(FxModeNumber(mode));
    if (row < 0) return kUnknown;
    return ViewModes()[static_cast<std::size_t>(FxFormatIndex(contextFormat))][static_cast<std::size_t>(row)];
}

FxResult FxCheckViewLevels(const FxViewMode& m, const FxParams& params, std::int32_t& level) {
    level = FxEffectiveLevelOf(m.passed, params.level);
    if (m.runs->level.Limited() && (params.level < 0 || !InRange(level, m.runs->level)))
        return FxResult::Level;
    if (m.runs->destLevel.Limited() && !InRange(params.destLevel, m.runs->destLevel))
        return FxResult::DestLevel;
    return FxResult::Ok;
}

bool FxRecordViewCall(FxContext& ctx, const FxViewMode& m, std::int32_t level) {
    const Numbering n{m.passed, level, m.runs};
    if (NoOpAtLevel(n)) return false;
    RecordLowLevel(ctx, n);
    if (m.row->levelRule == FxLevelRule::HalvedTerms) FxSetLevel(ctx, level);
    return true;
}

FxRowBody FxViewBody(const FxContext& ctx, const FxViewMode& m, std::int32_t level, std::int32_t destLevel,
                     const FxBodyTable& bodies, FxRowTerms& t) {
    return bodies.body[ChooseTerms(ctx, *m.row, level, destLevel, t)][m.column];
}

FxResult FxDrawModeView(FxContext& ctx, const ConstView& src, const FxRect& srcRect, const View& dst,
                        std::int32_t x, std::int32_t y, const FxViewMode& m, const FxParams& params,
                        const FxBodyTable& bodies) {
    // Every check comes before the state or a pixel changes: a refused call leaves both as they were.
    const std::int64_t right = static_cast<std::int64_t>(srcRect.x) + srcRect.width;
    const std::int64_t bottom = static_cast<std::int64_t>(srcRect.y) + srcRect.height;
    if ((srcRect.width | srcRect.height) < 0 || right > kInt32Max || bottom > kInt32Max)
        return FxResult::Rect;
    if (m.refused != FxResult::Ok) return m.refused;

    FxRows rows;
    const FxDestPlane to{static_cast<std::uint8_t*>(dst.pixels), dst.pitch, dst.width, dst.height};
    const RECT from{srcRect.x, srcRect.y, static_cast<std::int32_t>(right),
                    static_cast<std::int32_t>(bottom)};
    const bool empty = srcRect.width == 0 || srcRect.height == 0;
    const FxModeEntry& row = *m.row;
    std::int32_t level = 0;
    if (const FxResult r = FxCheckViewLevels(m, params, level); r != FxResult::Ok) return r;

    if (!Walks(row)) {
        // The view's level checks above take the row's ranges whether the classic call would refuse
        // or fall back, so the row's own checks pass them.
        if (const FxRefusal r =
                CheckLevels(row.check, nullptr, level, params.destLevel, row.level, row.destLevel);
            r != FxRefusal::None)
            return ViewResult(r);
        if (!empty && (srcRect.x < 0 || srcRect.y < 0 || right > src.width || bottom > src.height))
            return FxResult::Rect;
        // Accepted: what the call records in its state, then the pixels.
        if (!FxRecordViewCall(ctx, m, level) || empty) return FxResult::Ok;
        if (!ClipRows(static_cast<const std::uint8_t*>(src.pixels), src.pitch, to, from, x, y, rows))
            return FxResult::Ok;
        FxRowTerms t;
        const FxRowBody body = FxViewBody(ctx, m, level, params.destLevel, bodies, t);
        // The body, in an order that reads every source pixel before it is overwritten.
        return ViewResult(FxDrawRowsWith(body, rows, t, row.kernel == FxKernel::Copy));
    }

    // A rotation's plan is its last check (it fills the step tables once it stands).
    FxRotateWalk walk;
    FxCall c{.ctx = ctx,
             .row = row,
             .format = m.format,
             .src = {static_cast<const std::uint8_t*>(src.pixels), src.pitch, src.width, src.height},
             .dst = {static_cast<std::uint8_t*>(dst.pixels), dst.pitch, dst.width, dst.height},
             .srcRect = {srcRect.x, srcRect.y, static_cast<std::int32_t>(right),
                         static_cast<std::int32_t>(bottom)},
             .x = x,
             .y = y,
             .level = level,
             .destLevel = params.destLevel,
             .angle = params.angle,
             .scale = params.scale == 0 ? 128 : params.scale, // 0: natural size
             .walk = &walk};
    if (const FxRefusal r = CheckRow(c, row.level, row.destLevel); r != FxRefusal::None) return ViewResult(r);
    if (!FxRecordViewCall(ctx, m, level) || !walk.draw) return FxResult::Ok;
    ChooseBody(c, bodies, m.column);
    return ViewResult(Draw(c));
}

bool FxViewsApart(const ConstView& a, const ConstView& b) {
    // Each view lies within [pixels, pixels + height × pitch): its pitches are at least a row's bytes
    // and not negative (checked).
    const auto lo = [](const ConstView& v) { return reinterpret_cast<std::uintptr_t>(v.pixels); };
    const auto hi = [&lo](const ConstView& v) {
        return lo(v) + static_cast<std::uintptr_t>(static_cast<std::uint32_t>(v.height)) *
                           static_cast<std::uint32_t>(v.pitch);
    };
    return hi(a) <= lo(b) || hi(b) <= lo(a);
}

FxResult FxBlt(FxContext& ctx, const ConstView& src, const FxRect& srcRect, const View& dst, std::int32_t x,
               std::int32_t y, Mode mode, const FxParams& params) {
    if (const FxResult r = FxCheckViewContext(ctx); r != FxResult::Ok) return r;
    if (const FxResult r = FxCheckViews(ctx, src, dst); r != FxResult::Ok) return r;
    // Views whose memory does not meet (the usual case) need no overlap test of their rows.
    return FxDrawView(ctx, src, srcRect, dst, x, y, FxFindViewMode(ctx.format, mode), params,
                      FxActiveBodies(), FxViewsApart(src, dst));
}

FxBatchResult FxBltBatch(FxContext& ctx, const View& dst, const FxSprite* sprites, std::size_t count) {
    if (!sprites && count > 0) return {FxResult::NullView, 0};
    return FxDrawBatch(ctx, dst, count, [sprites](std::size_t i) -> const FxSprite& { return sprites[i]; });
}

const char* FxResultName(FxResult result) {
    switch (result) {
#define FX_RESULT_TEXT(name, cname, number, text)                                                            \
    case FxResult::name:                                                                                     \
        return text;
        FX_RESULT_LIST(FX_RESULT_TEXT)
#undef FX_RESULT_TEXT
    }
    return "unknown result";
}

} // namespace fx
