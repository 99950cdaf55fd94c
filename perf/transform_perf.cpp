/*
 * Times keyed 565 transforms beside pixman composites, row-by-row memcpy and an untransformed
 * keyed blit, each for a sprite and for a source of the destination's size. Registration and table
 * both build row names with Name, and that string is the only link between a measured row and its
 * printed median. The runners draw into one destination from Shared, which is built on first use
 * and not cleared between rows, so pixels left by one row are the background of the next. Timing
 * is manual: Timed hands seconds to the library, which uses them because registration asks for
 * UseManualTime.
 */
#include "transform_perf.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "fx/transform.h"
#include "pixman_turn.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint16_t kKey = 0x001F;
constexpr int kDstW = 640, kDstH = 480;
constexpr double kAngle = 30, kScale = 1.5;

// The sprite (192 × 192) and the full surface (640 × 480) as sources: smooth colours, a fifth of
// them the key in blobs, as a sprite has.
struct Source {
    int w, h;
    std::vector<std::uint16_t> px;
};
Source MakeSource(int w, int h) {
    Source s{w, h, std::vector<std::uint16_t>(static_cast<std::size_t>(w) * static_cast<std::size_t>(h))};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Red ramps from 0 at the left edge to 31 at the right, and green likewise from 0 to
            // 63 downwards: at w = 192, x = 100 gives 3100 / 191 = 16. The max keeps a source one
            // pixel wide or high from dividing by zero.
            const auto r = static_cast<std::uint16_t>((x * 31 / std::max(1, w - 1)) & 31);
            const auto g = static_cast<std::uint16_t>((y * 63 / std::max(1, h - 1)) & 63);
            // Blue stops at 15 while the key has blue 31, so no ordinary pixel can equal the key
            // by chance and only the blobs are skipped.
            const auto b = static_cast<std::uint16_t>(((x + y) / 3) & 15);
            // The product repeats about every 30 pixels across and 37 down, and passes the
            // threshold only around its peaks, which gives rounded patches instead of scattered
            // single pixels.
            const bool key = std::sin(x * 0.21) * std::cos(y * 0.17) > 0.59;
            s.px[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] =
                key ? kKey : static_cast<std::uint16_t>((r << 11) | (g << 5) | b);
        }
    return s;
}

struct Buffers {
    Source sprite = MakeSource(192, 192);
    Source full = MakeSource(kDstW, kDstH);
    std::vector<std::uint16_t> dst =
        std::vector<std::uint16_t>(static_cast<std::size_t>(kDstW) * kDstH, 0x4208);
};
// Built on the first call, inside a runner, so registering the rows allocates no pictures. The
// pixel vectors are not resized afterwards, which keeps the views and pixman images made over them
// valid.
Buffers& Shared() {
    static Buffers b;
    return b;
}

enum class Work { Nearest, Bilinear, Quarter, Flip };
const char* WorkName(Work w) {
    switch (w) {
    case Work::Nearest:
        return "nearest";
    case Work::Bilinear:
        return "bilinear";
    case Work::Quarter:
        return "quarter";
    case Work::Flip:
        return "flip";
    }
    return "";
}

// The transform of a row: the source's centre on the destination's, 30 degrees and 1.5 for the
// filtered rows, a quarter turn or a horizontal flip at scale 1 for the others.
fx::FxTransform TransformOf(Work w) {
    fx::FxTransform t;
    // Positions are fixed point, kFxSubpixel units to the pixel, so this is pixel 320, 240. Both
    // sizes are even, so the integer halving loses nothing.
    t.x = kDstW / 2 * fx::kFxSubpixel;
    t.y = kDstH / 2 * fx::kFxSubpixel;
    if (w == Work::Nearest || w == Work::Bilinear) {
        // A twelfth of a full turn, rounded to the nearest unit because kFxTurn need not divide by
        // 12.
        t.angle = static_cast<std::int32_t>(std::lround(kAngle / 360 * fx::kFxTurn));
        t.scaleX = t.scaleY = static_cast<std::int32_t>(kScale * fx::kFxScaleOne);
        t.filter = w == Work::Bilinear ? fx::FxFilter::Bilinear : fx::FxFilter::Nearest;
    } else if (w == Work::Quarter) {
        // Scale and filter keep the defaults of FxTransform here and in the flip below.
        t.angle = fx::kFxTurn / 4;
    } else {
        t.flags = fx::kFxFlipX;
    }
    return t;
}

template <class Op> void Timed(benchmark::State& state, Op&& op) {
    for (auto _ : state) {
        // The two clobbers make the compiler treat memory as read and written at these points, so
        // the stores of op can neither be dropped as unused nor moved out of the timed span.
        benchmark::ClobberMemory();
        const auto t0 = Clock::now();
        op();
        benchmark::ClobberMemory();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    }
}

// Times FxTransformBlt for one kind of work. The context is static but initialised again on each
// run, so a run doesn't depend on the one before.
void RunOurs(benchmark::State& state, Work w, bool full) {
    Buffers& b = Shared();
    const Source& s = full ? b.full : b.sprite;
    static fx::FxContext ctx;
    fx::FxInit(ctx, fx::FxFormat::Rgb565, kKey);
    // The last argument is the row pitch in bytes, two per pixel: 384 for the sprite.
    const fx::ConstView src(s.px.data(), s.w, s.h, 2 * s.w);
    const fx::View dst(b.dst.data(), kDstW, kDstH, 2 * kDstW);
    const fx::FxTransform t = TransformOf(w);
    // One untimed call checks that the transform is accepted, since the timed lambda discards its
    // result; a refused one would otherwise show up as a very fast row.
    if (fx::FxTransformBlt(ctx, src, src.bounds(), dst, t, fx::Mode::KeyedCopy) != fx::FxResult::Ok) {
        state.SkipWithError("transform refused");
        return;
    }
    Timed(state, [&] { fx::FxTransformBlt(ctx, src, src.bounds(), dst, t, fx::Mode::KeyedCopy); });
}

// pixman OVER with the same inverse map over the picture's bounding box (outside the source its
// transparent pixels leave the destination as it is).
void RunPixman(benchmark::State& state, bool bilinear, bool full) {
    Buffers& b = Shared();
    Source& s = full ? b.full : b.sprite;
    // The images borrow the pixels of Buffers. pixman takes the stride in bytes and wants a
    // multiple of four, which 384 and 1280 are; a source of odd width would need padded rows.
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_r5g6b5, s.w, s.h,
                                                   reinterpret_cast<std::uint32_t*>(s.px.data()), 2 * s.w);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_r5g6b5, kDstW, kDstH,
                                                   reinterpret_cast<std::uint32_t*>(b.dst.data()), 2 * kDstW);
    const double rad = kAngle * 3.14159265358979323846 / 180;
    const double tx = kDstW / 2.0, ty = kDstH / 2.0, px = s.w / 2.0, py = s.h / 2.0;
    SetPixmanTurn(src, kAngle, kScale, tx, ty, px, py, bilinear);
    // The bounding box of the turned, scaled picture, clipped to the destination.
    double lo[2] = {1e9, 1e9}, hi[2] = {-1e9, -1e9};
    // Bit 0 of k picks the right edge and bit 1 the bottom one, measured from the source's centre.
    // For the sprite the corners reach 1.5 · 96 · (cos 30° + sin 30°) = 196.7 pixels from the
    // destination's centre, so x runs from 123.3 to 516.7 and y from 43.3 to 436.7.
    for (int k = 0; k < 4; ++k) {
        const double u = ((k & 1) ? s.w : 0) - px, v = ((k & 2) ? s.h : 0) - py;
        const double dx = tx + kScale * (std::cos(rad) * u - std::sin(rad) * v);
        const double dy = ty + kScale * (std::sin(rad) * u + std::cos(rad) * v);
        lo[0] = std::min(lo[0], dx), hi[0] = std::max(hi[0], dx), lo[1] = std::min(lo[1], dy),
        hi[1] = std::max(hi[1], dy);
    }
    // Rounding outwards keeps partly covered edge pixels: the sprite's box becomes 123..517 by
    // 43..437, that is 394 × 394. The full source overshoots on all sides and is clipped to the
    // whole destination.
    const int x0 = std::max(0, static_cast<int>(std::floor(lo[0]))),
              y0 = std::max(0, static_cast<int>(std::floor(lo[1])));
    const int x1 = std::min(kDstW, static_cast<int>(std::ceil(hi[0]))),
              y1 = std::min(kDstH, static_cast<int>(std::ceil(hi[1])));
    // x0, y0 is passed as the source origin too, because pixman sends those coordinates through
    // the picture's transform; 0, 0 would shift the picture by the corner of the box.
    const auto op = [&] {
        pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, x0, y0, 0, 0, x0, y0, x1 - x0, y1 - y0);
    };
    if (!src || !dst)
        state.SkipWithError("pixman image creation failed");
    else
        Timed(state, op);
    // Drops the image headers only; the pixels stay with Buffers.
    if (src) pixman_image_unref(src);
    if (dst) pixman_image_unref(dst);
}

// memcpy of the pixels a quarter turn or a flip draws, row by row into the destination.
void RunMemcpy(benchmark::State& state, Work w, bool full) {
    Buffers& b = Shared();
    const Source& s = full ? b.full : b.sprite;
    // A quarter turn swaps the sides, so the 640 × 480 source covers 480 × 640 and is clipped to
    // 480 × 480. Only the amount copied matches the turn; the pixels come unturned from the
    // source's top left.
    const int cw = w == Work::Quarter ? std::min(s.h, kDstW) : std::min(s.w, kDstW);
    const int ch = w == Work::Quarter ? std::min(s.w, kDstH) : std::min(s.h, kDstH);
    Timed(state, [&] {
        for (int y = 0; y < ch; ++y)
            std::memcpy(&b.dst[static_cast<std::size_t>(y) * kDstW],
                        &s.px[static_cast<std::size_t>(y) * static_cast<std::size_t>(s.w)],
                        2 * static_cast<std::size_t>(cw));
    });
}

// The untransformed keyed copy of the pixels a flip draws (FxBlt on the same views).
void RunBlit(benchmark::State& state, bool full) {
    Buffers& b = Shared();
    const Source& s = full ? b.full : b.sprite;
    static fx::FxContext ctx;
    fx::FxInit(ctx, fx::FxFormat::Rgb565, kKey);
    const fx::ConstView src(s.px.data(), s.w, s.h, 2 * s.w);
    const fx::View dst(b.dst.data(), kDstW, kDstH, 2 * kDstW);
    // Centred as the flip is, so both touch the same destination pixels: the sprite lands at 224,
    // 144 and the full source at 0, 0.
    const int x = (kDstW - s.w) / 2, y = (kDstH - s.h) / 2;
    Timed(state, [&] { fx::FxBlt(ctx, src, src.bounds(), dst, x, y, fx::Mode::KeyedCopy); });
}

std::string Name(const char* what, bool full) {
    return std::string("xf/") + what + (full ? "/full" : "/sprite");
}

} // namespace

void RegisterTransformRows() {
    const auto add = [](const std::string& name, auto fn) {
        benchmark::RegisterBenchmark(name.c_str(), fn)->UseManualTime()->Unit(benchmark::kMicrosecond);
    };
    for (bool full : {false, true}) {
        // The lambdas capture by value because the library calls them after these loops have
        // ended.
        for (Work w : {Work::Nearest, Work::Bilinear, Work::Quarter, Work::Flip})
            add(Name(WorkName(w), full), [w, full](benchmark::State& st) { RunOurs(st, w, full); });
        add(Name("pixman_nearest", full), [full](benchmark::State& st) { RunPixman(st, false, full); });
        add(Name("pixman_bilinear", full), [full](benchmark::State& st) { RunPixman(st, true, full); });
        add(Name("memcpy_quarter", full),
            [full](benchmark::State& st) { RunMemcpy(st, Work::Quarter, full); });
        add(Name("memcpy_flip", full), [full](benchmark::State& st) { RunMemcpy(st, Work::Flip, full); });
        add(Name("blit", full), [full](benchmark::State& st) { RunBlit(st, full); });
    }
}

void PrintTransformTable(const std::function<double(const std::string&)>& median) {
    std::printf(
        "\n== transforms (565, keyed copy; 30 degrees at 1.5 beside pixman OVER with the same map; quarter"
        " turn and flip at scale 1 beside memcpy of the same pixels) ==\n");
    std::printf("%-8s  %-9s  %10s  %-22s  %10s  %8s\n", "source", "work", "us/call", "beside", "us/call",
                "ratio");
    for (bool full : {false, true}) {
        const char* shape = full ? "640x480" : "192x192";
        // Prints one line comparing two rows. With peerOverOurs the figure is a speed-up, so 2 us
        // against pixman's 5 prints 2.50x; without it the figure is a cost, so 75 us against
        // memcpy's 50 prints 1.50. A row without a positive median, such as one filtered out of
        // the run, gets a dash.
        const auto row = [&](const char* ours, const char* peer, const char* label, bool peerOverOurs) {
            const double t = median(Name(ours, full)), p = median(Name(peer, full));
            std::printf("%-8s  %-9s  %10.1f  %-22s  %10.1f  ", shape, ours, t * 1e6, label, p * 1e6);
            if (t > 0 && p > 0)
                std::printf(peerOverOurs ? "%7.2fx\n" : "%7.2f\n", peerOverOurs ? p / t : t / p);
            else
                std::printf("%8s\n", "-");
        };
        row("nearest", "pixman_nearest", "pixman nearest", true);
        row("bilinear", "pixman_bilinear", "pixman bilinear", true);
        row("quarter", "memcpy_quarter", "memcpy (÷)", false);
        row("flip", "memcpy_flip", "memcpy (÷)", false);
        // The flip appears a second time, against the keyed blit, to separate the cost of
        // mirroring from the cost of testing the key.
        row("flip", "blit", "keyed blit, no flip (÷)", false);
    }
    std::printf(
        "nearest, bilinear: pixman's time over ours (speed-up); quarter, flip: our time over memcpy's.\n");
}
