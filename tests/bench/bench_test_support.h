// Test helpers for the copy benchmark: a fake clock and a fake processor (and the journaling
// surface double shared with the effect library's tests).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "bench/benchmark.h"
#include "bench/cpu.h"
#include "fx/fx.h"
#include "fx/memory_surface.h"
#include "journaling_surface.h"

namespace benchtest {

using namespace fx;
using namespace bench;

using fxtest::Journal;
using fxtest::JournalingSurface;

// The fake clock: a counter and a tick count that only fake methods advance.
struct FakeClockState {
    bool hasCounter = true;
    std::int64_t frequency = 10'000'000; // counts per second
    std::int64_t counter = 0;
    std::uint32_t ticks = 0;
    int sleeps = 0;

    // Lets `ms` milliseconds pass on both the counter and the tick count.
    void Advance(double ms) {
        counter += static_cast<std::int64_t>(ms * static_cast<double>(frequency) / 1000.0);
        ticks += static_cast<std::uint32_t>(ms);
    }
};
inline FakeClockState fakeClock;

inline BenchClock FakeClock() {
    return BenchClock{[](std::int64_t* f) {
                          *f = fakeClock.hasCounter ? fakeClock.frequency : 0;
                          return fakeClock.hasCounter;
                      },
                      [](std::int64_t* c) {
                          *c = fakeClock.counter;
                          return true;
                      },
                      [] { return fakeClock.ticks; }, [](std::uint32_t) { ++fakeClock.sleeps; }};
}

// The fake processor: CPUID leaf 0 gives `vendor`, leaf 1 gives eax / edx.
struct FakeCpuState {
    bool hasCpuid = true;
    std::uint32_t eax = 0;
    std::uint32_t edx = 0;
    bool emmsWorks = true;
    char vendor[13] = "GenuineIntel";
};
inline FakeCpuState fakeCpu;

inline CpuProbe FakeProbe() {
    return CpuProbe{[](std::uint32_t leaf, std::uint32_t regs[4]) {
                        if (!fakeCpu.hasCpuid || leaf > 1) return false;
                        if (leaf == 0) {
                            regs[0] = 1;
                            std::memcpy(&regs[1], fakeCpu.vendor, 4);
                            std::memcpy(&regs[3], fakeCpu.vendor + 4, 4);
                            std::memcpy(&regs[2], fakeCpu.vendor + 8, 4);
                        } else {
                            regs[0] = fakeCpu.eax;
                            regs[1] = regs[2] = 0;
                            regs[3] = fakeCpu.edx;
                        }
                        return true;
                    },
                    [] { return fakeCpu.emmsWorks; }};
}

constexpr std::uint32_t kMmxBit = 0x800000;

// Installs the fake clock and processor for a test and puts the real ones back afterwards.
class FakePlatform : public ::testing::Test {
  protected:
    void SetUp() override {
        fakeClock = FakeClockState{};
        fakeCpu = FakeCpuState{};
        const BenchClock c = FakeClock();
        DDBltRectsSetClock(&c);
        const CpuProbe p = FakeProbe();
        CpuSetProbe(&p);
    }
    void TearDown() override {
        DDBltRectsSetClock(nullptr);
        CpuSetProbe(nullptr);
    }
};

} // namespace benchtest
