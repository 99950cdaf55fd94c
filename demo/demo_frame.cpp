// Lumora demo — one frame: restore the dirty rectangle, draw the sprite, present the back buffer,
// then advance level, position, angle and scale.
#include <cmath>

#include "demo_state.h"

namespace demo {

using namespace platform;

namespace {

// The 128 x 128 part of the sprite picture that is drawn.
constexpr fx::RECT kSpriteRect{64, 64, 192, 192};
constexpr std::int32_t kSpriteSize = 128;
constexpr std::int32_t kSpriteDestLevel = 20; // second weight of the sprite blit, in 32nds
constexpr std::int32_t kLevelMax = 32;
constexpr std::int32_t kLevelPeriod = 3;                 // the level moves on every third frame
constexpr std::int32_t kSpinStep = 5;                    // degrees per frame while not moving sideways
constexpr double kDegreesPerRadian = 57.297469361769856; // 180 / 3.1415
constexpr std::int32_t kScaleStep = 2;
constexpr std::int32_t kScaleMax = 500;
constexpr std::int32_t kScaleRestart = 4;

bool IsRotatingMode(FxMode mode) {
    return mode == 13 || mode == 14;
}

// The part of the back buffer the sprite just covered, clamped to the playfield: the next
// frame's restore rectangle. The rotating modes draw 128 x scale / 128 pixels square.
fx::RECT NextRestoreRect(const DemoState& s, FxMode mode) {
    std::int32_t w = kSpriteSize;
    std::int32_t h = kSpriteSize;
    if (IsRotatingMode(mode)) {
        w = (kSpriteSize * s.scale) / 128;
        h = (kSpriteSize * s.scale) / 128;
    }
    fx::RECT r{s.spriteX, s.spriteY, s.spriteX + w, s.spriteY + h};
    if (r.top < 0) r.top = 0;
    if (r.left < 0) r.left = 0;
    if (r.bottom > kPlayfieldHeight) r.bottom = kPlayfieldHeight;
    if (r.right > kPlayfieldWidth) r.right = kPlayfieldWidth;
    return r;
}

// Level sweep 0..32 and back, one step every third frame; each end is held for six frames.
void SweepLevel(DemoState& s) {
    if (++s.levelTick > kLevelPeriod - 1) {
        s.levelTick = 0;
        s.level += s.levelStep;
    }
    if (s.level > kLevelMax) {
        s.level = kLevelMax;
        s.levelStep = -s.levelStep;
    }
    if (s.level < 0) {
        s.level = 0;
        s.levelStep = -s.levelStep;
    }
}

// Motion with bounces on the unscaled 128 x 128 sprite, so its source rectangle always lies
// inside the back buffer.
void Move(DemoState& s) {
    s.spriteX += s.speedX;
    s.spriteY += s.speedY;
    constexpr std::int32_t maxX = kPlayfieldWidth - kSpriteSize;  // 512
    constexpr std::int32_t maxY = kPlayfieldHeight - kSpriteSize; // 352
    if (s.spriteX > maxX) {
        s.spriteX = maxX;
        s.speedX = -s.speedX;
    } else if (s.spriteX < 0) {
        s.spriteX = 0;
        s.speedX = -s.speedX;
    }
    if (s.spriteY > maxY) {
        s.spriteY = maxY;
        s.speedY = -s.speedY;
    } else if (s.spriteY < 0) {
        s.spriteY = 0;
        s.speedY = -s.speedY;
    }
}

// Heading from the speeds: trunc(atan(speedY / speedX) in degrees), +180 when moving down.
// The quotient is an integer one, so (+-3, +-3) gives 45, -45, 135 or 225. Without sideways
// motion the sprite spins by 5 degrees per frame.
void Turn(DemoState& s) {
    if (s.speedX != 0) {
        const std::int32_t r = s.speedY / s.speedX;
        s.angle = static_cast<std::int32_t>(std::atan(static_cast<double>(r)) * kDegreesPerRadian);
        if (s.speedY > 0) s.angle += 180;
    } else {
        s.angle += kSpinStep;
        if (s.angle > 360) s.angle -= 360;
    }
}

void SweepScale(DemoState& s) {
    s.scale += kScaleStep;
    if (s.scale > kScaleMax) s.scale = kScaleRestart;
}

} // namespace

void DemoFrame() {
    DemoState& s = demoState;

    // A sprite surface that cannot describe itself is unusable: skip the frame, uncounted.
    fx::DDSURFACEDESC desc{};
    desc.dwSize = fx::kSurfaceDescSize;
    if (s.sprite == nullptr || fx::Failed(s.sprite->GetSurfaceDesc(&desc))) return;

    // Results of the blits and the present are ignored: a lost surface only costs pictures.
    fx::DDFxBlt({.srcSurface = s.background,
                 .dstSurface = s.backBuffer,
                 .x = s.restoreRect.left,
                 .y = s.restoreRect.top,
                 .mode = s.backgroundMode,
                 .level = 0,
                 .destLevel = 0,
                 .srcRect = s.restoreRect,
                 .angle = 0,
                 .scale = 128});

    const FxMode mode = s.mode.load(std::memory_order_relaxed);
    fx::DDFxBlt({.srcSurface = s.sprite,
                 .dstSurface = s.backBuffer,
                 .x = s.spriteX,
                 .y = s.spriteY,
                 .mode = mode,
                 .level = s.level,
                 .destLevel = kSpriteDestLevel,
                 .srcRect = kSpriteRect,
                 .angle = s.angle,
                 .scale = s.scale});

    s.restoreRect = NextRestoreRect(s, mode);

    // Present: the whole back buffer into the client area, in screen coordinates; the clipper
    // keeps it inside the window's visible parts.
    RECT client{};
    GetClientRect(s.window, &client);
    POINT origin{0, 0};
    ClientToScreen(s.window, &origin);
    const fx::RECT destination{client.left + origin.x, client.top + origin.y, client.right + origin.x,
                               client.bottom + origin.y};
    const fx::RECT whole{0, 0, kPlayfieldWidth, kPlayfieldHeight};
    s.primary->Blt(&destination, s.backBuffer, &whole, fx::DDBLT_WAIT, nullptr);

    SweepLevel(s);
    Move(s);
    Turn(s);
    SweepScale(s);
    s.frameCount.fetch_add(1, std::memory_order_relaxed);
}

} // namespace demo
