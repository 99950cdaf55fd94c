// Lumora FX — FxBlt / DDFxBlt: the prologue (effective level, numbering, source description), the
// dispatch through the mode table to the kernel's body on the current path, and the frame that
// locks both surfaces around it. One code path for every state: DDFxBlt is FxBlt on fxState.
#include <algorithm>

#include "fx_internal.h"

namespace fx {

namespace {

constexpr std::int32_t kMaxWeight = 32;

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
// next channel of the spread layout (or index past blendLut's last plane).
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
    if (e.check == FxCheck::LevelAndLut)
        t.plane = s.blendLut + static_cast<std::size_t>(c.level) * kBlendLevelSize; // the level's plane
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

HRESULT RunFrame(FxCall& c) {
    const DDFxBltArgs& a = c.args;
    FxState& s = c.ctx;
    s.blitWidth = FxWrapSub(a.srcRect.right, a.srcRect.left);
    s.srcLeft = a.srcRect.left;
    s.srcTop = a.srcRect.top;
    s.blitHeight = FxWrapSub(a.srcRect.bottom, a.srcRect.top);

    // Work before the locks: the level terms, the checks, the body.
    if (c.entry->levelRule == FxLevelRule::HalvedTerms) FxSetLevel(s, c.level);
    const HRESULT checked = Check(c);
    if (checked != DD_OK) return checked;
    ChooseBody(c);
    const bool rotates = c.entry->Has(kFxModeRotates);
    // An empty or inverted rectangle is not walked.
    if (!rotates && (static_cast<std::int64_t>(a.srcRect.right) - a.srcRect.left <= 0 ||
                     static_cast<std::int64_t>(a.srcRect.bottom) - a.srcRect.top <= 0))
        return DD_OK;

    HRESULT hr = a.srcSurface->Lock(nullptr, &c.srcDesc, DDLOCK_WAIT, nullptr);
    if (hr != DD_OK) return hr;
    c.dstDesc = DDSURFACEDESC{};
    c.dstDesc.dwSize = kSurfaceDescSize;
    hr = a.dstSurface->Lock(nullptr, &c.dstDesc, DDLOCK_WAIT, nullptr);
    if (hr != DD_OK) {
        a.srcSurface->Unlock(c.srcDesc.lpSurface);
        return hr;
    }

    if (c.srcDesc.lpSurface && c.dstDesc.lpSurface) {
        if (rotates) {
            FxRotateDraw(c); // bounds its own reads and writes
        } else if (!Inside(a.srcRect, c.srcDesc)) {
            c.refused = DDERR_INVALIDRECT;
        } else {
            std::int64_t sl = a.srcRect.left, st = a.srcRect.top, x = a.x, y = a.y;
            std::int64_t w = static_cast<std::int64_t>(a.srcRect.right) - a.srcRect.left;
            std::int64_t h = static_cast<std::int64_t>(a.srcRect.bottom) - a.srcRect.top;
            if (ClipToDestination(c, sl, st, x, y, w, h)) {
                FxRows& r = c.rows;
                r.srcPitch = c.srcDesc.lPitch;
                r.dstPitch = c.dstDesc.lPitch;
                r.src = static_cast<const std::uint8_t*>(c.srcDesc.lpSurface) + st * r.srcPitch + 2 * sl;
                r.dst = static_cast<std::uint8_t*>(c.dstDesc.lpSurface) + y * r.dstPitch + 2 * x;
                r.width = static_cast<std::int32_t>(w);
                r.height = static_cast<std::int32_t>(h);
                c.body(r, c.terms);
            }
        }
    }
    a.dstSurface->Unlock(c.dstDesc.lpSurface);
    hr = a.srcSurface->Unlock(c.srcDesc.lpSurface);
    return c.refused != DD_OK ? c.refused : hr;
}

} // namespace

HRESULT FxBlt(FxState& ctx, const DDFxBltArgs& args) {
    if (!args.srcSurface || !args.dstSurface) return DDERR_INVALIDPARAMS;
    FxCall c(ctx, args);
    const FxModeEntry* passed = FxModeFind(args.mode);
    c.level = FxEffectiveLevel(args.mode, args.level);
    if (passed && passed->Has(kFxModeNoOpAtLevel16) && c.level == 16) return DD_OK;
    if (passed && passed->Has(kFxModeSetsLowLevel)) ctx.lowLevel = c.level < 8 ? 1 : 0;
    const FxMode mode = passed ? passed->RunsAs(ctx.format) : args.mode;

    c.srcDesc.dwSize = kSurfaceDescSize;
    const HRESULT described = args.srcSurface->GetSurfaceDesc(&c.srcDesc);
    if (Failed(described)) return described;

    c.entry = FxModeFind(mode);
    if (!c.entry || !c.entry->draws) return DD_OK;
    if (c.entry->kernel == FxKernel::BltFast) // the driver copies; nothing is locked
        return args.dstSurface->BltFast(args.x, args.y, args.srcSurface, &c.args.srcRect,
                                        DDBLTFAST_WAIT | (c.entry->Has(kFxModeKeyed) ? DDBLTFAST_SRCCOLORKEY : 0u));
    c.format = c.entry->Has(kFxModeFixedFormat) ? c.entry->format : ctx.format;
    return RunFrame(c);
}

HRESULT DDFxBlt(DDFxBltArgs args) { return FxBlt(fxState, args); }

} // namespace fx
