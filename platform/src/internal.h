// Lumora platform layer — the part both backends share, and the hooks each backend supplies.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ddraw.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "platform/resources.h"

namespace platform {

// Base of every GDI object a handle can name (brushes, bitmaps).
struct GdiObject {
    virtual ~GdiObject() = default;
};

// A window: top-level main window or a running dialog.
struct WindowObject {
    std::string className;
    std::string title;
    DWORD style = 0;
    WNDPROC proc = nullptr;
    RECT client; // client area in screen coordinates, as created
    bool visible = false;
    bool dialog = false;
    bool destroying = false;
    // Dialogs only.
    const DialogTemplate* dialogTemplate = nullptr;
    DLGPROC dialogProc = nullptr;
    bool dialogEnded = false;
    INT_PTR dialogResult = 0;
    std::vector<int> checked; // ids of checked automatic check boxes
    // Title set from another thread, applied on the main thread.
    std::optional<std::string> pendingTitle;
    void* native = nullptr; // the backend's own window record
};

namespace detail {

using Op = HeadlessOp;

// Window bookkeeping (common).
bool Alive(HWND window);          // main thread
HWND MainWindow();                // the first non-dialog window alive, or null
void ApplyPendingTitles();        // main thread
void PostToQueue(const MSG& msg); // any thread
bool QueueEmpty();
void SendDialogCommand(HWND dialog, int id); // toggles an automatic check box, sends WM_COMMAND
bool DialogChecked(HWND dialog, int id);

// Frees every window, DirectDraw object, GDI object and queued message (headless reset).
void ResetCommon();
void ResetDirectDraw();
void ResetGdi();
int LiveWindows();
int LiveDirectDraws();
int LiveSurfaces();
int LiveClippers();
int LiveBitmaps();
int LiveMemoryContexts();

// A GDI context over a locked surface's pixels (bits 16 or 32, format 565 / 555 for 16).
HDC CreateSurfaceDC(void* pixels, int pitch, int width, int height, int bits, int format);
void DestroySurfaceDC(HDC dc);
// An off-screen surface over caller-owned 16-bit pixels of the display format (headless tests).
IDirectDrawSurface* WrapSurface(std::uint16_t* pixels, int width, int height, int pitch);

// 16-bit pixels of the display format.
int DisplayFormat16(); // 565 or 555 (565 when the display is 32-bit)

} // namespace detail

// Hooks each backend implements.
namespace backend {

void Start();     // once, from PlatformInit on the main thread
void PumpInput(); // takes pending input into the queue (main thread)
void WaitInput(); // returns once input may be waiting (main thread)
void WakeUp();    // makes WaitInput return; any thread
// Failure injection: the result a call of `op` must give, if it must fail. Counts the call.
std::optional<HRESULT> Injected(detail::Op op);

int ScreenWidth();
int ScreenHeight();
int DisplayBits();        // 16 or 32
int DisplayGreenMask16(); // 0x07E0 or 0x03E0 for a 16-bit display
bool HasPerformanceCounter();

bool CreateNativeWindow(WindowObject& window); // false: CreateWindowEx fails
void DestroyNativeWindow(WindowObject& window);
void ShowNativeWindow(WindowObject& window, bool show);
void FocusNativeWindow(WindowObject& window);
void TitleChanged(WindowObject& window); // main thread, after window.title changed
void NoteTitle(const char* text);        // any thread, at each SetWindowText
POINT ClientOrigin(const WindowObject& window);

// The dialog's modal loop: sends WM_INITDIALOG, then commands until EndDialog; returns its value.
INT_PTR RunDialog(WindowObject& dialog, LPARAM initParam);
// Records the end of a dialog (dialog null: the template was unknown).
void DialogEnded(int templateId, const WindowObject* dialog, INT_PTR result);
int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT type);
void DebugOutput(const char* text); // any thread

// Shows the client area of `window` from the display: `pixels` is the top-left pixel of the
// visible part (x, y within the client area), w × h pixels, `pitch` bytes a row.
void Present(WindowObject& window, const void* pixels, int pitch, int x, int y, int w, int h, int bits,
             int format);

MMRESULT StartTimer(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags);
MMRESULT KillTimer(UINT id);
int LiveTimers();

} // namespace backend

} // namespace platform
