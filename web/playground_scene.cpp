// Lumora web pages — the playground's scene.
#include "playground_scene.h"

#include <cstdio>

#include "bmp/bmp.h"
#include "platform/widen.h"

namespace playground {

namespace {

// Draws the picture over all of `surface`, stretched to it, colours truncated to `format`.
bool Fill(platform::IDirectDrawSurface* surface, const bmp::Picture& picture, std::int32_t format) {
    fx::DDSURFACEDESC d{};
    d.dwSize = fx::kSurfaceDescSize;
    if (surface->Lock(nullptr, &d, fx::DDLOCK_WAIT, nullptr) != fx::DD_OK) return false;
    bmp::Draw16(picture, d.lpSurface, d.lPitch, static_cast<std::int32_t>(d.dwWidth), static_cast<std::int32_t>(d.dwHeight),
                format);
    surface->Unlock(d.lpSurface);
    return true;
}

} // namespace

int Load(platform::IDirectDraw* directDraw, std::int32_t format, Scene& scene) {
    scene = Scene{};
    scene.format = format;
    fx::DDSURFACEDESC desc{};
    desc.dwSize = fx::kSurfaceDescSize;
    desc.dwFlags = fx::DDSD_CAPS | fx::DDSD_HEIGHT | fx::DDSD_WIDTH;
    desc.dwWidth = kWidth;
    desc.dwHeight = kHeight;
    desc.ddsCaps.dwCaps = fx::DDSCAPS_OFFSCREENPLAIN | fx::DDSCAPS_SYSTEMMEMORY;
    if (fx::Failed(directDraw->CreateSurface(&desc, &scene.canvas, nullptr))) return 10;
    if (fx::Failed(directDraw->CreateSurface(&desc, &scene.background, nullptr))) return 10;
    // The pictures as the demo's loader reads them: the background stretched over its surface (up
    // to twice its size each way), the sprite (up to 256 x 256) in a surface of its own size.
    bmp::Picture back, ship;
    if (bmp::Load("back.bmp", std::int64_t{2 * kWidth} * (2 * kHeight), back) != bmp::Refusal::None ||
        !Fill(scene.background, back, format))
        return 11;
    if (bmp::Load("ship04.bmp", 256 * 256, ship) != bmp::Refusal::None) return 12;
    desc.dwWidth = static_cast<std::uint32_t>(ship.width());
    desc.dwHeight = static_cast<std::uint32_t>(ship.height());
    desc.ddsCaps.dwCaps = fx::DDSCAPS_OFFSCREENPLAIN;
    if (fx::Failed(directDraw->CreateSurface(&desc, &scene.sprite, nullptr)) || !Fill(scene.sprite, ship, format)) return 12;
    const std::uint16_t key = bmp::Pack16(0x0000FF, format);
    const fx::DDCOLORKEY colorKey{key, key};
    scene.sprite->SetColorKey(fx::DDCKEY_SRCBLT, &colorKey);
    return 0;
}

fx::DDFxBltArgs SpriteArgs(const Scene& scene, const Call& call) {
    return {.srcSurface = scene.sprite,
            .dstSurface = scene.canvas,
            .x = kSpriteX,
            .y = kSpriteY,
            .mode = call.mode,
            .level = call.level,
            .destLevel = call.destLevel,
            .srcRect = kSpriteRect,
            .angle = call.angle,
            .scale = call.scale};
}

fx::HRESULT Draw(const Scene& scene, const Call& call, std::vector<std::uint8_t>& rgba) {
    fx::DDFxInit(call.format, kColorKey);
    fx::DDFxBlt({.srcSurface = scene.background,
                 .dstSurface = scene.canvas,
                 .mode = 0,
                 .srcRect = fx::RECT{0, 0, kWidth, kHeight}});
    const fx::HRESULT hr = fx::DDFxBlt(SpriteArgs(scene, call));

    rgba.assign(static_cast<std::size_t>(kWidth) * kHeight * 4, 0);
    fx::DDSURFACEDESC d{};
    d.dwSize = fx::kSurfaceDescSize;
    if (scene.canvas->Lock(nullptr, &d, fx::DDLOCK_WAIT, nullptr) == fx::DD_OK) {
        const auto* base = static_cast<const std::uint8_t*>(d.lpSurface);
        for (std::int32_t y = 0; y < kHeight; ++y)
            platform::WidenRowRgba(reinterpret_cast<const std::uint16_t*>(base + static_cast<std::ptrdiff_t>(y) * d.lPitch),
                                   kWidth, scene.format, rgba.data() + static_cast<std::size_t>(y) * kWidth * 4);
        scene.canvas->Unlock(d.lpSurface);
    }
    return hr;
}

std::string CallText(const Call& call) {
    char text[400];
    std::snprintf(text, sizeof text,
                  "fx::DDFxInit(%d, %d);\n"
                  "fx::DDFxBlt({.srcSurface = sprite, .dstSurface = backBuffer, .x = %d, .y = %d, .mode = %d, "
                  ".level = %d, .destLevel = %d, .srcRect = {%d, %d, %d, %d}, .angle = %d, .scale = %d});",
                  static_cast<int>(call.format), static_cast<int>(kColorKey), static_cast<int>(kSpriteX),
                  static_cast<int>(kSpriteY), static_cast<int>(call.mode), static_cast<int>(call.level),
                  static_cast<int>(call.destLevel), static_cast<int>(kSpriteRect.left),
                  static_cast<int>(kSpriteRect.top), static_cast<int>(kSpriteRect.right),
                  static_cast<int>(kSpriteRect.bottom), static_cast<int>(call.angle), static_cast<int>(call.scale));
    return text;
}

} // namespace playground
