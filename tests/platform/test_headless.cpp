// The platform layer through its headless backend: windows and messages, the dialog, message
// boxes, the timer, the DirectDraw objects and the display.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "fx/fx.h"
#include "platform/ddraw.h"
#include "platform/gdi.h"
#include "platform/headless.h"
#include "platform/resources.h"

using namespace platform;

namespace {

// Messages the test window procedure saw, in order.
std::vector<MSG> gSeen;

// Records each message before acting on it, so the list also holds those that destroy the window.
// The quit code 7 is an arbitrary mark that a test can recognise when its loop ends.
LRESULT RecordingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    MSG msg;
    msg.hwnd = w;
    msg.message = m;
    msg.wParam = wp;
    msg.lParam = lp;
    gSeen.push_back(msg);
    if (m == WM_DESTROY) PostQuitMessage(7);
    return DefWindowProc(w, m, wp, lp);
}

// The backend's state and gSeen outlive a single test, so both are cleared before each one; the
// reset afterwards leaves nothing behind for whatever runs next.
class Headless : public ::testing::Test {
  protected:
    void SetUp() override {
        HeadlessReset();
        gSeen.clear();
    }
    void TearDown() override { HeadlessReset(); }

    // The demo's window: a 640 x 480 client area centred on the screen.
    HWND MakeWindow() {
        WNDCLASSEX wc;
        wc.cbSize = kWndClassExSize;
        wc.lpfnWndProc = RecordingProc;
        wc.lpszClassName = "Blit Mode";
        EXPECT_NE(RegisterClassEx(&wc), 0);
        RECT r;
        // On the 1024 x 768 screen this gives left 512 - 320 = 192 and top 384 - 240 = 144, the
        // numbers that later tests use for the client area.
        r.left = GetSystemMetrics(SM_CXSCREEN) / 2 - 320;
        r.top = GetSystemMetrics(SM_CYSCREEN) / 2 - 240;
        r.right = r.left + 640;
        r.bottom = r.top + 480;
        // Grows the rectangle by the caption and borders, so that the client area and not the
        // whole window is 640 x 480. FALSE means no menu.
        AdjustWindowRect(&r, WS_CAPTION, FALSE);
        // May return null, which the test of failing window creation relies on; callers that need
        // the window must check it.
        return CreateWindowEx(0, "Blit Mode", "Blit Mode", WS_CAPTION, r.left, r.top, r.right - r.left,
                              r.bottom - r.top, nullptr, nullptr, GetModuleHandle(nullptr), nullptr);
    }
    // Runs a message loop the way the demo does; each idle turn "draws" one frame through `frame`.
    WPARAM Loop(const std::function<void()>& frame) {
        for (;;) {
            MSG m;
            // The message is only looked at here and stays queued for GetMessage, which returns 0
            // for WM_QUIT. The quit code then comes back in wParam.
            if (PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE)) {
                if (!GetMessage(&m, nullptr, 0, 0)) return m.wParam;
                DispatchMessage(&m);
            } else {
                frame();
            }
        }
    }
};

// Checks that MakeWindow's arithmetic and AdjustWindowRect agree: the client area must have the
// asked size and start at the centred origin, in spite of the caption.
TEST_F(Headless, WindowHasACentredClientAreaOfTheAskedSize) {
    HWND w = MakeWindow();
    ASSERT_NE(w, nullptr);
    RECT c;
    ASSERT_TRUE(GetClientRect(w, &c));
    EXPECT_EQ(c.right, 640);
    EXPECT_EQ(c.bottom, 480);
    POINT o;
    ASSERT_TRUE(ClientToScreen(w, &o));
    EXPECT_EQ(o.x, 192); // 1024 x 768 screen
    EXPECT_EQ(o.y, 144);
    char title[32];
    // The returned length leaves out the terminating zero: "Blit Mode" has 9 characters.
    EXPECT_EQ(GetWindowText(w, title, sizeof title), 9);
    EXPECT_STREQ(title, "Blit Mode");
}

TEST_F(Headless, ScriptedInputReachesTheWindowInOrderAndCloseEndsTheLoop) {
    HWND w = MakeWindow();
    ShowWindow(w, SW_SHOW);
    // The script holds a key press, its auto-repeat, and entries tied to later frame counts. The
    // first message expected below, WM_ACTIVATEAPP with 1, is not part of it.
    HeadlessSetInput({HeadlessKey(VK_F1),
                      HeadlessKey(VK_F1, 0, true),
                      HeadlessKey(VK_F5, 3),
                      {WM_ACTIVATEAPP, 0, 0, 3},
                      HeadlessKey(VK_ESCAPE, 5)});
    int frames = 0;
    // A "frame" presents nothing here, so the script's frame counts are passed by waiting for
    // messages: every entry after the first idle turn arrives through the starved queue.
    const WPARAM code = Loop([&] {
        ++frames;
        // Bounds the loop: from the 21st idle turn on a close is posted, so the loop ends even if
        // waiting brings nothing more.
        if (frames > 20)
            PostMessage(w, WM_CLOSE, 0, 0);
        else
            WaitMessage();
    });
    // The 7 has travelled from RecordingProc's PostQuitMessage through WM_QUIT to Loop's return
    // value.
    EXPECT_EQ(code, 7u);
    std::vector<std::pair<UINT, WPARAM>> got;
    // Only the message and wParam are compared as a list; the one lParam that matters is checked
    // on its own below.
    for (const MSG& m : gSeen)
        got.emplace_back(m.message, m.wParam);
    const std::vector<std::pair<UINT, WPARAM>> want = {
        {WM_ACTIVATEAPP, 1}, {WM_KEYDOWN, VK_F1},     {WM_KEYDOWN, VK_F1}, {WM_KEYDOWN, VK_F5},
        {WM_ACTIVATEAPP, 0}, {WM_KEYDOWN, VK_ESCAPE}, {WM_CLOSE, 0},       {WM_DESTROY, 0}};
    EXPECT_EQ(got, want);
    // Bit 30 of a WM_KEYDOWN's lParam says that the key was already down. Index 2 is the second
    // F1, after the activation and the first press.
    EXPECT_EQ(gSeen[2].lParam & (LPARAM{1} << 30), LPARAM{1} << 30); // the auto-repeat
    EXPECT_FALSE(IsWindow(w));
    EXPECT_TRUE(HeadlessStarved()); // the script ran out before the window closed itself
}

TEST_F(Headless, DialogAnswersFollowTheScript) {
    // `script` lists the control ids pressed in turn, `result` is what the dialog call returns,
    // and `checked` the boxes left ticked at the end. Pressing a box again clears it, so the row
    // that presses the sprites box twice ends with just the back buffer box.
    struct Case {
        std::vector<int> script;
        INT_PTR result;
        std::vector<int> checked;
    } cases[] = {
        {{IDOK}, 1, {}},
        {{IDCANCEL}, 0, {}},
        {{kCheckBackBufferInVideo, IDOK}, 1, {kCheckBackBufferInVideo}},
        {{kCheckSpritesInVideo, kCheckBackBufferInVideo, kCheckSpritesInVideo, IDOK},
         1,
         {kCheckBackBufferInVideo}},
        {{kCheckSpritesInVideo}, 0, {kCheckSpritesInVideo}}, // script used up: Escape
    };
    // Static because the procedure is passed as a plain function pointer: a lambda that captures
    // cannot become one, but it may use statics without capturing.
    static std::vector<std::pair<UINT, int>> seen;
    auto proc = [](HWND d, UINT m, WPARAM wp, LPARAM) -> INT_PTR {
        // The low word of wParam is a control id only for WM_COMMAND; other messages are stored
        // with 0.
        seen.emplace_back(m, m == WM_COMMAND ? LOWORD(wp) : 0);
        if (m == WM_COMMAND && LOWORD(wp) == IDOK) EndDialog(d, 1);
        if (m == WM_COMMAND && LOWORD(wp) == IDCANCEL) EndDialog(d, 0);
        return 0;
    };
    for (const Case& c : cases) {
        // A reset for each case keeps the record count at one, which the size check below needs.
        HeadlessReset();
        seen.clear();
        HeadlessSetDialogScript(c.script);
        EXPECT_EQ(DialogBoxParam(GetModuleHandle(nullptr), kDialogOptions, nullptr, proc, 0), c.result);
        const auto records = HeadlessDialogs();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].title, "Lumora");
        EXPECT_EQ(records[0].checkedBoxes, c.checked);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen[0].first, WM_INITDIALOG);
        EXPECT_EQ(HeadlessLive().windows, 0); // the dialog is gone
    }
    // A procedure that never ends the dialog does not hang it.
    auto deaf = [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return 0; };
    // A dialog whose procedure never calls EndDialog returns -1, which differs from both the OK
    // result 1 and the Cancel result 0.
    EXPECT_EQ(DialogBoxParam(GetModuleHandle(nullptr), kDialogOptions, nullptr, deaf, 0), -1);
    // An id with no dialog behind it gives the same -1.
    EXPECT_EQ(DialogBoxParam(GetModuleHandle(nullptr), 999, nullptr, deaf, 0), -1);
}

// Messages sent through the fx library must land in the same lists as those sent directly, in call
// order, so the library's box is expected third and its debug line second.
TEST_F(Headless, MessageBoxesAndDebugLinesAreRecordedAlsoTheLibrarys) {
    MessageBox(nullptr, "Your card uses pixel format 565", "info", MB_ICONINFORMATION);
    MessageBox(nullptr, "Just Playing With a Message Box", nullptr, MB_ICONERROR);
    fx::FxMessageBox("library says", "Lumora", fx::kFxMessageError);
    OutputDebugString("handle is null\n");
    fx::FxDebugOutput("from the library\n");
    const auto boxes = HeadlessMessageBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].caption, "info");
    EXPECT_EQ(boxes[0].type, MB_ICONINFORMATION);
    // A null caption is recorded as "Error"; captionGiven tells this apart from a caller who
    // passed that very text.
    EXPECT_EQ(boxes[1].caption, "Error");
    EXPECT_FALSE(boxes[1].captionGiven);
    EXPECT_EQ(boxes[2].text, "library says");
    EXPECT_EQ(HeadlessDebugLines(), (std::vector<std::string>{"handle is null\n", "from the library\n"}));
}

TEST_F(Headless, TimerTicksWhenTheTestSaysAndTitlesFromItsThreadReachTheWindow) {
    HWND w = MakeWindow();
    // The timer callback is a plain function pointer too, so it reaches the count and the window
    // through statics.
    static std::atomic<int> ticks;
    static HWND window;
    // Statics keep their values if the test is run again in one process, so both are set before
    // the timer starts.
    ticks = 0;
    window = w;
    auto cb = [](UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
        ++ticks;
        // The title is set from a thread that did not create the window. Joining it inside the
        // callback means that both titles have been requested by the time HeadlessTickTimers
        // returns.
        std::thread([user] { SetWindowText(window, ("tick " + std::to_string(user)).c_str()); }).join();
    };
    // The 42 is the user value handed to the callback and shows up in the title as "tick 42".
    const MMRESULT id = timeSetEvent(1000, 10, cb, 42, TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    ASSERT_EQ(HeadlessTimers().size(), 1u);
    EXPECT_EQ(HeadlessTimers()[0].delay, 1000u);
    // Ticks come from this call, so the test does not wait for the 1000 ms period.
    HeadlessTickTimers(2);
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(HeadlessTitles(), (std::vector<std::string>{"tick 42", "tick 42"}));
    MSG m;
    PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE); // the main thread takes the title over
    char title[32];
    GetWindowText(w, title, sizeof title);
    EXPECT_STREQ(title, "tick 42");
    EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
    // Ticking again after the kill must leave the count at 2.
    HeadlessTickTimers();
    EXPECT_EQ(ticks, 2);
    // An id is good for one kill. Id 0, which timeSetEvent returns on failure, is refused as well.
    EXPECT_EQ(timeKillEvent(id), MMSYSERR_INVALPARAM);
    EXPECT_EQ(timeKillEvent(0), MMSYSERR_INVALPARAM);
}

// Both calls must work first and then fail after the switch. The frequency held a positive value
// until then, so reading 0 afterwards shows that the failing call overwrote it.
TEST_F(Headless, PerformanceCounterCanBeAbsent) {
    LARGE_INTEGER f, c;
    EXPECT_TRUE(QueryPerformanceFrequency(&f));
    EXPECT_GT(f.QuadPart, 0);
    EXPECT_TRUE(QueryPerformanceCounter(&c));
    HeadlessSetPerformanceCounter(false);
    EXPECT_FALSE(QueryPerformanceFrequency(&f));
    EXPECT_EQ(f.QuadPart, 0);
    EXPECT_FALSE(QueryPerformanceCounter(&c));
}

// ---- DirectDraw ---------------------------------------------------------------------------------

struct Objects {
    // Every pointer starts null, so after a failed StartUp the record shows how far it got. It has
    // no destructor: references stay held until a test releases them.
    IDirectDraw* dd = nullptr;
    IDirectDraw2* dd2 = nullptr;
    IDirectDrawSurface* primary = nullptr;
    IDirectDrawSurface* back = nullptr;
    IDirectDrawClipper* clipper = nullptr;
};

// dwFlags names the fields that are filled in, so a new field needs its flag too. Passing 0 for
// `memory` leaves the choice of memory to the backend.
DDSURFACEDESC Offscreen(std::uint32_t w, std::uint32_t h, std::uint32_t memory) {
    DDSURFACEDESC d;
    d.dwSize = fx::kSurfaceDescSize;
    d.dwFlags = fx::DDSD_CAPS | fx::DDSD_WIDTH | fx::DDSD_HEIGHT;
    d.dwWidth = w;
    d.dwHeight = h;
    d.ddsCaps.dwCaps = fx::DDSCAPS_OFFSCREENPLAIN | memory;
    return d;
}

// The demo's start-up sequence of DirectDraw calls; the first failing result, or DD_OK.
HRESULT StartUp(HWND w, Objects& o) {
    // DD_OK is zero, so any non-zero result ends the sequence at once. Objects made before the
    // failing step stay in `o`.
    HRESULT hr = DirectDrawCreate(nullptr, &o.dd, nullptr);
    if (hr) return hr;
    // dd2 is a second interface on the same object, with a reference of its own to release.
    if ((hr = o.dd->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&o.dd2)))) return hr;
    if ((hr = o.dd->SetCooperativeLevel(w, DDSCL_NORMAL))) return hr;
    DDCAPS caps;
    // The size has to be set before the call; a wrong one is refused with DDERR_INVALIDPARAMS.
    caps.dwSize = kCapsSize;
    if ((hr = o.dd2->GetCaps(&caps, nullptr))) return hr;
    DDSURFACEDESC p;
    p.dwSize = fx::kSurfaceDescSize;
    // Only the caps are given: a primary surface takes its size and format from the display.
    p.dwFlags = fx::DDSD_CAPS;
    p.ddsCaps.dwCaps = fx::DDSCAPS_PRIMARYSURFACE;
    if ((hr = o.dd2->CreateSurface(&p, &o.primary, nullptr))) return hr;
    DDSURFACEDESC b = Offscreen(640, 480, fx::DDSCAPS_SYSTEMMEMORY);
    if ((hr = o.dd2->CreateSurface(&b, &o.back, nullptr))) return hr;
    if ((hr = o.dd2->CreateClipper(0, &o.clipper, nullptr))) return hr;
    // The clipper gets its window before it is attached, so the primary is clipped to that
    // window's client area from the start. Attaching it gives the primary a reference to the
    // clipper.
    if ((hr = o.clipper->SetHWnd(0, w))) return hr;
    return o.primary->SetClipper(o.clipper);
}

// Every operation in the list is made to fail on its first call, and StartUp must hand back
// exactly that error; a swallowed result would let the sequence run on to DD_OK.
TEST_F(Headless, EachStartUpStepCanBeMadeToFail) {
    const HeadlessOp ops[] = {
        HeadlessOp::DirectDrawCreate, HeadlessOp::QueryInterface, HeadlessOp::SetCooperativeLevel,
        HeadlessOp::GetCaps,          HeadlessOp::CreateSurface,  HeadlessOp::CreateClipper,
        HeadlessOp::SetHWnd,          HeadlessOp::SetClipper};
    for (HeadlessOp op : ops) {
        // Clears the previous failure and objects. The window goes with them, so a new one is made
        // for each step.
        HeadlessReset();
        HWND w = MakeWindow();
        HeadlessFail(op, 1, fx::DDERR_SURFACELOST);
        Objects o;
        // The operation's number is printed on a mismatch, as the loop would otherwise not show
        // which step it was.
        EXPECT_EQ(StartUp(w, o), fx::DDERR_SURFACELOST) << static_cast<int>(op);
    }
    // The second CreateSurface: the back buffer.
    HeadlessReset();
    HWND w = MakeWindow();
    // The count picks the second call: the primary is created and the back buffer fails. With no
    // error given the result is DDERR_GENERIC.
    HeadlessFail(HeadlessOp::CreateSurface, 2);
    Objects o;
    EXPECT_EQ(StartUp(w, o), fx::DDERR_GENERIC);
    EXPECT_NE(o.primary, nullptr);
    EXPECT_EQ(o.back, nullptr);
    // Window creation.
    HeadlessReset();
    HeadlessFail(HeadlessOp::CreateWindowEx, 1);
    EXPECT_EQ(MakeWindow(), nullptr);
}

TEST_F(Headless, DisplayFormatIsWhatThePrimaryReports) {
    struct Case {
        HeadlessDisplay display;
        std::uint32_t bits, green;
    } cases[] = {{HeadlessDisplay::Rgb565, 16, 0x07E0},
                 {HeadlessDisplay::Rgb555, 16, 0x03E0},
                 {HeadlessDisplay::Rgb32, 32, 0xFF00}};
    for (const Case& c : cases) {
        HeadlessReset();
        HeadlessSetDisplay(c.display);
        Objects o;
        ASSERT_EQ(StartUp(MakeWindow(), o), fx::DD_OK);
        DDPIXELFORMAT pf;
        pf.dwSize = fx::kPixelFormatSize;
        ASSERT_EQ(o.primary->GetPixelFormat(&pf), fx::DD_OK);
        EXPECT_EQ(pf.dwRGBBitCount, c.bits);
        // Both 16-bit formats report the same bit count, so the green mask tells them apart:
        // 0x07E0 has six bits, 0x03E0 five.
        EXPECT_EQ(pf.dwGBitMask, c.green);
        DDSURFACEDESC d;
        d.dwSize = fx::kSurfaceDescSize;
        ASSERT_EQ(o.primary->GetSurfaceDesc(&d), fx::DD_OK);
        EXPECT_EQ(d.dwWidth, 1024u);
        EXPECT_EQ(d.dwHeight, 768u);
    }
}

TEST_F(Headless, SurfacesLiveInTheMemoryTheirCapsAskFor) {
    Objects o;
    ASSERT_EQ(StartUp(MakeWindow(), o), fx::DD_OK);
    // The last row asks for no particular memory and is expected to get video memory.
    struct Case {
        std::uint32_t asked, got;
    } cases[] = {{fx::DDSCAPS_SYSTEMMEMORY, fx::DDSCAPS_SYSTEMMEMORY},
                 {fx::DDSCAPS_VIDEOMEMORY, fx::DDSCAPS_VIDEOMEMORY},
                 {0, fx::DDSCAPS_VIDEOMEMORY}};
    for (const Case& c : cases) {
        DDSURFACEDESC d = Offscreen(64, 32, c.asked);
        IDirectDrawSurface* s = nullptr;
        ASSERT_EQ(o.dd->CreateSurface(&d, &s, nullptr), fx::DD_OK);
        DDSURFACEDESC got;
        got.dwSize = fx::kSurfaceDescSize;
        ASSERT_EQ(s->GetSurfaceDesc(&got), fx::DD_OK);
        // The mask drops the other caps, such as the off-screen flag, and leaves just the memory
        // kind to compare.
        EXPECT_EQ(got.ddsCaps.dwCaps & (fx::DDSCAPS_SYSTEMMEMORY | fx::DDSCAPS_VIDEOMEMORY), c.got);
        // Zero means that this was the last reference, so each case starts without the previous
        // surface.
        EXPECT_EQ(s->Release(), 0u);
    }
    // Wrong record sizes are refused.
    DDCAPS caps;
    caps.dwSize = 100;
    EXPECT_EQ(o.dd2->GetCaps(&caps, nullptr), fx::DDERR_INVALIDPARAMS);
    DDSURFACEDESC bad = Offscreen(8, 8, 0);
    bad.dwSize = 100;
    IDirectDrawSurface* s = nullptr;
    EXPECT_EQ(o.dd->CreateSurface(&bad, &s, nullptr), fx::DDERR_INVALIDPARAMS);
    // One primary at a time.
    DDSURFACEDESC p;
    p.dwSize = fx::kSurfaceDescSize;
    p.dwFlags = fx::DDSD_CAPS;
    p.ddsCaps.dwCaps = fx::DDSCAPS_PRIMARYSURFACE;
    // The primary made by StartUp is still held in `o`, so a second one is refused.
    EXPECT_EQ(o.dd->CreateSurface(&p, &s, nullptr), DDERR_PRIMARYSURFACEALREADYEXISTS);
}

// Follows one shifted copy from the back buffer to the screen and looks at three things: which
// source pixels arrive, what stays black inside the client area, and that nothing lands outside
// it.
TEST_F(Headless, BltToThePrimaryIsClippedToTheClientAreaAndPresented) {
    HWND w = MakeWindow();
    Objects o;
    ASSERT_EQ(StartUp(w, o), fx::DD_OK);
    // The back buffer: pixel (x, y) = x + 640 y (mod 2^16).
    DDSURFACEDESC d;
    d.dwSize = fx::kSurfaceDescSize;
    ASSERT_EQ(o.back->Lock(nullptr, &d, fx::DDLOCK_WAIT, nullptr), fx::DD_OK);
    // Each value encodes its own position, so a copy that is off by a pixel or a row gives a wrong
    // number. The pitch counts bytes, hence the halving for 16-bit pixels.
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            static_cast<std::uint16_t*>(d.lpSurface)[y * d.lPitch / 2 + x] =
                static_cast<std::uint16_t>(x + 640 * y);
    o.back->Unlock(d.lpSurface);
    // Moved 100 pixels left and 50 up of the client area: the cut parts fall outside it.
    RECT dst{192 - 100, 144 - 50, 192 - 100 + 640, 144 - 50 + 480};
    const RECT src{0, 0, 640, 480};
    ASSERT_EQ(o.primary->Blt(&dst, o.back, &src, fx::DDBLT_WAIT, nullptr), fx::DD_OK);
    ASSERT_EQ(HeadlessFrameCount(), 1);
    const HeadlessFrame f = HeadlessLastFrame();
    ASSERT_EQ(f.width, 640);
    ASSERT_EQ(f.height, 480);
    EXPECT_EQ(f.format, 565);
    // The first client pixel shows back buffer pixel (100, 50), which is 100 + 32000 = 32100. A
    // copy that moved the target without moving the source would show 0.
    EXPECT_EQ(f.pixels[0], static_cast<std::uint16_t>(100 + 640 * 50));
    // 640 - 100 = 540 columns are drawn, so column 539 is the last and holds source column 639.
    EXPECT_EQ(f.pixels[539], static_cast<std::uint16_t>(639 + 640 * 50));
    EXPECT_EQ(f.pixels[540], 0); // right of the drawn part: untouched
    // 480 - 50 = 430 rows are drawn, so row 430 is the first one below them.
    EXPECT_EQ(f.pixels[430 * 640], 0);
    // Nothing of the screen outside the client area was written.
    ASSERT_EQ(o.primary->Lock(nullptr, &d, fx::DDLOCK_WAIT, nullptr), fx::DD_OK);
    const auto* screen = static_cast<const std::uint16_t*>(d.lpSurface);
    int outside = 0;
    // The client area covers columns 192 to 831 and rows 144 to 623. Any non-zero pixel beyond it
    // counts as a stray write.
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x)
            if ((x < 192 || x >= 832 || y < 144 || y >= 624) && screen[y * d.lPitch / 2 + x]) ++outside;
    o.primary->Unlock(d.lpSurface);
    EXPECT_EQ(outside, 0);
}

// Release returns the references that remain, and the live counts show when an object is really
// gone. The order matters: the clipper goes before its holder, and dd2 before dd.
TEST_F(Headless, ReleaseFreesObjectsAndTheClipperGoesWithItsLastHolder) {
    Objects o;
    ASSERT_EQ(StartUp(MakeWindow(), o), fx::DD_OK);
    EXPECT_EQ(HeadlessLive().surfaces, 2);
    EXPECT_EQ(HeadlessLive().clippers, 1);
    EXPECT_EQ(o.clipper->Release(), 1u); // the primary still holds it
    EXPECT_EQ(HeadlessLive().clippers, 1);
    // Freeing the primary drops the last reference to the clipper, so both disappear in this one
    // call.
    EXPECT_EQ(o.primary->Release(), 0u);
    EXPECT_EQ(HeadlessLive().clippers, 0);
    // The back buffer is what remains; the checks below show that it does not keep the DirectDraw
    // object alive.
    EXPECT_EQ(HeadlessLive().surfaces, 1);
    EXPECT_EQ(o.dd2->Release(), 1u); // the first interface's reference remains
    EXPECT_EQ(HeadlessLive().directDraws, 1);
    EXPECT_EQ(o.dd->Release(), 0u);
    EXPECT_EQ(HeadlessLive().directDraws, 0);
}

TEST_F(Headless, SurfaceContextDrawsInTheSurfaceFormatAndLocksIt) {
    Objects o;
    ASSERT_EQ(StartUp(MakeWindow(), o), fx::DD_OK);
    HDC dc = nullptr;
    ASSERT_EQ(o.back->GetDC(&dc), fx::DD_OK);
    DDSURFACEDESC d;
    d.dwSize = fx::kSurfaceDescSize;
    // While the context is out the surface counts as locked. No wait flag is passed, so the call
    // reports busy at once.
    EXPECT_EQ(o.back->Lock(nullptr, &d, 0, nullptr), fx::DDERR_SURFACEBUSY);
    HDC again = nullptr;
    EXPECT_EQ(o.back->GetDC(&again), DDERR_DCALREADYCREATED);
    EXPECT_EQ(SetPixel(dc, 1, 0, RGB(255, 0, 0)), RGB(255, 0, 0));
    // Valid columns are 0 to 639; drawing or reading outside them returns CLR_INVALID.
    EXPECT_EQ(SetPixel(dc, 640, 0, RGB(255, 0, 0)), CLR_INVALID);
    EXPECT_EQ(GetPixel(dc, -1, 0), CLR_INVALID);
    ASSERT_EQ(o.back->ReleaseDC(dc), fx::DD_OK);
    // The same lock that was refused above works once the context has been given back.
    ASSERT_EQ(o.back->Lock(nullptr, &d, 0, nullptr), fx::DD_OK);
    // Full red fills the top five bits of a 565 pixel: 31 << 11 = 0xF800. Index 1 is the pixel at
    // (1, 0).
    EXPECT_EQ(static_cast<std::uint16_t*>(d.lpSurface)[1], 0xF800);
    o.back->Unlock(d.lpSurface);
}

} // namespace
