// Lumora platform layer — the SDL2 backend: a real window, its events, message boxes, timer
// threads and the 16-bit display shown through a streaming texture.
//
// The display stand-in's format is chosen by the environment variable LUMORA_DISPLAY:
// "565" (default), "555", or "32" (a 32-bit display, which the demo refuses with error 6).
#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <thread>

#include "../src/internal.h"
#include "../src/timer_thread.h"
#include "platform/widen.h"
#include "sdl_internal.h"

namespace platform {
namespace {

// The SDL objects behind one WindowObject, reached through its `native` pointer.
// CreateNativeWindow hands a Native over complete, with window, renderer and texture all set, and
// DestroyNativeWindow frees it; hasPicture stays false until Present has filled part of the
// texture.
struct Native {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    bool hasPicture = false;
};

// Start sets these once from the environment. gGreenMask doubles as the 16-bit layout switch:
// 0x03E0 means 555, 0x07E0 means 565, and Present picks its source format by it.
int gBits = 16;
int gGreenMask = 0x07E0;
// Zero until Start registers it; SDL_RegisterEvents gives (Uint32)-1 when no event number is left.
// WakeUp tests for both values before pushing.
Uint32 gWakeEvent = 0;
// Finds the window an SDL event belongs to. An entry lives from CreateNativeWindow to
// DestroyNativeWindow, so late events for a destroyed window find nothing and are dropped by
// Translate.
std::map<Uint32, WindowObject*> gBySdlId; // main thread

// Starts at one because StartTimer returns 0 for failure; atomic, so timers started on different
// threads get different ids.
std::atomic<UINT> gNextTimer{1};

Native* NativeOf(const WindowObject& w) {
    return static_cast<Native*>(w.native);
}

// Maps an SDL key to its Win32 virtual key code, or 0 for a key without a mapping, which Translate
// then drops. Letters give their capitals: SDLK_c is two past SDLK_a, so it becomes 'A' + 2 = 'C'.
// Left and right modifiers share one code.
WPARAM VirtualKey(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<WPARAM>('A' + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<WPARAM>('0' + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12) return VK_F1 + static_cast<WPARAM>(k - SDLK_F1);
    switch (k) {
    case SDLK_ESCAPE:
        return VK_ESCAPE;
    case SDLK_SPACE:
        return VK_SPACE;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return VK_RETURN;
    case SDLK_TAB:
        return VK_TAB;
    case SDLK_BACKSPACE:
        return VK_BACK;
    case SDLK_LEFT:
        return VK_LEFT;
    case SDLK_RIGHT:
        return VK_RIGHT;
    case SDLK_UP:
        return VK_UP;
    case SDLK_DOWN:
        return VK_DOWN;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT:
        return VK_MENU;
    default:
        return 0;
    }
}

// Packs a client position into an lParam, x in the low word and y in the high word. Going through
// unsigned keeps the low 16 bits of a negative coordinate: x = -1 becomes 0xFFFF, which a receiver
// reads back as -1 if it takes the word as signed.
LPARAM MousePoint(Sint32 x, Sint32 y) {
    return MAKELPARAM(static_cast<WORD>(static_cast<std::uint32_t>(x) & 0xFFFFu),
                      static_cast<WORD>(static_cast<std::uint32_t>(y) & 0xFFFFu));
}

WindowObject* ByEvent(Uint32 windowId) {
    auto it = gBySdlId.find(windowId);
    return it == gBySdlId.end() ? nullptr : it->second;
}

// Draws the texture stretched over the whole window, or plain black while no picture has arrived.
// The clear colour is the one CreateNativeWindow set on the renderer.
void Repaint(WindowObject& w) {
    Native* n = NativeOf(w);
    if (!n || !n->renderer) return;
    SDL_RenderClear(n->renderer);
    if (n->hasPicture) SDL_RenderCopy(n->renderer, n->texture, nullptr, nullptr);
    SDL_RenderPresent(n->renderer);
}

// SDL events as messages for the window they belong to.
void Translate(const SDL_Event& e) {
    switch (e.type) {
    case SDL_WINDOWEVENT: {
        WindowObject* w = ByEvent(e.window.windowID);
        if (!w) return;
        switch (e.window.event) {
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_RESTORED:
            PostMessage(w, WM_ACTIVATEAPP, 1, 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            PostMessage(w, WM_ACTIVATEAPP, 0, 0);
            break;
        case SDL_WINDOWEVENT_CLOSE:
            PostMessage(w, WM_CLOSE, 0, 0);
            break;
        // The texture still holds the last picture, so the window is redrawn here without posting
        // a message.
        case SDL_WINDOWEVENT_EXPOSED:
            Repaint(*w);
            break;
        default:
            break;
        }
        return;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        WindowObject* w = ByEvent(e.key.windowID);
        const WPARAM vk = VirtualKey(e.key.keysym.sym);
        if (!w || !vk) return;
        // lParam: repeat count 1, scan code in bits 16-23, bit 30 the key was down, bit 31 release.
        LPARAM l = 1 | (static_cast<LPARAM>(e.key.keysym.scancode & 0xFF) << 16);
        // A release sets bits 30 and 31, since the key was down before it; an auto-repeated press
        // sets bit 30 alone; a first press sets neither.
        if (e.type == SDL_KEYUP)
            l |= (LPARAM{1} << 30) | (LPARAM{1} << 31);
        else if (e.key.repeat)
            l |= LPARAM{1} << 30;
        PostMessage(w, e.type == SDL_KEYDOWN ? WM_KEYDOWN : WM_KEYUP, vk, l);
        return;
    }
    case SDL_MOUSEMOTION:
        if (WindowObject* w = ByEvent(e.motion.windowID))
            PostMessage(w, WM_MOUSEMOVE, 0, MousePoint(e.motion.x, e.motion.y));
        return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        WindowObject* w = ByEvent(e.button.windowID);
        if (!w) return;
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        UINT m;
        // SDL counts clicks in a row, so the second press of a pair arrives as WM_LBUTTONDBLCLK in
        // place of WM_LBUTTONDOWN, and a third is a plain press again. Buttons other than left and
        // right post nothing.
        if (e.button.button == SDL_BUTTON_LEFT)
            m = down ? (e.button.clicks == 2 ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN) : WM_LBUTTONUP;
        else if (e.button.button == SDL_BUTTON_RIGHT)
            m = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        else
            return;
        PostMessage(w, m, 0, MousePoint(e.button.x, e.button.y));
        return;
    }
    case SDL_QUIT: // a signal or the last window closing: ask the main window to close
        if (HWND main = detail::MainWindow()) PostMessage(main, WM_CLOSE, 0, 0);
        return;
    default:
        return;
    }
}

} // namespace

namespace sdl {
bool gNoDisplay = false;
}

namespace backend {

void Start() {
    if (const char* d = std::getenv("LUMORA_DISPLAY")) {
        if (std::strcmp(d, "555") == 0)
            gGreenMask = 0x03E0;
        else if (std::strcmp(d, "32") == 0)
            gBits = 32;
    }
    // Without an X server or a Wayland session SDL may still start, falling back on a driver that
    // draws into memory no one sees ("offscreen", "dummy"): a program waiting there for its dialog
    // would wait forever, so such a driver counts as no display unless SDL_VIDEODRIVER asked for it.
    const bool started = SDL_Init(SDL_INIT_VIDEO) == 0;
    // The driver name is known only once SDL_Init has succeeded, so it stays null after a failure
    // and the `invisible` test below is false.
    const char* driver = started ? SDL_GetCurrentVideoDriver() : nullptr;
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const bool invisible = driver &&
                           (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
                           !(asked && SDL_strcasecmp(asked, driver) == 0);
    if (!started || invisible) {
        // From here on the backend works without SDL: input calls return early or sleep, window
        // creation fails, and the screen size falls back to fixed numbers.
        sdl::gNoDisplay = true;
        std::fprintf(stderr,
                     "lumora: no display found (%s). This program needs an X server or a Wayland "
                     "session; without one, run it under a virtual display, for example: "
                     "xvfb-run -a ./lumora_demo\n",
                     started ? "only a video driver that shows no window" : SDL_GetError());
        if (started) SDL_Quit();
        return;
    }
    gWakeEvent = SDL_RegisterEvents(1);
}

// Empties the SDL queue without waiting. The wake event matches no case in Translate and simply
// disappears here.
void PumpInput() {
    if (sdl::gNoDisplay) return;
    SDL_Event e;
    while (SDL_PollEvent(&e))
        Translate(e);
}

void WaitInput() {
    if (sdl::gNoDisplay) {
        // Nothing can ever arrive but what other threads post.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return;
    }
    // The null pointer leaves the event in the queue, so the next PumpInput still finds and
    // translates it. The wait ends after 100 ms even if nothing comes.
    SDL_WaitEventTimeout(nullptr, 100);
}

// Ends a WaitInput early by pushing an event that carries no data. Without a display there is
// nothing to push to, and WaitInput's 10 ms sleep bounds the delay instead.
void WakeUp() {
    if (sdl::gNoDisplay || gWakeEvent == static_cast<Uint32>(-1) || gWakeEvent == 0) return;
    SDL_Event e;
    SDL_zero(e);
    e.type = gWakeEvent;
    SDL_PushEvent(&e);
}

// Callers return early when this holds a value; an empty result lets each operation run normally,
// so this backend forces no errors.
std::optional<HRESULT> Injected(detail::Op) {
    return std::nullopt;
}

// The size of the first display's desktop, or 1024 by 768 together with ScreenHeight when there is
// no display or the query fails.
int ScreenWidth() {
    SDL_DisplayMode m;
    if (!sdl::gNoDisplay && SDL_GetDesktopDisplayMode(0, &m) == 0) return m.w;
    return 1024;
}
int ScreenHeight() {
    SDL_DisplayMode m;
    if (!sdl::gNoDisplay && SDL_GetDesktopDisplayMode(0, &m) == 0) return m.h;
    return 768;
}
int DisplayBits() {
    return gBits;
}
int DisplayGreenMask16() {
    return gGreenMask;
}
bool HasPerformanceCounter() {
    return true;
}

// Builds the hidden window, its renderer and a texture of the client area's size, then registers
// the window for events. On failure it returns false with w.native untouched and whatever was
// built destroyed.
bool CreateNativeWindow(WindowObject& w) {
    if (sdl::gNoDisplay) return false;
    auto n = std::make_unique<Native>();
    const int width = w.client.right - w.client.left, height = w.client.bottom - w.client.top;
    n->window =
        SDL_CreateWindow(w.title.c_str(), w.client.left, w.client.top, width, height, SDL_WINDOW_HIDDEN);
    if (!n->window) return false;
    n->renderer = SDL_CreateRenderer(n->window, -1, 0);
    // Falls back on SDL's software renderer when no default one can be made.
    if (!n->renderer) n->renderer = SDL_CreateRenderer(n->window, -1, SDL_RENDERER_SOFTWARE);
    if (n->renderer) {
        // A 16-bit display is shown through an ARGB8888 texture, each frame widened by the library's
        // conversion (Present): the window shows the pixels the web backend and the gallery show.
        const Uint32 format = gBits == 32 ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_ARGB8888;
        n->texture = SDL_CreateTexture(n->renderer, format, SDL_TEXTUREACCESS_STREAMING, width, height);
        SDL_SetRenderDrawColor(n->renderer, 0, 0, 0, 255);
    }
    // A missing renderer also leaves the texture null, so this one test covers both failures.
    if (!n->texture) {
        if (n->renderer) SDL_DestroyRenderer(n->renderer);
        SDL_DestroyWindow(n->window);
        return false;
    }
    gBySdlId[SDL_GetWindowID(n->window)] = &w;
    // Ownership passes to the WindowObject here; until now the unique_ptr would have freed the
    // struct on a failed return.
    w.native = n.release();
    return true;
}

void DestroyNativeWindow(WindowObject& w) {
    Native* n = NativeOf(w);
    if (!n) return;
    // The id must be read while the window still exists. The texture goes before its renderer,
    // because destroying a renderer frees its textures too.
    gBySdlId.erase(SDL_GetWindowID(n->window));
    SDL_DestroyTexture(n->texture);
    SDL_DestroyRenderer(n->renderer);
    SDL_DestroyWindow(n->window);
    delete n;
    w.native = nullptr;
}

void ShowNativeWindow(WindowObject& w, bool show) {
    Native* n = NativeOf(w);
    if (!n) return;
    if (show) {
        SDL_ShowWindow(n->window);
        // Without a window manager nothing gives the new window the focus, and it stays black
        // until it has it: ask for it.
        SDL_RaiseWindow(n->window);
        SDL_SetWindowInputFocus(n->window);
        Repaint(w);
    } else {
        SDL_HideWindow(n->window);
    }
}

void FocusNativeWindow(WindowObject& w) {
    if (Native* n = NativeOf(w)) {
        SDL_RaiseWindow(n->window);
        SDL_SetWindowInputFocus(n->window);
    }
}

void TitleChanged(WindowObject& w) {
    if (Native* n = NativeOf(w)) SDL_SetWindowTitle(n->window, w.title.c_str());
}

void NoteTitle(const char*) {}

// The client area's corner in screen coordinates. The live window is asked, since the user may
// have moved it; without a native window the stored rectangle serves.
POINT ClientOrigin(const WindowObject& w) {
    if (Native* n = NativeOf(w)) {
        int x = 0, y = 0;
        SDL_GetWindowPosition(n->window, &x, &y);
        return POINT{x, y};
    }
    return POINT{w.client.left, w.client.top};
}

void DialogEnded(int, const WindowObject*, INT_PTR) {}

// Shows the box over its owner's window if that has one, and writes the text to stderr when no box
// can be shown. SDL's simple box has a single button, so the answer is IDOK in either case.
int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    const char* title = caption ? caption : "Error";
    Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
    // The icon choice sits in bits 4 to 7 of `type`; masking them out ignores the button bits
    // below.
    const UINT icon = type & 0xF0u;
    if (icon == MB_ICONERROR)
        flags = SDL_MESSAGEBOX_ERROR;
    else if (icon == MB_ICONWARNING)
        flags = SDL_MESSAGEBOX_WARNING;
    SDL_Window* parent = nullptr;
    if (owner && NativeOf(*owner)) parent = NativeOf(*owner)->window;
    if (sdl::gNoDisplay || SDL_ShowSimpleMessageBox(flags, title, text, parent) != 0)
        std::fprintf(stderr, "%s: %s\n", title, text);
    return IDOK;
}

void DebugOutput(const char* text) {
    std::fputs(text, stderr);
    std::fflush(stderr);
}

// Copies one rectangle into the window's texture and redraws the window. `pixels` points at the
// rectangle's first pixel, not the frame's, while x and y place it in client coordinates; pitch is
// the distance in bytes between source rows.
void Present(WindowObject& w, const void* pixels, int pitch, int x, int y, int width, int height, int, int) {
    Native* n = NativeOf(w);
    if (!n) return;
    const SDL_Rect r{x, y, width, height};
    if (gBits == 32) {
        if (SDL_UpdateTexture(n->texture, &r, pixels, pitch) == 0) n->hasPicture = true;
    } else {
        // The 16-bit rectangle widened into the texture by bit replication (fx::FxConvert).
        void* out = nullptr;
        int outPitch = 0;
        // Locking gives write access to just this rectangle, so `out` is its top left corner and
        // the target view starts at 0, 0. The lock must be undone before Repaint draws the
        // texture.
        if (SDL_LockTexture(n->texture, &r, &out, &outPitch) == 0) {
            const fx::FxFormat from = platform::Format16(gGreenMask == 0x03E0 ? 555 : 565);
            const fx::FxResult widened =
                fx::FxConvert(fx::ConstView(pixels, width, height, pitch, from), {0, 0, width, height},
                              fx::View(out, width, height, outPitch, fx::FxFormat::Argb8888), 0, 0);
            SDL_UnlockTexture(n->texture);
            if (widened == fx::FxResult::Ok) n->hasPicture = true;
        }
    }
    Repaint(w);
}

// Runs the callback on a timer thread and returns its id, or 0 if the thread could not be started.
// Without TIME_PERIODIC the timer is started as a one-shot.
MMRESULT StartTimer(UINT delay, UINT, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags) {
    const UINT id = gNextTimer++;
    return detail::StartTimerThread(id, std::chrono::milliseconds(delay), callback, user,
                                    (flags & TIME_PERIODIC) != 0)
               ? id
               : 0;
}

MMRESULT KillTimer(UINT id) {
    return detail::StopTimerThread(id) ? TIMERR_NOERROR : MMSYSERR_INVALPARAM;
}

int LiveTimers() {
    return detail::TimerThreadCount();
}

} // namespace backend
} // namespace platform
