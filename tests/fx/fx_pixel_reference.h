// Per-channel pixel references for the one-pixel effect modes and the driver that compares a real
// DDFxBlt with such a reference over random guarded surfaces, or over every 16-bit pixel.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fx_test_support.h"

namespace fxtest {

// A pixel taken apart: the channel values and, in 555, the unused bit 15.
struct Channels3 {
    std::uint32_t r, g, b, hi;
};

inline int RedShiftOf(int format) { return format == 555 ? 10 : 11; }
inline std::uint32_t GreenMaxOf(int format) { return format == 555 ? 31u : 63u; }

// The level terms in force for effective level L, given the level of the last DDFxSetLevel that
// took effect (`prior`, 0..16): L itself inside 0..16; 16 acts as 15.
inline int TermsLevel(int L, int prior) {
    const int t = (L < 0 || L > 16) ? prior : L;
    return t == 16 ? 15 : t;
}

// c − c/2 − c/4 − c/8 − c/16, each term present when its bit of t is set.
inline std::uint32_t LessShares(std::uint32_t c, int t) {
    return c - ((t & 8) ? c / 2 : 0) - ((t & 4) ? c / 4 : 0) - ((t & 2) ? c / 8 : 0) - ((t & 1) ? c / 16 : 0);
}

inline Channels3 Split(std::uint16_t p, int format) {
    if (format == 555) return {(p >> 10) & 31u, (p >> 5) & 31u, p & 31u, (p >> 15) & 1u};
    return {static_cast<std::uint32_t>(p >> 11), (p >> 5) & 63u, p & 31u, 0};
}

// Puts channel values back at their places by addition, mod 2^16: a value wider than its field
// carries into the field above (what the unsaturated modes do).
inline std::uint16_t Join(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t hi, int format) {
    const std::uint32_t v = b + (g << 5) + (r << RedShiftOf(format)) + (hi << 15);
    return static_cast<std::uint16_t>(v & 0xFFFFu);
}

// What a mode does to one pixel: the value written, or nothing (the destination stays).
using PixelRef = std::function<std::optional<std::uint16_t>(std::uint16_t s, std::uint16_t d)>;

struct BlitCase {
    FxMode mode;
    int format;
    int level;
    std::uint32_t seed;
    int width;
    int dx; // 0: the destination row starts on a 4-byte boundary (x = 2), 1: 2 bytes past it
};

inline std::string Describe(const BlitCase& c, const RECT& r, int x, int y) {
    char b[160];
    std::snprintf(b, sizeof b, "mode %d format %d level %d seed %u srcRect (%d,%d)-(%d,%d) at (%d,%d)", c.mode,
                  c.format, c.level, c.seed, r.left, r.top, r.right, r.bottom, x, y);
    return b;
}

// Random source and destination (PixelSource, seed = case), a three-row rectangle of c.width
// pixels into a destination with a free column on each side and an odd pitch, so the rows
// alternate their alignment. `prepare` runs after DDFxInit and before the call (e.g. to set
// level terms). Checks the result code, every destination pixel and both sentinel borders.
inline ::testing::AssertionResult MatchesReference(const BlitCase& c, HRESULT wantResult, const PixelRef& ref,
                                                   const std::function<void()>& prepare = {}) {
    if (DDFxInit(c.format, 31) != DD_OK) return ::testing::AssertionFailure() << "DDFxInit failed";
    if (prepare) prepare();
    PixelSource rng(c.seed);
    const int w = c.width, sx = static_cast<int>(c.seed & 1u);
    const int dstW = w + 4, dstPad = (dstW + 2 * GuardedSurface::kBorder) % 2 == 0 ? 1 : 2;
    GuardedSurface src(w + 1, 3, c.format), dst(dstW, 4, c.format, dstPad);
    rng.Fill(src);
    rng.Fill(dst);
    const auto before = dst.Pixels();
    const RECT r{sx, 0, sx + w, 3};
    const int x = 2 + c.dx, y = 1;
    auto want = before;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < w; ++i) {
            const auto at = static_cast<std::size_t>((y + j) * dstW + x + i);
            if (const auto v = ref(src.at(sx + i, j), before[at])) want[at] = *v;
        }
    DDFxBltArgs a = Args(src.surface(), dst.surface(), c.mode, r, x, y, c.level);
    const HRESULT got = DDFxBlt(a);
    const std::string ctx = Describe(c, r, x, y);
    if (got != wantResult)
        return ::testing::AssertionFailure() << ctx << ": result " << got << ", expected " << wantResult;
    const auto after = dst.Pixels();
    for (std::size_t k = 0; k < after.size(); ++k)
        if (after[k] != want[k]) {
            const int px = static_cast<int>(k % static_cast<std::size_t>(dstW));
            const int py = static_cast<int>(k / static_cast<std::size_t>(dstW));
            const bool inRect = px >= x && px < x + w && py >= y && py < y + 3;
            return ::testing::AssertionFailure()
                   << ctx << ": first difference at destination (" << px << ", " << py << ")"
                   << (inRect ? "" : " outside the rectangle")
                   << (inRect ? ": source " + Channels(src.at(sx + px - x, py - y), c.format) : std::string())
                   << ", destination before " << Channels(before[k], c.format) << ", got "
                   << Channels(after[k], c.format) << ", expected " << Channels(want[k], c.format);
        }
    if (auto g = dst.GuardsIntact(); !g) return g << " (destination, " << ctx << ")";
    if (auto g = src.GuardsIntact(); !g) return g << " (source, " << ctx << ")";
    return ::testing::AssertionSuccess();
}

// One call over all 65,536 pixel values at once: a 256 × 256 image whose pixel (x, y) is
// y × 256 + x, as the source (`sourceVaries`) over a destination filled with `other`, or as the
// destination under a source filled with `other`.
inline ::testing::AssertionResult EveryPixelMatches(FxMode mode, int format, int level, bool sourceVaries,
                                                    std::uint16_t other, const PixelRef& ref) {
    GuardedSurface src(256, 256, format, 0), dst(256, 256, format, 0);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const auto v = static_cast<std::uint16_t>(y * 256 + x);
            src.at(x, y) = sourceVaries ? v : other;
            dst.at(x, y) = sourceVaries ? other : v;
        }
    const HRESULT hr = DDFxBlt(Args(src.surface(), dst.surface(), mode, {0, 0, 256, 256}, 0, 0, level));
    char ctx[96];
    std::snprintf(ctx, sizeof ctx, "mode %d format %d level %d, %s 0x%04X", mode, format, level,
                  sourceVaries ? "destination" : "source", other);
    if (hr != DD_OK) return ::testing::AssertionFailure() << ctx << ": result " << hr;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const std::uint16_t s = src.at(x, y), d = sourceVaries ? other : static_cast<std::uint16_t>(y * 256 + x);
            const std::uint16_t want = ref(s, d).value_or(d);
            if (dst.at(x, y) != want)
                return ::testing::AssertionFailure() << ctx << ": source " << Channels(s, format) << ", destination "
                                                     << Channels(d, format) << ": got "
                                                     << Channels(dst.at(x, y), format) << ", expected "
                                                     << Channels(want, format);
        }
    if (auto g = dst.GuardsIntact(); !g) return g << " (" << ctx << ")";
    return ::testing::AssertionSuccess();
}

// Writes one pixel d under one source pixel s and returns what the destination then holds.
inline std::uint16_t OnePixel(FxMode mode, int format, std::uint16_t s, std::uint16_t d, int level) {
    GuardedSurface src(1, 1, format), dst(1, 1, format);
    src.at(0, 0) = s;
    dst.at(0, 0) = d;
    EXPECT_EQ(DDFxBlt(Args(src.surface(), dst.surface(), mode, {0, 0, 1, 1}, 0, 0, level)), DD_OK);
    EXPECT_TRUE(dst.GuardsIntact());
    return dst.at(0, 0);
}

} // namespace fxtest
