// Lumora demo — the demonstration's process-wide state and its functions.
//
// Everything runs on the main thread except DemoTimerProc/DemoTitle, which run on the timer's
// thread once a second: they exchange frameCount with 0, write framesPerSecond, read mode and
// build title. Those three counters/numbers are atomics; nothing else is shared.
#pragma once

#include <atomic>
#include <cstdint>

#include "fx/fx.h"
#include "platform/ddraw.h"
#include "platform/platform.h"

namespace demo {

using fx::FxMode;
using platform::DWORD_PTR;
using platform::HINSTANCE;
using platform::HWND;
using platform::IDirectDraw;
using platform::IDirectDraw2;
using platform::IDirectDrawClipper;
using platform::IDirectDrawSurface;
using platform::INT_PTR;
using platform::LPARAM;
using platform::LRESULT;
using platform::UINT;
using platform::WPARAM;

// The playfield: the back buffer, the bounds of the motion and of restoreRect.
constexpr std::int32_t kPlayfieldWidth = 640;
constexpr std::int32_t kPlayfieldHeight = 480;
// Start-up error shown when "ship04.bmp" cannot be loaded (after the numbers 1..11).
constexpr int kMissingSpriteError = 12;
// The most "back.bmp" may claim: a picture up to twice the playfield each way is shrunk to it.
constexpr std::int64_t kBackgroundPictureMaxWidth = 2 * kPlayfieldWidth;
constexpr std::int64_t kBackgroundPictureMaxHeight = 2 * kPlayfieldHeight;
// The sprite picture's size: the most "ship04.bmp" may claim.
constexpr std::int64_t kSpritePictureWidth = 256;
constexpr std::int64_t kSpritePictureHeight = 256;

struct DemoState {
    HINSTANCE instance = nullptr;
    HWND window = nullptr;
    IDirectDraw* directDraw = nullptr;        // creates the sprite surface; kept to the end
    IDirectDraw2* directDraw2 = nullptr;      // caps, surfaces, clipper; released by the teardown
    IDirectDrawSurface* primary = nullptr;    // the screen
    IDirectDrawSurface* backBuffer = nullptr; // 640 x 480, every frame is composed here
    IDirectDrawSurface* background = nullptr; // 640 x 480, "back.bmp"
    IDirectDrawSurface* sprite = nullptr;     // "ship04.bmp", its own size, key pure blue
    IDirectDrawClipper* clipper = nullptr;
    UINT timerId = 0;
    std::int32_t active = 0;            // last WM_ACTIVATEAPP wParam
    std::int32_t backBufferInVideo = 0; // check box 1005
    std::int32_t spritesInVideo = 0;    // check box 1007 (governs the background surface)
    std::atomic<FxMode> mode{0};        // sprite blit; read whole by the title
    FxMode backgroundMode = 0;          // background restore: 0, 40 or 41
    std::int32_t spriteX = 0;
    std::int32_t spriteY = 0;
    std::int32_t speedX = 0;
    std::int32_t speedY = 0;
    std::int32_t level = 0;     // 0..32
    std::int32_t levelStep = 0; // +1 or -1
    std::int32_t levelTick = 0; // frames since the last level change, 0..2
    std::int32_t angle = 0;     // degrees
    std::int32_t scale = 0;     // 128 = natural size
    fx::RECT restoreRect;       // what the next frame restores from background
    std::atomic<std::int32_t> frameCount{0};
    std::atomic<std::int32_t> framesPerSecond{0};
    char title[256] = {};
};

extern DemoState demoState;

// Program entry: the exit code (0 when start-up fails, else WM_QUIT's wParam).
int DemoMain(HINSTANCE instance);
// 1 when start-up completed, 0 when it ended early or failed.
int DemoInit();
// Reports start-up error `code`, tears down and destroys the window; returns 0 for DemoInit.
int DemoFail(int code);
// Kills the timer, then releases clipper, primary, background and the second interface. Safe twice.
void DemoTeardown();
INT_PTR DemoDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void DemoFrame();
LRESULT DemoWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void DemoTimerProc(UINT timerId, UINT message, DWORD_PTR user, DWORD_PTR reserved1, DWORD_PTR reserved2);
void DemoTitle();

} // namespace demo
