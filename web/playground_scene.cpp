// Lumora web pages — the playground's scene.
#include "playground_scene.h"

#include <cstdio>

#include "ddbitmap.h"
#include "platform/widen.h"

namespace playground {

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
    if (DDBitmapReload(scene.background, "back.bmp", std::int64_t{2 * kWidth} * (2 * kHeight)) != fx::DD_OK)
        return 11;
    scene.sprite = DDBitmapLoad(directDraw, "ship04.bmp", 0, 0, 256 * 256);
    if (!scene.sprite) return 12;
    DDColorKeySet(scene.sprite, platform::RGB(0, 0, 255));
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
