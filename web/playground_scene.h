// Lumora web pages — the playground's scene: the ship drawn over the background by one view blit
// (fx::FxBlt; the page shows the same call as C's fx_blit and C++'s fx::FxBlt to copy).
//
// The same code runs in the browser (web backend) and natively (headless backend, the web test's
// reference tool), so a picture drawn in the page can be compared byte for byte with the native one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fx/view.h"
#include "platform/ddraw.h"

namespace playground {

constexpr std::int32_t kWidth = 640; // the canvas, as large as back.bmp
constexpr std::int32_t kHeight = 480;
constexpr fx::FxRect kHull{64, 64, 128, 128};         // the hull inside ship04.bmp, as the demo draws it
constexpr std::int32_t kSpriteX = (kWidth - 128) / 2; // the hull in the middle of the canvas
constexpr std::int32_t kSpriteY = (kHeight - 128) / 2;
constexpr std::uint16_t kColorKey = 0x001F; // pure blue, the demo's key

// What the controls choose. Values a mode does not read are not passed (SpriteParams).
struct Call {
    std::int32_t mode = 12;
    std::int32_t level = 16;
    std::int32_t destLevel = 20;
    std::int32_t angle = 0;
    std::int32_t scale = 128;
    std::int32_t format = 565; // 565, 555 or 5650 (565 byte-swapped)
};

// The pictures in one format, as plain pixels, and the canvas they are drawn into.
struct Scene {
    fx::FxFormat format = fx::FxFormat::None;
    std::vector<std::uint16_t> background; // back.bmp, kWidth × kHeight
    std::vector<std::uint16_t> sprite;     // ship04.bmp, spriteWidth × spriteHeight, key pure blue
    std::int32_t spriteWidth = 0;
    std::int32_t spriteHeight = 0;
    std::vector<std::uint16_t> canvas; // what is shown
};

// Reads back.bmp and ship04.bmp from the working directory (lumora_bmp, as the demo's loader reads
// them) as pixels of `format` (565 or 555): the background stretched to the canvas, the sprite at
// its own size. The demo's error number when a picture cannot be loaded (11 back.bmp,
// 12 ship04.bmp), 0 when all is there.
int Load(platform::IDirectDraw* directDraw, std::int32_t format, Scene& scene);

// The 565 scene with every pixel's bytes swapped: the 565 byte-swapped scene.
Scene Swapped(const Scene& rgb565);

// The scene's format as the call names it (565, 555, 5650).
fx::FxFormat FormatOf(std::int32_t format);

// The parameters the call passes: the level and destLevel only where the mode reads them, the
// angle and scale only for a rotation (the others stay as FxParams{} has them).
fx::FxParams SpriteParams(const Call& call);

// Copies the background into the canvas, draws the hull over it with fx::FxBlt (a context set up
// for the scene's format and the key) and widens the canvas to RGBA (640 × 480 × 4 bytes). The
// sprite call's result.
fx::FxResult Draw(Scene& scene, const Call& call, std::vector<std::uint8_t>& rgba);

// The sprite call as it is shown and copied: C (fx_blit) and C++ (fx::FxBlt), given views named
// `sprite` (ship04.bmp) and `screen` (the 640 × 480 canvas) in the call's format.
std::string CallTextC(const Call& call);
std::string CallTextCpp(const Call& call);

// The modes the playground offers, from the mode table (fx::FxModeInfo): every named mode that
// draws on a view, as a JSON array of objects (mode, name, cName, title, level and destLevel
// meanings and ranges, format, keyed, rotates).
std::string ModesJson();

} // namespace playground
