// Lumora FX — the surface interface the library draws through.
//
// A Surface is a rectangle of 16-bit pixels that can be locked for direct access and copied by
// the "driver" operations BltFast and Blt. The library only ever uses the operations below, so a
// caller can put any framebuffer behind it; MemorySurface (memory_surface.h) is the ready-made one.
//
// Results are HRESULT values: DD_OK (0) for success, negative codes for failures.
#pragma once

#include <cstdint>

#include "fx/fx_export.h"

namespace fx {

using HRESULT = std::int32_t;

constexpr HRESULT MakeResult(std::uint32_t code) {
    return static_cast<HRESULT>(code);
}

constexpr HRESULT DD_OK = 0;
constexpr HRESULT E_FAIL = MakeResult(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = MakeResult(0x8007000Eu);
constexpr HRESULT DDERR_INVALIDPARAMS = MakeResult(0x80070057u);
constexpr HRESULT DDERR_GENERIC = E_FAIL;
constexpr HRESULT DDERR_OUTOFMEMORY = E_OUTOFMEMORY;
constexpr HRESULT DDERR_INVALIDRECT = MakeResult(0x88760096u);
constexpr HRESULT DDERR_SURFACEBUSY = MakeResult(0x887601CCu);
constexpr HRESULT DDERR_SURFACELOST = MakeResult(0x887601C2u);
constexpr HRESULT DDERR_WASSTILLDRAWING = MakeResult(0x8876021Cu);
constexpr HRESULT DDERR_NOTLOCKED = MakeResult(0x887602E6u);
constexpr HRESULT DDERR_UNSUPPORTED = MakeResult(0x80004001u);
constexpr HRESULT DDERR_NOCOLORKEY = MakeResult(0x887600D7u);

constexpr bool Failed(HRESULT hr) {
    return hr < 0;
}
constexpr bool Succeeded(HRESULT hr) {
    return hr >= 0;
}

// A rectangle; right and bottom are exclusive.
struct RECT {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

// Lock flags.
constexpr std::uint32_t DDLOCK_WAIT = 0x00000001u;

// BltFast flags.
constexpr std::uint32_t DDBLTFAST_NOCOLORKEY = 0x00000000u;
constexpr std::uint32_t DDBLTFAST_SRCCOLORKEY = 0x00000001u;
constexpr std::uint32_t DDBLTFAST_WAIT = 0x00000010u;

// Blt flags.
constexpr std::uint32_t DDBLT_ASYNC = 0x00000200u;
constexpr std::uint32_t DDBLT_KEYSRC = 0x00008000u;
constexpr std::uint32_t DDBLT_ROP = 0x00020000u;
constexpr std::uint32_t DDBLT_WAIT = 0x01000000u;

// Raster operation for DDBLT_ROP: plain source copy, the only one supported.
constexpr std::uint32_t SRCCOPY = 0x00CC0020u;

// GetBltStatus flags.
constexpr std::uint32_t DDGBS_CANBLT = 0x00000001u;
constexpr std::uint32_t DDGBS_ISBLTDONE = 0x00000002u;

// SetColorKey flags.
constexpr std::uint32_t DDCKEY_SRCBLT = 0x00000008u;

// Surface capabilities.
constexpr std::uint32_t DDSCAPS_OFFSCREENPLAIN = 0x00000040u;
constexpr std::uint32_t DDSCAPS_PRIMARYSURFACE = 0x00000200u;
constexpr std::uint32_t DDSCAPS_SYSTEMMEMORY = 0x00000800u;
constexpr std::uint32_t DDSCAPS_VIDEOMEMORY = 0x00004000u;

// Surface description validity flags.
constexpr std::uint32_t DDSD_CAPS = 0x00000001u;
constexpr std::uint32_t DDSD_HEIGHT = 0x00000002u;
constexpr std::uint32_t DDSD_WIDTH = 0x00000004u;
constexpr std::uint32_t DDSD_PITCH = 0x00000008u;
constexpr std::uint32_t DDSD_PIXELFORMAT = 0x00001000u;
constexpr std::uint32_t DDSD_LPSURFACE = 0x00000800u;

// Pixel format flags.
constexpr std::uint32_t DDPF_RGB = 0x00000040u;

struct DDCOLORKEY {
    std::uint32_t dwColorSpaceLowValue = 0;
    std::uint32_t dwColorSpaceHighValue = 0;
};

// Size callers put in DDPIXELFORMAT::dwSize.
constexpr std::uint32_t kPixelFormatSize = 32;

struct DDPIXELFORMAT {
    std::uint32_t dwSize = 0;
    std::uint32_t dwFlags = 0;
    std::uint32_t dwFourCC = 0;
    std::uint32_t dwRGBBitCount = 0;
    std::uint32_t dwRBitMask = 0;
    std::uint32_t dwGBitMask = 0;
    std::uint32_t dwBBitMask = 0;
    std::uint32_t dwRGBAlphaBitMask = 0;
};
static_assert(sizeof(DDPIXELFORMAT) == kPixelFormatSize);

struct DDSCAPS {
    std::uint32_t dwCaps = 0;
};

// Size callers put in DDSURFACEDESC::dwSize. It names the layout version of the record; the
// record itself is larger on 64-bit hosts because lpSurface is a pointer.
constexpr std::uint32_t kSurfaceDescSize = 108;

struct DDSURFACEDESC {
    std::uint32_t dwSize = 0;
    std::uint32_t dwFlags = 0;
    std::uint32_t dwHeight = 0;
    std::uint32_t dwWidth = 0;
    std::int32_t lPitch = 0;   // bytes from one row to the next
    void* lpSurface = nullptr; // top-left pixel while locked
    DDCOLORKEY ddckCKSrcBlt;
    DDPIXELFORMAT ddpfPixelFormat;
    DDSCAPS ddsCaps;
};

// Effects for Blt; only the raster operation is used.
struct DDBLTFX {
    std::uint32_t dwSize = 0;
    std::uint32_t dwROP = 0;
};

// The operations the library, the demo and the copy benchmark use. Every method returns DD_OK or
// a failure code; none throws.
class FX_API Surface {
  public:
    virtual ~Surface() = default;

    // Locks the whole surface (rect must be null) and fills desc (dwSize kSurfaceDescSize) with the
    // size, pitch, format and pixel pointer. A surface already locked refuses with
    // DDERR_SURFACEBUSY. Flags: DDLOCK_WAIT or 0; event must be null.
    virtual HRESULT Lock(RECT* rect, DDSURFACEDESC* desc, std::uint32_t flags, void* event) = 0;
    // Releases the lock taken by Lock; pixels is the lpSurface that Lock gave.
    virtual HRESULT Unlock(void* pixels) = 0;
    // Size, pitch, caps and format, without locking (lpSurface stays null).
    virtual HRESULT GetSurfaceDesc(DDSURFACEDESC* desc) = 0;
    virtual HRESULT GetPixelFormat(DDPIXELFORMAT* format) = 0;
    // Copies srcRect of src unscaled to (x, y). With DDBLTFAST_SRCCOLORKEY, source pixels equal to
    // src's colour key are left out. Rectangles that do not fit either surface are refused with
    // DDERR_INVALIDRECT; nothing is clipped.
    virtual HRESULT BltFast(std::int32_t x, std::int32_t y, Surface* src, const RECT* srcRect,
                            std::uint32_t flags) = 0;
    // Copies srcRect of src (null: all of it) to dstRect (null: all of this surface), stretching
    // nearest-neighbour when the sizes differ.
    virtual HRESULT Blt(const RECT* dstRect, Surface* src, const RECT* srcRect, std::uint32_t flags,
                        const DDBLTFX* bltFx) = 0;
    // Sets the source colour key (DDCKEY_SRCBLT; low value = high value).
    virtual HRESULT SetColorKey(std::uint32_t flags, const DDCOLORKEY* key) = 0;
    // The key SetColorKey set; DDERR_NOCOLORKEY when there is none.
    virtual HRESULT GetColorKey(std::uint32_t flags, DDCOLORKEY* key) = 0;
    // DD_OK once a blit can start (DDGBS_CANBLT) or has finished (DDGBS_ISBLTDONE).
    virtual HRESULT GetBltStatus(std::uint32_t flags) = 0;
    // Brings back the memory of a lost surface.
    virtual HRESULT Restore() = 0;
};

} // namespace fx
