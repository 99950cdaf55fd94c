// Lumora platform layer — the headless backend: scripted input, recorded output, no display.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <deque>
#include <mutex>

#include "../src/internal.h"
#include "../src/timer_thread.h"

namespace platform {
namespace {

// Sizes the call counters, which are indexed by the operation's value, so this must name the last
// enumerator: one added after it would index past the array.
constexpr std::size_t kOps = static_cast<std::size_t>(HeadlessOp::TimeSetEvent) + 1;

// A range of calls to fail, counted from 1: first 3 with times 2 fails calls 3 and 4.
struct Failure {
    HeadlessOp op;
    int first;
    int times; // < 0: for ever
    HRESULT result;
};

// A simulated timer, which fires only from HeadlessTickTimers. Timers that run on real threads are
// not kept here.
struct Timer {
    HeadlessTimer info;
    LPTIMECALLBACK callback = nullptr;
    DWORD_PTR user = 0;
};

// What a test can set or read back, in one object so that HeadlessReset restores the defaults with
// one assignment. It has no lock; the records that other threads may add to are kept outside it.
struct State {
    int screenWidth = 1024;
    int screenHeight = 768;
    HeadlessDisplay display = HeadlessDisplay::Rgb565;
    bool counter = true;
    bool activateOnShow = true;

    std::vector<int> dialogScript{IDOK};
    std::vector<HeadlessDialogRecord> dialogs;

    std::deque<HeadlessInput> input;
    bool scriptEnded = false; // the last entry has been posted
    int framesAtScriptEnd = 0;
    bool starved = false;

    std::array<int, kOps> calls{};
    std::vector<Failure> failures;

    std::vector<HeadlessMessageBox> boxes;
    std::function<void(const HeadlessMessageBox&)> boxHook;

    int frames = 0;
    HeadlessFrame lastFrame;

    std::vector<Timer> timers;
    // Starts at 1 because StartTimer returns 0 for failure.
    UINT nextTimer = 1;
    bool realTimers = false;
    UINT timerDivisor = 1;
};

State gState;
// Titles and debugger lines may come from another thread.
std::mutex gRecordMutex;
std::vector<std::string> gTitles;
std::vector<std::string> gDebugLines;

// Posts the due script entries: those whose frame count has been reached, or the next one
// whatever its count when `waiting`.
void FeedInput(bool waiting) {
    HWND main = detail::MainWindow();
    // Entries go out strictly in order, so one whose count is reached still waits behind one that
    // is not. Waiting lets just one early entry through: at frame 2 with counts 5, 5 and 9, the
    // first is posted and the other two stay.
    while (!gState.input.empty() && (waiting || gState.input.front().afterFrames <= gState.frames)) {
        const HeadlessInput in = gState.input.front();
        gState.input.pop_front();
        PostMessage(main, in.message, in.wParam, in.lParam);
        waiting = false;
        if (gState.input.empty()) {
            // PumpInput counts its frame limit from here.
            gState.scriptEnded = true;
            gState.framesAtScriptEnd = gState.frames;
        }
    }
}

// Ends a program that has run out of input: the main window is asked to close, so its usual
// shutdown runs, and without a window the message loop is told to quit. The flag stays set until
// HeadlessReset, so a test can tell this from a normal exit.
void Starve() {
    gState.starved = true;
    if (HWND main = detail::MainWindow())
        PostMessage(main, WM_CLOSE, 0, 0);
    else
        PostQuitMessage(0);
}

} // namespace

// ---- Test controls --------------------------------------------------------------------------------

void HeadlessReset() {
    PlatformInit();
    detail::StopTimerThreads(); // before the state their callbacks may read goes

    detail::ResetCommon();
    // Also drops the message box hook, the injected failures and the simulated timers, and starts
    // timer ids at 1 again.
    gState = State{};
    std::lock_guard lock(gRecordMutex);
    gTitles.clear();
    gDebugLines.clear();
}

void HeadlessSetScreenSize(int width, int height) {
    gState.screenWidth = width;
    gState.screenHeight = height;
}
void HeadlessSetDisplay(HeadlessDisplay display) {
    gState.display = display;
}
void HeadlessSetPerformanceCounter(bool present) {
    gState.counter = present;
}
void HeadlessSetActivateOnShow(bool activate) {
    gState.activateOnShow = activate;
}

void HeadlessSetDialogScript(std::vector<int> controlIds) {
    gState.dialogScript = std::move(controlIds);
}
std::vector<HeadlessDialogRecord> HeadlessDialogs() {
    return gState.dialogs;
}

void HeadlessSetInput(std::vector<HeadlessInput> script) {
    gState.input.assign(script.begin(), script.end());
    // An empty script counts as ended at once, so the frame limit starts now. If this function is
    // never called, scriptEnded stays false and PumpInput sets no limit.
    gState.scriptEnded = gState.input.empty();
    gState.framesAtScriptEnd = gState.frames;
}

HeadlessInput HeadlessKey(WPARAM key, int afterFrames, bool repeat) {
    HeadlessInput in;
    in.message = WM_KEYDOWN;
    in.wParam = key;
    // The low bits hold the repeat count, 1; bit 30 marks a key that was already down, which is
    // how a window procedure recognises auto-repeat.
    in.lParam = 1 | (repeat ? LPARAM{1} << 30 : 0);
    in.afterFrames = afterFrames;
    return in;
}

bool HeadlessStarved() {
    return gState.starved;
}

void HeadlessFail(HeadlessOp op, int nth, HRESULT result, int times) {
    // nth counts from the last reset, not from this call: after three calls of op, an nth of 4
    // hits the next one, while an nth of 1 with times 1 no longer matches.
    gState.failures.push_back({op, nth, times, result});
}

int HeadlessCallCount(HeadlessOp op) {
    return gState.calls[static_cast<std::size_t>(op)];
}

std::vector<HeadlessMessageBox> HeadlessMessageBoxes() {
    return gState.boxes;
}
void HeadlessOnMessageBox(std::function<void(const HeadlessMessageBox&)> hook) {
    gState.boxHook = std::move(hook);
}

std::vector<std::string> HeadlessTitles() {
    std::lock_guard lock(gRecordMutex);
    return gTitles;
}
std::vector<std::string> HeadlessDebugLines() {
    std::lock_guard lock(gRecordMutex);
    return gDebugLines;
}

int HeadlessFrameCount() {
    return gState.frames;
}
HeadlessFrame HeadlessLastFrame() {
    return gState.lastFrame;
}

HeadlessLiveObjects HeadlessLive() {
    HeadlessLiveObjects live;
    live.windows = detail::LiveWindows();
    live.directDraws = detail::LiveDirectDraws();
    live.surfaces = detail::LiveSurfaces();
    live.clippers = detail::LiveClippers();
    live.bitmaps = detail::LiveBitmaps();
    live.memoryContexts = detail::LiveMemoryContexts();
    live.timers = backend::LiveTimers();
    return live;
}

IDirectDrawSurface* HeadlessWrapSurface(std::uint16_t* pixels, int width, int height, int pitch) {
    return detail::WrapSurface(pixels, width, height, pitch);
}

std::vector<HeadlessTimer> HeadlessTimers() {
    std::vector<HeadlessTimer> out;
    for (const Timer& t : gState.timers)
        out.push_back(t.info);
    return out;
}

void HeadlessSetRealTimers(bool real, unsigned delayDivisor) {
    gState.realTimers = real;
    // Applies to timers started afterwards. Zero becomes 1, as StartTimer divides by it.
    gState.timerDivisor = delayDivisor == 0 ? 1 : delayDivisor;
}

void HeadlessTickTimers(int ticks) {
    for (int n = 0; n < ticks; ++n) {
        // Works on a snapshot of ids because a callback may start or kill timers and so move or
        // remove the vector's elements. A timer started by a callback first fires on the next
        // tick. Delays are ignored: each live timer fires once per tick.
        std::vector<UINT> ids;
        for (const Timer& t : gState.timers)
            ids.push_back(t.info.id);
        for (UINT id : ids) {
            auto it = std::find_if(gState.timers.begin(), gState.timers.end(),
                                   [&](const Timer& t) { return t.info.id == id; });
            if (it == gState.timers.end()) continue; // killed by an earlier callback
            // Copied, since the erase or the callback may invalidate the iterator. A one-shot
            // timer is removed before its callback runs, so inside the callback it no longer
            // counts as live.
            const Timer t = *it;
            if (!(t.info.flags & TIME_PERIODIC)) gState.timers.erase(it);
            t.callback(id, 0, t.user, 0, 0);
        }
    }
}

// ---- Backend hooks --------------------------------------------------------------------------------

namespace backend {

void Start() {}

void PumpInput() {
    FeedInput(false);
    if (gState.scriptEnded && gState.frames - gState.framesAtScriptEnd >= kHeadlessFrameLimit) {
        // Restarts the count, so a program that ignores the close request is asked again after
        // another full limit, not on every pump.
        gState.framesAtScriptEnd = gState.frames;
        Starve();
    }
}

// Called when the program would block for a message. A queued message is enough to go on;
// otherwise the next script entry is posted ahead of its frame count, and with the script used up
// nothing could ever arrive, so the run is ended.
void WaitInput() {
    if (!detail::QueueEmpty()) return;
    if (!gState.input.empty()) {
        FeedInput(true);
        return;
    }
    Starve();
}

void WakeUp() {}

std::optional<HRESULT> Injected(detail::Op op) {
    // Counts the call whether or not it fails, so HeadlessCallCount works without any injected
    // failure. If several failures cover the same call, the one added first gives the result.
    const int n = ++gState.calls[static_cast<std::size_t>(op)];
    for (const Failure& f : gState.failures)
        if (f.op == op && n >= f.first && (f.times < 0 || n < f.first + f.times)) return f.result;
    return std::nullopt;
}

int ScreenWidth() {
    return gState.screenWidth;
}
int ScreenHeight() {
    return gState.screenHeight;
}
int DisplayBits() {
    return gState.display == HeadlessDisplay::Rgb32 ? 32 : 16;
}
int DisplayGreenMask16() {
    // Green has five bits in 555 and six in 565. A 32-bit display reports the 565 mask too, the
    // format its off-screen surfaces have.
    return gState.display == HeadlessDisplay::Rgb555 ? 0x03E0 : 0x07E0;
}
bool HasPerformanceCounter() {
    return gState.counter;
}

bool CreateNativeWindow(WindowObject&) {
    return true;
}
void DestroyNativeWindow(WindowObject&) {}
void ShowNativeWindow(WindowObject& window, bool show) {
    // No desktop is there to activate the program, so showing a window that is not a dialog queues
    // the activation message itself. It is posted, so it arrives through the message loop and not
    // inside the show call.
    if (show && gState.activateOnShow && !window.dialog) PostMessage(&window, WM_ACTIVATEAPP, 1, 0);
}
void FocusNativeWindow(WindowObject&) {}
void TitleChanged(WindowObject&) {}
void NoteTitle(const char* text) {
    std::lock_guard lock(gRecordMutex);
    gTitles.emplace_back(text);
}
POINT ClientOrigin(const WindowObject& window) {
    return POINT{window.client.left, window.client.top};
}

INT_PTR RunDialog(WindowObject& dialog, LPARAM initParam) {
    // The procedure may end the dialog already while initialising, so the flag is tested before
    // each scripted command. The script is not used up: each dialog replays it from the start, and
    // if it leaves the dialog open, a cancel follows.
    dialog.dialogProc(&dialog, WM_INITDIALOG, 0, initParam);
    for (int id : gState.dialogScript) {
        if (dialog.dialogEnded) break;
        detail::SendDialogCommand(&dialog, id);
    }
    if (!dialog.dialogEnded) detail::SendDialogCommand(&dialog, IDCANCEL);
    // A procedure that ignores CANCEL as well keeps the dialog open for ever on a desktop; here it
    // ends with the failure value instead of hanging the test.
    return dialog.dialogEnded ? dialog.dialogResult : -1;
}

void DialogEnded(int templateId, const WindowObject* dialog, INT_PTR result) {
    HeadlessDialogRecord r;
    r.templateId = templateId;
    r.result = result;
    if (dialog) {
        r.title = dialog->title;
        r.checkedBoxes = dialog->checked;
        // Sorted so that the record doesn't depend on the order in which boxes were ticked.
        std::sort(r.checkedBoxes.begin(), r.checkedBoxes.end());
    }
    gState.dialogs.push_back(std::move(r));
}

int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    HeadlessMessageBox b;
    b.owner = owner;
    b.text = text;
    b.captionGiven = caption != nullptr;
    // A null caption is recorded as "Error", the title Windows shows in that case; captionGiven
    // keeps the two cases apart.
    b.caption = caption ? caption : "Error";
    b.type = type;
    // Recorded before the hook runs, so the hook already finds this box in HeadlessMessageBoxes.
    // It is handed the local copy, which stays valid even if the hook opens another box and the
    // vector grows.
    gState.boxes.push_back(b);
    if (gState.boxHook) gState.boxHook(b);
    return IDOK;
}

void DebugOutput(const char* text) {
    std::lock_guard lock(gRecordMutex);
    gDebugLines.emplace_back(text);
}

void Present(WindowObject&, const void* pixels, int pitch, int, int, int w, int h, int bits, int format) {
    // This count is the clock of the input script and of the frame limit.
    ++gState.frames;
    HeadlessFrame& f = gState.lastFrame;
    f.width = w;
    f.height = h;
    f.format = bits == 16 ? format : 0;
    f.pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    const auto* base = static_cast<const std::uint8_t*>(pixels);
    // The pitch is in bytes, hence the byte pointer, and may exceed the row; the stored frame is
    // packed without padding. With w 100 and pitch 256, row 2 is read at byte 512 and stored from
    // pixel 200.
    for (int y = 0; y < h; ++y) {
        const auto* row =
            reinterpret_cast<const std::uint16_t*>(base + static_cast<std::ptrdiff_t>(y) * pitch);
        std::copy(row, row + w, f.pixels.begin() + static_cast<std::ptrdiff_t>(y) * w);
    }
}

MMRESULT StartTimer(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags) {
    if (gState.realTimers) {
        const UINT id = gState.nextTimer++;
        // Milliseconds become microseconds before dividing, so short delays survive a divisor: 10
        // ms by 4 is 2500 us. The 64-bit type keeps a long delay times 1000 from overflowing.
        const std::chrono::microseconds period(std::int64_t{delay} * 1000 / gState.timerDivisor);
        return detail::StartTimerThread(id, period, callback, user, (flags & TIME_PERIODIC) != 0) ? id : 0;
    }
    Timer t;
    t.info = HeadlessTimer{gState.nextTimer++, delay, resolution, flags};
    t.callback = callback;
    t.user = user;
    gState.timers.push_back(t);
    return t.info.id;
}

MMRESULT KillTimer(UINT id) {
    // Both kinds of timer draw ids from one counter, so an id matches at most one of them and the
    // thread can be tried first. This also works if the mode was switched after the timer started.
    if (detail::StopTimerThread(id)) return TIMERR_NOERROR;
    const auto n = std::erase_if(gState.timers, [&](const Timer& t) { return t.info.id == id; });
    return n ? TIMERR_NOERROR : MMSYSERR_INVALPARAM;
}

int LiveTimers() {
    return static_cast<int>(gState.timers.size()) + detail::TimerThreadCount();
}

} // namespace backend
} // namespace platform
