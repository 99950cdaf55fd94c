// Lumora platform layer — the GDI stand-ins the bitmap loader draws with.
//
// Bitmaps are BMP files read by lumora_bmp (bmp/bmp.h says which layouts it reads and what it
// refuses), at most the caller's limit of pixels (a file longer than 4 bytes a pixel of that limit
// and 1 MiB besides is refused unread); a bitmap holds its picture in the form the file codes it
// (1 byte a pixel for palette and run-length pictures, the file's rows otherwise), and colours are
// decoded as they are drawn. All of it is checked on the file's bytes before anything is allocated
// for the picture or decoded, so no file costs much more memory or time than the picture the
// caller accepts. A memory context holds one selected bitmap; a surface context
// (IDirectDrawSurface::GetDC) draws into the surface's 16-bit pixels, converting colours by
// truncation: 565 = (r >> 3) << 11 | (g >> 2) << 5 | b >> 3, 555 = (r >> 3) << 10 | (g >> 3) << 5 |
// b >> 3, so RGB(0, 0, 255) is 0x001F in both. Reading a 16-bit pixel back widens each channel by
// repeating its top bits (5 bits x: x << 3 | x >> 2), so SetPixel(GetPixel(p)) gives p again.
// Nothing draws outside a context's pixels.
#pragma once

#include <cstdint>

#include "platform/ddraw.h"
#include "platform/platform.h"

namespace platform {

struct BitmapObject;
using HBITMAP = BitmapObject*;
using HGDIOBJ = GdiObject*;
HGDIOBJ ToGdiObject(HBITMAP bitmap); // a bitmap as a generic GDI object (SelectObject, DeleteObject)

// Colours: red bits 0-7, green 8-15, blue 16-23.
using COLORREF = std::uint32_t;
constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;
constexpr COLORREF RGB(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr std::uint8_t GetRValue(COLORREF c) {
    return static_cast<std::uint8_t>(c & 0xFFu);
}
constexpr std::uint8_t GetGValue(COLORREF c) {
    return static_cast<std::uint8_t>((c >> 8) & 0xFFu);
}
constexpr std::uint8_t GetBValue(COLORREF c) {
    return static_cast<std::uint8_t>((c >> 16) & 0xFFu);
}

// LoadImage.
constexpr UINT IMAGE_BITMAP = 0;
// The most pixels LoadImage takes from a file, and its limit unless the caller gives a smaller
// one: 2^24 (4096 x 4096, 64 MiB as 32-bit colour).
constexpr std::int64_t kPictureMaxPixels = std::int64_t{1} << 24;
constexpr UINT LR_LOADFROMFILE = 0x00000010u;
constexpr UINT LR_CREATEDIBSECTION = 0x00002000u;

// Raster operation of StretchBlt (the same value as fx::SRCCOPY).
constexpr DWORD SRCCOPY = fx::SRCCOPY;

// What GetObject reports of a bitmap.
struct BITMAP {
    LONG bmType = 0;
    LONG bmWidth = 0;
    LONG bmHeight = 0;
    LONG bmWidthBytes = 0;
    WORD bmPlanes = 1;
    WORD bmBitsPixel = 0;   // 32: colours of 8 bits a channel
    void* bmBits = nullptr; // null: the pixels are read through a memory context (GetPixel, StretchBlt)
};

// A bitmap: with an instance, from the program's bitmap resources (the program has none, so
// null); with a null instance and LR_LOADFROMFILE, from the BMP file `name` (a path, relative to
// the working directory). width and height 0 keep the picture's size, otherwise it is stretched
// (nearest neighbour) to them. Null when there is no such picture or it cannot be decoded, or when
// the file claims more than maxPixels pixels (width x height of the file's picture, before any
// stretch; above kPictureMaxPixels counts as kPictureMaxPixels, 0 or less takes nothing).
HBITMAP LoadImage(HINSTANCE instance, const char* name, UINT type, int width, int height, UINT flags,
                  std::int64_t maxPixels = kPictureMaxPixels);
// Fills *out (size must be sizeof(BITMAP)) for a bitmap; returns the bytes written, 0 on failure.
int GetObject(HGDIOBJ object, int size, BITMAP* out);
int GetObject(HBITMAP bitmap, int size, BITMAP* out);
// Frees a bitmap; FALSE while it is selected into a context or for no object.
BOOL DeleteObject(HGDIOBJ object);
BOOL DeleteObject(HBITMAP bitmap);

// A memory context with no bitmap selected (reference must be null: the screen).
HDC CreateCompatibleDC(HDC reference);
// Selects a bitmap into a memory context; returns the previously selected object (the first time
// the context's built-in 1 x 1 stand-in). Null on failure, e.g. for a bitmap selected elsewhere.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
HGDIOBJ SelectObject(HDC dc, HBITMAP bitmap);
// Frees a memory context (not a surface's); the bitmap selected into it is free to delete again.
BOOL DeleteDC(HDC dc);

// Copies src (sx, sy, sw, sh) onto dst (x, y, w, h), stretching nearest neighbour: destination
// pixel (i, j) takes source pixel (sx + i * sw / w, sy + j * sh / h). Pixels whose destination or
// source lies outside its context are left out. Only SRCCOPY, only positive sizes.
BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop);
// The colour at (x, y), or CLR_INVALID outside the context.
COLORREF GetPixel(HDC dc, int x, int y);
// Sets (x, y) to the nearest colour the context holds and returns that colour; CLR_INVALID
// outside the context.
COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour);

} // namespace platform
