// Timing with a fake clock and fake methods, the choice, and "report.txt" compared whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <unistd.h>

#include "bench_test_support.h"

namespace {

using namespace benchtest;
namespace fs = std::filesystem;

// A fake copy method per slot: each run lets costMs pass on the fake clock and answers the next
// scripted result (DD_OK when the script is empty).
struct FakeMethodState {
    double costMs = 0;
    std::deque<HRESULT> results;
    int calls = 0;
    std::uint32_t lastCount = 0;
    RECT lastSource, lastDestination;
};
FakeMethodState fakes[kBenchSlots];

template <int Slot>
HRESULT FakeMethod(Surface*, Surface*, std::uint32_t count, const RECT* s, const RECT* d) {
    FakeMethodState& f = fakes[Slot];
    ++f.calls;
    f.lastCount = count;
    f.lastSource = *s;
    f.lastDestination = *d;
    fakeClock.Advance(f.costMs);
    if (f.results.empty()) return DD_OK;
    const HRESULT r = f.results.front();
    f.results.pop_front();
    return r;
}
const BenchMethods kFakes = {FakeMethod<0>, FakeMethod<1>, FakeMethod<2>, FakeMethod<3>, FakeMethod<4>};

std::string debugText;

class Benchmark : public FakePlatform {
protected:
    void SetUp() override {
        FakePlatform::SetUp();
        for (auto& f : fakes) f = FakeMethodState{};
        debugText.clear();
        FxSetDebugOutput([](const char* t) { debugText += t; });
        dir_ = fs::temp_directory_path() /
               ("lumora-bench-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        FxSetDebugOutput(nullptr);
        fs::remove_all(dir_);
        FakePlatform::TearDown();
    }
    std::string Report() const {
        std::ifstream in(dir_ / "report.txt", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Line n (from 1) of the report, without its newline.
    std::string ReportLine(int n) const {
        std::istringstream in(Report());
        std::string line;
        for (int i = 0; i < n; ++i) std::getline(in, line);
        return line;
    }
    fs::path dir_;
    Journal journal_;
    ScriptedSurface src_{"src", &journal_, 24, 20};
    ScriptedSurface dst_{"dst", &journal_, 32, 24};
};

TEST_F(Benchmark, StoppingRules) {
    struct Case {
        bool counter;
        double costMs;
        int runs;
        double meanMs;
    };
    const Case cases[] = {
        {true, 15, 14, 15},   // 13 runs make 0.195 s, 14 make 0.21 s
        {true, 5, 20, 5},     // 20 runs make only 0.1 s
        {true, 300, 1, 300},
        {false, 15, 14, 15},
        {false, 5, 20, 5},
        {false, 300, 1, 300},
        {false, 0.5, 20, 0},  // shorter than a tick: every run reads the same tick count
    };
    for (const Case& c : cases) {
        fakeClock.hasCounter = c.counter;
        fakes[0] = FakeMethodState{};
        fakes[0].costMs = c.costMs;
        double mean = -1;
        EXPECT_EQ(DDBltRectsTime(kFakes[0], &src_, &dst_, &mean), DD_OK);
        const std::string where = std::string(c.counter ? "counter" : "ticks") + ", " + std::to_string(c.costMs) + " ms";
        EXPECT_EQ(fakes[0].calls, c.runs) << where;
        EXPECT_NEAR(mean * 1000.0, c.meanMs, 1e-9) << where;
    }
    // The whole destination as both rectangles, one rectangle per run.
    EXPECT_EQ(fakes[0].lastCount, 1u);
    EXPECT_EQ(fakes[0].lastSource.right, 32);
    EXPECT_EQ(fakes[0].lastSource.bottom, 24);
    EXPECT_EQ(fakes[0].lastDestination.right, 32);
    EXPECT_EQ(fakes[0].lastDestination.bottom, 24);
}

TEST_F(Benchmark, TickCountWrapsAround) {
    fakeClock.hasCounter = false;
    fakeClock.ticks = 0xFFFFFFF0u;
    fakes[0].costMs = 30; // the first run reads 0xFFFFFFF0 and then 0x0E
    double mean = 0;
    EXPECT_EQ(DDBltRectsTime(kFakes[0], &src_, &dst_, &mean), DD_OK);
    EXPECT_EQ(fakes[0].calls, 7);
    EXPECT_NEAR(mean, 0.030, 1e-12);
}

TEST_F(Benchmark, AFailingRunStopsTheTimingAndKeepsItsTime) {
    fakes[0].costMs = 4;
    fakes[0].results = {DD_OK, DD_OK, DDERR_SURFACELOST};
    double mean = 0;
    EXPECT_EQ(DDBltRectsTime(kFakes[0], &src_, &dst_, &mean), DDERR_SURFACELOST);
    EXPECT_EQ(fakes[0].calls, 3);
    EXPECT_NEAR(mean, 0.004, 1e-12);
}

TEST_F(Benchmark, PreparesBothSurfacesBeforeTiming) {
    src_.bltStatusScript = {DDERR_WASSTILLDRAWING, DDERR_WASSTILLDRAWING, DDERR_WASSTILLDRAWING};
    fakes[0].costMs = 300;
    double mean = 0;
    ASSERT_EQ(DDBltRectsTime(kFakes[0], &src_, &dst_, &mean), DD_OK);
    const Journal expected = {"src.Lock",         "src.Unlock",       "dst.Lock",         "dst.Unlock",
                              "src.GetBltStatus", "src.GetBltStatus", "src.GetBltStatus", "src.GetBltStatus",
                              "dst.GetBltStatus", "dst.GetSurfaceDesc"};
    EXPECT_EQ(journal_, expected);
    EXPECT_EQ(fakeClock.sleeps, 5); // Sleep(0) before every GetBltStatus
}

// A surface that answers a failure other than "still drawing" will not become ready by waiting:
// its wait ends after one answer and the method is timed all the same.
TEST_F(Benchmark, AWaitForAFailingSurfaceEnds) {
    for (const HRESULT answer : {DDERR_SURFACELOST, DDERR_GENERIC}) {
        ScriptedSurface src("src", nullptr), dst("dst", nullptr);
        src.bltStatusAfter = answer;
        dst.bltStatusAfter = answer;
        fakes[0] = FakeMethodState{};
        fakes[0].costMs = 300;
        double mean = 0;
        EXPECT_EQ(DDBltRectsTime(kFakes[0], &src, &dst, &mean), DD_OK);
        EXPECT_EQ(src.bltStatusCalls + dst.bltStatusCalls, 2);
        EXPECT_EQ(fakes[0].calls, 1);
    }
}

TEST_F(Benchmark, AFailingSurfaceDescriptionDropsTheMethodWithTimeZero) {
    dst_.descResult = DDERR_SURFACELOST;
    for (int i = 0; i < kBenchSlots; ++i) fakes[i].costMs = 5;
    BenchResult result;
    DDBltRectsRun(kFakes, &src_, &dst_, dir_, &result);
    for (int i = 0; i < kBenchSlots; ++i) {
        EXPECT_EQ(fakes[i].calls, 0);
        EXPECT_EQ(result.seconds[static_cast<std::size_t>(i)], 0.0);
    }
    EXPECT_EQ(ReportLine(16), "Blitting Method        == DDBltRects_blt");
}

TEST_F(Benchmark, Choice) {
    const HRESULT F = DDERR_SURFACELOST;
    struct Case {
        const char* name;
        double costMs[kBenchSlots];
        HRESULT firstResult[kBenchSlots];
        bool empty[kBenchSlots];
        const char* chosen;
        int slot; // -1: every method failed, the real DDBltRects_blt is returned
    };
    const Case cases[] = {
        {"all equal: the first slot", {5, 5, 5, 5, 5}, {}, {}, "DDBltRects_memcpy", 0},
        {"tie of fpucpy and bltfast", {7, 5, 7, 5, 7}, {}, {}, "DDBltRects_fpucpy", 1},
        {"a later strictly smaller time wins", {7, 6, 5, 4, 3}, {}, {}, "DDBltRects_mmxcpy", 4},
        {"bltfast fastest", {7, 6, 5, 1, 3}, {}, {}, "DDBltRects_bltfast", 3},
        {"an empty mmx slot is never chosen", {7, 6, 5, 4, 1}, {}, {false, false, false, false, true},
         "DDBltRects_bltfast", 3},
        {"a failed fastest method drops out", {1, 5, 6, 7, 8}, {F}, {}, "DDBltRects_fpucpy", 1},
        {"all failing", {1, 2, 3, 4, 5}, {F, F, F, F, F}, {}, "DDBltRects_blt", -1},
        {"all failing but one", {1, 2, 3, 4, 5}, {F, F, F, F, DD_OK}, {}, "DDBltRects_mmxcpy", 4},
    };
    for (const Case& c : cases) {
        BenchMethods methods = kFakes;
        for (int i = 0; i < kBenchSlots; ++i) {
            fakes[i] = FakeMethodState{};
            fakes[i].costMs = c.costMs[i];
            if (c.firstResult[i] != DD_OK) fakes[i].results = {c.firstResult[i]};
            if (c.empty[i]) methods[static_cast<std::size_t>(i)] = nullptr;
        }
        BenchResult result;
        const DDBltRectsFn got = DDBltRectsRun(methods, &src_, &dst_, dir_, &result);
        EXPECT_EQ(got, c.slot < 0 ? DDBltRects_blt : kFakes[static_cast<std::size_t>(c.slot)]) << c.name;
        EXPECT_EQ(ReportLine(16), std::string("Blitting Method        == ") + c.chosen) << c.name;
        for (int i = 0; i < kBenchSlots; ++i) {
            if (c.empty[i]) {
                EXPECT_EQ(fakes[i].calls, 0) << c.name;
            }
        }
        if (c.empty[4]) {
            EXPECT_EQ(ReportLine(14), "DDBltRects_mmxcpy      == 0.000mS") << c.name;
        }
    }
}

TEST_F(Benchmark, ReportText) {
    fakeCpu.eax = 0x543;
    fakeCpu.edx = kMmxBit;
    CpuIdentify();
    const double costs[kBenchSlots] = {15, 5, 300, 5, 7.25};
    for (int i = 0; i < kBenchSlots; ++i) fakes[i].costMs = costs[i];
    fakes[2].results = {DDERR_SURFACELOST}; // blt's only run fails: printed, not chosen
    DDBltRectsRun(kFakes, &src_, &dst_, dir_);
    EXPECT_EQ(Report(),
              "gProcessorType         == 1347\n"
              "gIsPentiumProcessor    == 1\n"
              "gIsPentiumProProcessor == 0\n"
              "gIsPentiumIIProcessor  == 0\n"
              "gHasMMXTechnology      == 1\n"
              "gFloatingEmulation     == 0\n"
              "gSignature             == Intel Pentium\n"
              "gSupportsCPUID         == 1\n"
              "\n"
              "DDBltRects_memcpy      == 15.000mS\n"
              "DDBltRects_fpucpy      == 5.000mS\n"
              "DDBltRects_blt         == 300.000mS\n"
              "DDBltRects_bltfast     == 5.000mS\n"
              "DDBltRects_mmxcpy      == 7.250mS\n"
              "\n"
              "Blitting Method        == DDBltRects_fpucpy\n");
    EXPECT_EQ(debugText, "");
}

// The real methods on memory surfaces, with the fake clock standing still: every time is 0, so
// the tie goes to memcpy; without MMX the mmxcpy slot is empty. The copies leave the source's
// picture in the destination.
TEST_F(Benchmark, WholeBenchmarkWithTheRealMethods) {
    fakeCpu.eax = 0x633;
    fakeCpu.edx = 0;
    auto src = MemorySurface::Create(64, 48);
    auto dst = MemorySurface::Create(64, 48);
    std::mt19937 rng(9);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) src->row(y)[x] = static_cast<std::uint16_t>(rng());
    EXPECT_EQ(DDBltRectsBenchmark(src.get(), dst.get(), dir_), DDBltRects_memcpy);
    EXPECT_EQ(Report(),
              "gProcessorType         == 1587\n"
              "gIsPentiumProcessor    == 0\n"
              "gIsPentiumProProcessor == 0\n"
              "gIsPentiumIIProcessor  == 1\n"
              "gHasMMXTechnology      == 0\n"
              "gFloatingEmulation     == 0\n"
              "gSignature             == Intel Pentium II\n"
              "gSupportsCPUID         == 1\n"
              "\n"
              "DDBltRects_memcpy      == 0.000mS\n"
              "DDBltRects_fpucpy      == 0.000mS\n"
              "DDBltRects_blt         == 0.000mS\n"
              "DDBltRects_bltfast     == 0.000mS\n"
              "DDBltRects_mmxcpy      == 0.000mS\n"
              "\n"
              "Blitting Method        == DDBltRects_memcpy\n");
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(dst->row(y)[x], src->row(y)[x]) << "(" << x << ", " << y << ")";
}

TEST_F(Benchmark, MethodTableFollowsMmx) {
    fakeCpu.edx = 0;
    CpuIdentify();
    EXPECT_EQ(DDBltRectsMethods(),
              (BenchMethods{DDBltRects_memcpy, DDBltRects_fpucpy, DDBltRects_blt, DDBltRects_bltfast, nullptr}));
    fakeCpu.edx = kMmxBit;
    CpuIdentify();
    EXPECT_EQ(DDBltRectsMethods()[kSlotMmxcpy], DDBltRects_mmxcpy);
}

TEST_F(Benchmark, ReportGoesToTheWorkingDirectoryByDefault) {
    const fs::path before = fs::current_path();
    fs::current_path(dir_);
    fakes[0].costMs = 1; // the others take no time
    DDBltRectsRun(kFakes, &src_, &dst_);
    fs::current_path(before);
    EXPECT_EQ(ReportLine(16), "Blitting Method        == DDBltRects_fpucpy");
}

// A report that cannot be created: one debugger line says so, no file appears, the choice stands.
TEST_F(Benchmark, AReportThatCannotBeCreated) {
    const fs::path missing = dir_ / "no such directory";
    for (int i = 0; i < kBenchSlots; ++i) fakes[i].costMs = 5 - i * 0.5;
    EXPECT_EQ(DDBltRectsRun(kFakes, &src_, &dst_, missing), kFakes[kSlotMmxcpy]);
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_NE(debugText.find("report.txt could not be created"), std::string::npos) << debugText;
    EXPECT_EQ(debugText.back(), '\n');
}

} // namespace
