// Test helpers for the copy benchmark: a scripted surface, a fake clock and a fake processor.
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
#include "forwarding_surface.h"
#include "fx/memory_surface.h"

namespace benchtest {

using namespace fx;
using namespace bench;

using Journal = std::vector<std::string>;

// A Surface test double over a MemorySurface: logs each call ("dst.Lock", ...) into a shared
// journal and answers from scripts where a test gives them. A scripted Lock failure locks nothing.
class ScriptedSurface final : public fxtest::ForwardingSurface {
public:
    ScriptedSurface(std::string name, std::vector<std::string>* journal, int width = 16, int height = 16)
        : ScriptedSurface(std::move(name), journal, MemorySurface::Create(width, height)) {}

    std::deque<HRESULT> lockScript;      // popped per Lock; empty: the real Lock
    std::deque<HRESULT> restoreScript;   // popped per Restore; empty: DD_OK
    std::deque<HRESULT> bltStatusScript; // popped per GetBltStatus; empty: bltStatusAfter
    HRESULT bltStatusAfter = DD_OK;
    HRESULT descResult = DD_OK;
    HRESULT bltResult = DD_OK; // Blt and BltFast, after the real call
    bool nullPixels = false;   // Lock succeeds but gives no memory
    int bltStatusCalls = 0;
    std::vector<std::uint32_t> bltFlags;
    std::vector<DDBLTFX> bltFxs;

    MemorySurface& inner() { return *inner_; }

    HRESULT Lock(RECT* rect, DDSURFACEDESC* desc, std::uint32_t flags, void* event) override {
        Log("Lock");
        if (!lockScript.empty()) {
            const HRESULT hr = lockScript.front();
            lockScript.pop_front();
            if (hr != DD_OK) return hr;
        }
        const HRESULT hr = inner_->Lock(rect, desc, flags, event);
        if (hr == DD_OK && nullPixels) desc->lpSurface = nullptr;
        return hr;
    }
    HRESULT Unlock(void* p) override {
        Log("Unlock");
        return inner_->Unlock(p);
    }
    HRESULT GetSurfaceDesc(DDSURFACEDESC* d) override {
        Log("GetSurfaceDesc");
        return descResult != DD_OK ? descResult : inner_->GetSurfaceDesc(d);
    }
    HRESULT BltFast(std::int32_t x, std::int32_t y, Surface* src, const RECT* r, std::uint32_t flags) override {
        Log("BltFast");
        bltFlags.push_back(flags);
        const HRESULT hr = inner_->BltFast(x, y, src, r, flags);
        return bltResult != DD_OK ? bltResult : hr;
    }
    HRESULT Blt(const RECT* d, Surface* src, const RECT* s, std::uint32_t flags, const DDBLTFX* fx) override {
        Log("Blt");
        bltFlags.push_back(flags);
        if (fx) bltFxs.push_back(*fx);
        const HRESULT hr = inner_->Blt(d, src, s, flags, fx);
        return bltResult != DD_OK ? bltResult : hr;
    }
    HRESULT GetBltStatus(std::uint32_t) override {
        Log("GetBltStatus");
        ++bltStatusCalls;
        if (bltStatusScript.empty()) return bltStatusAfter;
        const HRESULT hr = bltStatusScript.front();
        bltStatusScript.pop_front();
        return hr;
    }
    HRESULT Restore() override {
        Log("Restore");
        if (restoreScript.empty()) return DD_OK;
        const HRESULT hr = restoreScript.front();
        restoreScript.pop_front();
        return hr;
    }

private:
    ScriptedSurface(std::string name, std::vector<std::string>* journal, std::unique_ptr<MemorySurface> inner)
        : ForwardingSurface(*inner), name_(std::move(name)), journal_(journal), inner_(std::move(inner)) {}
    void Log(const char* op) {
        if (journal_) journal_->push_back(name_ + "." + op);
    }
    std::string name_;
    std::vector<std::string>* journal_;
    std::unique_ptr<MemorySurface> inner_;
};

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
    return BenchClock{
        [](std::int64_t* f) {
            *f = fakeClock.hasCounter ? fakeClock.frequency : 0;
            return fakeClock.hasCounter;
        },
        [](std::int64_t* c) {
            *c = fakeClock.counter;
            return true;
        },
        [] { return fakeClock.ticks; },
        [](std::uint32_t) { ++fakeClock.sleeps; }};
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
