#include "transform_alpha_perf.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "fx/alpha.h"
#include "pixman_turn.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDstW = 640, kDstH = 480, kSide = 192;
constexpr double kAngle = 30, kScale = 1.5;

// A 192 × 192 ARGB8888 sprite: smooth colours, an alpha falling off toward the edges with fully
// opaque and fully transparent parts; straight for ours, premultiplied for pixman.
struct Buffers {
    std::vector<std::uint32_t> straight, premultiplied;
    std::vector<std::uint16_t> dst =
        std::vector<std::uint16_t>(static_cast<std::size_t>(kDstW) * kDstH, 0x4208);
    Buffers() {
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const double dx = (x - kSide / 2.0) / (kSide / 2.0), dy = (y - kSide / 2.0) / (kSide / 2.0);
                const double d = std::sqrt(dx * dx + dy * dy);
                const auto a = static_cast<std::uint32_t>(std::clamp((1.0 - d) * 400.0, 0.0, 255.0));
                const std::uint32_t r = static_cast<std::uint32_t>(x * 255 / (kSide - 1)),
                                    g = static_cast<std::uint32_t>(y * 255 / (kSide - 1)),
                                    b = static_cast<std::uint32_t>((x + y) / 3 & 0xFF);
                const auto pre = [a](std::uint32_t c) { return (c * a + 127) / 255; };
                straight.push_back(a << 24 | r << 16 | g << 8 | b);
                premultiplied.push_back(a << 24 | pre(r) << 16 | pre(g) << 8 | pre(b));
            }
    }
};
Buffers& Shared() {
    static Buffers b;
    return b;
}

template <class Op> void Timed(benchmark::State& state, Op&& op) {
    for (auto _ : state) {
        benchmark::ClobberMemory();
        const auto t0 = Clock::now();
        op();
        benchmark::ClobberMemory();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    }
}

void RunOurs(benchmark::State& state, bool bilinear) {
    Buffers& b = Shared();
    const fx::ConstView src(b.straight.data(), kSide, kSide, 4 * kSide, fx::FxFormat::Argb8888);
    const fx::View dst(b.dst.data(), kDstW, kDstH, 2 * kDstW);
    fx::FxTransform t;
    t.x = kDstW / 2 * fx::kFxSubpixel;
    t.y = kDstH / 2 * fx::kFxSubpixel;
    t.angle = static_cast<std::int32_t>(std::lround(kAngle / 360 * fx::kFxTurn));
    t.scaleX = t.scaleY = static_cast<std::int32_t>(kScale * fx::kFxScaleOne);
    t.filter = bilinear ? fx::FxFilter::Bilinear : fx::FxFilter::Nearest;
    if (fx::FxBlendArgbTransformed(src, src.bounds(), dst, t) != fx::FxResult::Ok) {
        state.SkipWithError("transform refused");
        return;
    }
    Timed(state, [&] { fx::FxBlendArgbTransformed(src, src.bounds(), dst, t); });
}

// pixman OVER of the premultiplied sprite with the same inverse map over the picture's bounding box.
void RunPixman(benchmark::State& state, bool bilinear) {
    Buffers& b = Shared();
    pixman_image_t* src =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, b.premultiplied.data(), 4 * kSide);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_r5g6b5, kDstW, kDstH,
                                                   reinterpret_cast<std::uint32_t*>(b.dst.data()), 2 * kDstW);
    const double rad = kAngle * 3.14159265358979323846 / 180;
    const double tx = kDstW / 2.0, ty = kDstH / 2.0, p = kSide / 2.0;
    SetPixmanTurn(src, kAngle, kScale, tx, ty, p, p, bilinear);
    const double half = kScale * kSide / 2 * (std::cos(rad) + std::sin(rad));
    const int x0 = std::max(0, static_cast<int>(std::floor(tx - half))),
              y0 = std::max(0, static_cast<int>(std::floor(ty - half)));
    const int x1 = std::min(kDstW, static_cast<int>(std::ceil(tx + half))),
              y1 = std::min(kDstH, static_cast<int>(std::ceil(ty + half)));
    if (!src || !dst)
        state.SkipWithError("pixman image creation failed");
    else
        Timed(state, [&] {
            pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, x0, y0, 0, 0, x0, y0, x1 - x0,
                                     y1 - y0);
        });
    if (src) pixman_image_unref(src);
    if (dst) pixman_image_unref(dst);
}

} // namespace

void RegisterTransformAlphaRows() {
    const auto add = [](const char* name, auto fn) {
        benchmark::RegisterBenchmark(name, fn)->UseManualTime()->Unit(benchmark::kMicrosecond);
    };
    add("xfa/argb_nearest/sprite", [](benchmark::State& st) { RunOurs(st, false); });
    add("xfa/argb_bilinear/sprite", [](benchmark::State& st) { RunOurs(st, true); });
    add("xfa/pixman_nearest/sprite", [](benchmark::State& st) { RunPixman(st, false); });
    add("xfa/pixman_bilinear/sprite", [](benchmark::State& st) { RunPixman(st, true); });
}

void PrintTransformAlphaTable(const std::function<double(const std::string&)>& median) {
    std::printf("\n== ARGB8888 over 565 through the transform (192x192 at 30 degrees and 1.5, opacity 255;"
                " beside pixman OVER a8r8g8b8 -> r5g6b5 with the same map) ==\n");
    std::printf("%-9s  %10s  %-16s  %10s  %8s\n", "filter", "us/call", "beside", "us/call", "ratio");
    for (const char* f : {"nearest", "bilinear"}) {
        const double t = median(std::string("xfa/argb_") + f + "/sprite"),
                     p = median(std::string("xfa/pixman_") + f + "/sprite");
        std::printf("%-9s  %10.1f  %-16s  %10.1f  ", f, t * 1e6, (std::string("pixman ") + f).c_str(),
                    p * 1e6);
        if (t > 0 && p > 0)
            std::printf("%7.2fx\n", p / t);
        else
            std::printf("%8s\n", "-");
    }
    std::printf("ratio: pixman's time over ours (speed-up).\n");
}
