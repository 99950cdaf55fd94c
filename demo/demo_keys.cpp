// Lumora demo — the main window's procedure (keys, activation, destruction), the one-second
// timer callback and the title.
#include <array>
#include <cstdio>
#include <cstring>

#include "demo_state.h"

namespace demo {

using namespace platform;

namespace {

// Each function key walks one family of the mode table (its named numbers, in the table's order):
// the member after the current one, or the family's first member when the current mode is the
// last one or not in the family.
struct ModeKey {
    WPARAM key;
    fx::FxFamily family;
};

constexpr ModeKey kModeKeys[] = {
    {VK_F1, fx::FxFamily::Copy},          {VK_F2, fx::FxFamily::KeyedCopy},
    {VK_F3, fx::FxFamily::HalfBlend},     {VK_F4, fx::FxFamily::Blend},
    {VK_F5, fx::FxFamily::Darken},        {VK_F6, fx::FxFamily::KeyedDarken},
    {VK_F7, fx::FxFamily::ShadowLighten}, {VK_F8, fx::FxFamily::Replace},
};

FxMode NextInFamily(fx::FxFamily family, FxMode current) {
    FxMode first = current;
    bool seen = false, found = false;
    for (const fx::FxModeEntry& e : fx::FxModes()) {
        if (!e.name || e.family != family) continue;
        if (!found) {
            first = e.mode;
            found = true;
        }
        if (seen) return e.mode;
        seen = e.mode == current;
    }
    return first;
}

// F11 cycles the background restore: plain, darkened 50%, darkened 75%.
constexpr FxMode kBackgroundModes[] = {0, 40, 41};

FxMode NextBackground(FxMode current) {
    for (std::size_t i = 0; i + 1 < std::size(kBackgroundModes); ++i)
        if (kBackgroundModes[i] == current) return kBackgroundModes[i + 1];
    return kBackgroundModes[0];
}

constexpr std::int32_t kRestartSpeed = 3;

void DemoKeyDown(WPARAM key) {
    DemoState& s = demoState;
    for (const ModeKey& k : kModeKeys) {
        if (k.key == key) {
            s.mode.store(NextInFamily(k.family, s.mode.load(std::memory_order_relaxed)),
                         std::memory_order_relaxed);
            return;
        }
    }
    switch (key) {
    case VK_ESCAPE:
        PostMessage(s.window, WM_CLOSE, 0, 0);
        break;
    case VK_SPACE:
        // Stop; or start again towards the lower right whatever the heading was.
        if (s.speedX != 0) {
            s.speedX = 0;
            s.speedY = 0;
        } else {
            s.speedX = kRestartSpeed;
            s.speedY = kRestartSpeed;
        }
        break;
    case VK_F11:
        s.backgroundMode = NextBackground(s.backgroundMode);
        // The whole back buffer is redrawn in the new background mode by the next frame.
        s.restoreRect = fx::RECT{0, 0, kPlayfieldWidth, kPlayfieldHeight};
        break;
    case VK_F12:
        MessageBox(nullptr, "Just Playing With a Message Box", nullptr, MB_ICONERROR);
        break;
    default:
        break; // other keys do nothing
    }
}

} // namespace

LRESULT DemoWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DESTROY:
        DemoTeardown();
        PostQuitMessage(0);
        return 0;
    case WM_ACTIVATEAPP:
        demoState.active = wParam != 0 ? 1 : 0;
        return 0;
    case WM_KEYDOWN:
        DemoKeyDown(wParam);
        return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        return 0;
    default:
        return DefWindowProc(window, message, wParam, lParam);
    }
}

void DemoTimerProc(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
    DemoState& s = demoState;
    // One indivisible read-and-reset against the frame's increment.
    s.framesPerSecond.store(s.frameCount.exchange(0, std::memory_order_relaxed), std::memory_order_relaxed);
    DemoTitle();
}

// "Blit Mode -  <mode>,     <name>,       <fps> fps"
void DemoTitle() {
    DemoState& s = demoState;
    const FxMode mode = s.mode.load(std::memory_order_relaxed);
    const char* name = fx::FxModeName(mode);
    if (name == nullptr) name = "Undocumented mode";

    char scratch[32];
    std::size_t length = 0;
    auto append = [&](const char* piece) {
        const std::size_t n = std::strlen(piece);
        const std::size_t room = sizeof(s.title) - 1 - length;
        const std::size_t take = n < room ? n : room;
        std::memcpy(s.title + length, piece, take);
        length += take;
        s.title[length] = '\0';
    };
    s.title[0] = '\0';
    append("Blit Mode");
    append(" - ");
    std::snprintf(scratch, sizeof scratch, " %d,     ", mode);
    append(scratch);
    append(name);
    std::snprintf(scratch, sizeof scratch, ",       %d fps",
                  s.framesPerSecond.load(std::memory_order_relaxed));
    append(scratch);
    SetWindowText(s.window, s.title);
}

} // namespace demo
