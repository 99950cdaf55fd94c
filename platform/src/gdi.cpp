// Lumora platform layer — bitmaps (BMP files read by lumora_bmp), memory and surface contexts.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "bmp/bmp.h"
#include "internal.h"
#include "platform/gdi.h"

namespace platform {

// A picture, held in the form its file codes it (see bmp/bmp.h).
struct BitmapObject final : GdiObject {
    // Starts empty; LoadImage fills it from the file, and the stock bitmap of a memory context
    // gets a single black pixel. GetObject reads the size from here, so no separate width or
    // height has to be kept in step.
    bmp::Picture picture;
    // Set while a memory context holds the bitmap. SelectObject sets and clears it, DeleteDC
    // clears it, and DeleteObject refuses while it is set, so the context's bitmap pointer is not
    // left dangling.
    DeviceContext* selectedInto = nullptr;
};

// One type for two kinds of context, told apart by the memory flag: with it set the bitmap counts,
// without it the pixel fields do. Width, Height, Read and Write branch on the flag, so the drawing
// calls need not.
struct DeviceContext {
    bool memory = false;
    // Memory context: the selected bitmap (its built-in 1 x 1 stand-in until one is selected).
    BitmapObject* bitmap = nullptr;
    // Lives inside the context and is not in gBitmaps, so FindBitmap does not find it.
    // SelectObject recognises it by address, and DeleteObject returns FALSE for it.
    BitmapObject stock;
    // Surface context: the locked pixels.
    std::uint8_t* pixels = nullptr;
    // Bytes from one row to the next, which may be more than the pixels of a row take.
    int pitch = 0;
    int width = 0;
    int height = 0;
    int bits = 0;   // 16 or 32
    int format = 0; // 565 or 555 for 16 bits
};

namespace {

constexpr std::int32_t kMaxSide = bmp::kMaxSide;

// Owns the bitmaps; a handle is the raw address of an entry. The unique_ptr keeps that address
// fixed when the vector grows or closes a gap.
std::vector<std::unique_ptr<BitmapObject>> gBitmaps;
std::vector<std::unique_ptr<DeviceContext>> gMemoryContexts;

// Compares addresses and does not read through the handle, so null or an already deleted handle
// gives null. It also turns a general object pointer into a bitmap pointer without a cast: a brush
// matches no entry.
BitmapObject* FindBitmap(const GdiObject* object) {
    for (auto& b : gBitmaps)
        if (b.get() == object) return b.get();
    return nullptr;
}

// Surface contexts are not in this list, so SelectObject and DeleteDC turn them down.
DeviceContext* FindMemoryContext(HDC dc) {
    for (auto& c : gMemoryContexts)
        if (c.get() == dc) return c.get();
    return nullptr;
}

// Colour conversion. 0x00RRGGBB <-> 16 bits by truncation; back by repeating the top bits.
//   565: RRRRRGGG GGGBBBBB    555: 0RRRRRGG GGGBBBBB
std::uint16_t Pack(std::uint32_t rgb, int format) {
    const std::uint32_t r = (rgb >> 16) & 0xFFu, g = (rgb >> 8) & 0xFFu, b = rgb & 0xFFu;
    // 0xFF8040 gives 31, 16 and 8, packed as 0x7E08; the 565 line below keeps a sixth bit of green
    // and gives 31, 32 and 8, packed as 0xFC08.
    if (format == 555) return static_cast<std::uint16_t>((r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
    return static_cast<std::uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
}

// Repeating the top bits maps 31 to 255 and 0 to 0, where a plain shift would stop at 248. The
// bits lost in Pack do not come back: 0xFF8040 stored as 0xFC08 reads as 0xFF8242.
std::uint32_t Unpack(std::uint16_t p, int format) {
    std::uint32_t r, g, b;
    if (format == 555) {
        r = (p >> 10) & 31u;
        g = (p >> 5) & 31u;
        g = g << 3 | g >> 2;
    } else {
        r = p >> 11;
        g = (p >> 5) & 63u;
        g = g << 2 | g >> 4;
    }
    b = p & 31u;
    r = r << 3 | r >> 2;
    b = b << 3 | b >> 2;
    return r << 16 | g << 8 | b;
}

std::uint32_t ToRgb(COLORREF c) {
    // A COLORREF holds red in its low byte: 0x00112233 becomes 0x00332211. The top byte is
    // dropped.
    return (c & 0xFFu) << 16 | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
COLORREF ToColorRef(std::uint32_t rgb) {
    return ToRgb(rgb);
} // the swap of red and blue is its own inverse

int Width(const DeviceContext& dc) {
    // The bitmap pointer is set in a memory context: CreateCompatibleDC starts it at the stock
    // bitmap and SelectObject replaces it only with a bitmap it has found.
    return dc.memory ? dc.bitmap->picture.width() : dc.width;
}
int Height(const DeviceContext& dc) {
    return dc.memory ? dc.bitmap->picture.height() : dc.height;
}

// Does no bounds check, and neither does Write: callers clip first, GetPixel and SetPixel through
// Inside, StretchBlt through its loop limits.
std::uint32_t Read(const DeviceContext& dc, int x, int y) {
    if (dc.memory) return dc.bitmap->picture.At(x, y);
    const std::uint8_t* row = dc.pixels + static_cast<std::ptrdiff_t>(y) * dc.pitch;
    // The top byte of a 32-bit pixel is not colour; masking it keeps the 0x00RRGGBB form that the
    // other helpers pass around.
    if (dc.bits == 32) return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFFu;
    return Unpack(reinterpret_cast<const std::uint16_t*>(row)[x], dc.format);
}

void Write(DeviceContext& dc, int x, int y, std::uint32_t rgb) {
    if (dc.memory) {
        dc.bitmap->picture.Set(x, y, rgb);
        return;
    }
    std::uint8_t* row = dc.pixels + static_cast<std::ptrdiff_t>(y) * dc.pitch;
    if (dc.bits == 32)
        reinterpret_cast<std::uint32_t*>(row)[x] = rgb;
    else
        reinterpret_cast<std::uint16_t*>(row)[x] = Pack(rgb, dc.format);
}

bool Inside(const DeviceContext& dc, int x, int y) {
    return x >= 0 && y >= 0 && x < Width(dc) && y < Height(dc);
}

} // namespace

HGDIOBJ ToGdiObject(HBITMAP bitmap) {
    return bitmap;
}

HBITMAP LoadImage(HINSTANCE instance, const char* name, UINT type, int width, int height, UINT flags,
                  std::int64_t maxPixels) {
    if (backend::Injected(detail::Op::LoadImage)) return nullptr;
    // A width or height of 0 is allowed and means the file's own size. Bad arguments are refused
    // before the file is opened.
    if (!name || type != IMAGE_BITMAP || width < 0 || height < 0 || width > kMaxSide || height > kMaxSide)
        return nullptr;
    // The program's resource table holds no bitmaps.
    if (instance || !(flags & LR_LOADFROMFILE)) return nullptr;
    auto b = std::make_unique<BitmapObject>();
    // A negative limit becomes 0 and a large one is cut to kPictureMaxPixels. On refusal the new
    // object is freed on return, as it is not in gBitmaps yet.
    if (bmp::Load(name, std::clamp(maxPixels, std::int64_t{0}, kPictureMaxPixels), b->picture) !=
        bmp::Refusal::None)
        return nullptr;
    // Each side falls back by itself: a 100 x 80 file loaded with width 0 and height 40 becomes
    // 100 x 40, so the proportions may change.
    const int w = width ? width : b->picture.width(), h = height ? height : b->picture.height();
    if (w != b->picture.width() || h != b->picture.height()) b->picture = b->picture.Stretched(w, h);
    // Taken before the move, which leaves b null.
    HBITMAP handle = b.get();
    gBitmaps.push_back(std::move(b));
    return handle;
}

int GetObject(HBITMAP bitmap, int size, BITMAP* out) {
    BitmapObject* b = FindBitmap(bitmap);
    if (!b || !out || size != static_cast<int>(sizeof(BITMAP))) return 0;
    *out = BITMAP{};
    out->bmWidth = b->picture.width();
    out->bmHeight = b->picture.height();
    out->bmBitsPixel = 32;
    return size;
}

int GetObject(HGDIOBJ object, int size, BITMAP* out) {
    // An object that is not a live bitmap turns into null here, and the other overload answers 0.
    return GetObject(static_cast<HBITMAP>(FindBitmap(object)), size, out);
}

BOOL DeleteObject(HBITMAP bitmap) {
    BitmapObject* b = FindBitmap(bitmap);
    if (!b || b->selectedInto) return FALSE;
    std::erase_if(gBitmaps, [&](const auto& p) { return p.get() == b; });
    return TRUE;
}

BOOL DeleteObject(HGDIOBJ object) {
    return DeleteObject(static_cast<HBITMAP>(FindBitmap(object)));
}

HDC CreateCompatibleDC(HDC reference) {
    if (backend::Injected(detail::Op::CreateCompatibleDC)) return nullptr;
    if (reference) return nullptr;
    auto dc = std::make_unique<DeviceContext>();
    dc->memory = true;
    // Gives Width, Height and Read a real picture before the first SelectObject.
    dc->stock.picture = bmp::Picture::Filled(1, 1, 0);
    dc->bitmap = &dc->stock;
    HDC handle = dc.get();
    gMemoryContexts.push_back(std::move(dc));
    return handle;
}

HGDIOBJ SelectObject(HDC dc, HBITMAP bitmap) {
    DeviceContext* c = FindMemoryContext(dc);
    if (!c) return nullptr;
    BitmapObject* b = bitmap == &c->stock ? &c->stock : FindBitmap(bitmap);
    // A bitmap can be in one context at a time; selecting it again into the same context is
    // allowed.
    if (!b || (b->selectedInto && b->selectedInto != c)) return nullptr;
    BitmapObject* previous = c->bitmap;
    // The old bitmap is released before the new one is marked. In the other order, reselecting the
    // current bitmap would end with its mark cleared, and DeleteObject would free it while in use.
    if (previous != &c->stock) previous->selectedInto = nullptr;
    c->bitmap = b;
    if (b != &c->stock) b->selectedInto = c;
    return previous;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    DeviceContext* c = FindMemoryContext(dc);
    if (!c) return nullptr;
    // Lets a caller put back the handle its first SelectObject returned, which is the stock bitmap
    // and unknown to FindBitmap.
    if (object == &c->stock) return SelectObject(dc, &c->stock);
    return SelectObject(dc, FindBitmap(object));
}

BOOL DeleteDC(HDC dc) {
    DeviceContext* c = FindMemoryContext(dc);
    if (!c) return FALSE;
    // The bitmap outlives the context; clearing the mark lets it be deleted or selected elsewhere.
    if (c->bitmap != &c->stock) c->bitmap->selectedInto = nullptr;
    std::erase_if(gMemoryContexts, [&](const auto& p) { return p.get() == c; });
    return TRUE;
}

BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop) {
    if (!dst || !src || rop != SRCCOPY || w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return FALSE;
    DeviceContext& d = *dst;
    const DeviceContext& s = *src;
    const int dw = Width(d), dh = Height(d), srcW = Width(s), srcH = Height(s);
    // Destination columns and rows that lie inside the destination.
    const int i0 = std::max(0, -x), i1 = std::min(w, dw - x);
    // With y = -3, h = 10 and a destination 5 rows high, j runs from 3 to 7 and fills rows 0 to 4.
    // The scaling below still uses the full h, so clipping does not squash the picture.
    const int j0 = std::max(0, -y), j1 = std::min(h, dh - y);
    for (int j = j0; j < j1; ++j) {
        // Nearest-pixel scaling, rounding down: 2 source rows over 4 give 0, 0, 1, 1, and 4 over 2
        // give 0, 2. The product is taken in 64 bits because two ints could overflow. Rows outside
        // the source are skipped and leave the destination as it was.
        const std::int64_t py = sy + std::int64_t{j} * sh / h;
        if (py < 0 || py >= srcH) continue;
        for (int i = i0; i < i1; ++i) {
            const std::int64_t px = sx + std::int64_t{i} * sw / w;
            if (px < 0 || px >= srcW) continue;
            Write(d, x + i, y + j, Read(s, static_cast<int>(px), static_cast<int>(py)));
        }
    }
    return TRUE;
}

COLORREF GetPixel(HDC dc, int x, int y) {
    if (!dc || !Inside(*dc, x, y)) return CLR_INVALID;
    return ToColorRef(Read(*dc, x, y));
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour) {
    if (!dc || !Inside(*dc, x, y)) return CLR_INVALID;
    Write(*dc, x, y, ToRgb(colour));
    // Returns the colour as stored, not as asked: on a 565 surface 0x004080FF comes back as
    // 0x004282FF.
    return ToColorRef(Read(*dc, x, y));
}

namespace detail {

HDC CreateSurfaceDC(void* pixels, int pitch, int width, int height, int bits, int format) {
    // The context borrows the pixels and does not copy them, so they must stay locked while it is
    // in use. It is not recorded in gMemoryContexts: ResetGdi does not free it, and the caller
    // must pass it to DestroySurfaceDC.
    if (!pixels || width <= 0 || height <= 0 || (bits != 16 && bits != 32)) return nullptr;
    auto* dc = new DeviceContext;
    dc->pixels = static_cast<std::uint8_t*>(pixels);
    dc->pitch = pitch;
    dc->width = width;
    dc->height = height;
    dc->bits = bits;
    dc->format = format;
    return dc;
}

void DestroySurfaceDC(HDC dc) {
    delete dc;
}

void ResetGdi() {
    // Contexts go first, since they point at the bitmaps.
    gMemoryContexts.clear();
    gBitmaps.clear();
}
int LiveBitmaps() {
    return static_cast<int>(gBitmaps.size());
}
int LiveMemoryContexts() {
    return static_cast<int>(gMemoryContexts.size());
}

} // namespace detail
} // namespace platform
