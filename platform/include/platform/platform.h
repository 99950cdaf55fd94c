// Lumora platform layer — the window-system vocabulary the demo is written in.
//
// A small stand-in of our own for the desktop services the demo calls: windows and their message
// queue, the modal options dialog, message boxes, the periodic timer, the performance counter,
// Sleep and the debugger output. Names and values follow the classic desktop API so the demo reads
// like its design; only the operations the demo uses exist. Two backends implement the layer:
// `lumora_platform_sdl` (a real window through SDL2) and `lumora_platform_headless` (scripted
// input and recorded output for tests, see headless.h). Link exactly one of them.
//
// Threads: everything runs on the program's main thread except the timer callbacks, which run on
// the timer's own thread; from there SetWindowText, PostMessage and OutputDebugString are safe.
//
// The layer starts itself on first use (PlatformInit); starting it routes the effect library's
// message boxes and debug lines (fx::FxSetMessageBox / fx::FxSetDebugOutput) to MessageBox and
// OutputDebugString below.
#pragma once

#include <cstdint>

#include "fx/surface.h"

namespace platform {

// ---- Basic types --------------------------------------------------------------------------------

using fx::HRESULT;
using fx::RECT;
using BOOL = std::int32_t;
using UINT = std::uint32_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using WORD = std::uint16_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using INT_PTR = std::intptr_t;
using DWORD_PTR = std::uintptr_t;
using MMRESULT = std::uint32_t;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

struct POINT {
    LONG x = 0;
    LONG y = 0;
};

// 64-bit counter value of QueryPerformanceCounter / QueryPerformanceFrequency.
struct LARGE_INTEGER {
    std::int64_t QuadPart = 0;
};

// Opaque handles. Null is "no object".
struct InstanceObject;
struct WindowObject;
struct IconObject;
struct CursorObject;
struct GdiObject;
using HINSTANCE = InstanceObject*;
using HWND = WindowObject*;
using HICON = IconObject*;
using HCURSOR = CursorObject*;
using HBRUSH = GdiObject*;

constexpr WORD LOWORD(DWORD_PTR v) {
    return static_cast<WORD>(v & 0xFFFFu);
}
constexpr WORD HIWORD(DWORD_PTR v) {
    return static_cast<WORD>((v >> 16) & 0xFFFFu);
}
constexpr WPARAM MAKEWPARAM(WORD low, WORD high) {
    return static_cast<WPARAM>(low) | (static_cast<WPARAM>(high) << 16);
}
constexpr LPARAM MAKELPARAM(WORD low, WORD high) {
    return static_cast<LPARAM>(static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16));
}
// Resource identifiers are plain numbers here.
constexpr int MAKEINTRESOURCE(int id) {
    return id;
}

// ---- Messages -----------------------------------------------------------------------------------

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002; // sent by DestroyWindow, before the window is gone
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;       // the close button; DefWindowProc destroys the window
constexpr UINT WM_QUIT = 0x0012;        // posted by PostQuitMessage; GetMessage returns 0 for it
constexpr UINT WM_ACTIVATEAPP = 0x001C; // wParam 1: the program became active, 0: inactive
constexpr UINT WM_KEYDOWN =
    0x0100; // wParam virtual key; lParam bits 0-15 repeat count, bit 30 1 on auto-repeat
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;   // LOWORD(wParam) control id, HIWORD notification (0)
constexpr UINT WM_MOUSEMOVE = 0x0200; // lParam MAKELPARAM(x, y) in client coordinates
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_USER = 0x0400;

// One queued message.
struct MSG {
    HWND hwnd = nullptr; // null: a message for the thread (WM_QUIT)
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0; // GetTickCount when it was posted
    POINT pt;
};

// ---- Virtual keys -------------------------------------------------------------------------------

constexpr WPARAM VK_BACK = 0x08;
constexpr WPARAM VK_TAB = 0x09;
constexpr WPARAM VK_RETURN = 0x0D;
constexpr WPARAM VK_SHIFT = 0x10;
constexpr WPARAM VK_CONTROL = 0x11;
constexpr WPARAM VK_MENU = 0x12;
constexpr WPARAM VK_ESCAPE = 0x1B;
constexpr WPARAM VK_SPACE = 0x20;
constexpr WPARAM VK_LEFT = 0x25;
constexpr WPARAM VK_UP = 0x26;
constexpr WPARAM VK_RIGHT = 0x27;
constexpr WPARAM VK_DOWN = 0x28;
// Digits and letters are their upper-case character codes: '0'..'9', 'A'..'Z'.
constexpr WPARAM VK_F1 = 0x70;
constexpr WPARAM VK_F2 = 0x71;
constexpr WPARAM VK_F3 = 0x72;
constexpr WPARAM VK_F4 = 0x73;
constexpr WPARAM VK_F5 = 0x74;
constexpr WPARAM VK_F6 = 0x75;
constexpr WPARAM VK_F7 = 0x76;
constexpr WPARAM VK_F8 = 0x77;
constexpr WPARAM VK_F9 = 0x78;
constexpr WPARAM VK_F10 = 0x79;
constexpr WPARAM VK_F11 = 0x7A;
constexpr WPARAM VK_F12 = 0x7B;

// ---- Windows ------------------------------------------------------------------------------------

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

// Class styles.
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;

// Window styles.
constexpr DWORD WS_POPUP = 0x80000000u;
constexpr DWORD WS_CAPTION = 0x00C00000u; // a title bar and a thin border
constexpr DWORD WS_SYSMENU = 0x00080000u;

// ShowWindow commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOW = 5;

// GetSystemMetrics indices.
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;

// LoadIcon / LoadCursor / GetStockObject identifiers.
constexpr int IDI_APPLICATION = 32512;
constexpr int IDC_ARROW = 32512;
constexpr int NULL_BRUSH = 5;

// Size the demo puts in WNDCLASSEX::cbSize. It names the record's layout version; the record is
// larger on 64-bit hosts because it holds pointers, and sizeof(WNDCLASSEX) is accepted as well.
constexpr UINT kWndClassExSize = 48;

struct WNDCLASSEX {
    UINT cbSize = 0;
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    HINSTANCE hInstance = nullptr;
    HICON hIcon = nullptr;
    HCURSOR hCursor = nullptr;
    HBRUSH hbrBackground = nullptr;
    const char* lpszMenuName = nullptr;
    const char* lpszClassName = nullptr;
    HICON hIconSm = nullptr;
};

// Frame sizes AdjustWindowRect adds for WS_CAPTION: a 1-pixel border all round and a caption bar
// above the client area. CreateWindowEx takes them off again, so the client area is exactly the
// rectangle that was adjusted.
constexpr LONG kBorderWidth = 1;
constexpr LONG kCaptionHeight = 22;

// Starts the platform (idempotent; every entry point below also starts it on first use).
void PlatformInit();

// The program's own instance (name must be null).
HINSTANCE GetModuleHandle(const char* name);

// Registers a window class; returns a non-zero atom, or 0 when cbSize, the name or the procedure
// is missing or the class exists already.
WORD RegisterClassEx(const WNDCLASSEX* wc);
HICON LoadIcon(HINSTANCE instance, int id);
HCURSOR LoadCursor(HINSTANCE instance, int id);
HBRUSH GetStockObject(int id);

// Creates a top-level window of a registered class at the window rectangle (x, y, width, height;
// the frame of AdjustWindowRect included). The window starts hidden. Returns null on failure.
HWND CreateWindowEx(DWORD exStyle, const char* className, const char* title, DWORD style, int x, int y,
                    int width, int height, HWND parent, void* menu, HINSTANCE instance, void* param);
// Sends WM_DESTROY to the window procedure, then removes the window. FALSE for no window.
BOOL DestroyWindow(HWND window);
// TRUE while `window` names a live window.
BOOL IsWindow(HWND window);
// Shows or hides; returns whether it was visible before. Showing the main window makes the
// program active: a WM_ACTIVATEAPP(1) is posted.
BOOL ShowWindow(HWND window, int command);
BOOL UpdateWindow(HWND window);
// Gives the keyboard focus to the window; returns the window that had it.
HWND SetFocus(HWND window);
// Sets the title; safe from the timer's thread (the change reaches the window on the main thread
// without waiting for it).
BOOL SetWindowText(HWND window, const char* text);
// Copies the title (at most size - 1 characters and a terminating zero); returns its length.
int GetWindowText(HWND window, char* text, int size);
// The client area: (0, 0, width, height).
BOOL GetClientRect(HWND window, RECT* rect);
// Turns a client point into screen coordinates.
BOOL ClientToScreen(HWND window, POINT* point);
// Widens a client rectangle by the frame of `style` (WS_CAPTION: kBorderWidth, kCaptionHeight).
BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu);
// SM_CXSCREEN / SM_CYSCREEN: the screen size in pixels; 0 for other indices.
int GetSystemMetrics(int index);

// ---- Message queue ------------------------------------------------------------------------------

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

// Looks for a message (window null: any; min = max = 0: any number); TRUE and a copy when there is
// one. Input waiting in the backend is taken into the queue first.
BOOL PeekMessage(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT remove);
// Takes the next message, waiting for one. Returns 0 for WM_QUIT, else non-zero.
BOOL GetMessage(MSG* msg, HWND window, UINT filterMin, UINT filterMax);
// Calls the procedure of msg->hwnd; returns its result (0 for thread messages).
LRESULT DispatchMessage(const MSG* msg);
// Blocks until a message is waiting.
BOOL WaitMessage();
// Appends a message for `window` (null: the thread) to the queue; thread-safe.
BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Posts WM_QUIT with `exitCode` as wParam.
void PostQuitMessage(int exitCode);
// Calls the window's procedure at once, bypassing the queue.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Default handling: WM_CLOSE destroys the window; everything else answers 0.
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// ---- Dialog -------------------------------------------------------------------------------------

// Control ids of push buttons, and MessageBox answers.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

// Runs the modal dialog of resource `templateId` (see resources.h): the procedure gets
// WM_INITDIALOG (lParam = initParam), then WM_COMMAND(LOWORD = control id) for each button press
// or check-box click, until it calls EndDialog. Returns the EndDialog value; 0 (as if cancelled)
// when there is no display to show it on; -1 for an unknown template.
INT_PTR DialogBoxParam(HINSTANCE instance, int templateId, HWND owner, DLGPROC proc, LPARAM initParam);
// Ends the dialog `dialog` with `result` once its procedure returns.
BOOL EndDialog(HWND dialog, INT_PTR result);
// State of an automatic check box of a running dialog (1 checked, 0 not).
UINT IsDlgButtonChecked(HWND dialog, int id);

// ---- Message boxes ------------------------------------------------------------------------------

constexpr UINT MB_OK = 0x00000000u;
constexpr UINT MB_ICONERROR = 0x00000010u; // also fx::kFxMessageError
constexpr UINT MB_ICONWARNING = 0x00000030u;
constexpr UINT MB_ICONINFORMATION = 0x00000040u;

// A modal box with an OK button; returns IDOK when it is closed. A null caption shows "Error".
int MessageBox(HWND owner, const char* text, const char* caption, UINT type);

// ---- Timer --------------------------------------------------------------------------------------

constexpr UINT TIME_ONESHOT = 0x0000;
constexpr UINT TIME_PERIODIC = 0x0001;
constexpr MMRESULT TIMERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;

using LPTIMECALLBACK = void (*)(UINT timerId, UINT message, DWORD_PTR user, DWORD_PTR reserved1,
                                DWORD_PTR reserved2);

// Calls `callback(id, 0, user, 0, 0)` every `delay` ms (TIME_PERIODIC) or once (TIME_ONESHOT) on
// the timer's own thread. Returns the timer id (non-zero), or 0 on failure.
MMRESULT timeSetEvent(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags);
// Stops the timer and waits until its thread has ended (a callback running now finishes first).
// MMSYSERR_INVALPARAM for an unknown id (0 included).
MMRESULT timeKillEvent(UINT timerId);

// ---- Time and debugger output -------------------------------------------------------------------

// Counts per second of the high-resolution counter; FALSE (and 0) when there is none.
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
// The counter now; FALSE when there is none.
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
// Milliseconds since the platform started, wrapping at 2^32.
DWORD GetTickCount();
// Gives up the time slice (0) or sleeps `milliseconds`.
void Sleep(DWORD milliseconds);
// One diagnostic text for the debugger (sdl: stderr; headless: recorded).
void OutputDebugString(const char* text);

} // namespace platform
