// Lumora platform layer — the DirectDraw objects the demo creates at start-up.
//
// DirectDrawCreate gives the first interface; QueryInterface(IID_IDirectDraw2) the second one of
// the same object. Either creates surfaces and clippers. Surfaces are fx::Surface objects (the
// effect library draws through them) with the extras the demo needs: a GDI context (GetDC), a
// clipper and reference counting.
//
// The "display" belongs to the backend: a screen-sized 16-bit buffer in 565 (default) or 555, or
// a 32-bit one to show a display the demo cannot use. The primary surface is that buffer; a Blt to
// it takes screen coordinates and, once a clipper bound to a window is attached, is clipped to that
// window's client area, which is then shown (sdl: in the window; headless: recorded as a frame).
// Off-screen surfaces have the display's 16-bit format (565 when the display is 32-bit).
//
// Every object starts with one reference; Release frees it at zero. Objects never released live
// until the process ends (or HeadlessReset).
#pragma once

#include <cstdint>

#include "fx/surface.h"
#include "platform/platform.h"

namespace platform {

using fx::DDCOLORKEY;
using fx::DDPIXELFORMAT;
using fx::DDSURFACEDESC;

struct DeviceContext;
using HDC = DeviceContext*;

constexpr HRESULT S_OK = 0;
constexpr HRESULT E_NOINTERFACE = fx::MakeResult(0x80004002u);
constexpr HRESULT DDERR_INVALIDOBJECT = fx::MakeResult(0x88760082u);
constexpr HRESULT DDERR_INVALIDPIXELFORMAT = fx::MakeResult(0x88760091u);
constexpr HRESULT DDERR_NOCLIPLIST = fx::MakeResult(0x887600CDu);
constexpr HRESULT DDERR_PRIMARYSURFACEALREADYEXISTS = fx::MakeResult(0x88760230u);
constexpr HRESULT DDERR_DCALREADYCREATED = fx::MakeResult(0x88760270u);
constexpr HRESULT DDERR_NODC = fx::MakeResult(0x8876024Bu);
constexpr HRESULT DDERR_CANTCREATEDC = fx::MakeResult(0x8876024Au);

// Interface identifiers.
struct GUID {
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::uint8_t Data4[8] = {};
    friend bool operator==(const GUID&, const GUID&) = default;
};
constexpr GUID IID_IDirectDraw = {
    0x6C14DB80, 0xA733, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
constexpr GUID IID_IDirectDraw2 = {
    0xB3A6F3E0, 0x2B43, 0x11CF, {0xA2, 0xDE, 0x00, 0xAA, 0x00, 0xB9, 0x33, 0x56}};

// SetCooperativeLevel: windowed use on the desktop's display mode, the only level supported.
constexpr DWORD DDSCL_NORMAL = 0x00000008u;

// Size callers put in DDCAPS::dwSize; the record is exactly that large.
constexpr DWORD kCapsSize = 380;

// Driver capabilities; GetCaps fills the first fields and zeroes the rest.
struct DDCAPS {
    DWORD dwSize = 0;
    DWORD dwCaps = 0; // DDCAPS_BLT | DDCAPS_BLTSTRETCH | DDCAPS_COLORKEY
    DWORD dwCaps2 = 0;
    DWORD dwCKeyCaps = 0; // DDCKEYCAPS_SRCBLT
    DWORD dwFXCaps = 0;
    DWORD dwFXAlphaCaps = 0;
    DWORD dwPalCaps = 0;
    DWORD dwSVCaps = 0;
    DWORD dwAlphaBltConstBitDepths = 0;
    DWORD dwAlphaBltPixelBitDepths = 0;
    DWORD dwAlphaBltSurfaceBitDepths = 0;
    DWORD dwAlphaOverlayConstBitDepths = 0;
    DWORD dwAlphaOverlayPixelBitDepths = 0;
    DWORD dwAlphaOverlaySurfaceBitDepths = 0;
    DWORD dwZBufferBitDepths = 0;
    DWORD dwVidMemTotal = 0; // bytes of "video" memory the display stand-in offers
    DWORD dwVidMemFree = 0;
    DWORD reserved[78] = {};
};
static_assert(sizeof(DDCAPS) == kCapsSize);
constexpr DWORD DDCAPS_BLT = 0x00000040u;
constexpr DWORD DDCAPS_BLTSTRETCH = 0x00000200u;
constexpr DWORD DDCAPS_COLORKEY = 0x00400000u;
constexpr DWORD DDCKEYCAPS_SRCBLT = 0x00000200u;

class IDirectDrawClipper;

// A surface made by CreateSurface. Between GetDC and ReleaseDC the surface is locked for GDI.
class IDirectDrawSurface : public fx::Surface {
  public:
    virtual ULONG AddRef() = 0;
    // Drops one reference; frees the surface (and its reference on the clipper) at zero. Returns
    // the references left.
    virtual ULONG Release() = 0;
    // Attaches (or with null detaches) a clipper; the surface holds a reference on it. Only the
    // primary surface clips with it.
    virtual HRESULT SetClipper(IDirectDrawClipper* clipper) = 0;
    // A GDI context that draws into the surface (gdi.h). DDERR_DCALREADYCREATED while one is out,
    // DDERR_SURFACEBUSY while the surface is locked.
    virtual HRESULT GetDC(HDC* dc) = 0;
    virtual HRESULT ReleaseDC(HDC dc) = 0;

  protected:
    ~IDirectDrawSurface() override = default;
};
using LPDIRECTDRAWSURFACE = IDirectDrawSurface*;

// Binds the primary surface's blits to one window's client area.
class IDirectDrawClipper {
  public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    // flags must be 0; a null window unbinds.
    virtual HRESULT SetHWnd(DWORD flags, HWND window) = 0;
    virtual HRESULT GetHWnd(HWND* window) = 0;

  protected:
    virtual ~IDirectDrawClipper() = default;
};
using LPDIRECTDRAWCLIPPER = IDirectDrawClipper*;

// The first interface of the DirectDraw object.
class IDirectDraw {
  public:
    // IID_IDirectDraw or IID_IDirectDraw2 give an interface of this object (with a new
    // reference); anything else E_NOINTERFACE.
    virtual HRESULT QueryInterface(const GUID& iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    // The object is freed when the references of both interfaces are gone; its surfaces and
    // clippers live on by their own references.
    virtual ULONG Release() = 0;
    // DDSCL_NORMAL only (DDERR_INVALIDPARAMS otherwise).
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
    // driverCaps->dwSize must be kCapsSize; helCaps may be null.
    virtual HRESULT GetCaps(DDCAPS* driverCaps, DDCAPS* helCaps) = 0;
    // desc: dwSize kSurfaceDescSize, DDSD_CAPS. ddsCaps DDSCAPS_PRIMARYSURFACE (no size: the
    // screen; one at a time) or DDSCAPS_OFFSCREENPLAIN with DDSD_WIDTH and DDSD_HEIGHT, plus
    // DDSCAPS_SYSTEMMEMORY or DDSCAPS_VIDEOMEMORY; naming neither lets the driver choose, which
    // here is video memory. The surface's description reports the memory chosen. outer must be null.
    virtual HRESULT CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** surface, void* outer) = 0;
    // flags must be 0.
    virtual HRESULT CreateClipper(DWORD flags, IDirectDrawClipper** clipper, void* outer) = 0;

  protected:
    virtual ~IDirectDraw() = default;
};
using LPDIRECTDRAW = IDirectDraw*;

// The second interface; same operations, same object.
class IDirectDraw2 : public IDirectDraw {
  protected:
    ~IDirectDraw2() override = default;
};
using LPDIRECTDRAW2 = IDirectDraw2*;

// A DirectDraw object for the default display driver (driver must be null, outer null).
HRESULT DirectDrawCreate(GUID* driver, IDirectDraw** directDraw, void* outer);

} // namespace platform
