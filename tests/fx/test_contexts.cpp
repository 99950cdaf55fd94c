// States of their own: a call on an FxContext draws what the classic interface draws after the
// same set-up, two contexts draw 565 and 555 side by side in one process, and real threads, each
// with its own context, format and levels, draw exactly what the same calls draw one after another
// (scripts/tsan.sh runs this suite under the thread sanitizer). A bare-metal build of the suite
// (FX_TEST_BARE_METAL: one thread of execution, no std::thread) leaves out the two thread cases.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#if !defined(FX_TEST_BARE_METAL)
#include <thread>
#endif
#include <vector>

#include "fx_test_support.h"

namespace {

using namespace fx;
using namespace fxtest;

constexpr std::uint16_t kKey = 0x1F;

// Every number that draws, in table order.
std::vector<FxMode> DrawingModes() {
    std::vector<FxMode> modes;
    for (const FxModeEntry& e : FxModes())
        if (e.Draws()) modes.push_back(e.mode);
    return modes;
}

// One call's arguments from its index in a sequence: the mode, a level that differs from call to
// call (and thread to thread), a rectangle and position that move, a turn for the rotating modes.
DDFxBltArgs CallArgs(Surface* src, Surface* dst, FxMode mode, std::uint32_t n) {
    const FxModeEntry* e = FxModeFind(mode);
    const bool rotates = e && e->Rotates();
    DDFxBltArgs a = rotates
                        ? Args(src, dst, mode, {40, 40, 88, 88}, static_cast<int>(n % 5), 2)
                        : Args(src, dst, mode, {static_cast<int>(n % 7), 1, 70 + static_cast<int>(n % 9), 40},
                               static_cast<int>(n % 3), static_cast<int>(n % 4));
    a.level = static_cast<int>((n * 7) % 35);
    a.destLevel = static_cast<int>((n * 3) % 33);
    a.angle = static_cast<int>((n * 37) % 360);
    a.scale = 96 + static_cast<int>(n % 64);
    return a;
}

// FNV-1a over the destination's pixels.
std::uint64_t Hash(const GuardedSurface& s) {
    std::uint64_t h = 1469598103934665603ull;
    for (std::uint16_t p : s.Pixels()) {
        h = (h ^ (p & 0xFFu)) * 1099511628211ull;
        h = (h ^ (p >> 8)) * 1099511628211ull;
    }
    return h;
}

// One user: a context, a source and a destination of its own, and the result and destination hash
// after every call of its sequence.
struct Worker {
    Worker(FxFormat f, std::uint32_t s) : format(f), seed(s) {}
    FxFormat format;
    std::uint32_t seed;
    std::unique_ptr<FxContext> ctx = std::make_unique<FxContext>();
    std::vector<HRESULT> results;
    std::vector<std::uint64_t> hashes;

    void Run(const std::vector<FxMode>& modes, std::uint32_t calls) {
        const int f = static_cast<int>(format);
        GuardedSurface src(128, 128, f), dst(96, 64, f);
        PixelSource rng(seed);
        rng.Fill(src, kKey);
        rng.Fill(dst, kKey);
        ASSERT_EQ(FxInit(*ctx, format, kKey), DD_OK);
        for (std::uint32_t n = 0; n < calls; ++n) {
            const FxMode mode = modes[(n + seed) % modes.size()];
            FxSetLevel(*ctx, static_cast<int>((n + seed) % 17)); // the terms an out-of-range level keeps
            results.push_back(FxBlt(*ctx, CallArgs(src.surface(), dst.surface(), mode, n + seed)));
            hashes.push_back(Hash(dst));
        }
        EXPECT_TRUE(src.GuardsIntact());
        EXPECT_TRUE(dst.GuardsIntact());
    }
};

#if !defined(FX_TEST_BARE_METAL)
std::size_t At(int i) {
    return static_cast<std::size_t>(i);
}

TEST(FxContexts, ThreadsWithTheirOwnContextsDrawWhatTheSameCallsDrawOneAfterAnother) {
    const std::vector<FxMode> modes = DrawingModes();
    constexpr std::size_t kThreads = 8;
    constexpr std::uint32_t kCalls = 1500;
    const auto workers = [] {
        std::vector<Worker> w;
        for (std::uint32_t t = 0; t < kThreads; ++t)
            w.emplace_back(t % 2 ? FxFormat::Rgb555 : FxFormat::Rgb565, 11 * t + 3);
        return w;
    };

    std::vector<Worker> alone = workers();
    for (Worker& w : alone)
        w.Run(modes, kCalls);

    std::vector<Worker> together = workers();
    std::vector<std::thread> threads;
    for (Worker& w : together)
        threads.emplace_back([&w, &modes] { w.Run(modes, kCalls); });
    for (std::thread& t : threads)
        t.join();

    for (std::size_t t = 0; t < kThreads; ++t) {
        ASSERT_EQ(together[t].results, alone[t].results) << "thread " << t;
        for (std::uint32_t n = 0; n < kCalls; ++n)
            ASSERT_EQ(together[t].hashes[n], alone[t].hashes[n])
                << "thread " << t << " format " << static_cast<int>(together[t].format) << " call " << n
                << " mode " << modes[(n + together[t].seed) % modes.size()];
    }
}

// Mode 52 at a different level in each thread: the level terms are the context's own.
TEST(FxContexts, LevelTermsOfOneContextDoNotReachAnother) {
    constexpr int kThreads = 4;
    constexpr int kCalls = 3000;
    std::vector<std::vector<std::uint16_t>> got(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &got] {
            FxContext ctx;
            ASSERT_EQ(FxInit(ctx, FxFormat::Rgb565, kKey), DD_OK);
            GuardedSurface src(16, 4), dst(16, 4);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 16; ++x)
                    src.at(x, y) = 0xFFFF;
            for (int n = 0; n < kCalls; ++n) {
                ASSERT_EQ(FxBlt(ctx, Args(src.surface(), dst.surface(), 52, {0, 0, 16, 4}, 0, 0, 8 * t)),
                          DD_OK);
                got[At(t)].push_back(dst.at(n % 16, n % 4));
            }
        });
    for (std::thread& t : threads)
        t.join();
    // White darkened by the effective levels 0, 4, 8, 12: c − c/4, c − c/2, c − c/2 − c/4 per channel.
    const std::uint16_t want[kThreads] = {0xFFFF, 0xC618, 0x8410, 0x4A29};
    for (int t = 0; t < kThreads; ++t)
        for (int n = 0; n < kCalls; ++n)
            ASSERT_EQ(got[At(t)][At(n)], want[t]) << "thread " << t << " call " << n;
}
#endif

// A source and destination filled from their own seeds, the source carrying the key as its own
// colour key (for the driver's keyed copy, 10).
struct Pair {
    GuardedSurface src, dst;
    Pair(int format, std::uint32_t seed) : src(128, 128, format), dst(96, 64, format) {
        PixelSource(seed).Fill(src, kKey);
        PixelSource(seed + 1).Fill(dst, kKey);
        const DDCOLORKEY key{kKey, kKey};
        EXPECT_EQ(src.surface()->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    }
    DDFxBltArgs Call(FxMode mode, std::uint32_t n) { return CallArgs(src.surface(), dst.surface(), mode, n); }
};

// For every number that draws and every format: a call on a fresh context returns what DDFxBlt
// returns after DDFxInit (FxInit on fxState for the byte-swapped 565) in the same format, draws the
// same pixels and leaves the same per-call fields and level terms; the context call leaves fxState
// alone.
TEST(FxContexts, AContextDrawsWhatTheClassicInterfaceDraws) {
    for (FxFormat format : kFxFormats) {
        const int f = static_cast<int>(format);
        for (FxMode mode : DrawingModes())
            for (std::uint32_t n : {0u, 5u, 13u}) {
                const std::uint32_t seed = static_cast<std::uint32_t>(mode) * 31 + n;
                const std::string what = "mode " + std::to_string(mode) + " format " + std::to_string(f) +
                                         " call " + std::to_string(n);
                fxState = FxState{}; // as fresh as the context
                // DDFxInit takes 565 and 555; the byte-swapped format comes to fxState through FxInit.
                ASSERT_EQ(format == FxFormat::Rgb565Swapped ? FxInit(fxState, format, kKey)
                                                            : DDFxInit(f, kKey),
                          DD_OK);
                Pair classic(f, seed);
                const HRESULT classicResult = DDFxBlt(classic.Call(mode, n));
                const FxState after = fxState;

                auto ctx = std::make_unique<FxContext>();
                ASSERT_EQ(FxInit(*ctx, format, kKey), DD_OK);
                Pair context(f, seed);
                ASSERT_EQ(FxBlt(*ctx, context.Call(mode, n)), classicResult) << what;
                ASSERT_TRUE(SamePixels(classic.dst.Pixels(), context.dst.Pixels(), 96, f, what));
                EXPECT_TRUE(context.dst.GuardsIntact()) << what;
                const std::int32_t fields[][2] = {
                    {ctx->blitWidth, after.blitWidth},
                    {ctx->blitHeight, after.blitHeight},
                    {ctx->srcLeft, after.srcLeft},
                    {ctx->srcTop, after.srcTop},
                    {ctx->lowLevel, after.lowLevel},
                    {static_cast<std::int32_t>(ctx->levelHalf), static_cast<std::int32_t>(after.levelHalf)},
                    {static_cast<std::int32_t>(ctx->levelSixteenth),
                     static_cast<std::int32_t>(after.levelSixteenth)}};
                for (const auto& field : fields)
                    EXPECT_EQ(field[0], field[1]) << what;
                const bool untouched =
                    fxState.blitWidth == after.blitWidth && fxState.blitHeight == after.blitHeight &&
                    fxState.srcLeft == after.srcLeft && fxState.lowLevel == after.lowLevel &&
                    fxState.levelHalf == after.levelHalf &&
                    std::memcmp(fxState.rotColumnSteps, after.rotColumnSteps, sizeof after.rotColumnSteps) ==
                        0;
                EXPECT_TRUE(untouched) << what << ": the context call changed fxState";
            }
    }
}

// One process, two contexts: 565 and 555 surfaces drawn in turn, each exactly as a process set up
// for that format alone draws it.
TEST(FxContexts, Draws565And555SurfacesSideBySide) {
    FxContext c565, c555;
    ASSERT_EQ(FxInit(c565, FxFormat::Rgb565, kKey), DD_OK);
    ASSERT_EQ(FxInit(c555, FxFormat::Rgb555, kKey), DD_OK);
    const std::vector<FxMode> modes = DrawingModes();
    Pair p565(565, 1), p555(555, 3);
    std::vector<HRESULT> results[2];
    std::vector<std::uint64_t> hashes[2];
    for (std::uint32_t n = 0; n < 2 * modes.size(); ++n) {
        const FxMode mode = modes[n % modes.size()];
        results[0].push_back(FxBlt(c565, p565.Call(mode, n)));
        results[1].push_back(FxBlt(c555, p555.Call(mode, n)));
        hashes[0].push_back(Hash(p565.dst));
        hashes[1].push_back(Hash(p555.dst));
    }
    for (int i = 0; i < 2; ++i) {
        const int f = i == 0 ? 565 : 555;
        fxState = FxState{};
        ASSERT_EQ(DDFxInit(f, kKey), DD_OK);
        Pair alone(f, i == 0 ? 1 : 3);
        for (std::uint32_t n = 0; n < 2 * modes.size(); ++n) {
            ASSERT_EQ(DDFxBlt(alone.Call(modes[n % modes.size()], n)), results[i][n])
                << "format " << f << " call " << n;
            ASSERT_EQ(Hash(alone.dst), hashes[i][n])
                << "format " << f << " call " << n << " mode " << modes[n % modes.size()];
        }
    }
}

// The byte-swapped 565 as a panel's framebuffer holds it: each pixel's high byte (red and the top
// of green) first in memory. Worked examples over the bytes, the key given as the 565 value.
TEST(FxContexts, ByteSwappedFormatDrawsBigEndianBytes) {
    struct Row {
        FxMode mode;
        int level;
        std::uint16_t src, dst, want; // 565 values; the buffers hold them high byte first
    };
    const Row rows[] = {
        {12, 0, 0xF800, 0x1234, 0xF800},  // keyed copy: red arrives as 0xF8 0x00
        {12, 0, 0x001F, 0x1234, 0x1234},  // the key (blue) leaves the destination
        {40, 0, 0xF81F, 0x0000, 0x780F},  // darken 50%: each channel halved
        {34, 16, 0xF800, 0x07E0, 0x7BE0}, // half red, half green
        {35, 0, 0x8410, 0x8410, 0xFFFF},  // addition saturating every channel
        {70, 16, 0xF800, 0x0000, 0x001F}, // replace blue: the red brightness in blue
    };
    FxContext ctx;
    ASSERT_EQ(FxInit(ctx, FxFormat::Rgb565Swapped, 0x001F), DD_OK);
    for (const Row& r : rows) {
        std::uint16_t srcWord, dstWord;
        const std::uint8_t srcBytes[2] = {static_cast<std::uint8_t>(r.src >> 8),
                                          static_cast<std::uint8_t>(r.src)};
        const std::uint8_t dstBytes[2] = {static_cast<std::uint8_t>(r.dst >> 8),
                                          static_cast<std::uint8_t>(r.dst)};
        std::memcpy(&srcWord, srcBytes, 2);
        std::memcpy(&dstWord, dstBytes, 2);
        auto src = MemorySurface::Wrap(&srcWord, 1, 1, 2, 5650);
        auto dst = MemorySurface::Wrap(&dstWord, 1, 1, 2, 5650);
        ASSERT_TRUE(src && dst);
        ASSERT_EQ(FxBlt(ctx, Args(src.get(), dst.get(), r.mode, RECT{0, 0, 1, 1}, 0, 0, r.level)), DD_OK);
        std::uint8_t got[2];
        std::memcpy(got, &dstWord, 2);
        EXPECT_EQ(got[0] << 8 | got[1], r.want) << "mode " << r.mode << " source " << Channels(r.src, 565);
    }
}

} // namespace
