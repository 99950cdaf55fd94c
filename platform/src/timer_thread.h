// Lumora platform layer — timers that each run on a thread of their own (the sdl backend's
// timers, the headless backend's real timers). The web backend uses the browser's intervals.
#pragma once

#include <chrono>

#include "platform/platform.h"

namespace platform::detail {

// Starts a thread that calls `callback(id, 0, user, 0, 0)` after `period` and then every `period`
// (once when not `periodic`) until the timer is stopped. The id is the caller's; the timer is
// recorded before its thread starts, so a callback may stop its own timer. False when no thread
// could be started.
bool StartTimerThread(UINT id, std::chrono::microseconds period, LPTIMECALLBACK callback, DWORD_PTR user,
                      bool periodic);

// Stops the timer and joins its thread: no callback runs after this returns, unless called from
// the timer's own callback, which then ends by itself. False when no such timer runs.
bool StopTimerThread(UINT id);

// Stops every timer (also done when the program ends, before the records their callbacks may
// reach go).
void StopTimerThreads();

int TimerThreadCount();

} // namespace platform::detail
