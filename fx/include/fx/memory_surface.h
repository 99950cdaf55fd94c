// Lumora FX — a Surface over ordinary memory.
//
// Either owns its pixels (Create) or borrows a caller's 16-bit framebuffer (Wrap). The blit
// operations work with any Surface as the source: they lock it, copy, and unlock it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "fx/fx_export.h"
#include "fx/surface.h"

namespace fx {

// The pixel format record of a 16-bit RGB surface: 565, 555 or 5650 (565 byte-swapped, whose
// masks are those of the stored words).
FX_API DDPIXELFORMAT FxPixelFormat(std::int32_t format);

class FX_API MemorySurface final : public Surface {
  public:
    // A zeroed width × height surface in `format` (565, 555 or 5650), pitch 2 × width rounded up to 4
    // bytes. Returns null for a non-positive size, an unknown format or when memory runs out.
    static std::unique_ptr<MemorySurface> Create(std::int32_t width, std::int32_t height,
                                                 std::int32_t format = 565,
                                                 std::uint32_t caps = DDSCAPS_OFFSCREENPLAIN);
    // A surface over caller-owned pixels: `pitch` bytes per row, at least 2 × width and even.
    // The memory must outlive the surface. Returns null for bad arguments.
    static std::unique_ptr<MemorySurface> Wrap(std::uint16_t* pixels, std::int32_t width, std::int32_t height,
                                               std::int32_t pitch, std::int32_t format = 565,
                                               std::uint32_t caps = DDSCAPS_OFFSCREENPLAIN);

    HRESULT Lock(RECT* rect, DDSURFACEDESC* desc, std::uint32_t flags, void* event) override;
    HRESULT Unlock(void* pixels) override;
    HRESULT GetSurfaceDesc(DDSURFACEDESC* desc) override;
    HRESULT GetPixelFormat(DDPIXELFORMAT* format) override;
    HRESULT BltFast(std::int32_t x, std::int32_t y, Surface* src, const RECT* srcRect,
                    std::uint32_t flags) override;
    HRESULT Blt(const RECT* dstRect, Surface* src, const RECT* srcRect, std::uint32_t flags,
                const DDBLTFX* bltFx) override;
    HRESULT SetColorKey(std::uint32_t flags, const DDCOLORKEY* key) override;
    HRESULT GetColorKey(std::uint32_t flags, DDCOLORKEY* key) override;
    HRESULT GetBltStatus(std::uint32_t flags) override;
    HRESULT Restore() override;

    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    std::int32_t pitch() const { return pitch_; }
    bool locked() const { return locked_; }
    // Direct pixel access for callers that own the surface; row y starts pitch × y bytes in.
    std::uint16_t* row(std::int32_t y) { return pixels_ + static_cast<std::ptrdiff_t>(y) * (pitch_ / 2); }
    const std::uint16_t* row(std::int32_t y) const {
        return pixels_ + static_cast<std::ptrdiff_t>(y) * (pitch_ / 2);
    }

    // The object and its owned pixels come from the C library's allocator and go back to free, so
    // running out of memory makes Create and Wrap return null on every target, also where the C++
    // library is built without exceptions and its operator new aborts instead.
    static void operator delete(void* p) noexcept;

  private:
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
    struct FreePixels {
        void operator()(std::uint16_t* pixels) const noexcept;
    };

    MemorySurface(std::uint16_t* pixels, std::int32_t width, std::int32_t height, std::int32_t pitch,
                  const DDPIXELFORMAT& format, std::uint32_t caps);
    void FillDescription(DDSURFACEDESC* desc) const;

    std::unique_ptr<std::uint16_t[], FreePixels> owned_; // null when the pixels are borrowed
    std::uint16_t* pixels_;
    std::int32_t width_;
    std::int32_t height_;
    std::int32_t pitch_;
    DDPIXELFORMAT format_;
    std::uint32_t caps_;
    DDCOLORKEY colorKey_{};
    bool hasColorKey_ = false;
    bool locked_ = false;
};

} // namespace fx
