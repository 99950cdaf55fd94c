// Lumora web pages — the playground's scene: the ship drawn over the background by one call of
// the library: the view blit (fx::FxBlt), the transform (fx::FxTransformBlt) or one of the alpha
// sources (fx::FxBlendArgb, fx::FxBlendAlphaPlane, fx::FxBlendMask). The page shows the same call
// in C and C++ to copy.
//
// The same code runs in the browser (web backend) and natively (headless backend, the web test's
// reference tool), so a picture drawn in the page can be compared byte for byte with the native one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fx/alpha.h"
#include "fx/transform.h"
#include "fx/view.h"
#include "platform/ddraw.h"

namespace playground {

constexpr std::int32_t kWidth = 640; // the canvas, as large as back.bmp
constexpr std::int32_t kHeight = 480;
constexpr fx::FxRect kHull{64, 64, 128, 128};         // the hull inside ship04.bmp, as the demo draws it
constexpr std::int32_t kSpriteX = (kWidth - 128) / 2; // the hull in the middle of the canvas
constexpr std::int32_t kSpriteY = (kHeight - 128) / 2;
constexpr std::uint16_t kColorKey = 0x001F; // pure blue, the demo's key

// Which call draws the hull.
enum class Kind : std::int32_t {
    Blit = 0,      // fx_blit / fx::FxBlt: mode, level, destLevel (and angle, scale of a rotation)
    Transform = 1, // fx_blit_transformed / fx::FxTransformBlt: mode, levels and the transform
    Argb = 2,      // fx_blend_argb / fx::FxBlendArgb: the ARGB8888 hull, opacity
    Plane = 3,     // fx_blend_alpha_plane / fx::FxBlendAlphaPlane: the hull with its A8 plane, opacity
    Mask = 4,      // fx_blend_mask / fx::FxBlendMask: one colour through the A8 plane, opacity
    // The alpha calls with `transformed`: their *_transformed forms, through the transform.
};

// What the controls choose. Values the call does not read are not passed (SpriteParams). The
// page's address names the fields as they are here, but for "call" (kind) and "filter" (bilinear).
struct Call {
    Kind kind = Kind::Blit;
    std::int32_t mode = 12;
    std::int32_t level = 16;
    std::int32_t destLevel = 20;
    std::int32_t angle = 0;
    std::int32_t scale = 128;
    std::int32_t format = 565; // 565, 555 or 5650 (565 byte-swapped)
    // The transform: the hull's centre plus the pivot lands on the canvas's centre.
    std::int32_t turn = 0;     // degrees clockwise
    std::int32_t scaleX = 100; // percent of the natural size
    std::int32_t scaleY = 100;
    std::int32_t pivotX = 0; // whole pixels from the hull's centre
    std::int32_t pivotY = 0;
    bool flipX = false;
    bool flipY = false;
    bool bilinear = false;          // else nearest
    bool transformed = false;       // the alpha calls: drawn through the transform (fx_blend_*_transformed)
    std::int32_t opacity = 255;     // the alpha calls: 0..255
    std::uint32_t color = 0xFFC040; // the mask's colour, 0xRRGGBB
};

// Sets the field the page's address names `name` ("call" takes blit, transform, argb, plane or
// mask; "filter" nearest or bilinear; "color" six hex digits; flipX, flipY and transformed 0 or 1; the others
// whole numbers): false for a name or value it does not know.
bool Set(Call& call, const std::string& name, const std::string& value);

// The pictures in one format, as plain pixels, and the canvas they are drawn into.
struct Scene {
    fx::FxFormat format = fx::FxFormat::None;
    std::vector<std::uint16_t> background; // back.bmp, kWidth × kHeight
    std::vector<std::uint16_t> sprite;     // ship04.bmp, spriteWidth × spriteHeight, key pure blue
    std::int32_t spriteWidth = 0;
    std::int32_t spriteHeight = 0;
    // ship04.bmp with alpha (every format alike): its 8-bit colours as ARGB8888 words, and the
    // alpha alone (A8): 0 on the key, elsewhere fading from 255 with the distance from the hull's
    // centre (AlphaAt).
    std::vector<std::uint32_t> argb;
    std::vector<std::uint8_t> alpha;
    std::vector<std::uint16_t> canvas; // what is shown
};

// The alpha of ship04.bmp's pixel (x, y) of colour 0x00RRGGBB: 0 for the key (pure blue), else
// 255 − min(191, d² / 32), d the distance from the hull's centre (128, 128) in pixels.
std::uint8_t AlphaAt(std::int32_t x, std::int32_t y, std::uint32_t rgb);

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
// angle and scale only for a rotation drawn by the blit (the others stay as FxParams{} has them).
fx::FxParams SpriteParams(const Call& call);

// The transform the call passes (Kind::Transform, and an alpha call drawn through it).
fx::FxTransform TransformOf(const Call& call);

// Copies the background into the canvas, draws the hull over it with the call (the blit and the
// transform with a context set up for the scene's format and the key) and widens the canvas to
// RGBA (640 × 480 × 4 bytes). The call's result.
fx::FxResult Draw(Scene& scene, const Call& call, std::vector<std::uint8_t>& rgba);

// The call as it is shown and copied: C (fx/fx_c.h) and C++ (fx/view.h, fx/transform.h,
// fx/alpha.h), given views named `sprite` (ship04.bmp), `argb` (its ARGB8888 picture), `alpha`
// (its A8 alpha) and `screen` (the 640 × 480 canvas) in the call's format.
std::string CallTextC(const Call& call);
std::string CallTextCpp(const Call& call);
// The C++ header of the call ("fx/view.h", "fx/transform.h" or "fx/alpha.h").
const char* HeaderCpp(const Call& call);

// The modes the playground offers, from the mode table (fx::FxModeInfo): every named mode that
// draws on a view, as a JSON array of objects (mode, name, cName, title, level and destLevel
// meanings and ranges, format, keyed, rotates).
std::string ModesJson();

} // namespace playground
