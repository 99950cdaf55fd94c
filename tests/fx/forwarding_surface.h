// The base of the Surface test doubles: every operation goes to a wrapped Surface, so a double
// overrides only the operations it records, scripts or bends.
#pragma once

#include <cstdint>

#include "fx/surface.h"

namespace fxtest {

// Relays each call's arguments unchanged to one wrapped surface and hands back the result code it
// gives. The class keeps no state of its own beyond the reference to that surface. An override in
// a derived double replaces the relay for that operation; to get the real effect as well, it calls
// the base version.
class ForwardingSurface : public fx::Surface {
  public:
    explicit ForwardingSurface(fx::Surface& inner) : inner_(inner) {}

    fx::HRESULT Lock(fx::RECT* r, fx::DDSURFACEDESC* d, std::uint32_t f, void* e) override {
        return inner_.Lock(r, d, f, e);
    }
    fx::HRESULT Unlock(void* p) override { return inner_.Unlock(p); }
    fx::HRESULT GetSurfaceDesc(fx::DDSURFACEDESC* d) override { return inner_.GetSurfaceDesc(d); }
    fx::HRESULT GetPixelFormat(fx::DDPIXELFORMAT* f) override { return inner_.GetPixelFormat(f); }
    // The source s goes on as given: if it is itself a double, the wrapped surface receives the
    // double.
    fx::HRESULT BltFast(std::int32_t x, std::int32_t y, fx::Surface* s, const fx::RECT* r,
                        std::uint32_t f) override {
        return inner_.BltFast(x, y, s, r, f);
    }
    fx::HRESULT Blt(const fx::RECT* d, fx::Surface* s, const fx::RECT* r, std::uint32_t f,
                    const fx::DDBLTFX* fx) override {
        return inner_.Blt(d, s, r, f, fx);
    }
    fx::HRESULT SetColorKey(std::uint32_t f, const fx::DDCOLORKEY* k) override {
        return inner_.SetColorKey(f, k);
    }
    fx::HRESULT GetColorKey(std::uint32_t f, fx::DDCOLORKEY* k) override { return inner_.GetColorKey(f, k); }
    fx::HRESULT GetBltStatus(std::uint32_t f) override { return inner_.GetBltStatus(f); }
    fx::HRESULT Restore() override { return inner_.Restore(); }

  private:
    // Not owned: the wrapped surface must outlive this object.
    fx::Surface& inner_;
};

} // namespace fxtest
