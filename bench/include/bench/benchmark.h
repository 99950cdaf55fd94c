// Lumora FX copy benchmark — times the five copy methods, chooses the fastest, writes "report.txt".
//
// DDBltRectsBenchmark(source, destination): CpuIdentify, the method table (memcpy, fpucpy, blt,
// bltfast, mmxcpy; the last only with MMX), DDBltRectsTime for each method, the choice (smallest
// mean time, ties to the earlier slot; DDBltRects_blt when every method failed), the report.
// Its copies leave the source's picture in the destination.
//
// Time is read through a BenchClock. The default uses std::chrono::steady_clock as the
// high-resolution counter and std::this_thread for Sleep; tests inject their own.
//
// Open points, as decided here:
//  - The wait for GetBltStatus(DDGBS_CANBLT) polls (Sleep(0) first) while a surface answers
//    DDERR_WASSTILLDRAWING; any other failure ends that surface's wait at once and the timing
//    goes on: the method's own locking restores a lost surface, or fails and drops the method.
//  - A report that cannot be created or written: one debugger-output line says so (through
//    fx::FxDebugOutput), nothing is written through the failed stream, the choice is returned.
//
// "report.txt" is written whole or not at all: the 16 lines go to a temporary file beside it,
// "report.txt.tmp-<process id>", which is flushed to the disk, closed and then renamed onto
// "report.txt" (a rename within one folder replaces the old file in one step). A full disk or a
// program stopped half-way never leaves a half report: on any failure the temporary file is
// removed and a previous report stays as it was. The debugger lines:
//  - "report.txt could not be created: <path>: <reason>\n" when the temporary file cannot be
//    made, or when it cannot be renamed onto <path> (e.g. a folder of that name is in the way);
//  - "report.txt could not be written completely: <path>\n" when writing, flushing or closing it
//    fails.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "bench/copy_methods.h"

namespace bench {

// The timing services in the shape of the platform's.
struct BenchClock {
    // Counts per second of the high-resolution counter; false (or 0) when there is none.
    bool (*queryPerformanceFrequency)(std::int64_t* frequency);
    bool (*queryPerformanceCounter)(std::int64_t* count);
    // Milliseconds since some start, wrapping at 2^32.
    std::uint32_t (*getTickCount)();
    // Gives up the time slice for 0, else waits at least that many milliseconds.
    void (*sleep)(std::uint32_t milliseconds);
};

BenchClock DDBltRectsDefaultClock();
// Replaces the clock (copied); null restores the default.
void DDBltRectsSetClock(const BenchClock* clock);

// The file services the report is written through, in the shape of the C library's: each sets
// errno when it fails. The default is std::fopen, std::fwrite, std::fclose, std::rename and, for
// sync, std::fflush followed by fsync(2); tests inject failures.
struct BenchFiles {
    std::FILE* (*open)(const char* path, const char* mode);
    // Returns the number of bytes written; fewer than `size` is a failure.
    std::size_t (*write)(const void* data, std::size_t size, std::FILE* file);
    // Pushes what was written to the disk; 0 on success.
    int (*sync)(std::FILE* file);
    // Closes the file whatever it answers; 0 on success.
    int (*close)(std::FILE* file);
    int (*rename)(const char* from, const char* to);
};

BenchFiles DDBltRectsDefaultFiles();
// Replaces the file services (copied); null restores the default.
void DDBltRectsSetFiles(const BenchFiles* files);

// Stopping rules of one method's timing: runs until their total reaches kBenchSeconds or
// kBenchRuns runs are done, or a run fails.
constexpr double kBenchSeconds = 0.2;
constexpr int kBenchRuns = 20;
// GetBltStatus answers of DDERR_WASSTILLDRAWING after which the wait before a timing gives up.
constexpr int kBenchMaxWaitPolls = 100000;

// Times `method` copying the whole destination rectangle (0, 0, dwWidth, dwHeight), count 1.
// Writes the mean seconds per run (the failing run included) to *mean and returns the last
// run's result; a failing GetSurfaceDesc of the destination gives mean 0 and its failure.
HRESULT DDBltRectsTime(DDBltRectsFn method, Surface* source, Surface* destination, double* mean);

// The method table's slots, in timing order.
constexpr int kBenchSlots = 5;
constexpr int kSlotMemcpy = 0, kSlotFpucpy = 1, kSlotBlt = 2, kSlotBltfast = 3, kSlotMmxcpy = 4;
// "DDBltRects_memcpy", "DDBltRects_fpucpy", "DDBltRects_blt", "DDBltRects_bltfast", "DDBltRects_mmxcpy".
extern const std::array<const char*, kBenchSlots> kBenchSlotNames;

using BenchMethods = std::array<DDBltRectsFn, kBenchSlots>;

// The table for this processor as CpuIdentify left it: the mmxcpy slot is empty (null) unless
// gHasMMXTechnology is non-zero.
BenchMethods DDBltRectsMethods();

// What one benchmark found.
struct BenchResult {
    std::array<double, kBenchSlots> seconds{}; // mean per run; 0 for an empty slot
    std::array<bool, kBenchSlots> remains{};   // still in the choice after timing
    int choice = kSlotBlt;                     // the slot whose name the report prints
    DDBltRectsFn method = nullptr;             // what the benchmark returns
};

// Steps after identification: times every method of `methods` (null slots are empty), chooses,
// writes reportDirectory / "report.txt" (the working directory when empty) and returns the
// choice. When no method remains the choice is DDBltRects_blt.
DDBltRectsFn DDBltRectsRun(const BenchMethods& methods, Surface* source, Surface* destination,
                           const std::filesystem::path& reportDirectory = {}, BenchResult* result = nullptr);

// The whole benchmark: CpuIdentify, DDBltRectsMethods, DDBltRectsRun.
DDBltRectsFn DDBltRectsBenchmark(Surface* source, Surface* destination,
                                 const std::filesystem::path& reportDirectory = {});

} // namespace bench
