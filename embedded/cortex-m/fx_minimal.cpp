// The smallest program that draws: DDFxInit, then one keyed copy (mode 12) of a 16 × 16 sprite
// onto a 64 × 48 framebuffer. Both are static arrays behind a Surface of the program's own, so the
// program takes nothing from the heap and links no malloc; it prints through semihosting calls
// only (no stdio). Its size is the library's cost for a program that uses one mode.
#include <cstddef>
#include <cstdint>

#include <fx/fx.h>

#include "semihosting.h"

namespace {

constexpr std::uint16_t kKey = 0x001F;
constexpr int kScreenWidth = 64, kScreenHeight = 48, kSpriteSize = 16;

alignas(4) std::uint16_t screenPixels[kScreenWidth * kScreenHeight];
alignas(4) std::uint16_t spritePixels[kSpriteSize * kSpriteSize];

// A framebuffer in memory the program owns: locking hands out its pixels; the driver copies are
// not offered (the program draws with the library's own loops).
class Framebuffer final : public fx::Surface {
  public:
    Framebuffer(std::uint16_t* pixels, std::int32_t width, std::int32_t height)
        : pixels_(pixels), width_(width), height_(height) {}

    fx::HRESULT Lock(fx::RECT* rect, fx::DDSURFACEDESC* desc, std::uint32_t, void* event) override {
        if (rect || event || !desc || desc->dwSize != fx::kSurfaceDescSize) return fx::DDERR_INVALIDPARAMS;
        if (locked_) return fx::DDERR_SURFACEBUSY;
        locked_ = true;
        Describe(desc);
        desc->lpSurface = pixels_;
        return fx::DD_OK;
    }
    fx::HRESULT Unlock(void*) override {
        if (!locked_) return fx::DDERR_NOTLOCKED;
        locked_ = false;
        return fx::DD_OK;
    }
    fx::HRESULT GetSurfaceDesc(fx::DDSURFACEDESC* desc) override {
        if (!desc || desc->dwSize != fx::kSurfaceDescSize) return fx::DDERR_INVALIDPARAMS;
        Describe(desc);
        desc->lpSurface = nullptr;
        return fx::DD_OK;
    }
    fx::HRESULT GetPixelFormat(fx::DDPIXELFORMAT* format) override {
        if (!format || format->dwSize != fx::kPixelFormatSize) return fx::DDERR_INVALIDPARAMS;
        *format = Format();
        return fx::DD_OK;
    }
    fx::HRESULT BltFast(std::int32_t, std::int32_t, fx::Surface*, const fx::RECT*, std::uint32_t) override {
        return fx::DDERR_UNSUPPORTED;
    }
    fx::HRESULT Blt(const fx::RECT*, fx::Surface*, const fx::RECT*, std::uint32_t,
                    const fx::DDBLTFX*) override {
        return fx::DDERR_UNSUPPORTED;
    }
    fx::HRESULT SetColorKey(std::uint32_t, const fx::DDCOLORKEY*) override { return fx::DDERR_UNSUPPORTED; }
    fx::HRESULT GetColorKey(std::uint32_t, fx::DDCOLORKEY*) override { return fx::DDERR_NOCOLORKEY; }
    fx::HRESULT GetBltStatus(std::uint32_t) override { return fx::DD_OK; }
    fx::HRESULT Restore() override { return fx::DD_OK; }

  private:
    static fx::DDPIXELFORMAT Format() {
        fx::DDPIXELFORMAT pf;
        pf.dwSize = fx::kPixelFormatSize;
        pf.dwFlags = fx::DDPF_RGB;
        pf.dwRGBBitCount = 16;
        pf.dwRBitMask = 0xF800;
        pf.dwGBitMask = 0x07E0;
        pf.dwBBitMask = 0x001F;
        return pf;
    }
    void Describe(fx::DDSURFACEDESC* desc) const {
        desc->dwFlags =
            fx::DDSD_CAPS | fx::DDSD_HEIGHT | fx::DDSD_WIDTH | fx::DDSD_PITCH | fx::DDSD_PIXELFORMAT;
        desc->dwWidth = static_cast<std::uint32_t>(width_);
        desc->dwHeight = static_cast<std::uint32_t>(height_);
        desc->lPitch = 2 * width_;
        desc->ddpfPixelFormat = Format();
        desc->ddsCaps.dwCaps = fx::DDSCAPS_SYSTEMMEMORY;
    }

    std::uint16_t* pixels_;
    std::int32_t width_;
    std::int32_t height_;
    bool locked_ = false;
};

} // namespace

// Nothing here is made with new, so the deleting destructors that every Surface's virtual table
// holds can never run. Replacing the global operator delete keeps the C++ library's, which calls
// free and with it brings malloc and sbrk, out of the link; reached with a pointer, it traps (the
// start-up code's fault handler reports it).
void operator delete(void* p) noexcept {
    if (p) __builtin_trap();
}
void operator delete(void* p, std::size_t) noexcept {
    if (p) __builtin_trap();
}

int main() {
    // A white disc on the key colour; a grey screen.
    for (int y = 0; y < kSpriteSize; ++y)
        for (int x = 0; x < kSpriteSize; ++x)
            spritePixels[y * kSpriteSize + x] = (x - 8) * (x - 8) + (y - 8) * (y - 8) < 36 ? 0xFFFF : kKey;
    for (std::uint16_t& p : screenPixels)
        p = 0x8410;

    Framebuffer screen(screenPixels, kScreenWidth, kScreenHeight);
    Framebuffer sprite(spritePixels, kSpriteSize, kSpriteSize);
    if (fx::DDFxInit(565, kKey) != fx::DD_OK) return 1;

    if (fx::DDFxBlt({.srcSurface = &sprite,
                     .dstSurface = &screen,
                     .x = 20,
                     .y = 10,
                     .mode = 12, // colour-keyed copy
                     .srcRect = {0, 0, kSpriteSize, kSpriteSize}}) != fx::DD_OK)
        return 1;

    // The key stays out (the corner keeps the screen's grey); the disc's centre is white.
    const std::uint16_t corner = screenPixels[10 * kScreenWidth + 20];
    const std::uint16_t centre = screenPixels[18 * kScreenWidth + 28];
    semihost::Write("minimal: corner ");
    semihost::WriteHex(corner);
    semihost::Write(", centre ");
    semihost::WriteHex(centre);
    semihost::Write("\n");
    return corner == 0x8410 && centre == 0xFFFF ? 0 : 1;
}
