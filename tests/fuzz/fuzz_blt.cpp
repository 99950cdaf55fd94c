// Fuzzes DDFxBlt: any mode, level, destLevel, rectangle, position, angle and scale, on small memory
// surfaces of fuzzed sizes and pitches in both formats. Each surface's pixels sit inside guard
// bytes; the call must leave every guard byte, and the whole source, as it was.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_guard.h"
#include "fuzz_input.h"
#include "fx/fx.h"
#include "fx/memory_surface.h"

namespace {

// A memory surface over guarded pixels filled from the input.
struct GuardedBuffer : GuardedBytes {
    GuardedBuffer(std::int32_t w, std::int32_t h, std::int32_t padPixels, std::int32_t format, FuzzInput& in)
        : GuardedBytes(w, h, padPixels) {
        for (std::int32_t y = 0; y < h; ++y)
            for (std::int32_t x = 0; x < w; ++x) {
                const auto p = in.Take<std::uint16_t>();
                std::memcpy(Pixel(x, y), &p, 2);
            }
        surface = fx::MemorySurface::Wrap(pixels(), w, h, pitch, format);
    }
    std::unique_ptr<fx::MemorySurface> surface;
};

fx::FxMode PickMode(FuzzInput& in) {
    const auto modes = fx::FxModes();
    if (in.Take<std::uint8_t>() < 224)
        return modes[static_cast<std::size_t>(in.Range(0, static_cast<std::int32_t>(modes.size()) - 1))].mode;
    return in.Take<std::int32_t>();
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
    const std::int32_t format = (in.Take<std::uint8_t>() & 1) ? 555 : 565;
    if (static_cast<std::int32_t>(fx::fxState.format) != format) fx::DDFxInit(format, in.Take<std::uint8_t>() & 1 ? 0x001F : 0x0000);

    fx::DDFxBltArgs a;
    a.mode = PickMode(in);
    a.level = in.Wide(-4, 40);
    a.destLevel = in.Wide(-4, 40);
    a.angle = in.Wide(-400, 1100);
    a.scale = in.Wide(-8, 600);
    a.x = in.Wide(-80, 700);
    a.y = in.Wide(-80, 500);
    a.srcRect.left = in.Wide(-8, 72);
    a.srcRect.top = in.Wide(-8, 72);
    const auto offset = [](std::int32_t base, std::int32_t by) { // wraps like the hardware would
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(by));
    };
    a.srcRect.right = offset(a.srcRect.left, in.Wide(-4, 72));
    a.srcRect.bottom = offset(a.srcRect.top, in.Wide(-4, 72));

    GuardedBuffer src(in.Range(1, 64), in.Range(1, 64), in.Range(0, 5), format, in);
    GuardedBuffer dst(in.Range(1, 64), in.Range(1, 64), in.Range(0, 5), format, in);
    const bool same = (in.Take<std::uint8_t>() & 15) == 0; // source and destination one surface
    a.srcSurface = src.surface.get();
    a.dstSurface = same ? src.surface.get() : dst.surface.get();
    const std::vector<std::uint8_t> before = src.bytes;

    fx::DDFxBlt(a);

    if (!src.GuardsIntact() || !dst.GuardsIntact()) {
        std::fprintf(stderr, "guard bytes changed: mode %d\n", a.mode);
        std::abort();
    }
    if (!same && src.bytes != before) {
        std::fprintf(stderr, "source written: mode %d\n", a.mode);
        std::abort();
    }
    if (src.surface->locked() || dst.surface->locked()) {
        std::fprintf(stderr, "surface left locked: mode %d\n", a.mode);
        std::abort();
    }
    return 0;
}
