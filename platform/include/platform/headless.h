// Lumora platform layer — test controls of the headless backend (lumora_platform_headless).
//
// A test sets up the screen, the display's format, the dialog's answer, the input messages and
// any failures, runs the real program code, then reads what came out: message boxes, titles,
// debugger lines and presented frames. HeadlessReset returns everything to the defaults below and
// frees every window, DirectDraw object, bitmap, context and timer; call it at the start of each
// test. None of these functions exists in the sdl backend.
//
// Defaults: screen 1024 x 768, display 565, dialog answer OK with no box clicked, no input
// script, no failures, a performance counter present, ShowWindow activates, timers test-ticked.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ddraw.h"
#include "platform/platform.h"

namespace platform {

void HeadlessReset();

// ---- Screen and display -------------------------------------------------------------------------

enum class HeadlessDisplay {
    Rgb565, // 16 bits, green mask 0x07E0
    Rgb555, // 16 bits, green mask 0x03E0
    Rgb32,  // 32 bits, a depth the demo refuses
};
void HeadlessSetScreenSize(int width, int height);
void HeadlessSetDisplay(HeadlessDisplay display);
// Whether QueryPerformanceFrequency / QueryPerformanceCounter report a counter.
void HeadlessSetPerformanceCounter(bool present);
// Whether showing a window posts WM_ACTIVATEAPP(1) (default true).
void HeadlessSetActivateOnShow(bool activate);

// ---- Dialog -------------------------------------------------------------------------------------

// The control ids "clicked" in the dialog after WM_INITDIALOG, in order, each sent as
// WM_COMMAND(MAKEWPARAM(id, 0)); check-box ids also toggle the box. When the list is used up and
// the procedure has not ended the dialog, IDCANCEL follows (the user pressed Escape).
// Default {IDOK}.
void HeadlessSetDialogScript(std::vector<int> controlIds);

struct HeadlessDialogRecord {
    int templateId = 0;
    std::string title;             // of the template; empty when the template is unknown
    INT_PTR result = 0;            // what DialogBoxParam returned
    std::vector<int> checkedBoxes; // ids of the check boxes checked when it ended
};
std::vector<HeadlessDialogRecord> HeadlessDialogs();

// ---- Input script -------------------------------------------------------------------------------

// One scripted message for the main window (the first window created; hwnd of the MSG). It is
// posted when the program looks at its queue (PeekMessage, GetMessage, WaitMessage) once at
// least `afterFrames` frames have been presented, counted from HeadlessReset. A program that
// waits for a message (WaitMessage / GetMessage on an empty queue) gets the next entry at once,
// whatever its frame count: time passes while it sleeps.
struct HeadlessInput {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    int afterFrames = 0;
};
void HeadlessSetInput(std::vector<HeadlessInput> script);
// Convenience: a WM_KEYDOWN of `key` (lParam: repeat count 1; with `repeat`, bit 30 set as an
// auto-repeat has it).
HeadlessInput HeadlessKey(WPARAM key, int afterFrames = 0, bool repeat = false);

// When the script is used up and the program would wait for ever (an empty queue in
// WaitMessage / GetMessage), or has presented kHeadlessFrameLimit frames after the script ended,
// the backend posts WM_CLOSE to the main window so the program ends its normal way, and notes it
// here. With no window left it posts WM_QUIT.
constexpr int kHeadlessFrameLimit = 100000;
bool HeadlessStarved();

// ---- Failure injection --------------------------------------------------------------------------

// The operations that can be made to fail. Each is counted from HeadlessReset over every call,
// whichever object it is called on.
enum class HeadlessOp {
    RegisterClassEx,     // answers 0
    CreateWindowEx,      // answers null
    DirectDrawCreate,    // the demo's silent end
    QueryInterface,      // error 1
    SetCooperativeLevel, // error 2 (the first call)
    GetCaps,             // error 3
    CreateSurface,       // primary #1 = error 4, back buffer #2 = 5, background #3 = 10, sprite #4
    CreateClipper,       // error 7
    SetHWnd,             // error 8
    SetClipper,          // error 9
    GetPixelFormat,
    Lock,      // any surface's Lock (also the locks the effect library takes)
    GetDC,     // #1 is the background's picture copy: error 11
    LoadImage, // each load tries the resources first, then the file: 2 calls a picture
    CreateCompatibleDC,
    TimeSetEvent, // answers 0
};
// Calls number nth, nth + 1, ..., nth + times - 1 of `op` fail with `result` (times < 0: every call
// from nth on). Operations answering a handle or a count ignore `result`. Error 6 comes from
// HeadlessSetDisplay(Rgb32); error 11 also from a working directory without "back.bmp".
void HeadlessFail(HeadlessOp op, int nth, HRESULT result = fx::DDERR_GENERIC, int times = 1);
// How many calls of `op` were made since HeadlessReset.
int HeadlessCallCount(HeadlessOp op);

// ---- Recorded output ----------------------------------------------------------------------------

struct HeadlessMessageBox {
    HWND owner = nullptr;
    std::string text;
    std::string caption; // as shown: "Error" when the caller gave none
    bool captionGiven = false;
    UINT type = 0;
};
std::vector<HeadlessMessageBox> HeadlessMessageBoxes();
// Called inside each MessageBox while it is "open" (before it returns), e.g. to tick the timer.
void HeadlessOnMessageBox(std::function<void(const HeadlessMessageBox&)> hook);

// Every SetWindowText, in order (thread-safe).
std::vector<std::string> HeadlessTitles();
// Every OutputDebugString text, in order, also the effect library's (thread-safe).
std::vector<std::string> HeadlessDebugLines();

// The client area of the clipper's window after a Blt to the primary surface.
struct HeadlessFrame {
    int width = 0;
    int height = 0;
    int format = 0;                    // 565 or 555
    std::vector<std::uint16_t> pixels; // width × height, rows top to bottom
};
int HeadlessFrameCount();
HeadlessFrame HeadlessLastFrame();

// ---- Objects and timers -------------------------------------------------------------------------

// Live (created and not yet freed) objects of each kind, to check a teardown.
struct HeadlessLiveObjects {
    int windows = 0;
    int directDraws = 0;
    int surfaces = 0;
    int clippers = 0;
    int bitmaps = 0;
    int memoryContexts = 0;
    int timers = 0;
};
HeadlessLiveObjects HeadlessLive();

// An off-screen surface (one reference, like CreateSurface's) over the caller's 16-bit pixels in
// the display's format: width × height, `pitch` bytes a row (even, at least 2 × width). The
// memory must outlive the surface. Lets a test put guard bytes around what GDI and the effect
// library draw into. Null for bad arguments.
IDirectDrawSurface* HeadlessWrapSurface(std::uint16_t* pixels, int width, int height, int pitch);

struct HeadlessTimer {
    UINT id = 0;
    UINT delay = 0;
    UINT resolution = 0;
    UINT flags = 0;
};
std::vector<HeadlessTimer> HeadlessTimers();
// Runs each live timer's callback `ticks` times on the calling thread, in creation order (a
// one-shot timer fires once and is gone). Timers never fire by themselves, unless made real:
void HeadlessTickTimers(int ticks = 1);
// With `real`, timers created from now on run as on the desktop: each on its own thread, firing
// every delay / delayDivisor milliseconds until killed (a one-shot timer fires once; its record
// lasts until it is killed). They are not in HeadlessTimers() nor ticked by HeadlessTickTimers,
// but count in HeadlessLive(). timeKillEvent stops and joins the thread (from the timer's own
// callback it lets it end). HeadlessReset stops them all and returns to test-ticked timers.
void HeadlessSetRealTimers(bool real, unsigned delayDivisor = 1);

} // namespace platform
