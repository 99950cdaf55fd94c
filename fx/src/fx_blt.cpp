// Lumora FX — FxBlt / DDFxBlt and the view blit: the prologue (effective level, numbering, source
// description), the dispatch through the mode table to the kernel's body on the current path, the
// core that draws once both sides' pixels, pitches and sizes are known, the classic frame that
// locks both surfaces around it and the view blit's checks. One code path for every state and
// both interfaces: DDFxBlt is FxBlt on fxState, the view blit runs the same prologue and core.
#include <algorithm>
#include <limits>

#include "fx/view.h"
#include "fx_internal.h"

namespace fx {

namespace {

constexpr std::int32_t kMaxWeight = 32;
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

bool WeightInRange(std::int32_t w) { return w >= 0 && w <= kMaxWeight; }

bool Inside(const RECT& r, const DDSURFACEDESC& desc) {
    return r.left >= 0 && r.top >= 0 && r.right <= static_cast<std::int64_t>(desc.dwWidth) &&
           r.bottom <= static_cast<std::int64_t>(desc.dwHeight);
}

// Clips the destination area (x, y, width, height) to the locked destination and moves the source
// start along. Returns false when nothing is left.
bool ClipToDestination(const FxCall& c, std::int64_t& srcLeft, std::int64_t& srcTop, std::int64_t& x,
                       std::int64_t& y, std::int64_t& w, std::int64_t& h) {
    if (x < 0) {
        srcLeft -= x;
        w += x;
        x = 0;
    }
    if (y < 0) {
        srcTop -= y;
        h += y;
        y = 0;
    }
    w = std::min<std::int64_t>(w, static_cast<std::int64_t>(c.dstDesc.dwWidth) - x);
    h = std::min<std::int64_t>(h, static_cast<std::int64_t>(c.dstDesc.dwHeight) - y);
    return w > 0 && h > 0;
}

// The checks of the row, before the locks. Levels outside 0..32 would spill a product into the
// next channel of the spread layout (or name no plane of blendLut).
HRESULT Check(FxCall& c) {
    switch (c.entry->check) {
    case FxCheck::None: return DD_OK;
    case FxCheck::Level: return WeightInRange(c.level) ? DD_OK : DDERR_INVALIDPARAMS;
    case FxCheck::LevelAndDest:
        return WeightInRange(c.level) && WeightInRange(c.args.destLevel) ? DD_OK : DDERR_INVALIDPARAMS;
    case FxCheck::LevelAndLut:
        if (!WeightInRange(c.level)) return DDERR_INVALIDPARAMS;
        return c.ctx.blendLut ? DD_OK : DDERR_OUTOFMEMORY;
    case FxCheck::Rotate:
        return FxRotatePrepare(c.ctx, c.args, c.entry->Has(kFxModeStepLimit), c.srcDesc, c.walk);
    }
    return DD_OK;
}

std::uint16_t Low16(std::uint32_t m) { return static_cast<std::uint16_t>(m & 0xFFFFu); }

// The body's terms from the state, the row and the call; then the body itself.
void ChooseBody(FxCall& c) {
    const FxState& s = c.ctx;
    const FxModeEntry& e = *c.entry;
    FxRowTerms& t = c.terms;
    t.key = FxStoredKey(s.format, s.colorKey);
    t.level = static_cast<std::uint16_t>(c.level);
    t.destLevel = static_cast<std::uint16_t>(c.args.destLevel);
    if (e.Has(kFxModeReadsLowLevel)) t.shift = s.lowLevel;
    switch (e.terms) {
    case FxTerms::None: break;
    case FxTerms::Half: t.mask[0] = Low16(s.halfMask); break;
    case FxTerms::Quarter: t.mask[0] = Low16(s.quarterMask); break;
    case FxTerms::Levels:
        t.mask[2] = Low16(s.levelEighth);
        t.mask[3] = Low16(s.levelSixteenth);
        [[fallthrough]];
    case FxTerms::LevelsTwo:
        t.mask[0] = Low16(s.levelHalf);
        t.mask[1] = Low16(s.levelQuarter);
        break;
    }
    const auto kernel = static_cast<std::size_t>(e.kernel);
    const std::size_t slot = kernel + (kFxKernelTermSets[kernel] ? FxTermSet(t) : 0);
    c.body = FxActiveBodies().body[slot][FxBodyColumn(c.format, s.format)];
}

// Before any pixel: the per-call fields, the level terms, the row's checks and the body. `draw`
// ends false when an empty or inverted rectangle leaves nothing to walk.
HRESULT Prepare(FxCall& c, bool& draw) {
    const DDFxBltArgs& a = c.args;
    FxState& s = c.ctx;
    draw = false;
    s.blitWidth = FxWrapSub(a.srcRect.right, a.srcRect.left);
    s.srcLeft = a.srcRect.left;
    s.srcTop = a.srcRect.top;
    s.blitHeight = FxWrapSub(a.srcRect.bottom, a.srcRect.top);

    if (c.entry->levelRule == FxLevelRule::HalvedTerms) FxSetLevel(s, c.level);
    const HRESULT checked = Check(c);
    if (checked != DD_OK) return checked;
    ChooseBody(c);
    // An empty or inverted rectangle is not walked.
    draw = c.entry->Has(kFxModeRotates) || (static_cast<std::int64_t>(a.srcRect.right) - a.srcRect.left > 0 &&
                                            static_cast<std::int64_t>(a.srcRect.bottom) - a.srcRect.top > 0);
    return DD_OK;
}

// The core of every call the library draws itself: draws with the pixels, pitches and sizes of both sides known (srcDesc,
// dstDesc). The classic frame runs it inside the locks, the view blit straight on the views. A
// refusal found here goes to c.refused, before anything is drawn.
void Draw(FxCall& c) {
    const DDFxBltArgs& a = c.args;
    if (!c.srcDesc.lpSurface || !c.dstDesc.lpSurface) return;
    if (c.entry->Has(kFxModeRotates)) {
        FxRotateDraw(c); // bounds its own reads and writes
        return;
    }
    if (!Inside(a.srcRect, c.srcDesc)) {
        c.refused = DDERR_INVALIDRECT;
        return;
    }
    std::int64_t sl = a.srcRect.left, st = a.srcRect.top, x = a.x, y = a.y;
    std::int64_t w = static_cast<std::int64_t>(a.srcRect.right) - a.srcRect.left;
    std::int64_t h = static_cast<std::int64_t>(a.srcRect.bottom) - a.srcRect.top;
    if (!ClipToDestination(c, sl, st, x, y, w, h)) return;
    FxRows& r = c.rows;
    r.srcPitch = c.srcDesc.lPitch;
    r.dstPitch = c.dstDesc.lPitch;
    r.src = static_cast<const std::uint8_t*>(c.srcDesc.lpSurface) + st * r.srcPitch + 2 * sl;
    r.dst = static_cast<std::uint8_t*>(c.dstDesc.lpSurface) + y * r.dstPitch + 2 * x;
    r.width = static_cast<std::int32_t>(w);
    r.height = static_cast<std::int32_t>(h);
    c.body(r, c.terms);
}

// The classic frame: locks both surfaces, runs the core, unlocks them.
HRESULT DrawLocked(FxCall& c) {
    const DDFxBltArgs& a = c.args;
    HRESULT hr = a.srcSurface->Lock(nullptr, &c.srcDesc, DDLOCK_WAIT, nullptr);
    if (hr != DD_OK) return hr;
    c.dstDesc = DDSURFACEDESC{};
    c.dstDesc.dwSize = kSurfaceDescSize;
    hr = a.dstSurface->Lock(nullptr, &c.dstDesc, DDLOCK_WAIT, nullptr);
    if (hr != DD_OK) {
        a.srcSurface->Unlock(c.srcDesc.lpSurface);
        return hr;
    }
    Draw(c);
    a.dstSurface->Unlock(c.dstDesc.lpSurface);
    hr = a.srcSurface->Unlock(c.srcDesc.lpSurface);
    return c.refused != DD_OK ? c.refused : hr;
}

// The numbering of a call: the row of the number as passed, the effective level and the number
// it runs as in the state's format.
struct Numbering {
    const FxModeEntry* passed;
    std::int32_t level;
    const FxModeEntry* runs; // the row of the number it runs as, or null
};
Numbering Number(const FxState& s, FxMode mode, std::int32_t level) {
    const FxModeEntry* passed = FxModeFind(mode);
    const FxMode runsAs = passed ? passed->RunsAs(s.format) : mode;
    // Most numbers run as themselves: one look-up then.
    return {passed, FxEffectiveLevelOf(passed, level),
            passed && passed->mode == runsAs ? passed : FxModeFind(runsAs)};
}

// The prologue's effects on the call and the state. False: the call ends here with nothing drawn
// (the no-op level of its row).
bool Begin(FxCall& c, const Numbering& n) {
    c.level = n.level;
    if (n.passed && n.passed->Has(kFxModeNoOpAtLevel16) && c.level == 16) return false;
    if (n.passed && n.passed->Has(kFxModeSetsLowLevel)) c.ctx.lowLevel = c.level < 8 ? 1 : 0;
    return true;
}

FxFormat ArithmeticOf(const FxModeEntry& e, const FxState& s) {
    return e.Has(kFxModeFixedFormat) ? e.format : s.format;
}

// ---- the view blit ------------------------------------------------------------------------------

// A view as the core sees a locked surface (the rest of `d` stays as FxCall made it). The
// source's pixels are only read.
void Describe(const ConstView& v, DDSURFACEDESC& d) {
    d.dwSize = kSurfaceDescSize;
    d.dwWidth = static_cast<std::uint32_t>(v.width);
    d.dwHeight = static_cast<std::uint32_t>(v.height);
    d.lPitch = v.pitch;
    d.lpSurface = const_cast<void*>(v.pixels);
}

FxResult CheckView(const ConstView& v) {
    if (!v.pixels) return FxResult::NullView;
    if (v.width < 0 || v.height < 0) return FxResult::ViewSize;
    if (v.pitch < 2 * static_cast<std::int64_t>(v.width)) return FxResult::Pitch;
    return FxResult::Ok;
}

// The highest effective level `runs` takes from a view call, or -1 where the level is not read:
// 32 for the weights in 32nds (the checked levels and the rotation's blend), 16 where the level
// chooses level terms.
std::int32_t LevelLimit(const FxModeEntry& passed, const FxModeEntry& runs) {
    if (runs.check == FxCheck::Level || runs.check == FxCheck::LevelAndDest || runs.check == FxCheck::LevelAndLut ||
        runs.kernel == FxKernel::TwoWeights)
        return kMaxWeight;
    if (passed.levelRule == FxLevelRule::HalvedTerms) return 16;
    return -1;
}
bool ReadsDestLevel(const FxModeEntry& runs) {
    return runs.check == FxCheck::LevelAndDest || runs.kernel == FxKernel::TwoWeights;
}

// A driver copy has no driver on a view: the row of the library's own copy loop (keyed or not)
// draws it.
const FxModeEntry* OwnCopy(bool keyed) {
    const FxKernel kernel = keyed ? FxKernel::CopyKeyed : FxKernel::Copy;
    for (const FxModeEntry& e : FxModes())
        if (e.kernel == kernel && !e.Has(kFxModeRotates) && !e.Has(kFxModeFixedFormat)) return &e;
    return nullptr;
}

FxResult FromCore(HRESULT hr, const FxModeEntry& runs) {
    if (hr == DD_OK) return FxResult::Ok;
    if (hr == DDERR_INVALIDRECT) return FxResult::Rect;
    if (hr == DDERR_INVALIDPARAMS) return runs.Has(kFxModeRotates) ? FxResult::Scale : FxResult::Level;
    return FxResult::Context; // the state's tables are missing
}

} // namespace

HRESULT FxBlt(FxState& ctx, const DDFxBltArgs& args) {
    if (!args.srcSurface || !args.dstSurface) return DDERR_INVALIDPARAMS;
    FxCall c(ctx, args);
    const Numbering n = Number(ctx, args.mode, args.level);
    if (!Begin(c, n)) return DD_OK;

    c.srcDesc.dwSize = kSurfaceDescSize;
    const HRESULT described = args.srcSurface->GetSurfaceDesc(&c.srcDesc);
    if (Failed(described)) return described;

    c.entry = n.runs;
    if (!c.entry || !c.entry->draws) return DD_OK;
    if (c.entry->kernel == FxKernel::BltFast) // the driver copies; nothing is locked
        return args.dstSurface->BltFast(args.x, args.y, args.srcSurface, &c.args.srcRect,
                                        DDBLTFAST_WAIT | (c.entry->Has(kFxModeKeyed) ? DDBLTFAST_SRCCOLORKEY : 0u));
    c.format = ArithmeticOf(*c.entry, ctx);
    bool draw = false;
    const HRESULT prepared = Prepare(c, draw);
    if (prepared != DD_OK || !draw) return prepared;
    return DrawLocked(c);
}

HRESULT DDFxBlt(DDFxBltArgs args) { return FxBlt(fxState, args); }

FxResult FxBlt(FxContext& ctx, const ConstView& src, const FxRect& srcRect, const View& dst, std::int32_t x,
               std::int32_t y, Mode mode, const FxParams& params) {
    // Everything that can be refused is refused here, before the state or a pixel changes.
    if (!FxFormatSupported(ctx.format) || !ctx.blendLut) return FxResult::Context;
    if (const FxResult r = CheckView(src); r != FxResult::Ok) return r;
    if (const FxResult r = CheckView(dst); r != FxResult::Ok) return r;
    if (src.format != dst.format || src.format != ctx.format) return FxResult::Format;

    DDFxBltArgs args;
    args.x = x;
    args.y = y;
    args.mode = FxModeNumber(mode);
    args.level = params.level;
    args.destLevel = params.destLevel;
    args.angle = params.angle;
    args.scale = params.scale;
    const std::int64_t right = static_cast<std::int64_t>(srcRect.x) + srcRect.width;
    const std::int64_t bottom = static_cast<std::int64_t>(srcRect.y) + srcRect.height;
    if (srcRect.width < 0 || srcRect.height < 0 || right > kInt32Max || bottom > kInt32Max) return FxResult::Rect;
    args.srcRect = {srcRect.x, srcRect.y, static_cast<std::int32_t>(right), static_cast<std::int32_t>(bottom)};

    const Numbering n = Number(ctx, args.mode, args.level);
    const FxModeEntry* runs = n.runs;
    if (!n.passed || !runs || !runs->draws) return FxResult::Mode;
    if (runs->Has(kFxModeFixedFormat) && runs->format != ctx.format) return FxResult::Format;
    const std::int32_t limit = LevelLimit(*n.passed, *runs);
    if (limit >= 0 && (args.level < 0 || n.level < 0 || n.level > limit)) return FxResult::Level;
    if (ReadsDestLevel(*runs) && !WeightInRange(args.destLevel)) return FxResult::DestLevel;
    if (runs->kernel == FxKernel::BltFast) runs = OwnCopy(runs->Has(kFxModeKeyed));
    if (!runs) return FxResult::Mode;

    FxCall c(ctx, args);
    if (!Begin(c, n)) return FxResult::Ok;
    Describe(src, c.srcDesc);
    Describe(dst, c.dstDesc);
    c.entry = runs;
    c.format = ArithmeticOf(*runs, ctx);
    bool draw = false;
    const HRESULT prepared = Prepare(c, draw);
    if (prepared != DD_OK || !draw) return FromCore(prepared, *runs);
    Draw(c);
    return FromCore(c.refused, *runs);
}

const char* FxResultName(FxResult result) {
    switch (result) {
#define FX_RESULT_TEXT(name, cname, number, text) \
    case FxResult::name: return text;
        FX_RESULT_LIST(FX_RESULT_TEXT)
#undef FX_RESULT_TEXT
    }
    return "unknown result";
}

} // namespace fx
