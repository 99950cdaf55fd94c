// Lumora FX — every drawing mode on every pixel-loop path this build has, with a plain timing loop
// and nothing but the library: the program that also builds for WebAssembly (lumora_perf needs
// Google Benchmark, SDL2 and pixman), so the scalar and SIMD WebAssembly builds under node and the
// native paths of the same machine are measured alike (scripts/perf-web.sh).
//
// For each mode of the mode table that draws on a view (the driver copies 0, 4 and 10 draw as 5
// and 12 there and are left out), on a full 640 × 480 screen and on a 128 × 128 sprite at an odd x:
// batches of calls, each batch after the destination is restored from the background (outside the
// timed part), and the median of the batches' times per call, as millions of pixels a second.
//
// Usage: lumora_perf_modes [--fx-path=NAME ...] [--mode=N ...] [--batches=N] [--batch-ms=M]
//   Without --fx-path: every path the processor runs; without --mode: every mode. Output: a
//   heading line per path, then "mode  identifier  full Mpix/s  sprite Mpix/s" rows.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fx/fx.h"
#include "fx/view.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint16_t kKey = 0x001F;
constexpr int kScreenW = 640, kScreenH = 480;
constexpr int kSpriteSurface = 256, kSpriteLeft = 64, kSpriteSize = 128;
constexpr int kSpriteX = 257, kSpriteY = 176;
constexpr std::int32_t kLevel = 20, kDestLevel = 20, kAngle = 30, kScale = 128;

// A repeatable picture with about a fifth of colour key (xorshift, so every build draws the same).
std::vector<std::uint16_t> Picture(int w, int h, std::uint32_t seed) {
    std::vector<std::uint16_t> p(static_cast<std::size_t>(w * h));
    std::uint32_t s = seed;
    for (auto& px : p) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        px = (s % 5 == 0) ? kKey : static_cast<std::uint16_t>(s >> 8);
        if (px == kKey && s % 5 != 0) px ^= 1;
    }
    return p;
}

struct Options {
    std::vector<std::string> paths;
    std::vector<int> modes;
    int batches = 9;
    double batchMs = 4.0;
};

// Seconds per call: the median of `batches` batches of calls, each of about batchMs.
template <typename Restore, typename Call>
double SecondsPerCall(const Options& o, Restore restore, Call call) {
    restore();
    call(); // warm
    int calls = 1;
    for (;;) { // calls per batch
        restore();
        const auto t0 = Clock::now();
        for (int i = 0; i < calls; ++i)
            call();
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        if (s * 1000.0 >= o.batchMs || calls >= (1 << 20)) break;
        calls *= 2;
    }
    std::vector<double> times;
    for (int b = 0; b < o.batches; ++b) {
        restore();
        const auto t0 = Clock::now();
        for (int i = 0; i < calls; ++i)
            call();
        times.push_back(std::chrono::duration<double>(Clock::now() - t0).count() / calls);
    }
    const auto middle = times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2);
    std::nth_element(times.begin(), middle, times.end());
    return *middle;
}

std::int32_t InRange(const char* meaning, std::int32_t value, std::int32_t lo, std::int32_t hi) {
    if (!meaning) return 0;
    return std::clamp(value, lo, hi);
}

void RunPath(const Options& o, fx::FxPath path) {
    fx::FxSetPath(path);
    std::printf("== path %s ==\n", fx::FxPathName(path));
    std::printf("%-5s  %-22s  %12s  %14s\n", "mode", "identifier", "full Mpix/s", "sprite Mpix/s");
    const std::vector<std::uint16_t> background = Picture(kScreenW, kScreenH, 7);
    const std::vector<std::uint16_t> screenSource = Picture(kScreenW, kScreenH, 11);
    std::vector<std::uint16_t> sprite(static_cast<std::size_t>(kSpriteSurface * kSpriteSurface), kKey);
    const std::vector<std::uint16_t> hull = Picture(kSpriteSize, kSpriteSize, 13);
    for (int y = 0; y < kSpriteSize; ++y)
        std::memcpy(&sprite[static_cast<std::size_t>((y + kSpriteLeft) * kSpriteSurface + kSpriteLeft)],
                    &hull[static_cast<std::size_t>(y * kSpriteSize)], 2 * kSpriteSize);
    std::vector<std::uint16_t> screen = background;
    static fx::FxContext ctx; // large: not on the stack
    for (const fx::FxModeEntry& e : fx::FxModes()) {
        if (!e.Draws() || e.DrawnByDriver()) continue;
        if (!o.modes.empty() && std::find(o.modes.begin(), o.modes.end(), e.mode) == o.modes.end()) continue;
        fx::FxModeFacts facts;
        if (fx::FxModeInfo(static_cast<fx::Mode>(e.mode), facts) != fx::FxResult::Ok || !facts.draws)
            continue;
        const fx::FxFormat format = e.FixedFormat() ? e.format : fx::FxFormat::Rgb565;
        fx::FxInit(ctx, format, kKey);
        const fx::FxParams params{
            InRange(facts.levelMeaning, kLevel, facts.levelMin, facts.levelMax),
            InRange(facts.destLevelMeaning, kDestLevel, facts.destLevelMin, facts.destLevelMax), kAngle,
            kScale};
        const fx::View dst(screen.data(), kScreenW, kScreenH, 2 * kScreenW, format);
        const fx::ConstView full(screenSource.data(), kScreenW, kScreenH, 2 * kScreenW, format);
        const fx::ConstView spriteView(sprite.data(), kSpriteSurface, kSpriteSurface, 2 * kSpriteSurface,
                                       format);
        const auto mode = static_cast<fx::Mode>(e.mode);
        const auto restore = [&] { std::memcpy(screen.data(), background.data(), 2 * background.size()); };
        // A rotation of the whole screen reaches outside it: the full-screen figure of a rotation
        // is its 128 × 128 sprite's source turned in the middle of a wider border instead.
        const bool rotates = facts.rotates;
        double fullRate = 0;
        if (!rotates) {
            const double s = SecondsPerCall(
                o, restore, [&] { fx::FxBlt(ctx, full, full.bounds(), dst, 0, 0, mode, params); });
            fullRate = kScreenW * kScreenH / s / 1e6;
        }
        const fx::FxRect rect{kSpriteLeft, kSpriteLeft, kSpriteSize, kSpriteSize};
        if (fx::FxBlt(ctx, spriteView, rect, dst, kSpriteX, kSpriteY, mode, params) != fx::FxResult::Ok) {
            std::printf("%-5d  %-22s  (refused)\n", e.mode, facts.name);
            continue;
        }
        const double s = SecondsPerCall(
            o, restore, [&] { fx::FxBlt(ctx, spriteView, rect, dst, kSpriteX, kSpriteY, mode, params); });
        const double spriteRate = kSpriteSize * kSpriteSize / s / 1e6;
        if (rotates)
            std::printf("%-5d  %-22s  %12s  %14.1f\n", e.mode, facts.name, "-", spriteRate);
        else
            std::printf("%-5d  %-22s  %12.1f  %14.1f\n", e.mode, facts.name, fullRate, spriteRate);
    }
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--fx-path=", 0) == 0)
            o.paths.push_back(a.substr(10));
        else if (a.rfind("--mode=", 0) == 0)
            o.modes.push_back(std::atoi(a.c_str() + 7));
        else if (a.rfind("--batches=", 0) == 0)
            o.batches = std::max(1, std::atoi(a.c_str() + 10));
        else if (a.rfind("--batch-ms=", 0) == 0)
            o.batchMs = std::atof(a.c_str() + 11);
        else {
            std::fprintf(stderr,
                         "usage: %s [--fx-path=NAME ...] [--mode=N ...] [--batches=N] [--batch-ms=M]\n",
                         argv[0]);
            return 2;
        }
    }
    std::vector<fx::FxPath> run;
    for (fx::FxPath p : fx::kFxPaths) {
        const bool named =
            o.paths.empty() || std::find(o.paths.begin(), o.paths.end(), fx::FxPathName(p)) != o.paths.end();
        if (named && fx::FxPathSupported(p)) run.push_back(p);
    }
    for (const std::string& name : o.paths) {
        bool known = false;
        for (fx::FxPath p : run)
            known |= name == fx::FxPathName(p);
        if (!known) {
            std::fprintf(stderr, "path %s: not built in or not on this processor\n", name.c_str());
            return 2;
        }
    }
    std::printf("Lumora FX modes: %s, starting path %s\n\n",
#if defined(__EMSCRIPTEN__)
                "WebAssembly",
#else
                "native",
#endif
                fx::FxPathName(fx::FxGetPath()));
    for (fx::FxPath p : run)
        RunPath(o, p);
    return 0;
}
