// Fuzzes DDFxBlt: any mode, level, destLevel, rectangle, position, angle and scale, on small memory
// surfaces of fuzzed sizes and pitches in both formats. Each surface's pixels sit inside guard
// bytes; the call must leave every guard byte, and the whole source, as it was, and no surface
// locked. The same call runs on the scalar path and on every vector path the processor has, from
// the same pixels, and each must give the scalar path's result and bytes; then once more on a
// fresh FxContext, which must give what the classic interface gave.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz_guard.h"
#include "fuzz_input.h"
#include "fx/fx.h"
#include "fx/memory_surface.h"

namespace {

// The pixels of one surface as the input gives them, inside guard bytes.
struct Picture : GuardedBytes {
    Picture(std::int32_t w, std::int32_t h, std::int32_t padPixels, FuzzInput& in)
        : GuardedBytes(w, h, padPixels) {
        for (std::int32_t y = 0; y < h; ++y)
            for (std::int32_t x = 0; x < w; ++x) {
                const auto p = in.Take<std::uint16_t>();
                std::memcpy(Pixel(x, y), &p, 2);
            }
    }
};

// What one input asks for: the set-up, the level terms left by an earlier call, the arguments and
// the two pictures (or one, drawn onto itself).
struct Case {
    std::int32_t format;
    std::uint16_t key;
    std::int32_t priorLevel;
    fx::DDFxBltArgs args;
    std::unique_ptr<Picture> src, dst;
    bool same;
};

// The outcome of one run: the result and every byte of both pictures, guards included.
struct Outcome {
    fx::HRESULT result;
    std::vector<std::uint8_t> src, dst;
};

fx::FxMode PickMode(FuzzInput& in) {
    const auto modes = fx::FxModes();
    if (in.Take<std::uint8_t>() < 224)
        return modes[static_cast<std::size_t>(in.Range(0, static_cast<std::int32_t>(modes.size()) - 1))].mode;
    return in.Take<std::int32_t>();
}

Case Read(FuzzInput& in) {
    Case c;
    c.format = (in.Take<std::uint8_t>() & 1) ? 555 : 565;
    c.key = in.Take<std::uint8_t>() & 1 ? 0x001F : 0x0000;
    fx::DDFxBltArgs& a = c.args;
    a.mode = PickMode(in);
    a.level = in.Wide(-4, 40);
    a.destLevel = in.Wide(-4, 40);
    a.angle = in.Wide(-400, 1100);
    a.scale = in.Wide(-8, 600);
    a.x = in.Around(-16, 64, -80, 700); // mostly on the destination, sometimes near the 640 × 480 clamp
    a.y = in.Around(-16, 64, -80, 500);
    a.srcRect.left = in.Wide(-8, 72);
    a.srcRect.top = in.Wide(-8, 72);
    const auto offset = [](std::int32_t base, std::int32_t by) { // wraps like the hardware would
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(by));
    };
    a.srcRect.right = offset(a.srcRect.left, in.Wide(-4, 72));
    a.srcRect.bottom = offset(a.srcRect.top, in.Wide(-4, 72));
    const std::int32_t sw = in.Range(1, 64), sh = in.Range(1, 64), sp = in.Range(0, 5);
    c.src = std::make_unique<Picture>(sw, sh, sp, in);
    const std::int32_t dw = in.Range(1, 64), dh = in.Range(1, 64), dp = in.Range(0, 5);
    c.dst = std::make_unique<Picture>(dw, dh, dp, in);
    c.same = (in.Take<std::uint8_t>() & 15) == 0; // source and destination one surface
    c.priorLevel = in.Range(0, 16);               // last, so that older inputs keep their meaning
    return c;
}

[[noreturn]] void Fail(const char* what, const Case& c, const char* path) {
    std::fprintf(stderr, "%s: mode %d format %d level %d destLevel %d path %s\n", what, c.args.mode, c.format,
                 c.args.level, c.args.destLevel, path);
    std::abort();
}

// One run of the case on copies of its pictures, through `blt`, with the checks every run must pass.
template <class Blt> Outcome Run(const Case& c, const char* path, Blt&& blt) {
    Picture src = *c.src, dst = *c.dst;
    auto srcSurface = fx::MemorySurface::Wrap(src.pixels(), src.width, src.height, src.pitch, c.format);
    auto dstSurface = fx::MemorySurface::Wrap(dst.pixels(), dst.width, dst.height, dst.pitch, c.format);
    fx::DDFxBltArgs a = c.args;
    a.srcSurface = srcSurface.get();
    a.dstSurface = c.same ? srcSurface.get() : dstSurface.get();
    const fx::HRESULT result = blt(a);
    if (!src.GuardsIntact() || !dst.GuardsIntact()) Fail("guard bytes changed", c, path);
    if (!c.same && src.bytes != c.src->bytes) Fail("source written", c, path);
    if (srcSurface->locked() || dstSurface->locked()) Fail("surface left locked", c, path);
    return {result, std::move(src.bytes), std::move(dst.bytes)};
}

bool Same(const Outcome& a, const Outcome& b) {
    return a.result == b.result && a.src == b.src && a.dst == b.dst;
}

void Quiet(const char*, const char*, std::uint32_t) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static int initialised = [] {
        fx::FxSetMessageBox(Quiet);
        return 0;
    }();
    (void)initialised;
    FuzzInput in(data, size);
    const Case c = Read(in);

    // The classic interface on every path, each time from a fresh state with the same level terms.
    const auto classic = [&c](const fx::DDFxBltArgs& a) {
        fx::fxState = fx::FxState{};
        fx::DDFxInit(c.format, c.key);
        fx::DDFxSetLevel(c.priorLevel);
        return fx::DDFxBlt(a);
    };
    const fx::FxPath start = fx::FxGetPath();
    fx::FxSetPath(fx::FxPath::Scalar);
    const Outcome scalar = Run(c, "scalar", classic);
    for (fx::FxPath path : fx::kFxPaths) {
        if (path == fx::FxPath::Scalar || fx::FxSetPath(path) != fx::DD_OK) continue;
        if (!Same(Run(c, fx::FxPathName(path), classic), scalar))
            Fail("differs from the scalar path", c, fx::FxPathName(path));
    }
    fx::FxSetPath(start);

    // A fresh context draws what the classic interface draws.
    const Outcome context = Run(c, "context", [&c](const fx::DDFxBltArgs& a) {
        auto ctx = std::make_unique<fx::FxContext>();
        fx::FxInit(*ctx, static_cast<fx::FxFormat>(c.format), c.key);
        fx::FxSetLevel(*ctx, c.priorLevel);
        return fx::FxBlt(*ctx, a);
    });
    if (!Same(context, scalar))
        Fail("a context differs from the classic interface", c, fx::FxPathName(start));
    return 0;
}
