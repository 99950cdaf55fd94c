// Lumora FX copy benchmark — the locking frame and the five rectangle copy methods.
#include "bench/copy_methods.h"

namespace bench {

namespace {

using fx::DD_OK;
using fx::DDSURFACEDESC;
using fx::Failed;

// Up to kLockAttempts attempts; one attempt is Lock, and on DDERR_SURFACELOST Restore followed by
// Lock once more. The attempt's result is that of its last call. Stops at the first attempt that
// is not a failure. A lock that gives no memory is released and counts as DDERR_GENERIC.
HRESULT LockForCopy(Surface* surface, DDSURFACEDESC& desc) {
    // Starts as a failure so the value is defined before the first attempt. At worst the loop
    // makes 3 attempts of two Locks and one Restore each, so 6 Locks and 3 Restores.
    HRESULT hr = fx::DDERR_GENERIC;
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
        // Cleared before every Lock, so nothing an earlier failed call left in the description,
        // such as a stale lpSurface, can pass for this lock's result.
        desc = DDSURFACEDESC{};
        desc.dwSize = fx::kSurfaceDescSize;
        hr = surface->Lock(nullptr, &desc, 0, nullptr);
        if (hr == fx::DDERR_SURFACELOST) {
            // A failed Restore replaces DDERR_SURFACELOST in hr and uses up the attempt; the next
            // one begins with a plain Lock again.
            hr = surface->Restore();
            if (!Failed(hr)) {
                desc = DDSURFACEDESC{};
                desc.dwSize = fx::kSurfaceDescSize;
                hr = surface->Lock(nullptr, &desc, 0, nullptr);
            }
        }
        if (!Failed(hr)) break;
    }
    if (hr == DD_OK && !desc.lpSurface) {
        surface->Unlock(nullptr);
        hr = fx::DDERR_GENERIC;
    }
    return hr;
}

// Bytes of visible pixels in one row, without the padding that lPitch may include: 640 pixels at
// 16 bits give 640 * 2 = 1280. The product is 64-bit, so a large width cannot overflow it.
std::int64_t RowBytesOf(const DDSURFACEDESC& desc) {
    return static_cast<std::int64_t>(desc.dwWidth) * (desc.ddpfPixelFormat.dwRGBBitCount / 8);
}

// Every source rectangle lies inside the source (in bytes of the source's own rows) and every
// destination place leaves room for its source rectangle's size.
bool RectsFit(const DDSURFACEDESC& src, const DDSURFACEDESC& dst, std::int64_t bpp, std::uint32_t count,
              const RECT* sourceRects, const RECT* destinationRects) {
    const std::int64_t srcRowBytes = RowBytesOf(src), dstRowBytes = RowBytesOf(dst);
    for (std::uint32_t i = 0; i < count; ++i) {
        const RECT& s = sourceRects[i];
        const RECT& d = destinationRects[i];
        // Widened before subtracting, since extreme corners would overflow 32-bit arithmetic. An
        // empty rectangle (w or h of 0) passes the checks; an inverted one is refused.
        const std::int64_t w = static_cast<std::int64_t>(s.right) - s.left;
        const std::int64_t h = static_cast<std::int64_t>(s.bottom) - s.top;
        if (s.left < 0 || s.top < 0 || w < 0 || h < 0) return false;
        // bpp is the destination's, so the limit is in bytes, not source pixels: an 8-bit source
        // 640 wide has 640 bytes per row, and with bpp 2 s.right may reach only 320.
        if (static_cast<std::int64_t>(s.right) * bpp > srcRowBytes ||
            s.bottom > static_cast<std::int64_t>(src.dwHeight))
            return false;
        if (d.left < 0 || d.top < 0) return false;
        // Uses the source's size and never reads d.right or d.bottom. With a destination 640 wide
        // at 2 bytes, d.left 600 and w 50 give 1300 > 1280 and are refused.
        if ((d.left + w) * bpp > dstRowBytes || d.top + h > static_cast<std::int64_t>(dst.dwHeight))
            return false;
    }
    return true;
}

} // namespace

HRESULT DDBltRectsLocked(Surface* source, Surface* destination, std::uint32_t count, const RECT* sourceRects,
                         const RECT* destinationRects, RowCopier rowCopier) {
    // Null lists are accepted with count 0; the surfaces are then still locked and the row copier
    // still runs.
    if (!source || !destination || !rowCopier || (count > 0 && (!sourceRects || !destinationRects)))
        return fx::DDERR_INVALIDPARAMS;

    DDSURFACEDESC dst;
    const HRESULT dstLock = LockForCopy(destination, dst);
    if (dstLock != DD_OK) return dstLock;
    // This one pixel size serves both surfaces: bytes are moved as they are, with no conversion
    // between pixel formats.
    const std::int32_t bpp = static_cast<std::int32_t>(dst.ddpfPixelFormat.dwRGBBitCount / 8);

    DDSURFACEDESC src;
    const HRESULT srcLock = LockForCopy(source, src);
    if (srcLock != DD_OK) {
        // Nothing was copied: the caller hears the source's failure, not the Unlock's success.
        destination->Unlock(dst.lpSurface);
        return srcLock;
    }

    // Must come before the row copier, which relies on rectangles already checked against both
    // memories. Both locks are held here, so this exit releases both.
    if (!RectsFit(src, dst, bpp, count, sourceRects, destinationRects)) {
        source->Unlock(src.lpSurface);
        destination->Unlock(dst.lpSurface);
        return fx::DDERR_INVALIDRECT;
    }

    rowCopier(src.lpSurface, src.lPitch, dst.lpSurface, dst.lPitch, bpp, count, sourceRects,
              destinationRects);
    source->Unlock(src.lpSurface);
    // The source's Unlock result is dropped, but a failure here becomes the method's result, and
    // DDBltRectsRun then takes the method out of the choice.
    return destination->Unlock(dst.lpSurface);
}

HRESULT DDBltRects_memcpy(Surface* source, Surface* destination, std::uint32_t count, const RECT* sourceRects,
                          const RECT* destinationRects) {
    return DDBltRectsLocked(source, destination, count, sourceRects, destinationRects, RowCopy_memcpy);
}

HRESULT DDBltRects_fpucpy(Surface* source, Surface* destination, std::uint32_t count, const RECT* sourceRects,
                          const RECT* destinationRects) {
    return DDBltRectsLocked(source, destination, count, sourceRects, destinationRects, RowCopy_fpucpy);
}

HRESULT DDBltRects_mmxcpy(Surface* source, Surface* destination, std::uint32_t count, const RECT* sourceRects,
                          const RECT* destinationRects) {
    return DDBltRectsLocked(source, destination, count, sourceRects, destinationRects, RowCopy_mmxcpy);
}

HRESULT DDBltRects_blt(Surface* source, Surface* destination, std::uint32_t count, const RECT* sourceRects,
                       const RECT* destinationRects) {
    // Tested before the pointers, so count 0 succeeds even with null arguments.
    if (count == 0) return DD_OK;
    if (!source || !destination || !sourceRects || !destinationRects) return fx::DDERR_INVALIDPARAMS;
    HRESULT result = DD_OK, firstFailure = DD_OK;
    for (std::uint32_t i = 0; i < count; ++i) {
        fx::DDBLTFX bltFx{};
        bltFx.dwSize = kBltFxSize;
        bltFx.dwROP = fx::SRCCOPY;
        // With DDBLT_ASYNC the call may return before the pixels have moved; DDBltRectsTime
        // therefore waits on both surfaces before it times the next method.
        result = destination->Blt(&destinationRects[i], source, &sourceRects[i],
                                  fx::DDBLT_ROP | fx::DDBLT_ASYNC, &bltFx);
        // DD_OK in firstFailure means none seen yet. Results of failure A, DD_OK, failure B keep
        // A, though result ends as B.
        if (Failed(result) && firstFailure == DD_OK) firstFailure = result;
    }
    return Failed(firstFailure) ? firstFailure : result;
}

HRESULT DDBltRects_bltfast(Surface* source, Surface* destination, std::uint32_t count,
                           const RECT* sourceRects, const RECT* destinationRects) {
    if (count == 0) return DD_OK;
    if (!source || !destination || !sourceRects || !destinationRects) return fx::DDERR_INVALIDPARAMS;
    HRESULT result = DD_OK, firstFailure = DD_OK;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Only the corner is passed, so the copied size comes from the source rectangle and
        // nothing is stretched.
        result = destination->BltFast(destinationRects[i].left, destinationRects[i].top, source,
                                      &sourceRects[i], fx::DDBLTFAST_WAIT);
        if (Failed(result) && firstFailure == DD_OK) firstFailure = result;
    }
    return Failed(firstFailure) ? firstFailure : result;
}

} // namespace bench
