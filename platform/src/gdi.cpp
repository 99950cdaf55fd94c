// Lumora platform layer — bitmaps decoded by SDL2's BMP loader (the browser's on the web
// backend), memory and surface contexts.
#ifndef __EMSCRIPTEN__
#include <SDL.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/gdi.h"
#include "internal.h"

namespace platform {


// A picture as rows of 0x00RRGGBB words, top row first.
struct BitmapObject final : GdiObject {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> pixels;
    DeviceContext* selectedInto = nullptr;
};

struct DeviceContext {
    bool memory = false;
    // Memory context: the selected bitmap (its built-in 1 x 1 stand-in until one is selected).
    BitmapObject* bitmap = nullptr;
    BitmapObject stock;
    // Surface context: the locked pixels.
    std::uint8_t* pixels = nullptr;
    int pitch = 0;
    int width = 0;
    int height = 0;
    int bits = 0;   // 16 or 32
    int format = 0; // 565 or 555 for 16 bits
};

namespace {

constexpr std::int32_t kMaxSide = 1 << 15;
// What a file may hold beyond 4 bytes a pixel of the caller's limit (the most any layout the
// decoder reads needs for its pixels, run-length codes included): headers, palette, bit fields,
// a gap before the pixels, a colour profile after them.
constexpr std::int64_t kFileHeadroomBytes = std::int64_t{1} << 20;
// Pixels a run-length coded row may draw past the picture's width (encoders that fill the row's
// last byte or its 32-bit padding) before the codes count as drawing far outside the picture.
constexpr std::int64_t kRleSlackPerRow = 8;

std::vector<std::unique_ptr<BitmapObject>> gBitmaps;
std::vector<std::unique_ptr<DeviceContext>> gMemoryContexts;

BitmapObject* FindBitmap(const GdiObject* object) {
    for (auto& b : gBitmaps)
        if (b.get() == object) return b.get();
    return nullptr;
}

DeviceContext* FindMemoryContext(HDC dc) {
    for (auto& c : gMemoryContexts)
        if (c.get() == dc) return c.get();
    return nullptr;
}

// Colour conversion. 0x00RRGGBB <-> 16 bits by truncation; back by repeating the top bits.
//   565: RRRRRGGG GGGBBBBB    555: 0RRRRRGG GGGBBBBB
std::uint16_t Pack(std::uint32_t rgb, int format) {
    const std::uint32_t r = (rgb >> 16) & 0xFFu, g = (rgb >> 8) & 0xFFu, b = rgb & 0xFFu;
    if (format == 555) return static_cast<std::uint16_t>((r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
    return static_cast<std::uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
}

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

std::uint32_t ToRgb(COLORREF c) { return (c & 0xFFu) << 16 | (c & 0xFF00u) | ((c >> 16) & 0xFFu); }
COLORREF ToColorRef(std::uint32_t rgb) { return ToRgb(rgb); } // the swap of red and blue is its own inverse

int Width(const DeviceContext& dc) { return dc.memory ? dc.bitmap->width : dc.width; }
int Height(const DeviceContext& dc) { return dc.memory ? dc.bitmap->height : dc.height; }

std::uint32_t Read(const DeviceContext& dc, int x, int y) {
    if (dc.memory) return dc.bitmap->pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(dc.bitmap->width) +
                                            static_cast<std::size_t>(x)];
    const std::uint8_t* row = dc.pixels + static_cast<std::ptrdiff_t>(y) * dc.pitch;
    if (dc.bits == 32) return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFFu;
    return Unpack(reinterpret_cast<const std::uint16_t*>(row)[x], dc.format);
}

void Write(DeviceContext& dc, int x, int y, std::uint32_t rgb) {
    if (dc.memory) {
        dc.bitmap->pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(dc.bitmap->width) +
                          static_cast<std::size_t>(x)] = rgb;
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

std::uint32_t Le16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8;
}
std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return Le16(b, at) | Le16(b, at + 2) << 16;
}

constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3;
constexpr std::uint32_t kOs2HeaderSize = 64; // OS/2 2.x: compression 3 is not bit fields there

// Bit-field layouts the decoder reads right: bits a pixel and the red, green, blue and alpha
// masks. Masks it does not know it refuses itself; zero or other masks would be read as 5-6-5 or
// refused. The alpha mask is read only from headers of 56 bytes or more; shorter ones give 0.
struct BitFieldLayout {
    std::uint32_t bits, red, green, blue, alpha;
};
constexpr BitFieldLayout kBitFieldLayouts[] = {
    {16, 0xF800, 0x07E0, 0x001F, 0},
    {16, 0x001F, 0x07E0, 0xF800, 0},
    {16, 0x7C00, 0x03E0, 0x001F, 0},
    {16, 0x001F, 0x03E0, 0x7C00, 0},
    {16, 0x7C00, 0x03E0, 0x001F, 0x8000},
    {16, 0x001F, 0x03E0, 0x7C00, 0x8000},
    {16, 0xF800, 0x07C0, 0x003E, 0x0001},
    {16, 0x003E, 0x07C0, 0xF800, 0x0001},
    {16, 0x0F00, 0x00F0, 0x000F, 0xF000},
    {16, 0x000F, 0x00F0, 0x0F00, 0xF000},
    {16, 0xF000, 0x0F00, 0x00F0, 0x000F},
    {16, 0x00F0, 0x0F00, 0xF000, 0x000F},
    {32, 0xFF0000, 0xFF00, 0xFF, 0},
    {32, 0xFF, 0xFF00, 0xFF0000, 0},
    {32, 0xFF000000, 0xFF0000, 0xFF00, 0},
    {32, 0xFF00, 0xFF0000, 0xFF000000, 0},
    {32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
    {32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000},
    {32, 0xFF000000, 0xFF0000, 0xFF00, 0xFF},
    {32, 0xFF00, 0xFF0000, 0xFF000000, 0xFF},
    {32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000},
};

// Walks run-length codes from `at` the way the decoder reads them, drawing nothing: true when the
// end-of-picture code comes before the end of the file and the runs and literals name at most
// `budget` pixels in all. The decoder spends time on every pixel a run names, inside the picture
// or not, so a file of long runs would otherwise cost up to 128 pixels a byte whatever its size.
bool RleEndsWithin(const std::vector<std::uint8_t>& file, std::size_t at, bool fourBits,
                   std::int64_t budget) {
    while (at + 2 <= file.size()) {
        const std::uint32_t count = file[at], code = file[at + 1];
        at += 2;
        if (count != 0) { // a run of `count` pixels
            budget -= count;
            if (budget < 0) return false;
            continue;
        }
        if (code == 0) continue;    // end of line
        if (code == 1) return true; // end of picture
        if (code == 2) {            // delta: right and up by the next two bytes
            at += 2;
            continue;
        }
        budget -= code; // `code` pixels as they are, in whole bytes padded to a 16-bit word
        if (budget < 0) return false;
        const std::size_t bytes = fourBits ? (code + 1) / 2 : code;
        at += bytes + (bytes & 1);
    }
    return false;
}

// Whether the headers of a BMP file name a picture the loader takes (see platform/gdi.h for the
// layouts), checked on the bytes before decoding so that a short file claiming an enormous
// picture is refused without the memory it names being allocated or its codes walked by the
// decoder: width and height 1..kMaxSide, at most `maxPixels` pixels, a layout the decoder reads
// right; for uncompressed rows (BI_RGB, BI_BITFIELDS) at least width × bits / 8 bytes (rounded
// up) a row in the file from the pixel offset (the decoder would fail on the short read, after
// allocating); for run-length codes an end within the file and no more than
// (width + kRleSlackPerRow) × height pixels drawn. The fields are read where the decoder reads
// them. Headers cut short are refused here: the decoder does not notice the end of the file
// inside them and reads on as if the missing bytes held values (a 31-byte file once made it ask
// for 60 GB).
bool PlausibleBmp(const std::vector<std::uint8_t>& file, std::int64_t maxPixels) {
    if (file.size() < 18) return false;
    const std::uint32_t headerSize = Le32(file, 14);
    std::int64_t width = 0, height = 0;
    std::uint32_t bits = 0, compression = kRgb;
    bool topDown = false;
    if (headerSize == 12) {
        if (file.size() < 26) return false;
        width = Le16(file, 18);
        height = Le16(file, 20);
        bits = Le16(file, 24);
    } else {
        // The decoder reads all 40 bytes of the header; shorter sizes other than 12 it does not read.
        if (headerSize < 40 || file.size() < 54) return false;
        width = static_cast<std::int32_t>(Le32(file, 18));
        height = static_cast<std::int32_t>(Le32(file, 22));
        topDown = height < 0;
        if (topDown) height = -height;
        bits = Le16(file, 28);
        compression = Le32(file, 30);
    }
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || width * height > maxPixels)
        return false;
    bool layout = false;
    if (compression == kRgb) {
        layout = bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    } else if (compression == kRle8 || compression == kRle4) {
        // Run-length coded pictures are bottom-up; the decoder draws them so whatever the sign of
        // the height, which would turn a top-down one upside down.
        layout = bits == (compression == kRle8 ? 8u : 4u) && !topDown;
    } else if (compression == kBitFields && headerSize != kOs2HeaderSize) {
        // Red, green and blue masks follow the 40 bytes of the header, inside a longer one or
        // after it; alpha comes next in headers of 56 bytes or more.
        const std::size_t masksEnd = headerSize >= 56 ? 70 : 66;
        if (file.size() < masksEnd) return false;
        const std::uint32_t alpha = headerSize >= 56 ? Le32(file, 66) : 0;
        for (const BitFieldLayout& l : kBitFieldLayouts)
            layout = layout || (l.bits == bits && l.red == Le32(file, 54) && l.green == Le32(file, 58) &&
                                l.blue == Le32(file, 62) && l.alpha == alpha);
    }
    if (!layout) return false;
    const std::int64_t offset = Le32(file, 10);
    if (compression == kRle8 || compression == kRle4)
        return RleEndsWithin(file, static_cast<std::size_t>(offset), compression == kRle4,
                             (width + kRleSlackPerRow) * height);
    const std::int64_t start = offset != 0 ? offset : 26; // 0: the rows follow the headers
    return start + (width * bits + 7) / 8 * height <= static_cast<std::int64_t>(file.size());
}

// The file's bytes when it holds at most maxBytes; ok tells a file read whole.
std::vector<std::uint8_t> ReadFile(const char* path, std::int64_t maxBytes, bool& ok) {
    std::vector<std::uint8_t> bytes;
    ok = false;
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return bytes;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        const long size = std::ftell(f);
        if (size >= 0 && size <= maxBytes && std::fseek(f, 0, SEEK_SET) == 0) {
            bytes.resize(static_cast<std::size_t>(size));
            ok = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
        }
    }
    std::fclose(f);
    return bytes;
}

// Decodes a BMP file of at most maxPixels pixels into 0x00RRGGBB rows. SDL does the reading
// (palettes, both row orders, bit fields and run-length coding) and the conversion to 32 bits,
// from the bytes checked by PlausibleBmp (read once, so the file cannot change in between).
std::unique_ptr<BitmapObject> Decode(const char* path, std::int64_t maxPixels) {
    bool read = false;
    const std::vector<std::uint8_t> file = ReadFile(path, 4 * maxPixels + kFileHeadroomBytes, read);
    if (!read || file.empty() || !PlausibleBmp(file, maxPixels)) return nullptr;
#ifdef __EMSCRIPTEN__
    auto b = std::make_unique<BitmapObject>();
    if (!web::DecodeImage(file.data(), file.size(), b->width, b->height, b->pixels) || b->width > kMaxSide ||
        b->height > kMaxSide || std::int64_t{b->width} * b->height > maxPixels)
        return nullptr;
    return b;
#else
    SDL_Surface* loaded = SDL_LoadBMP_RW(SDL_RWFromConstMem(file.data(), static_cast<int>(file.size())), 1);
    if (!loaded) return nullptr;
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB888, 0);
    SDL_FreeSurface(loaded);
    if (!rgb) return nullptr;
    std::unique_ptr<BitmapObject> b;
    if (rgb->w > 0 && rgb->h > 0 && rgb->w <= kMaxSide && rgb->h <= kMaxSide &&
        std::int64_t{rgb->w} * rgb->h <= maxPixels && SDL_LockSurface(rgb) == 0) {
        b = std::make_unique<BitmapObject>();
        b->width = rgb->w;
        b->height = rgb->h;
        b->pixels.resize(static_cast<std::size_t>(rgb->w) * static_cast<std::size_t>(rgb->h));
        const auto* base = static_cast<const std::uint8_t*>(rgb->pixels);
        for (int y = 0; y < rgb->h; ++y) {
            const auto* src = reinterpret_cast<const std::uint32_t*>(base + static_cast<std::ptrdiff_t>(y) * rgb->pitch);
            std::uint32_t* dst = b->pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(rgb->w);
            for (int x = 0; x < rgb->w; ++x) dst[x] = src[x] & 0xFFFFFFu;
        }
        SDL_UnlockSurface(rgb);
    }
    SDL_FreeSurface(rgb);
    return b;
#endif
}

// Nearest-neighbour resize: pixel (i, j) takes (i * w / width, j * h / height).
std::unique_ptr<BitmapObject> Resize(const BitmapObject& from, int width, int height) {
    auto b = std::make_unique<BitmapObject>();
    b->width = width;
    b->height = height;
    b->pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int j = 0; j < height; ++j) {
        const std::int64_t sy = std::int64_t{j} * from.height / height;
        for (int i = 0; i < width; ++i) {
            const std::int64_t sx = std::int64_t{i} * from.width / width;
            b->pixels[static_cast<std::size_t>(j) * static_cast<std::size_t>(width) + static_cast<std::size_t>(i)] =
                from.pixels[static_cast<std::size_t>(sy * from.width + sx)];
        }
    }
    return b;
}

} // namespace

HGDIOBJ ToGdiObject(HBITMAP bitmap) { return bitmap; }

HBITMAP LoadImage(HINSTANCE instance, const char* name, UINT type, int width, int height, UINT flags,
                  std::int64_t maxPixels) {
    if (backend::Injected(detail::Op::LoadImage)) return nullptr;
    if (!name || type != IMAGE_BITMAP || width < 0 || height < 0 || width > kMaxSide || height > kMaxSide)
        return nullptr;
    // The program's resource table holds no bitmaps.
    if (instance || !(flags & LR_LOADFROMFILE)) return nullptr;
    std::unique_ptr<BitmapObject> b = Decode(name, std::clamp(maxPixels, std::int64_t{0}, kPictureMaxPixels));
    if (!b) return nullptr;
    const int w = width ? width : b->width, h = height ? height : b->height;
    if (w != b->width || h != b->height) b = Resize(*b, w, h);
    HBITMAP handle = b.get();
    gBitmaps.push_back(std::move(b));
    return handle;
}

int GetObject(HBITMAP bitmap, int size, BITMAP* out) {
    BitmapObject* b = FindBitmap(bitmap);
    if (!b || !out || size != static_cast<int>(sizeof(BITMAP))) return 0;
    *out = BITMAP{};
    out->bmWidth = b->width;
    out->bmHeight = b->height;
    out->bmWidthBytes = 4 * b->width;
    out->bmBitsPixel = 32;
    out->bmBits = b->pixels.data();
    return size;
}

int GetObject(HGDIOBJ object, int size, BITMAP* out) {
    return GetObject(static_cast<HBITMAP>(FindBitmap(object)), size, out);
}

BOOL DeleteObject(HBITMAP bitmap) {
    BitmapObject* b = FindBitmap(bitmap);
    if (!b || b->selectedInto) return FALSE;
    std::erase_if(gBitmaps, [&](const auto& p) { return p.get() == b; });
    return TRUE;
}

BOOL DeleteObject(HGDIOBJ object) { return DeleteObject(static_cast<HBITMAP>(FindBitmap(object))); }

HDC CreateCompatibleDC(HDC reference) {
    if (backend::Injected(detail::Op::CreateCompatibleDC)) return nullptr;
    if (reference) return nullptr;
    auto dc = std::make_unique<DeviceContext>();
    dc->memory = true;
    dc->stock.width = 1;
    dc->stock.height = 1;
    dc->stock.pixels.assign(1, 0);
    dc->bitmap = &dc->stock;
    HDC handle = dc.get();
    gMemoryContexts.push_back(std::move(dc));
    return handle;
}

HGDIOBJ SelectObject(HDC dc, HBITMAP bitmap) {
    DeviceContext* c = FindMemoryContext(dc);
    if (!c) return nullptr;
    BitmapObject* b = bitmap == &c->stock ? &c->stock : FindBitmap(bitmap);
    if (!b || (b->selectedInto && b->selectedInto != c)) return nullptr;
    BitmapObject* previous = c->bitmap;
    if (previous != &c->stock) previous->selectedInto = nullptr;
    c->bitmap = b;
    if (b != &c->stock) b->selectedInto = c;
    return previous;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    DeviceContext* c = FindMemoryContext(dc);
    if (!c) return nullptr;
    if (object == &c->stock) return SelectObject(dc, &c->stock);
    return SelectObject(dc, FindBitmap(object));
}

BOOL DeleteDC(HDC dc) {
    DeviceContext* c = FindMemoryContext(dc);
    if (!c) return FALSE;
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
    const int j0 = std::max(0, -y), j1 = std::min(h, dh - y);
    for (int j = j0; j < j1; ++j) {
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
    return ToColorRef(Read(*dc, x, y));
}

namespace detail {

HDC CreateSurfaceDC(void* pixels, int pitch, int width, int height, int bits, int format) {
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

void DestroySurfaceDC(HDC dc) { delete dc; }

void ResetGdi() {
    gMemoryContexts.clear();
    gBitmaps.clear();
}
int LiveBitmaps() { return static_cast<int>(gBitmaps.size()); }
int LiveMemoryContexts() { return static_cast<int>(gMemoryContexts.size()); }

} // namespace detail
} // namespace platform
