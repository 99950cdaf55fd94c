// Lumora platform layer — the web backend: the program compiled to WebAssembly in a browser page,
// on emscripten's HTML5 API.
//
// The window's client area is a 640 × 480 <canvas>. Each presented frame goes to it once: as its
// 16-bit pixels, which the page draws as a WebGL texture of their own format, or, where the page
// has no WebGL (or is told "?present=2d"), widened to RGBA for a 2D canvas. Keys come from the
// document's keyboard events (and from the page's key buttons through lumora_web_key). The options
// dialog and the message boxes are HTML dialogs; the title is the page's title and a line above
// the canvas; the timer is a browser interval. The program keeps its blocking loop: built with
// ASYNCIFY, the loop gives the browser its turn every few milliseconds (PumpInput), while it waits
// for input (WaitInput) and while a dialog or box is open.
//
// The page (web/lumora_page.js) supplies Module.lumora: the canvas and how frames reach it, the
// dialog and box elements, and the display format ("?format=555" in the address selects 555, else
// 565).
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "../src/internal.h"
#include "platform/web.h"
#include "platform/widen.h"

// ---- The page's side -----------------------------------------------------------------------------

// clang-format off
EM_JS(int, lumora_web_display_format, (), {
    return (Module.lumora && Module.lumora.displayFormat) ? Module.lumora.displayFormat() : 565;
});
EM_JS(void, lumora_web_title, (const char* text), {
    Module.lumora.setTitle(UTF8ToString(text));
});
EM_JS(void, lumora_web_window, (int shown), {
    Module.lumora.showWindow(shown !== 0);
});
EM_JS(int, lumora_web_presents_pixels16, (), {
    return Module.lumora.presentsPixels16 ? Module.lumora.presentsPixels16() : 0;
});
EM_JS(void, lumora_web_put, (const void* rgba, int x, int y, int w, int h), {
    Module.lumora.put(new Uint8ClampedArray(HEAPU8.buffer, rgba, w * h * 4), x, y, w, h);
});
EM_JS(void, lumora_web_put16, (const void* pixels, int x, int y, int w, int h, int format), {
    Module.lumora.put16(new Uint16Array(HEAPU8.buffer, pixels, w * h), x, y, w, h, format);
});
EM_JS(void, lumora_web_dialog_open, (const char* title), {
    Module.lumora.dialogOpen(UTF8ToString(title));
});
EM_JS(void, lumora_web_dialog_item, (int kind, int id, int x, int y, int w, int h, const char* text), {
    Module.lumora.dialogItem(kind, id, x, y, w, h, UTF8ToString(text));
});
EM_ASYNC_JS(int, lumora_web_dialog_next, (), {
    return await Module.lumora.dialogNext();
});
EM_JS(void, lumora_web_dialog_close, (), {
    Module.lumora.dialogClose();
});
EM_ASYNC_JS(void, lumora_web_message_box, (const char* caption, const char* text, int icon), {
    await Module.lumora.messageBox(UTF8ToString(caption), UTF8ToString(text), icon);
});
// Built with ASYNCIFY, the program's entry returns to the browser at its first wait, and its real
// return value comes when the last rewound call ends: then the runtime ends with that code (atexit
// handlers, streams flushed) and the page hears of it.
EM_JS(void, lumora_web_watch_entry, (), {
    if (typeof Asyncify !== 'object') return;
    Asyncify.whenDone().then(code => {
        try {
            exit(code, true);
        } catch (e) {
            if (!(e instanceof ExitStatus)) throw e;
        }
        if (Module.lumora.programEnded) Module.lumora.programEnded(code);
    });
});
// Lets the browser run its tasks (events, timers, painting) and comes back at once.
EM_ASYNC_JS(void, lumora_web_yield, (), {
    await new Promise(resolve => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => resolve();
        channel.port2.postMessage(0);
    });
});
// clang-format on

namespace platform {
namespace {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
// The loop gives the browser its turn once this much time has passed since the last one.
constexpr double kSliceMilliseconds = 8.0;

int gDisplayFormat = 565;
double gLastYield = 0;
int gModal = 0; // a dialog or box is open: the page's keys are the dialog's
// How frames reach the canvas, asked of the page at the first frame (the page makes the canvas's
// context then, so a program that never presents leaves the canvas to its page).
enum class Presentation { NotAsked, Pixels16, Rgba };
Presentation gPresentation = Presentation::NotAsked;
std::vector<std::uint8_t> gRgba;
std::vector<std::uint16_t> gPacked; // 16-bit rows of a frame whose pitch is not its width

struct Timer {
    long browserId = 0;
    bool periodic = false;
    LPTIMECALLBACK callback = nullptr;
    DWORD_PTR user = 0;
};
std::map<UINT, Timer> gTimers;
UINT gNextTimer = 1;

void TimerTick(void* data) {
    const auto id = static_cast<UINT>(reinterpret_cast<std::uintptr_t>(data));
    auto it = gTimers.find(id);
    if (it == gTimers.end()) return;
    const Timer t = it->second;
    if (!t.periodic) gTimers.erase(it);
    t.callback(id, 0, t.user, 0, 0);
}

void Yield() {
    gLastYield = emscripten_get_now();
    lumora_web_yield();
}

// The keys the program reads arrive as the desktop's virtual-key codes, which the browser's
// keyCode values equal for these keys. F1 .. F12, SPACE and ESC are taken from the browser.
bool Taken(std::uint32_t code) {
    return (code >= VK_F1 && code <= VK_F12) || code == VK_SPACE || code == VK_ESCAPE;
}
bool Known(std::uint32_t code) {
    return Taken(code) || (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') ||
           (code >= VK_LEFT && code <= VK_DOWN) || code == VK_RETURN || code == VK_TAB || code == VK_BACK ||
           code == VK_SHIFT || code == VK_CONTROL || code == VK_MENU;
}

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void*) {
    HWND main = detail::MainWindow();
    if (gModal > 0 || !main || !Known(e->keyCode)) return EM_FALSE;
    // lParam: repeat count 1, bit 30 the key was down already, bit 31 released.
    LPARAM l = 1;
    if (type == EMSCRIPTEN_EVENT_KEYUP)
        l |= (LPARAM{1} << 30) | (LPARAM{1} << 31);
    else if (e->repeat)
        l |= LPARAM{1} << 30;
    PostMessage(main, type == EMSCRIPTEN_EVENT_KEYDOWN ? WM_KEYDOWN : WM_KEYUP, e->keyCode, l);
    return Taken(e->keyCode) ? EM_TRUE : EM_FALSE;
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    if (HWND main = detail::MainWindow()) PostMessage(main, WM_ACTIVATEAPP, e->hidden ? 0 : 1, 0);
    return EM_FALSE;
}

struct ModalScope {
    ModalScope() { ++gModal; }
    ~ModalScope() { --gModal; }
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;
};

} // namespace

namespace web {

void SetDisplayFormat(int format) {
    PlatformInit(); // the start reads the page's choice; this one comes after it
    gDisplayFormat = format == 555 ? 555 : 565;
}

} // namespace web

namespace backend {

void Start() {
    gDisplayFormat = lumora_web_display_format() == 555 ? 555 : 565;
    gLastYield = emscripten_get_now();
    lumora_web_watch_entry();
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE, OnKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE, OnKey);
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, OnVisibility);
}

void PumpInput() {
    if (emscripten_get_now() - gLastYield >= kSliceMilliseconds) Yield();
}

void WaitInput() {
    emscripten_sleep(10);
}

void WakeUp() {}

std::optional<HRESULT> Injected(detail::Op) {
    return std::nullopt;
}

int ScreenWidth() {
    return kScreenWidth;
}
int ScreenHeight() {
    return kScreenHeight;
}
int DisplayBits() {
    return 16;
}
int DisplayGreenMask16() {
    return gDisplayFormat == 555 ? 0x03E0 : 0x07E0;
}
bool HasPerformanceCounter() {
    return true;
}

// The page has one canvas: the first window takes it.
bool CreateNativeWindow(WindowObject& window) {
    if (detail::MainWindow()) return false;
    lumora_web_title(window.title.c_str());
    return true;
}

void DestroyNativeWindow(WindowObject& window) {
    if (!window.dialog) lumora_web_window(0);
}

void ShowNativeWindow(WindowObject& window, bool show) {
    lumora_web_window(show ? 1 : 0);
    PostMessage(&window, WM_ACTIVATEAPP, show ? 1 : 0, 0);
}

void FocusNativeWindow(WindowObject&) {}

void TitleChanged(WindowObject& window) {
    if (!window.dialog) lumora_web_title(window.title.c_str());
}

void NoteTitle(const char*) {}

POINT ClientOrigin(const WindowObject& window) {
    return POINT{window.client.left, window.client.top};
}

INT_PTR RunDialog(WindowObject& dialog, LPARAM initParam) {
    ModalScope modal;
    lumora_web_dialog_open(dialog.dialogTemplate->title);
    for (const DialogItem& item : dialog.dialogTemplate->items)
        lumora_web_dialog_item(static_cast<int>(item.kind), item.id, item.x, item.y, item.width, item.height,
                               item.text);
    dialog.dialogProc(&dialog, WM_INITDIALOG, 0, initParam);
    while (!dialog.dialogEnded)
        detail::SendDialogCommand(&dialog, lumora_web_dialog_next());
    lumora_web_dialog_close();
    gLastYield = emscripten_get_now();
    return dialog.dialogResult;
}

void DialogEnded(int, const WindowObject*, INT_PTR) {}

int ShowMessageBox(HWND, const char* text, const char* caption, UINT type) {
    ModalScope modal;
    lumora_web_message_box(caption ? caption : "Error", text, static_cast<int>(type & 0xF0u));
    gLastYield = emscripten_get_now();
    return IDOK;
}

void DebugOutput(const char* text) {
    std::fputs(text, stderr);
    std::fflush(stderr);
}

void Present(WindowObject&, const void* pixels, int pitch, int x, int y, int w, int h, int, int format) {
    if (w <= 0 || h <= 0) return;
    if (gPresentation == Presentation::NotAsked)
        gPresentation = lumora_web_presents_pixels16() ? Presentation::Pixels16 : Presentation::Rgba;
    const auto width = static_cast<std::size_t>(w);
    if (gPresentation == Presentation::Pixels16) {
        if (static_cast<std::size_t>(pitch) == width * 2) {
            lumora_web_put16(pixels, x, y, w, h, format); // the rows as they are
            return;
        }
        gPacked.resize(width * static_cast<std::size_t>(h));
        const auto* from = static_cast<const std::uint8_t*>(pixels);
        for (int j = 0; j < h; ++j, from += pitch)
            std::memcpy(gPacked.data() + static_cast<std::size_t>(j) * width, from, width * 2);
        lumora_web_put16(gPacked.data(), x, y, w, h, format);
        return;
    }
    gRgba.resize(width * static_cast<std::size_t>(h) * 4);
    const auto* row = static_cast<const std::uint8_t*>(pixels);
    for (int j = 0; j < h; ++j, row += pitch)
        WidenRowRgba(reinterpret_cast<const std::uint16_t*>(row), width, format,
                     gRgba.data() + static_cast<std::size_t>(j) * width * 4);
    lumora_web_put(gRgba.data(), x, y, w, h);
}

MMRESULT StartTimer(UINT delay, UINT, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags) {
    const UINT id = gNextTimer++;
    Timer t;
    t.periodic = (flags & TIME_PERIODIC) != 0;
    t.callback = callback;
    t.user = user;
    void* data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(id));
    t.browserId = t.periodic ? emscripten_set_interval(TimerTick, delay, data)
                             : emscripten_set_timeout(TimerTick, delay, data);
    gTimers[id] = t;
    return id;
}

MMRESULT KillTimer(UINT id) {
    auto it = gTimers.find(id);
    if (it == gTimers.end()) return MMSYSERR_INVALPARAM;
    if (it->second.periodic)
        emscripten_clear_interval(it->second.browserId);
    else
        emscripten_clear_timeout(static_cast<int>(it->second.browserId));
    gTimers.erase(it);
    return TIMERR_NOERROR;
}

int LiveTimers() {
    return static_cast<int>(gTimers.size());
}

} // namespace backend
} // namespace platform

// A key button of the page: the same messages as the key from the keyboard.
extern "C" EMSCRIPTEN_KEEPALIVE void lumora_web_key(int keyCode) {
    using namespace platform;
    HWND main = detail::MainWindow();
    if (gModal > 0 || !main || keyCode <= 0) return;
    const auto vk = static_cast<WPARAM>(keyCode);
    PostMessage(main, WM_KEYDOWN, vk, 1);
    PostMessage(main, WM_KEYUP, vk, 1 | (LPARAM{1} << 30) | (LPARAM{1} << 31));
}
