// Lumora FX copy benchmark — timing, choice and the report file.
#include "bench/benchmark.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include <unistd.h>

#include "bench/cpu.h"
#include "fx/fx.h"

namespace bench {

namespace {

using fx::DD_OK;
using fx::DDSURFACEDESC;
using fx::Failed;

std::int64_t SteadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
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
std::uint32_t SteadyTicks() {
    return static_cast<std::uint32_t>(SteadyNanoseconds() / 1'000'000);
}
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
// (a lost surface, say) will not go away by waiting and ends the wait; so does a surface that is
// still drawing after kBenchMaxWaitPolls answers, so a stuck driver cannot hang start-up.
void WaitUntilIdle(Surface* surface) {
    for (int polls = 0; polls < kBenchMaxWaitPolls; ++polls) {
        benchClock.sleep(0);
        const HRESULT hr = surface->GetBltStatus(fx::DDGBS_CANBLT);
        if (hr != fx::DDERR_WASSTILLDRAWING) return;
    }
}

// Whether the run stops: a failure, total >= kBenchSeconds, or kBenchRuns runs.
bool Done(HRESULT r, double total, int runs) {
    return Failed(r) || total >= kBenchSeconds || runs >= kBenchRuns;
}

void Debug(const std::string& text) {
    fx::FxDebugOutput(text.c_str());
}

// The report's 16 lines.
std::string ReportText(const BenchResult& result) {
    const auto print = [&result](char* out, std::size_t size) {
        return std::snprintf(out, size,
                             "gProcessorType         == %d\n"
                             "gIsPentiumProcessor    == %d\n"
                             "gIsPentiumProProcessor == %d\n"
                             "gIsPentiumIIProcessor  == %d\n"
                             "gHasMMXTechnology      == %d\n"
                             "gFloatingEmulation     == %d\n"
                             "gSignature             == %s\n"
                             "gSupportsCPUID         == %d\n"
                             "\n"
                             "DDBltRects_memcpy      == %.3fmS\n"
                             "DDBltRects_fpucpy      == %.3fmS\n"
                             "DDBltRects_blt         == %.3fmS\n"
                             "DDBltRects_bltfast     == %.3fmS\n"
                             "DDBltRects_mmxcpy      == %.3fmS\n"
                             "\n"
                             "Blitting Method        == %s\n",
                             gProcessorType, gIsPentiumProcessor, gIsPentiumProProcessor,
                             gIsPentiumIIProcessor, gHasMMXTechnology, gFloatingEmulation, gSignature,
                             gSupportsCPUID, result.seconds[kSlotMemcpy] * 1000.0,
                             result.seconds[kSlotFpucpy] * 1000.0, result.seconds[kSlotBlt] * 1000.0,
                             result.seconds[kSlotBltfast] * 1000.0, result.seconds[kSlotMmxcpy] * 1000.0,
                             kBenchSlotNames[static_cast<std::size_t>(result.choice)]);
    };
    const int length = print(nullptr, 0);
    if (length <= 0) return {};
    std::string text(static_cast<std::size_t>(length), '\0');
    print(text.data(), text.size() + 1); // the terminating zero lands on the string's own
    return text;
}

std::FILE* StdioOpen(const char* path, const char* mode) {
    return std::fopen(path, mode);
}
std::size_t StdioWrite(const void* data, std::size_t size, std::FILE* f) {
    return std::fwrite(data, 1, size, f);
}
// The stream's buffer to the system, then the system's cache to the disk, so that the file is
// whole on the disk before its name is.
int StdioSync(std::FILE* f) {
    return std::fflush(f) == 0 && ::fsync(::fileno(f)) == 0 ? 0 : EOF;
}
int StdioClose(std::FILE* f) {
    return std::fclose(f);
}
int StdioRename(const char* from, const char* to) {
    return std::rename(from, to);
}

BenchFiles benchFiles{StdioOpen, StdioWrite, StdioSync, StdioClose, StdioRename};

// Writes the report to "<file>.tmp-<pid>" and renames that onto `file`, so `file` is either the
// previous report or the whole new one. The temporary name is this process's: a file of that name
// can only be a leftover of an earlier process with the same id (or of this one), and is replaced.
void WriteReport(const std::filesystem::path& directory, const BenchResult& result) {
    const std::filesystem::path file =
        directory.empty() ? std::filesystem::path("report.txt") : directory / "report.txt";
    const std::string path = file.string();
    const std::string temporary = path + ".tmp-" + std::to_string(::getpid());
    const std::string text = ReportText(result);

    std::remove(temporary.c_str());
    std::FILE* f = benchFiles.open(temporary.c_str(), "wx"); // x: never through a link planted there
    if (!f) {
        Debug("report.txt could not be created: " + path + ": " + std::strerror(errno) + "\n");
        return;
    }
    errno = 0;
    const bool written = !text.empty() && benchFiles.write(text.data(), text.size(), f) == text.size();
    const bool synced = written && benchFiles.sync(f) == 0;
    int reason = errno; // of the write or the flush that failed
    const bool closed = benchFiles.close(f) == 0;
    if (!synced || !closed) {
        if (synced) reason = errno;
        std::remove(temporary.c_str());
        Debug("report.txt could not be written completely: " + path +
              (reason ? ": " + std::string(std::strerror(reason)) : "") + "\n");
        return;
    }
    if (benchFiles.rename(temporary.c_str(), path.c_str()) != 0) {
        reason = errno;
        std::remove(temporary.c_str());
        Debug("report.txt could not be created: " + path + ": " + std::strerror(reason) + "\n");
    }
}

} // namespace

const std::array<const char*, kBenchSlots> kBenchSlotNames = {
    "DDBltRects_memcpy", "DDBltRects_fpucpy", "DDBltRects_blt", "DDBltRects_bltfast", "DDBltRects_mmxcpy"};

BenchClock DDBltRectsDefaultClock() {
    return BenchClock{SteadyFrequency, SteadyCounter, SteadyTicks, ThreadSleep};
}

void DDBltRectsSetClock(const BenchClock* c) {
    benchClock = c ? *c : DDBltRectsDefaultClock();
}

BenchFiles DDBltRectsDefaultFiles() {
    return BenchFiles{StdioOpen, StdioWrite, StdioSync, StdioClose, StdioRename};
}

void DDBltRectsSetFiles(const BenchFiles* files) {
    benchFiles = files ? *files : DDBltRectsDefaultFiles();
}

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
