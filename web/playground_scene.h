// Lumora web pages — the playground's scene: the ship drawn over the background by one DDFxBlt.
//
// The same code runs in the browser (web backend) and natively (headless backend, the web test's
// reference tool), so a picture drawn in the page can be compared byte for byte with the native one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fx/fx.h"
#include "platform/ddraw.h"

namespace playground {

constexpr std::int32_t kWidth = 640; // the canvas, as large as back.bmp
constexpr std::int32_t kHeight = 480;
constexpr fx::RECT kSpriteRect{64, 64, 192, 192}; // the hull inside ship04.bmp, as the demo draws it
constexpr std::int32_t kSpriteX = (kWidth - 128) / 2; // the hull in the middle of the canvas
constexpr std::int32_t kSpriteY = (kHeight - 128) / 2;
constexpr std::uint16_t kColorKey = 31; // pure blue, the demo's key

// What the controls choose.
struct Call {
    fx::FxMode mode = 0;
    std::int32_t level = 16;
    std::int32_t destLevel = 20;
    std::int32_t angle = 0;
    std::int32_t scale = 128;
    std::int32_t format = 565; // 565 or 555
};

// The surfaces of one format.
struct Scene {
    std::int32_t format = 0;
    platform::IDirectDrawSurface* background = nullptr; // back.bmp, 640 × 480
    platform::IDirectDrawSurface* sprite = nullptr;     // ship04.bmp, key pure blue
    platform::IDirectDrawSurface* canvas = nullptr;     // what is shown
};

// Reads back.bmp and ship04.bmp from the working directory (lumora_bmp, as the demo's loader reads
// them) into surfaces of the display's current format (`format`, which the caller has set), and makes the
// canvas. The demo's error number when a picture cannot be loaded (11 back.bmp, 12 ship04.bmp),
// 0 when all is there.
int Load(platform::IDirectDraw* directDraw, std::int32_t format, Scene& scene);

// Sets the library up for the call's format, copies the background into the canvas, draws the
// sprite over it with DDFxBlt and widens the canvas to RGBA (640 × 480 × 4 bytes). The sprite
// call's result.
fx::HRESULT Draw(const Scene& scene, const Call& call, std::vector<std::uint8_t>& rgba);

// The two lines of C++ that make the sprite call.
std::string CallText(const Call& call);

// The arguments of the sprite call.
fx::DDFxBltArgs SpriteArgs(const Scene& scene, const Call& call);

} // namespace playground
