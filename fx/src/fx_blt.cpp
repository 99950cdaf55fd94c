// Lumora FX — DDFxBlt: the prologue (effective level, 555 renumbering, source description), the
// dispatch through the mode table, and the frame that locks both surfaces around a handler.
#include <algorithm>

#include "fx_internal.h"

namespace fx {

std::int32_t FxEffectiveLevel(FxMode mode, std::int32_t level) {
    // Modes 14, 31, 34, 36 and 51 use the level as passed; every other number halves it,
    // rounding toward zero.
    const bool full = mode == 14 || mode == 31 || mode == 34 || mode == 36 || mode == 51;
    return full ? level : level / 2;
}

FxMode FxRenumber(FxMode mode, std::int32_t format) {
    if (format != 555) return mode;
    if (mode >= 70 && mode <= 79) return mode * 10;
    switch (mode) {
    case 14: case 31: case 34: case 35: case 36: case 51: case 63: case 64:
        return mode * 10;
    default:
        return mode;
    }
}

namespace {

bool Inside(const RECT& r, const DDSURFACEDESC& desc) {
    return r.left >= 0 && r.top >= 0 && r.right <= static_cast<std::int64_t>(desc.dwWidth) &&
           r.bottom <= static_cast<std::int64_t>(desc.dwHeight);
}

// Clips the destination area (x, y, width, height) to the locked destination and moves the source
// start along. Returns false when nothing is left.
bool ClipToDestination(FxCall& c, std::int64_t& srcLeft, std::int64_t& srcTop, std::int64_t& x,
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

HRESULT RunFrame(const FxHandler& handler, FxCall& c) {
    const DDFxBltArgs& a = c.args;
    FxState& s = fxState;
    s.blitWidth = FxWrapSub(a.srcRect.right, a.srcRect.left);
    s.srcLeft = a.srcRect.left;
    s.srcTop = a.srcRect.top;
    s.blitHeight = FxWrapSub(a.srcRect.bottom, a.srcRect.top);

    if (handler.prepare) {
        const HRESULT prepared = handler.prepare(c);
        if (prepared != DD_OK) return prepared;
    }
    const bool rect = handler.bounds == FxBounds::Rect;
    // An empty or inverted rectangle is not walked.
    if (rect && (static_cast<std::int64_t>(a.srcRect.right) - a.srcRect.left <= 0 ||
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
        if (!rect) {
            handler.draw(c);
        } else if (!Inside(a.srcRect, c.srcDesc)) {
            c.refused = DDERR_INVALIDRECT;
        } else {
            std::int64_t sl = a.srcRect.left, st = a.srcRect.top, x = a.x, y = a.y;
            std::int64_t w = static_cast<std::int64_t>(a.srcRect.right) - a.srcRect.left;
            std::int64_t h = static_cast<std::int64_t>(a.srcRect.bottom) - a.srcRect.top;
            if (ClipToDestination(c, sl, st, x, y, w, h)) {
                c.srcPitch = c.srcDesc.lPitch;
                c.dstPitch = c.dstDesc.lPitch;
                c.src = static_cast<const std::uint8_t*>(c.srcDesc.lpSurface) + st * c.srcPitch + 2 * sl;
                c.dst = static_cast<std::uint8_t*>(c.dstDesc.lpSurface) + y * c.dstPitch + 2 * x;
                c.width = static_cast<std::int32_t>(w);
                c.height = static_cast<std::int32_t>(h);
                handler.draw(c);
            }
        }
    }
    a.dstSurface->Unlock(c.dstDesc.lpSurface);
    hr = a.srcSurface->Unlock(c.srcDesc.lpSurface);
    return c.refused != DD_OK ? c.refused : hr;
}

} // namespace

HRESULT DDFxBlt(DDFxBltArgs args) {
    if (!args.srcSurface || !args.dstSurface) return DDERR_INVALIDPARAMS;
    FxCall c;
    c.args = args;
    c.level = FxEffectiveLevel(args.mode, args.level);
    if (args.mode == 30 && c.level == 16) return DD_OK; // a full-destination blend changes nothing
    if (args.mode >= 70 && args.mode <= 79) fxState.lowLevel = c.level < 8 ? 1 : 0;
    c.mode = FxRenumber(args.mode, fxState.format);

    c.srcDesc.dwSize = kSurfaceDescSize;
    const HRESULT described = args.srcSurface->GetSurfaceDesc(&c.srcDesc);
    if (Failed(described)) return described;

    const FxModeEntry* entry = FxModeFind(c.mode);
    if (!entry || !entry->handler) return DD_OK;
    const FxHandler& handler = *entry->handler;
    if (handler.driver) return handler.driver(c);
    return RunFrame(handler, c);
}

} // namespace fx
