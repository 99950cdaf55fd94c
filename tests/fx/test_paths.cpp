// Pixel-loop paths: the path API, and every drawing mode giving on the path under test (the suite
// runs once per path, scalar.*, sse2.*, ...) exactly the scalar path's pixels and result over a
// sprite-like picture (runs of key pixels longer than a vector beside runs without one, so
// whole-key, key-free and mixed vectors all occur), with the guards of both surfaces intact.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#if defined(__arm__) && defined(__linux__)
#include <asm/hwcap.h>
#include <sys/auxv.h>
#elif defined(__riscv) && defined(__linux__)
#include <sys/auxv.h>
#endif

#include "fx_internal.h"
#include "fx_test_support.h"

namespace fxtest {
fx::FxPath StartingPath(); // fx_test_main.cpp
} // namespace fxtest

namespace {

using namespace fx;
using namespace fxtest;

constexpr auto& kPaths = kFxPaths;

// Restores the path the test started on.
struct PathGuard {
    FxPath saved = FxGetPath();
    ~PathGuard() { FxSetPath(saved); }
};

// The processor checks of the path list's Check column, asked here without the library.
bool HasAlways() {
    return true;
}
#if defined(__x86_64__) || defined(_M_X64)
bool HasAvx2() {
    return __builtin_cpu_supports("avx2") != 0;
}
bool HasAvx512() {
    return __builtin_cpu_supports("avx512bw") != 0;
}
#elif defined(__aarch64__)
bool HasNeon() {
    return true;
}
#elif defined(__arm__) && defined(__linux__)
bool HasNeon() {
    return (getauxval(AT_HWCAP) & HWCAP_NEON) != 0;
}
#elif defined(__riscv) && defined(__linux__)
[[maybe_unused]] bool HasRvv() {
    return (getauxval(AT_HWCAP) & (1ul << ('V' - 'A'))) != 0;
}
#endif

// Whether this target builds `path` and this processor runs it.
bool ProcessorHas(FxPath path) {
#define FX_PATH_CASE(name, path_, cname, value, target, flags, check)                                        \
    if (path == FxPath::path_) return FX_PATH_IF_BUILT(target, Has##check() ||) false;
    FX_PATH_LIST(FX_PATH_CASE)
#undef FX_PATH_CASE
    return false;
}

// The path this test runs on (--fx-path=, set by the test main's environment), which it compares
// with the scalar path.
struct PathUnderTest {
    FxPath path = FxGetPath();
    std::string name = FxPathName(path);
};

TEST(FxPathApi, ScalarAlwaysAndVectorPathsWhereTheProcessorHasThem) {
    PathGuard guard;
    for (FxPath p : kPaths)
        EXPECT_EQ(FxPathSupported(p), ProcessorHas(p)) << FxPathName(p);
    for (FxPath p : kPaths) {
        ASSERT_EQ(FxSetPath(FxPath::Scalar), DD_OK);
        EXPECT_EQ(FxSetPath(p), FxPathSupported(p) ? DD_OK : DDERR_INVALIDPARAMS);
        EXPECT_EQ(FxGetPath(), FxPathSupported(p) ? p : FxPath::Scalar); // a refused path changes nothing
    }
    std::int32_t pastLast = 0;
    for (FxPath p : kPaths)
        pastLast = std::max(pastLast, static_cast<std::int32_t>(p) + 1);
    EXPECT_EQ(FxSetPath(static_cast<FxPath>(pastLast)), DDERR_INVALIDPARAMS);
}

// The library starts on the last (fastest) path of its list that the processor runs: AVX-512,
// AVX2 or SSE2 on x86-64, NEON on AArch64 and on 32-bit ARM with NEON, else the scalar path.
TEST(FxPathApi, TheLibraryStartsOnTheFastestPathTheProcessorHas) {
    FxPath fastest = FxPath::Scalar;
    for (FxPath p : kPaths)
        if (ProcessorHas(p)) fastest = p;
    EXPECT_EQ(fxtest::StartingPath(), fastest)
        << FxPathName(fxtest::StartingPath()) << ", not " << FxPathName(fastest);
}

constexpr std::uint16_t kKey = 0x1F;

// Alternating runs of 1..40 key pixels (`key`, as the surface stores it) and 1..40 picture pixels.
void FillSprite(GuardedSurface& s, PixelSource& rng, std::uint16_t key) {
    bool inKey = false;
    int left = 0;
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) {
            if (left-- <= 0) {
                inKey = !inKey;
                left = 1 + static_cast<int>(rng.Uniform(40));
            }
            s.at(x, y) = inKey ? key : rng.Next(s.format(), key);
        }
}

struct Drawn {
    HRESULT result;
    std::vector<std::uint16_t> pixels;
};

TEST(FxPathsPerPath, EveryModeDrawsTheScalarPixels) {
    PathGuard guard;
    const PathUnderTest tested;
    for (FxFormat f : kFxFormats) { // the byte-swapped 565 stores the key with its bytes swapped
        const int format = static_cast<int>(f);
        const std::uint16_t storedKey =
            f == FxFormat::Rgb565Swapped ? static_cast<std::uint16_t>(kKey << 8) : kKey;
        ASSERT_EQ(FxInit(fxState, f, kKey), DD_OK);
        for (const FxModeEntry& e : FxModes()) {
            if (!e.Draws()) continue;
            const bool rotation = e.Rotates();
            for (int level : {0, 20, 32, 64}) {
                const std::uint32_t seed = static_cast<std::uint32_t>(e.mode * 1000 + level * 7 + format);
                const auto run = [&](FxPath path) {
                    PixelSource rng(seed);
                    GuardedSurface src(240, 120, format), dst(240, 120, format, 5);
                    FillSprite(src, rng, storedKey);
                    rng.Fill(dst, storedKey);
                    const DDCOLORKEY key{storedKey,
                                         storedKey}; // the source's own key, for the driver's keyed copy (10)
                    EXPECT_EQ(src.surface()->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
                    DDFxBltArgs a =
                        rotation ? Args(src.surface(), dst.surface(), e.mode, {90, 30, 150, 90}, 4, 3, level)
                                 : Args(src.surface(), dst.surface(), e.mode, {5, 3, 226, 117}, 21, 1, level);
                    a.destLevel = 12;
                    a.angle = level == 20 ? 300 : 30;
                    a.scale = level == 32 ? 181 : 128;
                    EXPECT_EQ(FxSetPath(path), DD_OK);
                    DDFxSetLevel(5);
                    const HRESULT hr = DDFxBlt(a);
                    EXPECT_TRUE(src.GuardsIntact());
                    EXPECT_TRUE(dst.GuardsIntact());
                    return Drawn{hr, dst.Pixels()};
                };
                const Drawn want = run(FxPath::Scalar);
                const Drawn got = run(tested.path);
                const std::string ctx = "mode " + std::to_string(e.mode) + " format " +
                                        std::to_string(format) + " level " + std::to_string(level) +
                                        " path " + tested.name;
                ASSERT_EQ(got.result, want.result) << ctx;
                ASSERT_TRUE(SamePixels(want.pixels, got.pixels, 240, format, ctx.c_str()));
            }
        }
    }
}

// A keyed copy of a surface onto itself, one pixel to the right in the same rows, reads pixels it
// has already written (the copy runs from the left); every path does the same.
TEST(FxPathsPerPath, KeyedCopyOntoItselfWithinARowMatchesTheScalarPath) {
    PathGuard guard;
    const PathUnderTest tested;
    const auto run = [](FxPath path, bool blt) {
        PixelSource rng(7);
        GuardedSurface s(100, 3);
        FillSprite(s, rng, kKey);
        const DDCOLORKEY key{kKey, kKey};
        EXPECT_EQ(s.surface()->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
        EXPECT_EQ(FxSetPath(path), DD_OK);
        RECT from{0, 0, 90, 3}, to{1, 0, 91, 3};
        EXPECT_EQ(blt ? s.surface()->Blt(&to, s.surface(), &from, DDBLT_KEYSRC, nullptr)
                      : s.surface()->BltFast(1, 0, s.surface(), &from, DDBLTFAST_SRCCOLORKEY),
                  DD_OK);
        EXPECT_TRUE(s.GuardsIntact());
        return s.Pixels();
    };
    for (bool blt : {false, true}) {
        const std::string ctx = std::string(blt ? "Blt" : "BltFast") + " path " + tested.name;
        EXPECT_TRUE(SamePixels(run(FxPath::Scalar, blt), run(tested.path, blt), 100, 565, ctx.c_str()));
    }
}

} // namespace
