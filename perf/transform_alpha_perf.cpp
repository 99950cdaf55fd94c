/*
 * Times blending of a rotated, enlarged sprite with alpha onto a 565 surface, once through the fx
 * library and once through pixman, for three source layouts and two filters. Registration creates
 * one benchmark per combination, and each benchmark body prepares its images or views and hands a
 * single draw to a shared timing loop. Both sides work on one lazily built set of pixel buffers,
 * including the destination. The table printer runs after the benchmarks and finds their medians
 * by rebuilding the row names used at registration.
 */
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

// A 192 × 192 sprite of each kind: smooth colours, an alpha falling off toward the edges with fully
// opaque and fully transparent parts. ARGB8888 straight for ours, premultiplied for pixman; the
// same colours as a 565 plane beside an A8 plane; the alpha alone as a mask of one colour.
constexpr std::uint32_t kMaskColor = 0x3C9FE0;
struct Buffers {
    std::vector<std::uint32_t> straight, premultiplied;
    std::vector<std::uint16_t> plane;
    std::vector<std::uint8_t> alpha;
    // Both libraries draw into this one surface and nothing refills it between draws, so each
    // blend starts from the pixels the previous one left.
    std::vector<std::uint16_t> dst =
        std::vector<std::uint16_t>(static_cast<std::size_t>(kDstW) * kDstH, 0x4208);
    Buffers() {
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const double dx = (x - kSide / 2.0) / (kSide / 2.0), dy = (y - kSide / 2.0) / (kSide / 2.0);
                const double d = std::sqrt(dx * dx + dy * dy);
                // The clamp makes the opaque core and the transparent rim: at the centre d is 0
                // and 400 clamps to 255, at d = 0.5 alpha is 200, and from d = 1 outward, corners
                // included, it is 0.
                const auto a = static_cast<std::uint32_t>(std::clamp((1.0 - d) * 400.0, 0.0, 255.0));
                const std::uint32_t r = static_cast<std::uint32_t>(x * 255 / (kSide - 1)),
                                    g = static_cast<std::uint32_t>(y * 255 / (kSide - 1)),
                                    b = static_cast<std::uint32_t>((x + y) / 3 & 0xFF);
                // Adding 127 before the division rounds to nearest: c = 100 with a = 128 gives
                // 12927 / 255 = 50.
                const auto pre = [a](std::uint32_t c) { return (c * a + 127) / 255; };
                straight.push_back(a << 24 | r << 16 | g << 8 | b);
                premultiplied.push_back(a << 24 | pre(r) << 16 | pre(g) << 8 | pre(b));
                plane.push_back(static_cast<std::uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | b >> 3));
                alpha.push_back(static_cast<std::uint8_t>(a));
            }
    }
};
// Built on first use and kept until the program exits, so the views and pixman images that point
// into the vectors stay valid.
Buffers& Shared() {
    static Buffers b;
    return b;
}

// The source kinds: ARGB8888, a 565 colour plane with an A8 plane, an A8 mask with one colour.
enum class Kind { Argb, Plane, Mask };
// Indexed by the numeric value of Kind, so the order here must follow the enumerators.
constexpr const char* kKindId[] = {"argb", "plane", "mask"};

// Reports only the time around op(), which is why the rows are registered with UseManualTime. The
// ClobberMemory calls keep the compiler from dropping the pixel writes or moving them out of the
// timed span. Whatever op returns is ignored, so callers check for failure beforehand.
template <class Op> void Timed(benchmark::State& state, Op&& op) {
    for (auto _ : state) {
        benchmark::ClobberMemory();
        const auto t0 = Clock::now();
        op();
        benchmark::ClobberMemory();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    }
}

void RunOurs(benchmark::State& state, Kind kind, bool bilinear) {
    Buffers& b = Shared();
    const fx::ConstView argb(b.straight.data(), kSide, kSide, 4 * kSide, fx::FxFormat::Argb8888);
    const fx::ConstView plane(b.plane.data(), kSide, kSide, 2 * kSide);
    const fx::ConstView alpha(b.alpha.data(), kSide, kSide, kSide, fx::FxFormat::A8);
    const fx::View dst(b.dst.data(), kDstW, kDstH, 2 * kDstW);
    fx::FxTransform t;
    t.x = kDstW / 2 * fx::kFxSubpixel;
    t.y = kDstH / 2 * fx::kFxSubpixel;
    // The angle is a fraction of kFxTurn units per full turn, so 30 degrees becomes a twelfth of
    // it, rounded.
    t.angle = static_cast<std::int32_t>(std::lround(kAngle / 360 * fx::kFxTurn));
    t.scaleX = t.scaleY = static_cast<std::int32_t>(kScale * fx::kFxScaleOne);
    t.filter = bilinear ? fx::FxFilter::Bilinear : fx::FxFilter::Nearest;
    const fx::FxRect all = argb.bounds();
    const auto draw = [&] {
        switch (kind) {
        case Kind::Argb:
            return fx::FxBlendArgbTransformed(argb, all, dst, t);
        case Kind::Plane:
            return fx::FxBlendAlphaPlaneTransformed(plane, alpha, all, dst, t);
        case Kind::Mask:
            return fx::FxBlendMaskTransformed(alpha, all, kMaskColor, dst, t);
        }
        return fx::FxResult::Ok;
    };
    // One untimed draw shows whether the transform is accepted, since the timing loop discards
    // results; it also touches the buffers before measuring starts.
    if (draw() != fx::FxResult::Ok) {
        state.SkipWithError("transform refused");
        return;
    }
    Timed(state, draw);
}

// pixman OVER with the same inverse map over the picture's bounding box: the premultiplied sprite;
// the 565 plane through the A8 plane as a mask, both with the map; a solid colour through the mask.
void RunPixman(benchmark::State& state, Kind kind, bool bilinear) {
    Buffers& b = Shared();
    pixman_image_t* src = nullptr;
    pixman_image_t* mask = nullptr;
    const double tx = kDstW / 2.0, ty = kDstH / 2.0, p = kSide / 2.0;
    if (kind == Kind::Argb)
        src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, b.premultiplied.data(), 4 * kSide);
    else if (kind == Kind::Plane)
        src = pixman_image_create_bits(PIXMAN_r5g6b5, kSide, kSide,
                                       reinterpret_cast<std::uint32_t*>(b.plane.data()), 2 * kSide);
    else {
        // Multiplying by 257 widens 8 bits to 16 exactly, so 0xFF becomes 0xFFFF. The colour is
        // opaque, so it needs no premultiplying.
        const pixman_color_t c{static_cast<std::uint16_t>(((kMaskColor >> 16) & 0xFF) * 257),
                               static_cast<std::uint16_t>(((kMaskColor >> 8) & 0xFF) * 257),
                               static_cast<std::uint16_t>((kMaskColor & 0xFF) * 257), 0xFFFF};
        src = pixman_image_create_solid_fill(&c);
    }
    // ARGB pixels carry their own alpha; the other two kinds take theirs from this mask, which
    // gets the same turn as the colour plane so that both are sampled at matching points.
    if (kind != Kind::Argb) {
        mask = pixman_image_create_bits(PIXMAN_a8, kSide, kSide,
                                        reinterpret_cast<std::uint32_t*>(b.alpha.data()), kSide);
        if (mask) SetPixmanTurn(mask, kAngle, kScale, tx, ty, p, p, bilinear);
    }
    // A solid fill is the same everywhere, so it needs no map.
    if (src && kind != Kind::Mask) SetPixmanTurn(src, kAngle, kScale, tx, ty, p, p, bilinear);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_r5g6b5, kDstW, kDstH,
                                                   reinterpret_cast<std::uint32_t*>(b.dst.data()), 2 * kDstW);
    const double rad = kAngle * 3.14159265358979323846 / 180;
    // Half the side of the box around the turned square: 1.5 * 96 * (0.866 + 0.5) is about 196.7,
    // giving x from 123 to 517 and y from 43 to 437. The sum holds for angles from 0 to 90
    // degrees, where neither term is negative.
    const double half = kScale * kSide / 2 * (std::cos(rad) + std::sin(rad));
    const int x0 = std::max(0, static_cast<int>(std::floor(tx - half))),
              y0 = std::max(0, static_cast<int>(std::floor(ty - half)));
    const int x1 = std::min(kDstW, static_cast<int>(std::ceil(tx + half))),
              y1 = std::min(kDstH, static_cast<int>(std::ceil(ty + half)));
    if (!src || !dst || (kind != Kind::Argb && !mask))
        state.SkipWithError("pixman image creation failed");
    else
        Timed(state, [&] {
            // The map expects destination coordinates, so source and mask start at x0, y0 as well;
            // starting them at 0, 0 would shift the picture. Box corners outside the turned sprite
            // sample as transparent and leave the destination unchanged.
            pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, x0, y0, x0, y0, x0, y0, x1 - x0,
                                     y1 - y0);
        });
    if (src) pixman_image_unref(src);
    if (mask) pixman_image_unref(mask);
    if (dst) pixman_image_unref(dst);
}

// Registration and table lookup both build names here, for example "xfa/fx_argb_nearest/sprite",
// so the two stay in step.
std::string RowName(const char* who, Kind kind, const char* filter) {
    return std::string("xfa/") + who + "_" + kKindId[static_cast<int>(kind)] + "_" + filter + "/sprite";
}

} // namespace

// The lambdas capture by value because they run after these loops have ended.
void RegisterTransformAlphaRows() {
    for (const Kind kind : {Kind::Argb, Kind::Plane, Kind::Mask})
        for (const bool bilinear : {false, true}) {
            const char* f = bilinear ? "bilinear" : "nearest";
            benchmark::RegisterBenchmark(RowName("fx", kind, f).c_str(),
                                         [=](benchmark::State& st) { RunOurs(st, kind, bilinear); })
                ->UseManualTime()
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(RowName("pixman", kind, f).c_str(),
                                         [=](benchmark::State& st) { RunPixman(st, kind, bilinear); })
                ->UseManualTime()
                ->Unit(benchmark::kMicrosecond);
        }
}

// Takes medians in seconds and prints microseconds. A ratio above 1 means fx is faster: 200 us
// against 500 us prints 2.50x. If either median is not positive, a dash replaces the ratio, which
// also avoids dividing by zero.
void PrintTransformAlphaTable(const std::function<double(const std::string&)>& median) {
    std::printf("\n== pictures with alpha over 565 through the transform (192x192 at 30 degrees and 1.5,"
                " opacity 255; beside pixman OVER onto r5g6b5 with the same map: a8r8g8b8; r5g6b5 through"
                " an a8 mask; solid through an a8 mask) ==\n");
    std::printf("%-6s  %-9s  %10s  %10s  %8s\n", "source", "filter", "us/call", "pixman us", "ratio");
    for (const Kind kind : {Kind::Argb, Kind::Plane, Kind::Mask})
        for (const char* f : {"nearest", "bilinear"}) {
            const double t = median(RowName("fx", kind, f)), p = median(RowName("pixman", kind, f));
            std::printf("%-6s  %-9s  %10.1f  %10.1f  ", kKindId[static_cast<int>(kind)], f, t * 1e6, p * 1e6);
            if (t > 0 && p > 0)
                std::printf("%7.2fx\n", p / t);
            else
                std::printf("%8s\n", "-");
        }
    std::printf("ratio: pixman's time over ours (speed-up).\n");
}
