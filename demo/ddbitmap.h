// Lumora demo — bitmap loading and colour keys.
//
// Pictures are looked for among the program's bitmap resources, then as files in the working
// directory. They are drawn into surfaces through the GDI stand-ins, which convert colours to the
// surface's 16-bit format by truncation (RGB(0, 0, 255) is 0x001F in 565 and 555) and stretch a
// picture of another size nearest-neighbour to fill the surface.
#pragma once

#include <cstdint>

#include "platform/ddraw.h"
#include "platform/gdi.h"

// A new off-screen surface (through `directDraw`, the driver choosing its memory) holding the
// picture `name`, asked of the loader at width × height (0, 0: the picture's own size). Null when
// the picture is missing, its file claims more than maxPixels pixels (see LoadImage), or the
// surface cannot be created.
platform::IDirectDrawSurface* DDBitmapLoad(platform::IDirectDraw* directDraw, const char* name, int width,
                                           int height, std::int64_t maxPixels = platform::kPictureMaxPixels);
// Draws the picture `name` over all of `surface`, stretched or shrunk to it. E_FAIL (debugger:
// "handle is null\n") when the picture is missing or its file claims more than maxPixels pixels
// (see LoadImage); the failure of the surface's GetDC otherwise (debugger: "ddcopybitmap failed\n").
platform::HRESULT DDBitmapReload(platform::IDirectDrawSurface* surface, const char* name,
                                 std::int64_t maxPixels = platform::kPictureMaxPixels);
// Draws the part (x, y, width, height) of `bitmap` (width or height 0: the bitmap's own) over
// all of `surface`. E_FAIL for a missing bitmap or surface, else the result of GetDC.
platform::HRESULT DDBitmapCopy(platform::IDirectDrawSurface* surface, platform::HBITMAP bitmap, int x, int y,
                               int width, int height);
// The surface's pixel value for `colour`, found by setting pixel (0, 0) through GDI and reading
// it back (pixel (0, 0) is restored after). CLR_INVALID writes nothing and reads pixel (0, 0)
// as it is. CLR_INVALID when the surface cannot be locked.
platform::DWORD DDColorValue(platform::IDirectDrawSurface* surface, platform::COLORREF colour);
// Makes the pixel value of `colour` the surface's source colour key; the result of SetColorKey.
platform::HRESULT DDColorKeySet(platform::IDirectDrawSurface* surface, platform::COLORREF colour);

// How many times DDColorValue asks again for a lock answered DDERR_WASSTILLDRAWING before it
// gives up (CLR_INVALID).
constexpr int kColorValueLockRetries = 1000;
