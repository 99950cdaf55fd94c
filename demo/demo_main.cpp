// Lumora demo — program entry, start-up, the message loop, start-up failures and teardown.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench/benchmark.h"
#include "ddbitmap.h"
#include "demo_state.h"
#include "fx/fx.h"
#include "platform/gdi.h"
#include "platform/resources.h"

namespace demo {

using namespace platform;

// The one state that start-up, the window procedure, the frames and the timer callback share. The
// mode and the frame counters are atomic because the timer callback uses them and may run on
// another thread.
DemoState demoState;

namespace {

constexpr const char* kClassName = "Blit Mode";
// Has to agree with the RGB(0, 0, 255) key that DemoInit sets on the sprite surface. Blue fills
// the low five bits in both formats, so one value serves both.
constexpr std::uint16_t kColorKey = 31; // 0x001F, pure blue in 565 and 555
// Five green bits above five blue ones, bits 5 to 9. In 565 green has six bits and the mask would
// be 0x7E0.
constexpr std::uint32_t kGreenMask555 = 0x3E0;

// Says on stderr which picture start-up could not load, from which folder and why (the box that
// follows gives only its number), and how to start the demo where its pictures are.
void DemoPictureFailed(const char* name, std::int64_t width, std::int64_t height) {
    // The error_code overloads report failure without throwing, so a folder that can't be read
    // still leads to a message.
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::current_path(ec);
    const std::filesystem::path file = folder / name;
    std::string why;
    // The causes are ruled out in order: no file, a file that can't be opened, and last a file
    // that opens, where only its content or size is left to blame.
    if (!std::filesystem::exists(file, ec)) {
        why = "there is no such file";
    } else if (std::FILE* f = std::fopen(file.string().c_str(), "rb"); !f) {
        why = std::strerror(errno);
    } else {
        std::fclose(f);
        why = "it is not a BMP picture the loader reads (damaged, in a layout it refuses, or more than " +
              std::to_string(width) + " x " + std::to_string(height) + " pixels)";
    }
    std::fprintf(stderr,
                 "lumora_demo: cannot load \"%s\" from %s: %s. Start the demo from a folder that holds "
                 "back.bmp and ship04.bmp (copies of assets/), or with scripts/demo.sh.\n",
                 name, folder.string().c_str(), why.c_str());
}

// Describes a surface of exactly the playfield's size. The background and the back buffer both use
// it, so DemoFrame can take one rectangle as both source and destination of its restore.
fx::DDSURFACEDESC OffscreenDesc(bool systemMemory) {
    fx::DDSURFACEDESC desc{};
    desc.dwSize = fx::kSurfaceDescSize;
    desc.dwFlags = fx::DDSD_CAPS | fx::DDSD_HEIGHT | fx::DDSD_WIDTH;
    desc.dwWidth = kPlayfieldWidth;
    desc.dwHeight = kPlayfieldHeight;
    desc.ddsCaps.dwCaps = fx::DDSCAPS_OFFSCREENPLAIN | (systemMemory ? fx::DDSCAPS_SYSTEMMEMORY : 0u);
    return desc;
}

} // namespace

// Collects the two memory choices before any surface exists. Both start at 0, meaning system
// memory, and each click on a check box flips its flag. The EndDialog value tells DemoInit whether
// to go on (1) or quit (0).
INT_PTR DemoDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    DemoState& s = demoState;
    if (message == WM_INITDIALOG) {
        s.backBufferInVideo = 0;
        s.spritesInVideo = 0;
    } else if (message == WM_COMMAND) {
        switch (LOWORD(wParam)) {
        case IDOK:
            EndDialog(dialog, 1);
            break;
        case IDCANCEL:
            EndDialog(dialog, 0);
            break;
        case kCheckBackBufferInVideo:
            s.backBufferInVideo = s.backBufferInVideo == 0 ? 1 : 0;
            break;
        case kCheckSpritesInVideo:
            s.spritesInVideo = s.spritesInVideo == 0 ? 1 : 0;
            break;
        default:
            break;
        }
    }
    return 0;
}

// Can run twice: DemoFail calls it directly, and destroying the window calls it again through
// WM_DESTROY. Pointers are cleared as they are released, so the second run stops at the
// directDraw2 test.
void DemoTeardown() {
    DemoState& s = demoState;
    // The timer goes first: its callback reads the state released below.
    timeKillEvent(s.timerId);
    // The clipper, primary and background are created through this interface, so without it there
    // are none to release.
    if (s.directDraw2 == nullptr) return;
    if (s.clipper != nullptr) {
        s.clipper->Release();
        s.clipper = nullptr;
    }
    if (s.primary != nullptr) {
        s.primary->Release();
        s.primary = nullptr;
    }
    if (s.background != nullptr) {
        s.background->Release();
        s.background = nullptr;
    }
    // Must come before the Release below, while the interface still exists.
    s.directDraw2->SetCooperativeLevel(s.window, DDSCL_NORMAL);
    s.directDraw2->Release();
    s.directDraw2 = nullptr;
}

// Ends a failed start-up: release, tell the user the step's number, then destroy the window. It
// returns 0 so that DemoInit can pass the result straight on, which makes DemoMain leave without
// entering its loop.
int DemoFail(int code) {
    DemoTeardown();
    char text[100];
    std::snprintf(text, sizeof text, "DirectDraw Init Failed. Error(%d) ", code);
    MessageBox(demoState.window, text, "Blit Mode", MB_OK);
    DestroyWindow(demoState.window);
    return 0;
}

// Returns 1 when the demo is ready to run and 0 when it was cancelled or failed. Failures up to
// DirectDrawCreate return 0 silently; later ones go through DemoFail, each with its own number.
int DemoInit() {
    DemoState& s = demoState;

    // Comes first because its answers decide where the back buffer and background are created
    // further down.
    if (DialogBoxParam(s.instance, kDialogOptions, nullptr, DemoDialogProc, 0) == 0) return 0;

    WNDCLASSEX wc{};
    wc.cbSize = kWndClassExSize;
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = DemoWindowProc;
    wc.hInstance = s.instance;
    wc.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = GetStockObject(NULL_BRUSH); // the background is never erased
    wc.lpszClassName = kClassName;
    RegisterClassEx(&wc);

    // A 640 x 480 client area centred on the screen; the window grows by its caption.
    RECT rect;
    // On a 1920 x 1080 screen this gives left 960 - 320 = 640 and top 540 - 240 = 300.
    rect.left = GetSystemMetrics(SM_CXSCREEN) / 2 - kPlayfieldWidth / 2;
    rect.top = GetSystemMetrics(SM_CYSCREEN) / 2 - kPlayfieldHeight / 2;
    rect.right = rect.left + kPlayfieldWidth;
    rect.bottom = rect.top + kPlayfieldHeight;
    // Turns the client rectangle into a window rectangle, so its style must match the one given to
    // CreateWindowEx. FALSE means there is no menu bar to allow for.
    AdjustWindowRect(&rect, WS_CAPTION, FALSE);
    s.window =
        CreateWindowEx(0, kClassName, "Blit Mode", WS_CAPTION, rect.left, rect.top, rect.right - rect.left,
                       rect.bottom - rect.top, nullptr, nullptr, s.instance, nullptr);
    if (s.window == nullptr) return 0;
    SetFocus(s.window);
    ShowWindow(s.window, SW_SHOW);
    UpdateWindow(s.window);

    if (fx::Failed(DirectDrawCreate(nullptr, &s.directDraw, nullptr))) return 0;
    void* second = nullptr;
    // The newer interface creates the surfaces and the clipper below. The first one is still
    // needed, as DDBitmapLoad takes an IDirectDraw.
    if (fx::Failed(s.directDraw->QueryInterface(IID_IDirectDraw2, &second))) return DemoFail(1);
    s.directDraw2 = static_cast<IDirectDraw2*>(second);
    // Normal level keeps the demo a window on the desktop. DirectDraw wants a level set before
    // surfaces are created.
    if (fx::Failed(s.directDraw->SetCooperativeLevel(s.window, DDSCL_NORMAL))) return DemoFail(2);

    DDCAPS caps{};
    caps.dwSize = kCapsSize;
    if (fx::Failed(s.directDraw2->GetCaps(&caps, nullptr))) return DemoFail(3);

    fx::DDSURFACEDESC primaryDesc{};
    primaryDesc.dwSize = fx::kSurfaceDescSize;
    primaryDesc.dwFlags = fx::DDSD_CAPS;
    primaryDesc.ddsCaps.dwCaps = fx::DDSCAPS_PRIMARYSURFACE;
    // The primary surface is the visible screen, so its description carries no width or height.
    if (fx::Failed(s.directDraw2->CreateSurface(&primaryDesc, &s.primary, nullptr))) return DemoFail(4);

    fx::DDSURFACEDESC backDesc = OffscreenDesc(s.backBufferInVideo == 0);
    if (fx::Failed(s.directDraw2->CreateSurface(&backDesc, &s.backBuffer, nullptr))) return DemoFail(5);

    fx::DDPIXELFORMAT format{};
    format.dwSize = fx::kPixelFormatSize;
    s.primary->GetPixelFormat(&format);
    // The primary has the desktop's own format, so any desktop depth other than 16 bits ends
    // start-up here.
    if (format.dwRGBBitCount != 16) return DemoFail(6);
    // Every 16-bit format without the 555 green mask is taken as 565.
    if (format.dwGBitMask == kGreenMask555) {
        MessageBox(nullptr, "Your card uses pixel format 555", "info", MB_ICONINFORMATION);
        fx::DDFxInit(555, kColorKey);
    } else {
        MessageBox(nullptr, "Your card uses pixel format 565", "info", MB_ICONINFORMATION);
        fx::DDFxInit(565, kColorKey);
    }

    if (fx::Failed(s.directDraw2->CreateClipper(0, &s.clipper, nullptr))) return DemoFail(7);
    if (fx::Failed(s.clipper->SetHWnd(0, s.window))) return DemoFail(8);
    // The primary spans the whole desktop. Tied to the window, the clipper limits each present to
    // the window's visible part.
    if (fx::Failed(s.primary->SetClipper(s.clipper))) return DemoFail(9);

    fx::DDSURFACEDESC backgroundDesc = OffscreenDesc(s.spritesInVideo == 0);
    if (fx::Failed(s.directDraw2->CreateSurface(&backgroundDesc, &s.background, nullptr)))
        return DemoFail(10);
    // The limit is a product, so the loader counts pixels and not sides. DDBitmapReload stretches
    // the picture to the playfield's size.
    if (DDBitmapReload(s.background, "back.bmp", kBackgroundPictureMaxWidth * kBackgroundPictureMaxHeight) !=
        fx::DD_OK) {
        DemoPictureFailed("back.bmp", kBackgroundPictureMaxWidth, kBackgroundPictureMaxHeight);
        return DemoFail(11);
    }

    // The sprite picture is 256 × 256; a file claiming more is no picture, whatever it costs to read.
    s.sprite = DDBitmapLoad(s.directDraw, "ship04.bmp", 0, 0, kSpritePictureWidth * kSpritePictureHeight);
    // Without its sprite the demo has nothing to draw: an error of its own.
    if (s.sprite == nullptr) {
        DemoPictureFailed("ship04.bmp", kSpritePictureWidth, kSpritePictureHeight);
        return DemoFail(kMissingSpriteError);
    }
    DDColorKeySet(s.sprite, RGB(0, 0, 255));

    // Writes report.txt; its copies leave the background picture in the back buffer, which the
    // first frame relies on. The method it chooses is not used further.
    bench::DDBltRectsBenchmark(s.background, s.backBuffer);

    // Empty, as no sprite has been drawn yet. After the first frame, in a mode that doesn't
    // rotate, it becomes (100, 100, 228, 228).
    s.restoreRect = fx::RECT{0, 0, 0, 0};
    s.spriteX = 100;
    s.spriteY = 100;
    s.speedX = 3;
    s.speedY = 3;
    s.level = 0;
    s.levelStep = 1;
    // 128 is full size: the rotating modes draw 128 x 128 / 128 = 128 pixels square.
    s.scale = 128;
    s.mode.store(0, std::memory_order_relaxed);
    s.backgroundMode = 0;

    // Fires every 1000 ms, so the frames counted between two calls are the frames per second. It
    // starts after the last step that can fail, so DemoFail never meets a running timer.
    s.timerId = timeSetEvent(1000, 10, DemoTimerProc, 0, TIME_PERIODIC);
    s.framesPerSecond.store(0, std::memory_order_relaxed);
    s.frameCount.store(0, std::memory_order_relaxed);
    return 1;
}

// Runs start-up, then loops until WM_QUIT, whose wParam becomes the exit code. A cancelled or
// failed start-up returns 0.
int DemoMain(HINSTANCE instance) {
    DemoState& s = demoState;
    s.instance = instance;
    if (DemoInit() == 0) return 0;
    MSG msg;
    for (;;) {
        // Only looks, leaving the message for GetMessage to remove. Waiting messages are thus
        // handled before the next frame is drawn.
        if (PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            // GetMessage returns 0 for WM_QUIT, which the window procedure posts on WM_DESTROY.
            if (!GetMessage(&msg, nullptr, 0, 0)) return static_cast<int>(msg.wParam);
            DispatchMessage(&msg);
        } else if (s.active != 0) {
            DemoFrame();
        } else {
            // Sleeps until a message arrives instead of spinning while another application is
            // active. WM_ACTIVATEAPP sets `active` again and frames resume.
            WaitMessage();
        }
    }
}

} // namespace demo
