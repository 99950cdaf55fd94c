// Lumora demo — bitmap loading and colour keys, through the GDI stand-ins.
#include "ddbitmap.h"

#include <cstring>

using namespace platform;

namespace {

// The picture as a resource of the program, else as a file; either of at most maxPixels pixels.
HBITMAP DDBitmapFind(const char* name, int width, int height, std::int64_t maxPixels) {
    // Asking the program's own module first means a bitmap resource wins over a file of the same
    // name.
    HBITMAP bitmap = LoadImage(GetModuleHandle(nullptr), name, IMAGE_BITMAP, width, height,
                               LR_CREATEDIBSECTION, maxPixels);
    if (!bitmap)
        bitmap = LoadImage(nullptr, name, IMAGE_BITMAP, width, height, LR_LOADFROMFILE | LR_CREATEDIBSECTION,
                           maxPixels);
    return bitmap;
}

} // namespace

// The caller owns the returned surface. The loaded bitmap is only a stepping stone, deleted both
// when CreateSurface fails and after the copy.
IDirectDrawSurface* DDBitmapLoad(IDirectDraw* directDraw, const char* name, int width, int height,
                                 std::int64_t maxPixels) {
    if (!directDraw) return nullptr;
    HBITMAP bitmap = DDBitmapFind(name, width, height, maxPixels);
    if (!bitmap) return nullptr;
    BITMAP bm;
    // The surface takes its size from the bitmap actually loaded, not from the arguments, which
    // may be 0. A 256 x 256 picture asked for at 0, 0 thus gets a 256 x 256 surface, and the copy
    // below runs one to one.
    GetObject(bitmap, sizeof(bm), &bm);
    DDSURFACEDESC desc;
    desc.dwSize = fx::kSurfaceDescSize;
    desc.dwFlags = fx::DDSD_CAPS | fx::DDSD_HEIGHT | fx::DDSD_WIDTH;
    desc.ddsCaps.dwCaps = fx::DDSCAPS_OFFSCREENPLAIN;
    desc.dwWidth = static_cast<std::uint32_t>(bm.bmWidth);
    desc.dwHeight = static_cast<std::uint32_t>(bm.bmHeight);
    IDirectDrawSurface* surface = nullptr;
    if (directDraw->CreateSurface(&desc, &surface, nullptr) != fx::DD_OK) {
        DeleteObject(bitmap);
        return nullptr;
    }
    DDBitmapCopy(surface, bitmap, 0, 0, 0, 0);
    DeleteObject(bitmap);
    return surface;
}

HRESULT DDBitmapReload(IDirectDrawSurface* surface, const char* name, std::int64_t maxPixels) {
    // The picture is loaded at its own size because DDBitmapCopy does the scaling: 320 x 240 on a
    // 640 x 480 surface doubles each pixel both ways.
    HBITMAP bitmap = DDBitmapFind(name, 0, 0, maxPixels);
    if (!bitmap) {
        OutputDebugString("handle is null\n");
        return fx::E_FAIL;
    }
    const HRESULT hr = DDBitmapCopy(surface, bitmap, 0, 0, 0, 0);
    if (hr != fx::DD_OK) OutputDebugString("ddcopybitmap failed\n");
    DeleteObject(bitmap);
    return hr;
}

HRESULT DDBitmapCopy(IDirectDrawSurface* surface, HBITMAP bitmap, int x, int y, int width, int height) {
    if (!bitmap || !surface) return fx::E_FAIL;
    // A lost surface needs its memory back before it can be drawn on. Its old contents don't
    // matter, since the blit below covers the whole surface.
    surface->Restore();
    HDC memory = CreateCompatibleDC(nullptr);
    if (!memory) OutputDebugString("createcompatible dc failed\n");
    // The bitmap selected before is kept so that it can go back before the DC is deleted. That
    // also frees `bitmap` from the DC, which the callers' DeleteObject relies on.
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BITMAP bm;
    GetObject(bitmap, sizeof(bm), &bm);
    if (width == 0) width = bm.bmWidth;
    if (height == 0) height = bm.bmHeight;
    DDSURFACEDESC desc;
    desc.dwSize = fx::kSurfaceDescSize;
    desc.dwFlags = fx::DDSD_HEIGHT | fx::DDSD_WIDTH;
    surface->GetSurfaceDesc(&desc);
    HDC target = nullptr;
    const HRESULT hr = surface->GetDC(&target);
    if (hr == fx::DD_OK) {
        StretchBlt(target, 0, 0, static_cast<int>(desc.dwWidth), static_cast<int>(desc.dwHeight), memory, x,
                   y, width, height, SRCCOPY);
        surface->ReleaseDC(target);
    }
    if (memory) {
        SelectObject(memory, previous);
        DeleteDC(memory);
    }
    return hr;
}

DWORD DDColorValue(IDirectDrawSurface* surface, COLORREF colour) {
    DWORD result = CLR_INVALID;
    if (!surface) return result;
    // Doubles as a flag: it stays CLR_INVALID unless pixel (0, 0) was read, and then the restore
    // at the end is skipped.
    COLORREF saved = CLR_INVALID;
    HDC dc = nullptr;
    if (colour != CLR_INVALID && surface->GetDC(&dc) == fx::DD_OK) {
        saved = GetPixel(dc, 0, 0);
        SetPixel(dc, 0, 0, colour);
        // The DC has to go back before Lock, because a surface can't be locked while its DC is
        // out.
        surface->ReleaseDC(dc);
    }
    DDSURFACEDESC desc;
    desc.dwSize = fx::kSurfaceDescSize;
    HRESULT hr = surface->Lock(nullptr, &desc, 0, nullptr);
    // A surface still busy with a blit is asked again, but not for ever.
    for (int tries = 0; hr == fx::DDERR_WASSTILLDRAWING && tries < kColorValueLockRetries; ++tries)
        hr = surface->Lock(nullptr, &desc, 0, nullptr);
    if (hr == fx::DD_OK) {
        // The first 32 bits of the surface, cut to one pixel's bits (pixel (0, 0)).
        DWORD value = 0;
        const DWORD bits = desc.ddpfPixelFormat.dwRGBBitCount;
        // Rounds the depth up to whole bytes: 15 and 16 bits give 2, 24 bits give 3. Reading no
        // more than that keeps neighbouring pixels out of the value.
        const std::size_t bytes = bits >= 32 || bits == 0 ? 4 : (bits + 7) / 8;
        std::memcpy(&value, desc.lpSurface, bytes);
        // The test keeps the shift below the width of a DWORD, where it would be undefined. For 16
        // bits the mask is 0xFFFF.
        if (bits < 32) value &= (DWORD{1} << bits) - 1;
        result = value;
        surface->Unlock(desc.lpSurface);
    }
    // This runs after Unlock because GetDC needs the surface unlocked, and it runs even when the
    // lock failed, so the test colour doesn't stay in the picture.
    if (colour != CLR_INVALID && saved != CLR_INVALID && surface->GetDC(&dc) == fx::DD_OK) {
        SetPixel(dc, 0, 0, saved);
        surface->ReleaseDC(dc);
    }
    return result;
}

HRESULT DDColorKeySet(IDirectDrawSurface* surface, COLORREF colour) {
    if (!surface) return fx::DDERR_INVALIDPARAMS;
    fx::DDCOLORKEY key;
    key.dwColorSpaceLowValue = DDColorValue(surface, colour);
    // Equal ends make a range of one value, so only exact matches count as the key: RGB(0, 0, 255)
    // on a 565 surface gives 0x001F for both.
    key.dwColorSpaceHighValue = key.dwColorSpaceLowValue;
    return surface->SetColorKey(fx::DDCKEY_SRCBLT, &key);
}
