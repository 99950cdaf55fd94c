// Lumora FX copy benchmark — timing, choice and the report file.
#include "bench/benchmark.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "bench/cpu.h"
#include "fx/fx.h"

namespace bench {

namespace {

using fx::DD_OK;
using fx::DDSURFACEDESC;
using fx::Failed;

std::int64_t SteadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool SteadyFrequency(std::int64_t* frequency) {
    *frequency = 1'000'000'000;
    return true;
}
bool SteadyCounter(std::int64_t* count) {
    *count = SteadyNanoseconds();
    return true;
}
std::uint32_t SteadyTicks() { return static_cast<std::uint32_t>(SteadyNanoseconds() / 1'000'000); }
void ThreadSleep(std::uint32_t milliseconds) {
    if (milliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

BenchClock benchClock{SteadyFrequency, SteadyCounter, SteadyTicks, ThreadSleep};

// Locks the whole surface and unlocks it at once, so that it is ready; results do not matter.
void Touch(Surface* surface) {
    DDSURFACEDESC desc{};
    desc.dwSize = fx::kSurfaceDescSize;
    if (surface->Lock(nullptr, &desc, fx::DDLOCK_WAIT, nullptr) == DD_OK) surface->Unlock(desc.lpSurface);
}

// Sleep(0), then GetBltStatus(DDGBS_CANBLT), while the surface is still drawing. Any other failure
// (a lost surface, say) will not go away by waiting and ends the wait.
void WaitUntilIdle(Surface* surface) {
    for (;;) {
        benchClock.sleep(0);
        const HRESULT hr = surface->GetBltStatus(fx::DDGBS_CANBLT);
        if (hr != fx::DDERR_WASSTILLDRAWING) return;
    }
}

// Whether the run stops: a failure, total >= kBenchSeconds, or kBenchRuns runs.
bool Done(HRESULT r, double total, int runs) { return Failed(r) || total >= kBenchSeconds || runs >= kBenchRuns; }

void Debug(const std::string& text) { fx::FxDebugOutput(text.c_str()); }

void WriteReport(const std::filesystem::path& directory, const BenchResult& result) {
    const std::filesystem::path file = directory.empty() ? std::filesystem::path("report.txt") : directory / "report.txt";
    std::FILE* f = std::fopen(file.string().c_str(), "w");
    if (!f) {
        Debug("report.txt could not be created: " + file.string() + ": " + std::strerror(errno) + "\n");
        return;
    }
    bool ok = true;
    auto line = [&](int written) { ok = ok && written >= 0; };
    line(std::fprintf(f, "gProcessorType         == %d\n", gProcessorType));
    line(std::fprintf(f, "gIsPentiumProcessor    == %d\n", gIsPentiumProcessor));
    line(std::fprintf(f, "gIsPentiumProProcessor == %d\n", gIsPentiumProProcessor));
    line(std::fprintf(f, "gIsPentiumIIProcessor  == %d\n", gIsPentiumIIProcessor));
    line(std::fprintf(f, "gHasMMXTechnology      == %d\n", gHasMMXTechnology));
    line(std::fprintf(f, "gFloatingEmulation     == %d\n", gFloatingEmulation));
    line(std::fprintf(f, "gSignature             == %s\n", gSignature));
    line(std::fprintf(f, "gSupportsCPUID         == %d\n", gSupportsCPUID));
    line(std::fprintf(f, "\n"));
    line(std::fprintf(f, "DDBltRects_memcpy      == %.3fmS\n", result.seconds[kSlotMemcpy] * 1000.0));
    line(std::fprintf(f, "DDBltRects_fpucpy      == %.3fmS\n", result.seconds[kSlotFpucpy] * 1000.0));
    line(std::fprintf(f, "DDBltRects_blt         == %.3fmS\n", result.seconds[kSlotBlt] * 1000.0));
    line(std::fprintf(f, "DDBltRects_bltfast     == %.3fmS\n", result.seconds[kSlotBltfast] * 1000.0));
    line(std::fprintf(f, "DDBltRects_mmxcpy      == %.3fmS\n", result.seconds[kSlotMmxcpy] * 1000.0));
    line(std::fprintf(f, "\n"));
    line(std::fprintf(f, "Blitting Method        == %s\n", kBenchSlotNames[static_cast<std::size_t>(result.choice)]));
    const bool closed = std::fclose(f) == 0;
    if (!ok || !closed) Debug("report.txt could not be written completely: " + file.string() + "\n");
}

} // namespace

const std::array<const char*, kBenchSlots> kBenchSlotNames = {
    "DDBltRects_memcpy", "DDBltRects_fpucpy", "DDBltRects_blt", "DDBltRects_bltfast", "DDBltRects_mmxcpy"};

BenchClock DDBltRectsDefaultClock() { return BenchClock{SteadyFrequency, SteadyCounter, SteadyTicks, ThreadSleep}; }

void DDBltRectsSetClock(const BenchClock* c) { benchClock = c ? *c : DDBltRectsDefaultClock(); }

HRESULT DDBltRectsTime(DDBltRectsFn method, Surface* source, Surface* destination, double* mean) {
    *mean = 0.0;
    if (!method || !source || !destination) return fx::DDERR_INVALIDPARAMS;
    Touch(source);
    Touch(destination);
    WaitUntilIdle(source);
    WaitUntilIdle(destination);

    DDSURFACEDESC desc{};
    desc.dwSize = fx::kSurfaceDescSize;
    const HRESULT descResult = destination->GetSurfaceDesc(&desc);
    if (Failed(descResult)) return descResult;

    const RECT rect{0, 0, static_cast<std::int32_t>(desc.dwWidth), static_cast<std::int32_t>(desc.dwHeight)};
    double total = 0.0;
    int runs = 0;
    HRESULT r = DD_OK;
    std::int64_t frequency = 0;
    if (benchClock.queryPerformanceFrequency(&frequency) && frequency > 0) {
        do {
            std::int64_t t0 = 0, t1 = 0;
            benchClock.queryPerformanceCounter(&t0);
            r = method(source, destination, 1, &rect, &rect);
            benchClock.queryPerformanceCounter(&t1);
            ++runs;
            total += static_cast<double>(t1 - t0) / static_cast<double>(frequency);
        } while (!Done(r, total, runs));
    } else {
        do {
            const std::uint32_t t0 = benchClock.getTickCount();
            r = method(source, destination, 1, &rect, &rect);
            const std::uint32_t t1 = benchClock.getTickCount();
            ++runs;
            total += static_cast<double>(t1 - t0) * 0.001; // unsigned: right across the wrap
        } while (!Done(r, total, runs));
    }
    *mean = total / runs;
    return r;
}

BenchMethods DDBltRectsMethods() {
    return {DDBltRects_memcpy, DDBltRects_fpucpy, DDBltRects_blt, DDBltRects_bltfast,
            gHasMMXTechnology ? DDBltRects_mmxcpy : nullptr};
}

DDBltRectsFn DDBltRectsRun(const BenchMethods& methods, Surface* source, Surface* destination,
                           const std::filesystem::path& reportDirectory, BenchResult* out) {
    BenchResult result;
    for (std::size_t i = 0; i < kBenchSlots; ++i) {
        if (!methods[i]) continue;
        result.remains[i] = !Failed(DDBltRectsTime(methods[i], source, destination, &result.seconds[i]));
    }
    int choice = -1;
    for (int i = 0; i < kBenchSlots; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        if (!result.remains[slot]) continue;
        if (choice < 0 || result.seconds[slot] < result.seconds[static_cast<std::size_t>(choice)]) choice = i;
    }
    if (choice < 0) {
        result.choice = kSlotBlt;
        result.method = DDBltRects_blt;
    } else {
        result.choice = choice;
        result.method = methods[static_cast<std::size_t>(choice)];
    }
    WriteReport(reportDirectory, result);
    if (out) *out = result;
    return result.method;
}

DDBltRectsFn DDBltRectsBenchmark(Surface* source, Surface* destination,
                                 const std::filesystem::path& reportDirectory) {
    CpuIdentify();
    return DDBltRectsRun(DDBltRectsMethods(), source, destination, reportDirectory);
}

} // namespace bench
