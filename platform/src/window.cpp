// Lumora platform layer — windows, the message queue, dialogs, message boxes, timer and time.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "fx/fx.h"
#include "internal.h"

namespace platform {

// Provides the Win32-style window, message, dialog and timer calls on top of the backend hooks. A
// class is registered first, then windows are created from it; posted messages wait in one queue
// until GetMessage or PeekMessage takes them and DispatchMessage calls the window's procedure.
// Window records and the queue each have a mutex, because other threads may post messages and set
// titles, while the backend's title change is left to the main thread. PlatformInit must run first
// and on the main thread; the calls that create things run it themselves.
struct InstanceObject {};
struct IconObject {};
struct CursorObject {};

namespace {

struct WindowClass {
    std::string name;
    WNDPROC proc = nullptr;
};

// These objects carry no data: their addresses are the handles given out, so they need not be
// freed.
InstanceObject gInstance;
IconObject gApplicationIcon;
CursorObject gArrowCursor;
GdiObject gNullBrush;

std::once_flag gStarted;
// The thread that first runs PlatformInit. SetWindowText and PostMessage use it to choose between
// acting directly and waking the main thread.
std::thread::id gMainThread;
const auto gStartTime = std::chrono::steady_clock::now();

std::vector<WindowClass> gClasses;
// Windows: created on the main thread; the timer thread only looks them up under the lock to set
// a pending title.
std::mutex gWindowsMutex;
// A handle is the address of a record, which the unique_ptr keeps fixed as the list changes.
// Changes to the list take the lock; main-thread lookups may go without it, because the list
// changes on that thread.
std::vector<std::unique_ptr<WindowObject>> gWindows;
HWND gFocus = nullptr;

// Held just for work on the queue itself, not while a window procedure or backend hook runs, so
// those are free to post messages.
std::mutex gQueueMutex;
std::deque<MSG> gQueue;

bool OnMainThread() {
    return std::this_thread::get_id() == gMainThread;
}

// A null window accepts every message, and lo and hi both 0 switch the range test off. A message
// posted without a window, such as the one from PostQuitMessage, passes only when no window is
// asked for.
bool Matches(const MSG& m, HWND window, UINT lo, UINT hi) {
    if (window && m.hwnd != window) return false;
    if ((lo || hi) && (m.message < lo || m.message > hi)) return false;
    return true;
}

// Takes (or copies) the first matching message.
bool TakeMessage(MSG* msg, HWND window, UINT lo, UINT hi, bool remove) {
    std::lock_guard lock(gQueueMutex);
    for (auto it = gQueue.begin(); it != gQueue.end(); ++it) {
        if (!Matches(*it, window, lo, hi)) continue;
        // Copied before the erase, which ends the life of the element. A null msg still tests for
        // a message, or removes it.
        if (msg) *msg = *it;
        if (remove) gQueue.erase(it);
        return true;
    }
    return false;
}

void FxBox(const char* text, const char* caption, std::uint32_t style) {
    MessageBox(nullptr, text, caption, style);
}

// Takes no lock itself, since SetWindowText, GetWindowText and PostMessage call it while holding
// gWindowsMutex, and locking that mutex twice would hang. Off the main thread the caller must hold
// it. Null or a stale handle gives null without being read through.
WindowObject* Find(HWND window) {
    for (auto& w : gWindows)
        if (w.get() == window) return w.get();
    return nullptr;
}

} // namespace

// ---- Start ----------------------------------------------------------------------------------------

void PlatformInit() {
    std::call_once(gStarted, [] {
        // Set before the backend starts, so OnMainThread already answers correctly inside Start.
        // Start must not call PlatformInit again: a nested call_once on the same flag does not
        // return.
        gMainThread = std::this_thread::get_id();
        fx::FxSetMessageBox(&FxBox);
        fx::FxSetDebugOutput(&OutputDebugString);
        backend::Start();
    });
}

HINSTANCE GetModuleHandle(const char* name) {
    PlatformInit();
    return name ? nullptr : &gInstance;
}

// ---- Classes and windows ----------------------------------------------------------------------------

WORD RegisterClassEx(const WNDCLASSEX* wc) {
    PlatformInit();
    if (backend::Injected(detail::Op::RegisterClassEx)) return 0;
    if (!wc || (wc->cbSize != kWndClassExSize && wc->cbSize != sizeof(WNDCLASSEX))) return 0;
    if (!wc->lpszClassName || !*wc->lpszClassName || !wc->lpfnWndProc) return 0;
    // Names are unique, so the lookup in CreateWindowEx has one possible answer.
    for (const auto& c : gClasses)
        if (c.name == wc->lpszClassName) return 0;
    gClasses.push_back({wc->lpszClassName, wc->lpfnWndProc});
    // The size is taken after the push, so the first class gets 0xC001; 0 is kept for failure.
    return static_cast<WORD>(0xC000u + gClasses.size());
}

HICON LoadIcon(HINSTANCE, int id) {
    return id == IDI_APPLICATION ? &gApplicationIcon : nullptr;
}
HCURSOR LoadCursor(HINSTANCE, int id) {
    return id == IDC_ARROW ? &gArrowCursor : nullptr;
}
HBRUSH GetStockObject(int id) {
    return id == NULL_BRUSH ? &gNullBrush : nullptr;
}

BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL) {
    if (!rect) return FALSE;
    // Asks for all the bits of WS_CAPTION, which in Win32 combines two styles; one of them alone
    // adds no frame. CreateWindowEx makes the same test, and both must change together or client
    // areas will come out the wrong size.
    if ((style & WS_CAPTION) == WS_CAPTION) {
        rect->left -= kBorderWidth;
        rect->right += kBorderWidth;
        rect->top -= kBorderWidth + kCaptionHeight;
        rect->bottom += kBorderWidth;
    }
    return TRUE;
}

HWND CreateWindowEx(DWORD, const char* className, const char* title, DWORD style, int x, int y, int width,
                    int height, HWND, void*, HINSTANCE, void*) {
    PlatformInit();
    if (backend::Injected(detail::Op::CreateWindowEx)) return nullptr;
    if (!className || width <= 0 || height <= 0) return nullptr;
    const auto cls = std::find_if(gClasses.begin(), gClasses.end(),
                                  [&](const WindowClass& c) { return c.name == className; });
    if (cls == gClasses.end()) return nullptr;
    auto w = std::make_unique<WindowObject>();
    w->className = className;
    w->title = title ? title : "";
    w->style = style;
    w->proc = cls->proc;
    // The frame AdjustWindowRect added comes off again: the client area is what was adjusted.
    RECT client{x, y, x + width, y + height};
    if ((style & WS_CAPTION) == WS_CAPTION) {
        client.left += kBorderWidth;
        client.right -= kBorderWidth;
        client.top += kBorderWidth + kCaptionHeight;
        client.bottom -= kBorderWidth;
    }
    // Fails for a captioned window no larger than its own frame, for example one whose width is
    // just twice kBorderWidth.
    if (client.right <= client.left || client.bottom <= client.top) return nullptr;
    w->client = client;
    // The record joins the list only after the backend accepts it, so a failure leaves nothing to
    // undo. Until then Find does not know the window.
    if (!backend::CreateNativeWindow(*w)) return nullptr;
    HWND h = w.get();
    std::lock_guard lock(gWindowsMutex);
    gWindows.push_back(std::move(w));
    return h;
}

BOOL IsWindow(HWND window) {
    return detail::Alive(window) ? TRUE : FALSE;
}

BOOL DestroyWindow(HWND window) {
    WindowObject* w = Find(window);
    if (!w || w->destroying) return FALSE;
    // Set before WM_DESTROY goes out, so a DestroyWindow call from the procedure returns FALSE
    // instead of recursing. The record stays listed until the end, which keeps the handle usable
    // inside the procedure.
    w->destroying = true;
    if (w->proc) w->proc(window, WM_DESTROY, 0, 0);
    backend::DestroyNativeWindow(*w);
    if (gFocus == window) gFocus = nullptr;
    {
        std::lock_guard lock(gQueueMutex);
        // Done after the procedure has run, so messages it posted to its own window go too. A quit
        // message has no window and stays queued.
        std::erase_if(gQueue, [&](const MSG& m) { return m.hwnd == window; });
    }
    std::lock_guard lock(gWindowsMutex);
    std::erase_if(gWindows, [&](const auto& p) { return p.get() == window; });
    return TRUE;
}

BOOL ShowWindow(HWND window, int command) {
    WindowObject* w = Find(window);
    if (!w) return FALSE;
    const bool was = w->visible;
    const bool show = command != SW_HIDE;
    // The backend hears of real changes only; the return value is the visibility before the call.
    if (show != was) {
        w->visible = show;
        backend::ShowNativeWindow(*w, show);
    }
    return was ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND window) {
    return Find(window) ? TRUE : FALSE;
}

HWND SetFocus(HWND window) {
    WindowObject* w = Find(window);
    if (!w) return nullptr;
    HWND previous = gFocus;
    gFocus = window;
    backend::FocusNativeWindow(*w);
    return previous;
}

BOOL SetWindowText(HWND window, const char* text) {
    const char* t = text ? text : "";
    // Another thread just leaves the title in the record, where a later one replaces it, and wakes
    // the main thread so that ApplyPendingTitles can hand it to the backend.
    if (!OnMainThread()) {
        {
            std::lock_guard lock(gWindowsMutex);
            WindowObject* w = Find(window);
            if (!w) return FALSE;
            w->pendingTitle = std::string(t);
        }
        backend::NoteTitle(t);
        backend::WakeUp();
        return TRUE;
    }
    WindowObject* w;
    {
        std::lock_guard lock(gWindowsMutex);
        w = Find(window);
        if (!w) return FALSE;
        w->title = t;
        // Drops an older title still waiting from another thread, which would otherwise overwrite
        // this newer one at the next ApplyPendingTitles.
        w->pendingTitle.reset();
    }
    backend::NoteTitle(t);
    backend::TitleChanged(*w);
    return TRUE;
}

int GetWindowText(HWND window, char* text, int size) {
    std::lock_guard lock(gWindowsMutex);
    WindowObject* w = Find(window);
    if (!w || !text || size <= 0) return 0;
    // A waiting title counts as the current one, so a thread reads back what it has just set.
    const std::string& t = w->pendingTitle ? *w->pendingTitle : w->title;
    // One byte is kept for the ending zero: with size 4, "Lumora" is cut to "Lum" and the result
    // is 3.
    const std::size_t n = std::min(t.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(text, t.data(), n);
    text[n] = '\0';
    return static_cast<int>(n);
}

BOOL GetClientRect(HWND window, RECT* rect) {
    WindowObject* w = Find(window);
    if (!w || !rect) return FALSE;
    *rect = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    return TRUE;
}

BOOL ClientToScreen(HWND window, POINT* point) {
    WindowObject* w = Find(window);
    if (!w || !point) return FALSE;
    // Asks the backend rather than using the client rectangle, which holds the position at
    // creation.
    const POINT o = backend::ClientOrigin(*w);
    point->x += o.x;
    point->y += o.y;
    return TRUE;
}

int GetSystemMetrics(int index) {
    PlatformInit();
    if (index == SM_CXSCREEN) return backend::ScreenWidth();
    if (index == SM_CYSCREEN) return backend::ScreenHeight();
    return 0;
}

// ---- Queue --------------------------------------------------------------------------------------

BOOL PeekMessage(MSG* msg, HWND window, UINT lo, UINT hi, UINT remove) {
    detail::ApplyPendingTitles();
    backend::PumpInput();
    return TakeMessage(msg, window, lo, hi, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL GetMessage(MSG* msg, HWND window, UINT lo, UINT hi) {
    MSG m;
    for (;;) {
        detail::ApplyPendingTitles();
        backend::PumpInput();
        // The queue is tried before each wait, so a message already there is returned without
        // blocking. One that fails the filter stays queued and the loop goes on.
        if (TakeMessage(&m, window, lo, hi, true)) break;
        backend::WaitInput();
    }
    if (msg) *msg = m;
    // The quit message is still copied out, so the caller can read the exit code from wParam.
    return m.message == WM_QUIT ? FALSE : TRUE;
}

LRESULT DispatchMessage(const MSG* msg) {
    if (!msg || !msg->hwnd) return 0;
    // The window may have been destroyed since the caller took the message, hence the new lookup.
    WindowObject* w = Find(msg->hwnd);
    if (!w || !w->proc) return 0;
    return w->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL WaitMessage() {
    for (;;) {
        detail::ApplyPendingTitles();
        backend::PumpInput();
        // Any queued message ends the wait, including one that was peeked at and left there.
        if (!detail::QueueEmpty()) return TRUE;
        backend::WaitInput();
    }
}

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window) {
        // Held for the lookup alone and released before the message is queued, so the two mutexes
        // are not held together here.
        std::lock_guard lock(gWindowsMutex);
        if (!Find(window)) return FALSE;
    }
    MSG m;
    m.hwnd = window;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = GetTickCount();
    detail::PostToQueue(m);
    // The main thread may be blocked in WaitInput and would not notice the new message. When it
    // posts to itself it is not waiting, so no wake-up is needed.
    if (!OnMainThread()) backend::WakeUp();
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    // Widening through a signed type keeps a negative exit code such as -1 intact when wParam is
    // converted back.
    PostMessage(nullptr, WM_QUIT, static_cast<WPARAM>(static_cast<std::intptr_t>(exitCode)), 0);
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowObject* w = Find(window);
    // Calls the procedure at once on the caller's thread, past the queue. Dialog records have no
    // window procedure, so they answer 0.
    if (!w || !w->proc) return 0;
    return w->proc(window, message, wParam, lParam);
}

LRESULT DefWindowProc(HWND window, UINT message, WPARAM, LPARAM) {
    // Closing leads to DestroyWindow, which sends WM_DESTROY to the same procedure before this
    // call returns.
    if (message == WM_CLOSE) DestroyWindow(window);
    return 0;
}

// ---- Dialog -------------------------------------------------------------------------------------

INT_PTR DialogBoxParam(HINSTANCE, int templateId, HWND, DLGPROC proc, LPARAM initParam) {
    PlatformInit();
    const DialogTemplate* t = FindDialogResource(templateId);
    if (!t || !proc) {
        backend::DialogEnded(templateId, nullptr, -1);
        return -1;
    }
    auto d = std::make_unique<WindowObject>();
    d->dialog = true;
    d->title = t->title;
    d->dialogTemplate = t;
    d->dialogProc = proc;
    WindowObject* dialog = d.get();
    {
        // Listed before the dialog runs, because EndDialog and IsDlgButtonChecked find it by
        // handle. The record is freed before this function returns, so the dialog procedure must
        // read the check boxes while the dialog is still up.
        std::lock_guard lock(gWindowsMutex);
        gWindows.push_back(std::move(d));
    }
    const INT_PTR result = backend::RunDialog(*dialog, initParam);
    backend::DialogEnded(templateId, dialog, result);
    std::lock_guard lock(gWindowsMutex);
    std::erase_if(gWindows, [&](const auto& p) { return p.get() == dialog; });
    return result;
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
    WindowObject* w = Find(dialog);
    if (!w || !w->dialog) return FALSE;
    // Just marks the dialog; the backend's loop does the ending. From here on SendDialogCommand
    // ignores further commands, and another EndDialog would replace the result.
    w->dialogEnded = true;
    w->dialogResult = result;
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    return detail::DialogChecked(dialog, id) ? 1u : 0u;
}

// ---- Message boxes, timer, time, debugger -----------------------------------------------------------

int MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    PlatformInit();
    return backend::ShowMessageBox(detail::Alive(owner) ? owner : nullptr, text ? text : "", caption, type);
}

MMRESULT timeSetEvent(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags) {
    PlatformInit();
    if (backend::Injected(detail::Op::TimeSetEvent)) return 0;
    // Refuses a zero delay and flags other than TIME_PERIODIC; 0 means that no timer was started.
    if (!callback || delay == 0 || (flags & ~TIME_PERIODIC) != 0) return 0;
    return backend::StartTimer(delay, resolution, callback, user, flags);
}

MMRESULT timeKillEvent(UINT timerId) {
    return backend::KillTimer(timerId);
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (!frequency) return FALSE;
    if (!backend::HasPerformanceCounter()) {
        frequency->QuadPart = 0;
        return FALSE;
    }
    // Ticks per second of the clock QueryPerformanceCounter reads: a period of 1/1000000000 gives
    // 1000000000. Both must use the same clock or computed times will be wrong.
    frequency->QuadPart = std::chrono::steady_clock::period::den / std::chrono::steady_clock::period::num;
    return TRUE;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
    if (!count || !backend::HasPerformanceCounter()) return FALSE;
    count->QuadPart = std::chrono::steady_clock::now().time_since_epoch().count();
    return TRUE;
}

DWORD GetTickCount() {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - gStartTime);
    // Keeps the low 32 bits, so the count wraps to 0 after about 49.7 days; an unsigned difference
    // of two readings stays right across one wrap.
    return static_cast<DWORD>(static_cast<std::uint64_t>(ms.count()));
}

void Sleep(DWORD milliseconds) {
    if (milliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void OutputDebugString(const char* text) {
    backend::DebugOutput(text ? text : "");
}

// ---- Shared bookkeeping ---------------------------------------------------------------------------

namespace detail {

bool Alive(HWND window) {
    return window && Find(window) != nullptr;
}

HWND MainWindow() {
    for (auto& w : gWindows)
        if (!w->dialog && !w->destroying) return w.get();
    return nullptr;
}

void ApplyPendingTitles() {
    // The changed windows are collected under the lock and reported after it is released, so
    // TitleChanged may call GetWindowText, which takes the same mutex.
    std::vector<WindowObject*> changed;
    {
        std::lock_guard lock(gWindowsMutex);
        for (auto& w : gWindows) {
            if (!w->pendingTitle) continue;
            w->title = std::move(*w->pendingTitle);
            // Moving the string out leaves the optional set, so without the reset the title would
            // be applied again on the next pass.
            w->pendingTitle.reset();
            changed.push_back(w.get());
        }
    }
    for (WindowObject* w : changed)
        backend::TitleChanged(*w);
}

void PostToQueue(const MSG& msg) {
    std::lock_guard lock(gQueueMutex);
    gQueue.push_back(msg);
}

bool QueueEmpty() {
    std::lock_guard lock(gQueueMutex);
    return gQueue.empty();
}

void SendDialogCommand(HWND dialog, int id) {
    WindowObject* w = Find(dialog);
    if (!w || !w->dialog || w->dialogEnded) return;
    for (const DialogItem& item : w->dialogTemplate->items) {
        if (item.id != id || item.kind != DialogItemKind::AutoCheckBox) continue;
        // The list holds the ids that are checked: a present id is removed, a missing one added.
        // This happens before the procedure runs, so IsDlgButtonChecked already gives the new
        // state there. Other ids skip the toggle and just send the command.
        auto it = std::find(w->checked.begin(), w->checked.end(), id);
        if (it == w->checked.end())
            w->checked.push_back(id);
        else
            w->checked.erase(it);
        break;
    }
    w->dialogProc(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0), 0);
}

bool DialogChecked(HWND dialog, int id) {
    WindowObject* w = Find(dialog);
    return w && w->dialog && std::find(w->checked.begin(), w->checked.end(), id) != w->checked.end();
}

void ResetCommon() {
    {
        std::lock_guard lock(gWindowsMutex);
        // Native windows go before their records, and no WM_DESTROY is sent. The hook runs under
        // gWindowsMutex here, so it must not call anything that takes that lock.
        for (auto& w : gWindows)
            backend::DestroyNativeWindow(*w);
        gWindows.clear();
    }
    // The started flag and main thread id are kept, so PlatformInit does not start the backend
    // again, but window classes must be registered anew.
    gClasses.clear();
    gFocus = nullptr;
    {
        std::lock_guard lock(gQueueMutex);
        gQueue.clear();
    }
    ResetDirectDraw();
    ResetGdi();
}

int LiveWindows() {
    std::lock_guard lock(gWindowsMutex);
    return static_cast<int>(gWindows.size());
}

} // namespace detail
} // namespace platform
