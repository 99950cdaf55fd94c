// Lumora platform layer — timers on threads of their own.
#include "timer_thread.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace platform::detail {
namespace {

struct TimerThread {
    std::mutex mutex;
    std::condition_variable cv;
    bool stop = false;
    bool ownedByThread = false; // stopped from its own callback: the ending thread frees the record
    std::thread thread;
};

void RunTimer(TimerThread* t, UINT id, std::chrono::microseconds period, LPTIMECALLBACK callback,
              DWORD_PTR user, bool periodic) {
    auto next = std::chrono::steady_clock::now() + period;
    std::unique_lock lock(t->mutex);
    for (;;) {
        if (t->cv.wait_until(lock, next, [t] { return t->stop; })) return;
        lock.unlock();
        callback(id, 0, user, 0, 0);
        lock.lock();
        if (!periodic || t->stop) return;
        next += period;
    }
}

void TimerLoop(TimerThread* t, UINT id, std::chrono::microseconds period, LPTIMECALLBACK callback,
               DWORD_PTR user, bool periodic) {
    RunTimer(t, id, period, callback, user, periodic);
    bool own;
    {
        std::lock_guard lock(t->mutex);
        own = t->ownedByThread;
    }
    if (own) delete t;
}

// Stops and joins a timer's thread; from its own callback the thread is left to end by itself and
// takes the record with it.
void Stop(std::unique_ptr<TimerThread> t) {
    const bool fromItsCallback = t->thread.get_id() == std::this_thread::get_id();
    {
        std::lock_guard lock(t->mutex);
        t->stop = true;
        t->ownedByThread = fromItsCallback;
    }
    t->cv.notify_all();
    if (fromItsCallback) {
        t->thread.detach();
        t.release(); // TimerLoop deletes it as the thread ends
    } else if (t->thread.joinable()) {
        t->thread.join();
    }
}

struct Timers {
    std::mutex mutex;
    std::map<UINT, std::unique_ptr<TimerThread>> running;

    void StopAll() {
        std::map<UINT, std::unique_ptr<TimerThread>> all;
        {
            std::lock_guard lock(mutex);
            all.swap(running);
        }
        for (auto& [id, t] : all)
            Stop(std::move(t));
    }
    // Made at the first use, after every namespace-scope record of the program, so it goes
    // first: the threads stop before the records their callbacks may reach.
    ~Timers() { StopAll(); }
};

Timers& TheTimers() {
    static Timers timers;
    return timers;
}

} // namespace

bool StartTimerThread(UINT id, std::chrono::microseconds period, LPTIMECALLBACK callback, DWORD_PTR user,
                      bool periodic) {
    Timers& timers = TheTimers();
    auto t = std::make_unique<TimerThread>();
    TimerThread* raw = t.get();
    std::lock_guard lock(timers.mutex); // a callback that stops its own timer waits for the record
    timers.running[id] = std::move(t);
    try {
        raw->thread = std::thread(TimerLoop, raw, id, period, callback, user, periodic);
    } catch (const std::system_error&) {
        timers.running.erase(id);
        return false;
    }
    return true;
}

bool StopTimerThread(UINT id) {
    Timers& timers = TheTimers();
    std::unique_ptr<TimerThread> t;
    {
        std::lock_guard lock(timers.mutex);
        auto it = timers.running.find(id);
        if (it == timers.running.end()) return false;
        t = std::move(it->second);
        timers.running.erase(it);
    }
    Stop(std::move(t));
    return true;
}

void StopTimerThreads() {
    TheTimers().StopAll();
}

int TimerThreadCount() {
    Timers& timers = TheTimers();
    std::lock_guard lock(timers.mutex);
    return static_cast<int>(timers.running.size());
}

} // namespace platform::detail
