// Timing with a fake clock and fake methods, the choice, and "report.txt" compared whole; a report
// that cannot be completed leaves the previous one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include <sys/resource.h>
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

// File services for the report that fail at one step. A failing write really writes the first
// half of the bytes to the temporary file and flushes them, as a disk that fills up does; a
// failing close really closes. Every path given to open and rename is recorded.
enum class FileFault { None, Write, Sync, Close, Rename };
struct FakeFilesState {
    FileFault fault = FileFault::None;
    std::vector<std::string> opened;
    std::vector<std::pair<std::string, std::string>> renamed;
};
FakeFilesState fakeFiles;

BenchFiles FakeFiles() {
    return BenchFiles{[](const char* path, const char* mode) {
                          fakeFiles.opened.push_back(path);
                          return DDBltRectsDefaultFiles().open(path, mode);
                      },
                      [](const void* data, std::size_t size, std::FILE* f) {
                          if (fakeFiles.fault != FileFault::Write)
                              return DDBltRectsDefaultFiles().write(data, size, f);
                          const std::size_t half = std::fwrite(data, 1, size / 2, f);
                          std::fflush(f);
                          errno = ENOSPC;
                          return half;
                      },
                      [](std::FILE* f) {
                          if (fakeFiles.fault != FileFault::Sync) return DDBltRectsDefaultFiles().sync(f);
                          errno = EIO;
                          return EOF;
                      },
                      [](std::FILE* f) {
                          const int closed = DDBltRectsDefaultFiles().close(f);
                          if (fakeFiles.fault != FileFault::Close) return closed;
                          errno = EIO;
                          return EOF;
                      },
                      [](const char* from, const char* to) {
                          fakeFiles.renamed.emplace_back(from, to);
                          if (fakeFiles.fault != FileFault::Rename)
                              return DDBltRectsDefaultFiles().rename(from, to);
                          errno = EBUSY;
                          return -1;
                      }};
}

// Lowers this process's file size limit to `bytes` while it lives: a write past it fails with
// EFBIG for every user, root included (SIGXFSZ, which would end the process, is ignored meanwhile).
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved_;
        lowered.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit saved_{};
    void (*previousHandler_)(int) = SIG_DFL;
};

// The names in a folder.
std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

void WriteFile(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

const std::string kOlderReport = "an older report\nof a run before\n";

class Benchmark : public FakePlatform {
  protected:
    void SetUp() override {
        FakePlatform::SetUp();
        for (auto& f : fakes)
            f = FakeMethodState{};
        debugText.clear();
        FxSetDebugOutput([](const char* t) { debugText += t; });
        fakeFiles = FakeFilesState{};
        DDBltRectsSetFiles(nullptr);
        dir_ = fs::temp_directory_path() / ("lumora-bench-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        DDBltRectsSetFiles(nullptr);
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
        for (int i = 0; i < n; ++i)
            std::getline(in, line);
        return line;
    }
    fs::path dir_;
    Journal journal_;
    JournalingSurface src_{"src", &journal_, 24, 20};
    JournalingSurface dst_{"dst", &journal_, 32, 24};
};

TEST_F(Benchmark, StoppingRules) {
    struct Case {
        bool counter;
        double costMs;
        int runs;
        double meanMs;
    };
    const Case cases[] = {
        {true, 15, 14, 15}, // 13 runs make 0.195 s, 14 make 0.21 s
        {true, 5, 20, 5},   // 20 runs make only 0.1 s
        {true, 300, 1, 300},  {false, 15, 14, 15}, {false, 5, 20, 5},
        {false, 300, 1, 300}, {false, 0.5, 20, 0}, // shorter than a tick: every run reads the same tick count
    };
    for (const Case& c : cases) {
        fakeClock.hasCounter = c.counter;
        fakes[0] = FakeMethodState{};
        fakes[0].costMs = c.costMs;
        double mean = -1;
        EXPECT_EQ(DDBltRectsTime(kFakes[0], &src_, &dst_, &mean), DD_OK);
        const std::string where =
            std::string(c.counter ? "counter" : "ticks") + ", " + std::to_string(c.costMs) + " ms";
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
    const Journal expected = {"src.Lock",         "src.Unlock",        "dst.Lock",         "dst.Unlock",
                              "src.GetBltStatus", "src.GetBltStatus",  "src.GetBltStatus", "src.GetBltStatus",
                              "dst.GetBltStatus", "dst.GetSurfaceDesc"};
    EXPECT_EQ(journal_, expected);
    EXPECT_EQ(fakeClock.sleeps, 5); // Sleep(0) before every GetBltStatus
}

// A surface that answers a failure other than "still drawing" will not become ready by waiting:
// its wait ends after one answer and the method is timed all the same.
TEST_F(Benchmark, AWaitForAFailingSurfaceEnds) {
    for (const HRESULT answer : {DDERR_SURFACELOST, DDERR_GENERIC}) {
        JournalingSurface src("src", nullptr), dst("dst", nullptr);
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

// A surface that is still drawing for ever does not hang the benchmark: the wait gives up.
TEST_F(Benchmark, AWaitForASurfaceThatNeverFinishesIsBounded) {
    JournalingSurface src("src", nullptr), dst("dst", nullptr);
    src.bltStatusAfter = DDERR_WASSTILLDRAWING;
    fakes[0] = FakeMethodState{};
    fakes[0].costMs = 300;
    double mean = 0;
    EXPECT_EQ(DDBltRectsTime(kFakes[0], &src, &dst, &mean), DD_OK);
    EXPECT_EQ(src.bltStatusCalls, kBenchMaxWaitPolls);
    EXPECT_EQ(fakes[0].calls, 1);
}

TEST_F(Benchmark, AFailingSurfaceDescriptionDropsTheMethodWithTimeZero) {
    dst_.descResult = DDERR_SURFACELOST;
    for (int i = 0; i < kBenchSlots; ++i)
        fakes[i].costMs = 5;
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
        {"an empty mmx slot is never chosen",
         {7, 6, 5, 4, 1},
         {},
         {false, false, false, false, true},
         "DDBltRects_bltfast",
         3},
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
    for (int i = 0; i < kBenchSlots; ++i)
        fakes[i].costMs = costs[i];
    fakes[2].results = {DDERR_SURFACELOST}; // blt's only run fails: printed, not chosen
    DDBltRectsRun(kFakes, &src_, &dst_, dir_);
    EXPECT_EQ(Report(), "gProcessorType         == 1347\n"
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
        for (int x = 0; x < 64; ++x)
            src->row(y)[x] = static_cast<std::uint16_t>(rng());
    EXPECT_EQ(DDBltRectsBenchmark(src.get(), dst.get(), dir_), DDBltRects_memcpy);
    EXPECT_EQ(Report(), "gProcessorType         == 1587\n"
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
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(dst->row(y)[x], src->row(y)[x]) << "(" << x << ", " << y << ")";
}

TEST_F(Benchmark, MethodTableFollowsMmx) {
    fakeCpu.edx = 0;
    CpuIdentify();
    EXPECT_EQ(DDBltRectsMethods(), (BenchMethods{DDBltRects_memcpy, DDBltRects_fpucpy, DDBltRects_blt,
                                                 DDBltRects_bltfast, nullptr}));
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
// A folder that is missing, and a regular file where the folder should be (which refuses every
// user, root included).
TEST_F(Benchmark, AReportThatCannotBeCreated) {
    const fs::path missing = dir_ / "no such directory";
    const fs::path aFile = dir_ / "a file";
    WriteFile(aFile, "not a folder");
    struct Case {
        fs::path folder;
        int reason;
    };
    for (const Case& c : {Case{missing, ENOENT}, Case{aFile, ENOTDIR}}) {
        SCOPED_TRACE(c.folder.string());
        debugText.clear();
        for (int i = 0; i < kBenchSlots; ++i) {
            fakes[i] = FakeMethodState{};
            fakes[i].costMs = 5 - i * 0.5;
        }
        EXPECT_EQ(DDBltRectsRun(kFakes, &src_, &dst_, c.folder), kFakes[kSlotMmxcpy]);
        EXPECT_FALSE(fs::exists(missing));
        EXPECT_EQ(Names(dir_), std::set<std::string>{"a file"});
        EXPECT_EQ(debugText, "report.txt could not be created: " + (c.folder / "report.txt").string() + ": " +
                                 std::strerror(c.reason) + "\n");
        ASSERT_FALSE(debugText.empty());
        EXPECT_EQ(debugText.back(), '\n');
    }
    EXPECT_TRUE(fs::is_regular_file(aFile));
}

// A new report goes to "report.txt.tmp-<pid>" beside report.txt and is renamed onto it; a
// previous report is replaced, and a leftover temporary file of the same name is no obstacle.
TEST_F(Benchmark, TheReportIsWrittenBesideAndRenamedIntoPlace) {
    const fs::path file = dir_ / "report.txt";
    const fs::path temporary = dir_ / ("report.txt.tmp-" + std::to_string(::getpid()));
    WriteFile(file, kOlderReport);
    WriteFile(temporary, "left over by a process that was stopped");
    const BenchFiles files = FakeFiles();
    DDBltRectsSetFiles(&files);
    fakes[1].costMs = 1;
    EXPECT_EQ(DDBltRectsRun(kFakes, &src_, &dst_, dir_), kFakes[kSlotMemcpy]);
    EXPECT_EQ(fakeFiles.opened, std::vector<std::string>{temporary.string()});
    ASSERT_EQ(fakeFiles.renamed.size(), 1u);
    EXPECT_EQ(fakeFiles.renamed[0].first, temporary.string());
    EXPECT_EQ(fakeFiles.renamed[0].second, file.string());
    EXPECT_EQ(Names(dir_), std::set<std::string>{"report.txt"});
    EXPECT_EQ(ReportLine(1), "gProcessorType         == 0");
    EXPECT_EQ(ReportLine(16), "Blitting Method        == DDBltRects_memcpy");
    const std::string report = Report();
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 16);
    EXPECT_EQ(debugText, "");
}

// A report that cannot be completed, at each step: the temporary file is removed, a previous
// report.txt stays byte for byte as it was (and none appears where there was none), one debugger
// line says so, and the choice stands.
TEST_F(Benchmark, AReportThatCannotBeCompletedLeavesThePreviousOne) {
    const fs::path file = dir_ / "report.txt";
    const auto notWhole = [&](int reason) {
        return "report.txt could not be written completely: " + file.string() + ": " + std::strerror(reason) +
               "\n";
    };
    struct Case {
        const char* what;
        FileFault fault;
        bool sizeLimit; // the real file size limit instead of a fake fault
        std::string debug;
    };
    const Case cases[] = {
        {"the write stops half-way (disk full)", FileFault::Write, false, notWhole(ENOSPC)},
        {"the file size limit stops the write (real)", FileFault::None, true, notWhole(EFBIG)},
        {"the flush to the disk fails", FileFault::Sync, false, notWhole(EIO)},
        {"the close fails", FileFault::Close, false, notWhole(EIO)},
        {"the rename fails", FileFault::Rename, false,
         "report.txt could not be created: " + file.string() + ": " + std::strerror(EBUSY) + "\n"},
    };
    for (const Case& c : cases)
        for (const bool previous : {true, false}) {
            SCOPED_TRACE(std::string(c.what) +
                         (previous ? ", over a previous report" : ", no previous report"));
            fs::remove_all(dir_);
            fs::create_directories(dir_);
            if (previous) WriteFile(file, kOlderReport);
            debugText.clear();
            fakeFiles = FakeFilesState{};
            fakeFiles.fault = c.fault;
            const BenchFiles files = FakeFiles();
            DDBltRectsSetFiles(&files);
            for (int i = 0; i < kBenchSlots; ++i) {
                fakes[i] = FakeMethodState{};
                fakes[i].costMs = 5 - i * 0.5;
            }
            DDBltRectsFn chosen = nullptr;
            if (c.sizeLimit) {
                const FileSizeLimit limit(100); // the report is about 500 bytes
                chosen = DDBltRectsRun(kFakes, &src_, &dst_, dir_);
            } else {
                chosen = DDBltRectsRun(kFakes, &src_, &dst_, dir_);
            }
            EXPECT_EQ(chosen, kFakes[kSlotMmxcpy]);
            EXPECT_EQ(fakeFiles.opened.size(), 1u);
            EXPECT_EQ(Names(dir_), previous ? std::set<std::string>{"report.txt"} : std::set<std::string>{});
            if (previous) {
                EXPECT_EQ(Report(), kOlderReport);
            }
            EXPECT_EQ(debugText, c.debug);
        }
}

// A folder named report.txt in the way: the rename onto it fails for every user; the folder and
// what it holds stay, no temporary file is left, and the debugger line names the reason.
TEST_F(Benchmark, AFolderInThePlaceOfTheReportStays) {
    const fs::path file = dir_ / "report.txt";
    fs::create_directories(file);
    WriteFile(file / "kept", "kept");
    EXPECT_EQ(DDBltRectsRun(kFakes, &src_, &dst_, dir_), kFakes[kSlotMemcpy]);
    EXPECT_EQ(Names(dir_), std::set<std::string>{"report.txt"});
    EXPECT_EQ(Names(file), std::set<std::string>{"kept"});
    EXPECT_EQ(debugText,
              "report.txt could not be created: " + file.string() + ": " + std::strerror(EISDIR) + "\n");
}

} // namespace
