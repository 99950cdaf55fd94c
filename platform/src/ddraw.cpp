// Lumora platform layer — DirectDraw objects over the backend's display.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "fx/memory_surface.h"
#include "internal.h"

namespace platform {
namespace {

using fx::DD_OK;
using fx::DDERR_GENERIC;
using fx::DDERR_INVALIDPARAMS;
using fx::DDERR_INVALIDRECT;
using fx::DDERR_NOCOLORKEY;
using fx::DDERR_NOTLOCKED;
using fx::DDERR_OUTOFMEMORY;
using fx::DDERR_SURFACEBUSY;
using fx::kPixelFormatSize;
using fx::kSurfaceDescSize;

class ClipperImpl;
class SurfaceImpl;
class DirectDrawImpl;

// unique_ptr keeps each object at a fixed address while its vector grows, so the raw interface
// pointers given to callers stay valid.
template <class T> using Owner = std::vector<std::unique_ptr<T>>;

// The live objects of each kind; a list owns its objects until their last Release.
Owner<SurfaceImpl> gSurfaces;
Owner<ClipperImpl> gClippers;
Owner<DirectDrawImpl> gDirectDraws;
// The one primary surface, or null. It does not own the surface: CreateSurface sets it and refuses
// a second primary while it is set, and the surface's destructor clears it.
SurfaceImpl* gPrimary = nullptr;

// The reference count of every object here: it starts at one, and the last Release runs the
// object's LastRelease (if it has one) and frees the object, which its owner list holds.
template <class Self, class Interface, Owner<Self>& owner> class Counted : public Interface {
  public:
    ULONG AddRef() final { return ++refs_; }
    ULONG Release() final {
        // The count is kept in a local because erasing the list entry deletes this object; after
        // that no member may be touched.
        const ULONG left = --refs_;
        if (left == 0) {
            Self* self = static_cast<Self*>(this);
            // Called through Self, so a class that declares its own LastRelease hides the empty
            // one below. It runs while the object is still whole and listed.
            self->LastRelease();
            std::erase_if(owner, [self](const std::unique_ptr<Self>& p) { return p.get() == self; });
        }
        return left;
    }

  protected:
    void LastRelease() {}

  private:
    ULONG refs_ = 1;
};

// Ties a surface to a window. It stores just the handle and does not own the window, which may be
// destroyed while the clipper lives.
class ClipperImpl final : public Counted<ClipperImpl, IDirectDrawClipper, gClippers> {
  public:
    HRESULT SetHWnd(DWORD flags, HWND window) override {
        if (auto hr = backend::Injected(detail::Op::SetHWnd)) return *hr;
        // A null window is accepted and unbinds the clipper; a non-null one must be alive at this
        // moment.
        if (flags != 0 || (window && !detail::Alive(window))) return DDERR_INVALIDPARAMS;
        window_ = window;
        return DD_OK;
    }
    HRESULT GetHWnd(HWND* window) override {
        if (!window) return DDERR_INVALIDPARAMS;
        *window = window_;
        return window_ ? DD_OK : DDERR_NOCLIPLIST;
    }
    // Checks the handle on every use, so a clipper whose window has since been destroyed behaves
    // as unbound. GetHWnd, in contrast, reports the stored handle as it is.
    HWND window() const { return detail::Alive(window_) ? window_ : nullptr; }
    ~ClipperImpl() override = default;

  private:
    HWND window_ = nullptr;
};

// The 32-bit display's primary: a buffer the 16-bit surfaces cannot be copied into.
struct WideBuffer {
    std::vector<std::uint32_t> pixels;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool locked = false;
};

// Eight bits per channel in a 32-bit pixel, red highest: pure green is 0x0000FF00. GetDC tells
// 16-bit layouts apart by the green mask, which here matches neither.
DDPIXELFORMAT WideFormat() {
    DDPIXELFORMAT pf;
    pf.dwSize = kPixelFormatSize;
    pf.dwFlags = fx::DDPF_RGB;
    pf.dwRGBBitCount = 32;
    pf.dwRBitMask = 0x00FF0000u;
    pf.dwGBitMask = 0x0000FF00u;
    pf.dwBBitMask = 0x000000FFu;
    return pf;
}

// A surface as callers see it, over one of two stores: mem_ for 16-bit pixels or wide_ for the
// 32-bit primary. Exactly one is set, by the constructor used, so methods test mem_ and otherwise
// take wide_ as present. This class adds what the store lacks: device contexts, the clipper and
// showing the primary in a window.
class SurfaceImpl final : public Counted<SurfaceImpl, IDirectDrawSurface, gSurfaces> {
  public:
    SurfaceImpl(std::unique_ptr<fx::MemorySurface> mem, bool primary)
        : mem_(std::move(mem)), primary_(primary) {}
    explicit SurfaceImpl(std::unique_ptr<WideBuffer> wide) : wide_(std::move(wide)), primary_(true) {}
    ~SurfaceImpl() override {
        // A context still out when the surface dies goes first, since it draws into the pixels the
        // members below are about to free.
        if (dc_) detail::DestroySurfaceDC(dc_);
        if (gPrimary == this) gPrimary = nullptr;
    }

    // The surface lets its clipper go when it is released, not when a reset frees everything.
    void LastRelease() {
        if (clipper_) clipper_->Release();
        clipper_ = nullptr;
    }

    HRESULT SetClipper(IDirectDrawClipper* clipper) override {
        if (auto hr = backend::Injected(detail::Op::SetClipper)) return *hr;
        auto* c = static_cast<ClipperImpl*>(clipper);
        // The new clipper gains its reference before the old one loses its own. If both are the
        // same clipper and this surface holds the last reference, the count goes 1, 2, 1; the
        // other order would reach 0 and free it in between. Null just detaches the current
        // clipper.
        if (c) c->AddRef();
        if (clipper_) clipper_->Release();
        clipper_ = c;
        return DD_OK;
    }

    // Locks the storage and builds a device context straight over its pixels. The lock lasts until
    // ReleaseDC, and a non-null dc_ makes Lock, Unlock and blits onto this surface answer busy
    // meanwhile. One context may exist at a time.
    HRESULT GetDC(HDC* dc) override {
        if (!dc) return DDERR_INVALIDPARAMS;
        *dc = nullptr;
        if (auto hr = backend::Injected(detail::Op::GetDC)) return *hr;
        if (dc_) return DDERR_DCALREADYCREATED;
        DDSURFACEDESC d;
        d.dwSize = kSurfaceDescSize;
        // Goes to the storage directly, so neither the Lock operation's injected result nor its
        // own checks apply here.
        const HRESULT hr = LockStorage(&d);
        if (hr != DD_OK) return hr;
        const int bits = static_cast<int>(d.ddpfPixelFormat.dwRGBBitCount);
        dc_ = detail::CreateSurfaceDC(d.lpSurface, d.lPitch, static_cast<int>(d.dwWidth),
                                      static_cast<int>(d.dwHeight), bits,
                                      d.ddpfPixelFormat.dwGBitMask == 0x03E0u ? 555 : 565);
        if (!dc_) {
            // The lock taken above must be given back, or the surface would stay locked with no
            // context through which to release it.
            UnlockStorage();
            return DDERR_CANTCREATEDC;
        }
        *dc = dc_;
        return DD_OK;
    }

    HRESULT ReleaseDC(HDC dc) override {
        if (!dc_ || dc != dc_) return DDERR_NODC;
        // The context goes before the lock, so nothing can draw through it once the pixels are
        // unlocked.
        detail::DestroySurfaceDC(dc_);
        dc_ = nullptr;
        UnlockStorage();
        return DD_OK;
    }

    HRESULT Lock(RECT* rect, DDSURFACEDESC* desc, std::uint32_t flags, void* event) override {
        if (auto hr = backend::Injected(detail::Op::Lock)) return *hr;
        if (dc_) return DDERR_SURFACEBUSY;
        if (mem_) return mem_->Lock(rect, desc, flags, event);
        // The 32-bit buffer can be locked only as a whole: a rectangle is refused, as are an event
        // and a descriptor whose dwSize is wrong.
        if (!desc || desc->dwSize != kSurfaceDescSize || event || rect) return DDERR_INVALIDPARAMS;
        return LockStorage(desc);
    }
    HRESULT Unlock(void* pixels) override {
        if (dc_) return DDERR_SURFACEBUSY; // the context's lock is released by ReleaseDC
        if (mem_) return mem_->Unlock(pixels);
        if (!wide_->locked) return DDERR_NOTLOCKED;
        wide_->locked = false;
        return DD_OK;
    }
    HRESULT GetSurfaceDesc(DDSURFACEDESC* desc) override {
        if (mem_) return mem_->GetSurfaceDesc(desc);
        if (!desc || desc->dwSize != kSurfaceDescSize) return DDERR_INVALIDPARAMS;
        DescribeWide(desc);
        return DD_OK;
    }
    HRESULT GetPixelFormat(DDPIXELFORMAT* format) override {
        if (auto hr = backend::Injected(detail::Op::GetPixelFormat)) return *hr;
        if (mem_) return mem_->GetPixelFormat(format);
        if (!format || format->dwSize != kPixelFormatSize) return DDERR_INVALIDPARAMS;
        *format = WideFormat();
        return DD_OK;
    }
    HRESULT BltFast(std::int32_t x, std::int32_t y, fx::Surface* src, const RECT* srcRect,
                    std::uint32_t flags) override {
        // The wide primary takes no blits. This error is how a program on a 32-bit display learns
        // that its 16-bit surfaces do not fit.
        if (!mem_) return DDERR_INVALIDPIXELFORMAT;
        if (dc_) return DDERR_SURFACEBUSY;
        // When the source is this same surface, the store is passed in place of the wrapper, so it
        // is given its own object and not a second surface around the same pixels.
        const HRESULT hr = mem_->BltFast(x, y, src == this ? mem_.get() : src, srcRect, flags);
        if (primary_ && hr == DD_OK) PresentAll();
        return hr;
    }
    HRESULT Blt(const RECT* dstRect, fx::Surface* src, const RECT* srcRect, std::uint32_t flags,
                const fx::DDBLTFX* bltFx) override {
        if (!mem_) return DDERR_INVALIDPIXELFORMAT;
        if (dc_) return DDERR_SURFACEBUSY;
        // A blit from elsewhere onto the primary needs the clipper and a window update, which
        // BltToScreen handles. A null source goes there as well and is refused with
        // DDERR_INVALIDPARAMS.
        if (primary_ && src != this) return BltToScreen(dstRect, src, srcRect, flags, bltFx);
        return mem_->Blt(dstRect, src == this ? mem_.get() : src, srcRect, flags, bltFx);
    }
    HRESULT SetColorKey(std::uint32_t flags, const DDCOLORKEY* key) override {
        if (mem_) return mem_->SetColorKey(flags, key);
        return fx::DDERR_UNSUPPORTED;
    }
    HRESULT GetColorKey(std::uint32_t flags, DDCOLORKEY* key) override {
        if (mem_) return mem_->GetColorKey(flags, key);
        return DDERR_NOCOLORKEY;
    }
    HRESULT GetBltStatus(std::uint32_t) override { return DD_OK; }
    HRESULT Restore() override { return DD_OK; }

  private:
    // The lock shared by GetDC and the 32-bit branch of Lock: the whole surface, with `desc`
    // filled in. The wide buffer has a single flag, so a second lock gets DDERR_SURFACEBUSY until
    // the first is undone.
    HRESULT LockStorage(DDSURFACEDESC* desc) {
        if (mem_) return mem_->Lock(nullptr, desc, fx::DDLOCK_WAIT, nullptr);
        if (wide_->locked) return DDERR_SURFACEBUSY;
        wide_->locked = true;
        DescribeWide(desc);
        desc->dwFlags |= fx::DDSD_LPSURFACE;
        desc->lpSurface = wide_->pixels.data();
        return DD_OK;
    }
    void UnlockStorage() {
        if (mem_)
            mem_->Unlock(nullptr);
        else
            wide_->locked = false;
    }
    // Fills the descriptor without a pixel address; LockStorage adds the address and its flag once
    // the lock is held. The pitch is in bytes, so a width of 1024 gives 4096. dwSize is left as
    // the caller set it.
    void DescribeWide(DDSURFACEDESC* desc) const {
        desc->dwFlags =
            fx::DDSD_CAPS | fx::DDSD_HEIGHT | fx::DDSD_WIDTH | fx::DDSD_PITCH | fx::DDSD_PIXELFORMAT;
        desc->dwWidth = static_cast<std::uint32_t>(wide_->width);
        desc->dwHeight = static_cast<std::uint32_t>(wide_->height);
        desc->lPitch = 4 * wide_->width;
        desc->lpSurface = nullptr;
        desc->ddpfPixelFormat = WideFormat();
        desc->ddsCaps.dwCaps = fx::DDSCAPS_PRIMARYSURFACE | fx::DDSCAPS_VIDEOMEMORY;
        desc->ddckCKSrcBlt = {};
    }

    // The window whose client area shows blits to the screen: the clipper's, else the main one.
    HWND ShownWindow() const {
        if (clipper_ && clipper_->window()) return clipper_->window();
        return detail::MainWindow();
    }

    // The client area of `window` on the screen, cut to the screen.
    bool ClientOnScreen(HWND window, RECT& r) const {
        RECT c;
        POINT o;
        if (!GetClientRect(window, &c) || !ClientToScreen(window, &o)) return false;
        r = RECT{std::max(o.x, 0), std::max(o.y, 0), std::min(o.x + c.right, mem_->width()),
                 std::min(o.y + c.bottom, mem_->height())};
        return r.left < r.right && r.top < r.bottom;
    }

    // Sends the visible part of the window's client area from the primary to the backend. A null
    // window or one wholly off the screen is skipped without an error.
    void PresentWindow(HWND window) {
        RECT r;
        if (!window || !ClientOnScreen(window, r)) return;
        POINT o;
        ClientToScreen(window, &o);
        DDPIXELFORMAT pf;
        pf.dwSize = kPixelFormatSize;
        mem_->GetPixelFormat(&pf);
        // The source starts at the screen position, the target at the client position. For a
        // window at x = -10 the visible part starts at screen column 0, which is client column 0 -
        // (-10) = 10.
        backend::Present(*window, mem_->row(r.top) + r.left, mem_->pitch(), r.left - o.x, r.top - o.y,
                         r.right - r.left, r.bottom - r.top, 16, pf.dwGBitMask == 0x03E0u ? 555 : 565);
    }
    void PresentAll() { PresentWindow(ShownWindow()); }

    // A blit in screen coordinates. With a clipper bound to a window, the destination is cut to
    // that window's client area; the stretch keeps its mapping from the whole rectangles, so a
    // clipped pixel shows what it would have shown uncut:
    //   destination (x, y) <- source (s.left + (x - d.left) * sw / dw, s.top + (y - d.top) * sh / dh)
    HRESULT BltToScreen(const RECT* dstRect, fx::Surface* src, const RECT* srcRect, std::uint32_t flags,
                        const fx::DDBLTFX* bltFx) {
        if (!src) return DDERR_INVALIDPARAMS;
        HWND window = clipper_ ? clipper_->window() : nullptr;
        // With no live clipper window the blit covers the plain screen surface with no clipping,
        // and the shown window is refreshed after it succeeds.
        if (!window) {
            const HRESULT hr = mem_->Blt(dstRect, src, srcRect, flags, bltFx);
            if (hr == DD_OK) PresentAll();
            return hr;
        }
        // Of the raster operations, the plain copy is the one accepted; the loops below do nothing
        // else.
        if ((flags & fx::DDBLT_ROP) && (!bltFx || bltFx->dwROP != fx::SRCCOPY)) return fx::DDERR_UNSUPPORTED;
        // The code below writes into the rows directly and not through the store's own Blt, so it
        // has to check for an outstanding lock itself.
        if (mem_->locked()) return DDERR_SURFACEBUSY;
        DDSURFACEDESC sd;
        sd.dwSize = kSurfaceDescSize;
        const HRESULT lockResult = src->Lock(nullptr, &sd, fx::DDLOCK_WAIT, nullptr);
        if (lockResult != DD_OK) return lockResult;
        // Unlocks the source on every return from here on, including the error returns below.
        struct Unlocker {
            fx::Surface* s;
            void* p;
            ~Unlocker() { s->Unlock(p); }
        } unlocker{src, sd.lpSurface};
        if (sd.ddpfPixelFormat.dwRGBBitCount != 16) return DDERR_INVALIDPIXELFORMAT;
        bool keyed = false;
        std::uint16_t key = 0;
        if (flags & fx::DDBLT_KEYSRC) {
            DDCOLORKEY ck;
            if (fx::Failed(src->GetColorKey(fx::DDCKEY_SRCBLT, &ck))) return DDERR_NOCOLORKEY;
            keyed = true;
            // One colour is compared, the low end of the key range.
            key = static_cast<std::uint16_t>(ck.dwColorSpaceLowValue);
        }
        const auto srcW = static_cast<std::int32_t>(sd.dwWidth),
                   srcH = static_cast<std::int32_t>(sd.dwHeight);
        const RECT s = srcRect ? *srcRect : RECT{0, 0, srcW, srcH};
        // The source rectangle must lie wholly inside the source and is never cut. Together with
        // the mapping below, this keeps each read within the locked pixels.
        if (s.left < 0 || s.top < 0 || s.left >= s.right || s.top >= s.bottom || s.right > srcW ||
            s.bottom > srcH)
            return DDERR_INVALIDRECT;
        RECT client;
        // The source has been checked by now, so a bad source rectangle or a missing key fails
        // even when the window is off the screen.
        if (!ClientOnScreen(window, client)) return DD_OK; // nothing of the window is on the screen
        // Without a destination rectangle the picture is stretched over the client area as already
        // cut to the screen.
        const RECT d = dstRect ? *dstRect : client;
        if (d.left >= d.right || d.top >= d.bottom) return DDERR_INVALIDRECT;
        // The part to draw: the destination cut to the client area, which is itself within the
        // screen, so the row writes stay inside the primary. It can be empty, and then nothing is
        // copied.
        const RECT c{std::max(d.left, client.left), std::max(d.top, client.top),
                     std::min(d.right, client.right), std::min(d.bottom, client.bottom)};
        if (c.left < c.right && c.top < c.bottom) {
            // 64-bit sizes keep the products in the mapping from overflowing. Example: 100 source
            // columns over 200 destination columns from d.left = -50 put source column 50 * 100 /
            // 200 = 25 at x = 0, as if the hidden left part had been drawn.
            const std::int64_t dw = std::int64_t{d.right} - d.left, dh = std::int64_t{d.bottom} - d.top;
            const std::int64_t sw = s.right - s.left, sh = s.bottom - s.top;
            const auto* base = static_cast<const std::uint8_t*>(sd.lpSurface);
            for (std::int32_t y = c.top; y < c.bottom; ++y) {
                const std::int64_t sy = s.top + (y - d.top) * sh / dh;
                // sy counts rows and lPitch bytes, so the address is worked out on a byte pointer
                // before it becomes a pixel pointer.
                const auto* sr = reinterpret_cast<const std::uint16_t*>(base + sy * sd.lPitch);
                std::uint16_t* dr = mem_->row(y);
                // With equal widths and no key a row is one block copy. Heights may still differ,
                // as sy is worked out for each row. The source start skips what was cut on the
                // left: with d.left = -50 and c.left = 0 it moves on 50 pixels.
                if (dw == sw && !keyed) {
                    std::memcpy(dr + c.left, sr + s.left + (c.left - d.left),
                                2 * static_cast<std::size_t>(c.right - c.left));
                    continue;
                }
                for (std::int32_t x = c.left; x < c.right; ++x) {
                    const std::uint16_t p = sr[s.left + (x - d.left) * sw / dw];
                    // A source pixel equal to the key leaves the screen pixel as it was.
                    if (!keyed || p != key) dr[x] = p;
                }
            }
        }
        PresentWindow(window);
        return DD_OK;
    }

    std::unique_ptr<fx::MemorySurface> mem_;
    std::unique_ptr<WideBuffer> wide_;
    bool primary_;
    ClipperImpl* clipper_ = nullptr;
    HDC dc_ = nullptr;
};

// The factory for surfaces and clippers. What it creates goes into the global lists and not into
// this object, so surfaces and clippers outlive its last Release.
class DirectDrawImpl final : public Counted<DirectDrawImpl, IDirectDraw2, gDirectDraws> {
  public:
    HRESULT QueryInterface(const GUID& iid, void** object) override {
        if (!object) return DDERR_INVALIDPARAMS;
        *object = nullptr;
        if (auto hr = backend::Injected(detail::Op::QueryInterface)) return *hr;
        if (iid == IID_IDirectDraw2) {
            *object = static_cast<IDirectDraw2*>(this);
        } else if (iid == IID_IDirectDraw) {
            *object = static_cast<IDirectDraw*>(this);
        } else {
            return E_NOINTERFACE;
        }
        // A successful query counts as a new reference, which the caller must Release; the failing
        // returns above leave the count alone.
        AddRef();
        return S_OK;
    }
    // Checks its arguments and keeps nothing: normal windowed mode is the one level accepted, with
    // a live window or none.
    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override {
        if (auto hr = backend::Injected(detail::Op::SetCooperativeLevel)) return *hr;
        if (flags != DDSCL_NORMAL || (window && !detail::Alive(window))) return DDERR_INVALIDPARAMS;
        return DD_OK;
    }
    HRESULT GetCaps(DDCAPS* driverCaps, DDCAPS* helCaps) override {
        if (auto hr = backend::Injected(detail::Op::GetCaps)) return *hr;
        if (!driverCaps && !helCaps) return DDERR_INVALIDPARAMS;
        for (DDCAPS* c : {driverCaps, helCaps}) {
            if (!c) continue;
            // The caller must set dwSize before the call. The assignment below clears the whole
            // struct, so dwSize is written again after it.
            if (c->dwSize != kCapsSize) return DDERR_INVALIDPARAMS;
            *c = DDCAPS{};
            c->dwSize = kCapsSize;
            c->dwCaps = DDCAPS_BLT | DDCAPS_BLTSTRETCH | DDCAPS_COLORKEY;
            c->dwCKeyCaps = DDCKEYCAPS_SRCBLT;
            // 16 << 20 is 16,777,216 bytes. Both figures are fixed and do not fall as surfaces are
            // created.
            c->dwVidMemTotal = 16u << 20;
            c->dwVidMemFree = 16u << 20;
        }
        return DD_OK;
    }
    // Creates the primary, sized by the screen, or an offscreen surface, sized by the caller, in a
    // 16-bit store unless it is the primary of a 32-bit display. The new surface starts with one
    // reference, which belongs to the caller; *surface is null after a failure.
    HRESULT CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** surface, void* outer) override {
        if (!surface) return DDERR_INVALIDPARAMS;
        *surface = nullptr;
        if (auto hr = backend::Injected(detail::Op::CreateSurface)) return *hr;
        if (!desc || desc->dwSize != kSurfaceDescSize || outer || !(desc->dwFlags & fx::DDSD_CAPS))
            return DDERR_INVALIDPARAMS;
        const std::uint32_t caps = desc->ddsCaps.dwCaps;
        const bool sys = (caps & fx::DDSCAPS_SYSTEMMEMORY) != 0, vid = (caps & fx::DDSCAPS_VIDEOMEMORY) != 0;
        // System and video memory exclude each other; naming both is an error, naming neither is
        // allowed.
        if (sys && vid) return DDERR_INVALIDPARAMS;
        std::unique_ptr<SurfaceImpl> s;
        if (caps & fx::DDSCAPS_PRIMARYSURFACE) {
            // The primary takes its size from the screen, so a caller that names one is refused.
            if (desc->dwFlags & (fx::DDSD_WIDTH | fx::DDSD_HEIGHT)) return DDERR_INVALIDPARAMS;
            if (gPrimary) return DDERR_PRIMARYSURFACEALREADYEXISTS;
            const int w = backend::ScreenWidth(), h = backend::ScreenHeight();
            if (backend::DisplayBits() == 32) {
                auto wide = std::make_unique<WideBuffer>();
                wide->width = w;
                wide->height = h;
                // Multiplied as size_t so that the product is not limited to the range of int; the
                // pixels start out black.
                wide->pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
                s = std::make_unique<SurfaceImpl>(std::move(wide));
            } else {
                auto mem = fx::MemorySurface::Create(w, h, detail::DisplayFormat16(),
                                                     fx::DDSCAPS_PRIMARYSURFACE | fx::DDSCAPS_VIDEOMEMORY);
                if (!mem) return DDERR_OUTOFMEMORY;
                s = std::make_unique<SurfaceImpl>(std::move(mem), true);
            }
            gPrimary = s.get();
        } else {
            const std::uint32_t need = fx::DDSD_WIDTH | fx::DDSD_HEIGHT;
            // Both flags must be present, not just one: the size fields count only when their
            // flags say they are filled in.
            if ((desc->dwFlags & need) != need || desc->dwWidth == 0 || desc->dwHeight == 0)
                return DDERR_INVALIDPARAMS;
            // A side of 32768 is still accepted and 32769 is not. The limit also keeps the casts
            // to signed numbers below in range.
            if (desc->dwWidth > (1u << 15) || desc->dwHeight > (1u << 15)) return DDERR_OUTOFMEMORY;
            // Naming no memory lets the driver choose; this one always has room in video memory.
            const std::uint32_t where = sys ? fx::DDSCAPS_SYSTEMMEMORY : fx::DDSCAPS_VIDEOMEMORY;
            auto mem = fx::MemorySurface::Create(
                static_cast<std::int32_t>(desc->dwWidth), static_cast<std::int32_t>(desc->dwHeight),
                detail::DisplayFormat16(), fx::DDSCAPS_OFFSCREENPLAIN | where);
            if (!mem) return DDERR_OUTOFMEMORY;
            s = std::make_unique<SurfaceImpl>(std::move(mem), false);
        }
        *surface = s.get();
        gSurfaces.push_back(std::move(s));
        return DD_OK;
    }
    HRESULT CreateClipper(DWORD flags, IDirectDrawClipper** clipper, void* outer) override {
        if (!clipper) return DDERR_INVALIDPARAMS;
        *clipper = nullptr;
        if (auto hr = backend::Injected(detail::Op::CreateClipper)) return *hr;
        if (flags != 0 || outer) return DDERR_INVALIDPARAMS;
        auto c = std::make_unique<ClipperImpl>();
        *clipper = c.get();
        gClippers.push_back(std::move(c));
        return DD_OK;
    }
    ~DirectDrawImpl() override = default;
};

} // namespace

HRESULT DirectDrawCreate(GUID* driver, IDirectDraw** directDraw, void* outer) {
    // Runs before the argument checks, so even a refused call has initialised the platform.
    PlatformInit();
    if (!directDraw) return DDERR_INVALIDPARAMS;
    *directDraw = nullptr;
    if (auto hr = backend::Injected(detail::Op::DirectDrawCreate)) return *hr;
    if (driver || outer) return DDERR_INVALIDPARAMS;
    auto d = std::make_unique<DirectDrawImpl>();
    *directDraw = static_cast<IDirectDraw2*>(d.get());
    gDirectDraws.push_back(std::move(d));
    return DD_OK;
}

namespace detail {

// Frees every object whatever its reference count, so pointers still held by callers are dead
// afterwards. Surfaces go first, and their destructors leave the clipper alone; LastRelease, which
// would release it, does not run on this path.
void ResetDirectDraw() {
    gSurfaces.clear();
    gClippers.clear();
    gDirectDraws.clear();
    gPrimary = nullptr;
}
int LiveDirectDraws() {
    return static_cast<int>(gDirectDraws.size());
}
int LiveSurfaces() {
    return static_cast<int>(gSurfaces.size());
}
int LiveClippers() {
    return static_cast<int>(gClippers.size());
}

// Makes a surface over pixels that already exist, which must be in the display's 16-bit layout.
// The surface is listed like the others and freed by its last Release; null means the store could
// not be made.
IDirectDrawSurface* WrapSurface(std::uint16_t* pixels, int width, int height, int pitch) {
    auto mem = fx::MemorySurface::Wrap(pixels, width, height, pitch, DisplayFormat16(),
                                       fx::DDSCAPS_OFFSCREENPLAIN | fx::DDSCAPS_SYSTEMMEMORY);
    if (!mem) return nullptr;
    auto s = std::make_unique<SurfaceImpl>(std::move(mem), false);
    IDirectDrawSurface* surface = s.get();
    gSurfaces.push_back(std::move(s));
    return surface;
}

// The layout of the 16-bit surfaces as a number, 555 or 565. On a 32-bit display it is 565
// whatever the green mask says, so offscreen surfaces stay 16-bit there.
int DisplayFormat16() {
    return backend::DisplayBits() == 16 && backend::DisplayGreenMask16() == 0x03E0 ? 555 : 565;
}

} // namespace detail
} // namespace platform
