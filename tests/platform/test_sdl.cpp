// The SDL2 backend on SDL's dummy video driver: events become messages, the timer runs on a
// thread of its own and stops when killed, and the display takes blits.
#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/ddraw.h"

using namespace platform;

namespace {

// Everything goes to the default handling, so the close test's final IsWindow check rests on what
// DefWindowProc does with WM_CLOSE.
LRESULT Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProc(w, m, wp, lp);
}

class Sdl : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Must come before PlatformInit: SDL reads this variable when its video subsystem starts.
        // The final 1 overrides a value already in the environment.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        PlatformInit();
        WNDCLASSEX wc;
        wc.cbSize = kWndClassExSize;
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = "Blit Mode";
        RegisterClassEx(&wc);
    }
};

TEST_F(Sdl, KeysAndCloseArriveAsMessages) {
    HWND w = CreateWindowEx(0, "Blit Mode", "Blit Mode", WS_CAPTION, 10, 10, 642, 504, nullptr, nullptr,
                            GetModuleHandle(nullptr), nullptr);
    ASSERT_NE(w, nullptr);
    MSG m;
    // Empties the queue of messages left by window creation, so the first PeekMessage in the key
    // loop returns the pushed key.
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    // Synthetic events for the one SDL window there is.
    Uint32 id = 0;
    // Tries ids 1 to 15 and stops at the first that names a window; id stays 0 if none does, which
    // the assertion catches.
    for (Uint32 i = 1; i < 16 && !id; ++i)
        if (SDL_GetWindowFromID(i)) id = i;
    ASSERT_NE(id, 0u);
    struct Case {
        SDL_Keycode key;
        Uint8 repeat;
        WPARAM vk;
    } cases[] = {{SDLK_F1, 0, VK_F1},
                 {SDLK_F12, 0, VK_F12},
                 {SDLK_ESCAPE, 0, VK_ESCAPE},
                 {SDLK_SPACE, 1, VK_SPACE},
                 {SDLK_a, 0, 'A'}};
    for (const Case& c : cases) {
        SDL_Event e;
        SDL_zero(e);
        e.type = SDL_KEYDOWN;
        e.key.windowID = id;
        e.key.repeat = c.repeat;
        e.key.keysym.sym = c.key;
        SDL_PushEvent(&e);
        ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(m.message, WM_KEYDOWN);
        EXPECT_EQ(m.wParam, c.vk);
        EXPECT_EQ(m.hwnd, w);
        // Bit 30 of lParam is the key's previous state: 1 for the repeated space, 0 for the other
        // keys.
        EXPECT_EQ((m.lParam >> 30) & 1, c.repeat);
    }
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = id;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&e);
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, WM_CLOSE);
    DispatchMessage(&m);
    EXPECT_FALSE(IsWindow(w));
}

TEST_F(Sdl, TimerRunsOnItsOwnThreadUntilKilled) {
    // Static, so the lambda can use them without a capture and still convert to a plain function
    // pointer.
    static std::atomic<int> ticks;
    static std::atomic<bool> otherThread;
    static std::thread::id main;
    ticks = 0;
    // Starts true and is only ever cleared, so a single callback on the main thread is enough to
    // fail the test.
    otherThread = true;
    main = std::this_thread::get_id();
    auto cb = [](UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
        if (std::this_thread::get_id() == main) otherThread = false;
        ++ticks;
    };
    const MMRESULT id = timeSetEvent(5, 1, cb, 0, TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    // Bounds the wait, so a timer that never fires fails the test instead of hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ticks < 3 && std::chrono::steady_clock::now() < deadline)
        Sleep(1);
    ASSERT_GE(ticks, 3);
    EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
    const int after = ticks;
    // Six periods of 5 ms, time enough for a surviving timer to show itself.
    Sleep(30);
    EXPECT_EQ(ticks, after); // joined: no callback after the kill returned
    EXPECT_TRUE(otherThread);
}

TEST_F(Sdl, ATimerKillsItselfFromItsCallback) {
    // The thread cannot join itself: the kill leaves it to end, and no callback follows.
    static std::atomic<int> ticks;
    static std::atomic<MMRESULT> killed;
    auto cb = [](UINT id, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
        if (++ticks == 1) killed = timeKillEvent(id);
    };
    for (int round = 0; round < 5; ++round) {
        ticks = 0;
        // A value other than TIMERR_NOERROR, so a kill that never stored its result fails the
        // check below.
        killed = ~MMRESULT{0};
        ASSERT_NE(timeSetEvent(1, 1, cb, 0, TIME_PERIODIC), 0u);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (ticks == 0 && std::chrono::steady_clock::now() < deadline)
            Sleep(1);
        // The callback raises ticks before it stores killed, so the loop above can end too early
        // to read the result. The pause also spans about ten 1 ms periods in which a stray second
        // tick would show.
        Sleep(10);
        ASSERT_EQ(killed, TIMERR_NOERROR) << "round " << round;
        EXPECT_EQ(ticks, 1) << "round " << round;
    }
}

} // namespace
