// Test harness for the blend modes: a mode's behaviour is described by a model (what the call
// returns, whether it draws, and each destination pixel as a plain per-channel function of the
// source and destination pixel); the harness runs the real handler through DDFxBlt over guarded
// surfaces and compares every destination pixel, reporting mode, format, levels, seed, rectangle,
// the first differing (x, y) and source / destination-before / got / expected.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "fx_test_support.h"

namespace blendtest {

using namespace fx;
using namespace fxtest;

// One call as the test sets it up.
struct BlendCall {
    FxMode mode;          // as passed to DDFxBlt
    int format;           // the format DDFxInit was given
    int level;            // as passed
    int destLevel;        // as passed
    int prevLevel;        // the level of the DDFxSetLevel call made just before
    std::uint16_t key;    // fxState.colorKey
};

struct Outcome {
    HRESULT result;
    bool draws;
};

// The new destination pixel, or nothing when the destination pixel must stay as it is.
using PixelModel = std::optional<std::uint16_t> (*)(std::uint16_t s, std::uint16_t d, const BlendCall& c);
using OutcomeModel = Outcome (*)(const BlendCall& c);

struct Model {
    OutcomeModel outcome;
    PixelModel pixel;
};

// ---- the library's rules as the tests state them ------------------------------------------------

// Modes 14, 31, 34, 36 and 51 take the level as passed; every other number halves it toward zero.
inline int EffectiveLevel(FxMode mode, int level) {
    return (mode == 14 || mode == 31 || mode == 34 || mode == 36 || mode == 51) ? level : level / 2;
}

// The number a passed mode runs as (only the blend modes' renumbering).
inline FxMode HandlerMode(FxMode mode, int format) {
    if (format == 555 && (mode == 31 || mode == 34 || mode == 35 || mode == 36)) return mode * 10;
    return mode;
}

// ---- channels, unpacked without any of the library's helpers ------------------------------------

struct Rgb {
    int r, g, b;
    int bit15; // 555 only
};

inline Rgb Unpack(std::uint16_t p, int format) {
    if (format == 555) return {(p >> 10) & 31, (p >> 5) & 31, p & 31, p >> 15};
    return {p >> 11, (p >> 5) & 63, p & 31, 0};
}

inline std::uint16_t Repack(Rgb c, int format) {
    if (format == 555) return static_cast<std::uint16_t>((c.bit15 << 15) | (c.r << 10) | (c.g << 5) | c.b);
    return static_cast<std::uint16_t>((c.r << 11) | (c.g << 5) | c.b);
}

inline int GreenMax(int format) { return format == 555 ? 31 : 63; }

inline std::string Hex(std::uint16_t p) {
    char b[8];
    std::snprintf(b, sizeof b, "0x%04X", p);
    return b;
}

// Destinations for the exhaustive tests: black, all ones, 555 white, channel halves, channel ones,
// a mixed pattern.
inline constexpr std::uint16_t kDestinations[] = {0x0000, 0xFFFF, 0x7FFF, 0x8410, 0x0821, 0x5A5A};

// ---- running one call ---------------------------------------------------------------------------

// Draws src's rect at (x, y) of dst in the call's mode and checks the result, every destination
// pixel and the guards of both surfaces against the model. `what` names the case (e.g. the seed).
inline ::testing::AssertionResult CheckCall(const Model& model, const BlendCall& c, GuardedSurface& src,
                                            GuardedSurface& dst, RECT r, int x, int y, const std::string& what) {
    const std::vector<std::uint16_t> srcBefore = src.Pixels();
    const std::vector<std::uint16_t> before = dst.Pixels();
    const Outcome o = model.outcome(c);
    std::vector<std::uint16_t> want = before;
    if (o.draws)
        for (int j = 0; j < r.bottom - r.top; ++j)
            for (int i = 0; i < r.right - r.left; ++i) {
                const int dx = x + i, dy = y + j;
                if (dx < 0 || dy < 0 || dx >= dst.width() || dy >= dst.height()) continue;
                const auto at = static_cast<std::size_t>(dy * dst.width() + dx);
                if (auto p = model.pixel(src.at(r.left + i, r.top + j), before[at], c)) want[at] = *p;
            }

    fxState.colorKey = c.key;
    DDFxSetLevel(c.prevLevel);
    DDFxBltArgs a = Args(src.surface(), dst.surface(), c.mode, r, x, y, c.level);
    a.destLevel = c.destLevel;
    const HRESULT hr = DDFxBlt(a);

    char ctx[256];
    std::snprintf(ctx, sizeof ctx, "mode %d format %d level %d destLevel %d prevLevel %d key %s %s rect (%d,%d)-(%d,%d) at (%d,%d)",
                  c.mode, c.format, c.level, c.destLevel, c.prevLevel, Hex(c.key).c_str(), what.c_str(), r.left,
                  r.top, r.right, r.bottom, x, y);
    if (hr != o.result)
        return ::testing::AssertionFailure() << ctx << ": result " << hr << ", expected " << o.result;
    const std::vector<std::uint16_t> got = dst.Pixels();
    for (std::size_t k = 0; k < got.size(); ++k)
        if (got[k] != want[k]) {
            const int px = static_cast<int>(k) % dst.width(), py = static_cast<int>(k) / dst.width();
            const int sx = r.left + px - x, sy = r.top + py - y;
            const bool inRect = sx >= r.left && sx < r.right && sy >= r.top && sy < r.bottom;
            return ::testing::AssertionFailure()
                   << ctx << ": first difference at destination (" << px << ", " << py << "): source "
                   << (inRect ? Channels(src.at(sx, sy), c.format) : std::string("(outside the rectangle)"))
                   << ", destination before " << Channels(before[k], c.format) << ", got "
                   << Channels(got[k], c.format) << ", expected " << Channels(want[k], c.format);
        }
    if (src.Pixels() != srcBefore) return ::testing::AssertionFailure() << ctx << ": the source was written";
    if (auto g = dst.GuardsIntact(); !g) return ::testing::AssertionFailure() << ctx << ": destination " << g.message();
    if (auto g = src.GuardsIntact(); !g) return ::testing::AssertionFailure() << ctx << ": source " << g.message();
    return ::testing::AssertionSuccess();
}

// Case number = seed. Widths 1..67 against levels −3..35 (every pair once over 67 × 39 cases, the
// two counts being coprime), both destination alignments, padded pitches, 1..3 rows, pixels biased
// toward 0, the channel maxima and the key; now and then another key and a destination that
// reaches past the surface's right edge (clipped).
inline void RandomSweep(const Model& model, FxMode mode, int format) {
    ASSERT_EQ(DDFxInit(format, 31), DD_OK);
    for (int seed = 0; seed < 67 * 39; ++seed) {
        PixelSource rng(static_cast<std::uint32_t>(seed));
        const int w = 1 + seed % 67;
        const int level = -3 + seed % 39;
        const int h = 1 + static_cast<int>(rng.Uniform(3));
        const int sx = static_cast<int>(rng.Uniform(3));
        const bool misaligned = (seed / 67) % 2 != 0;
        const bool clipped = seed % 11 == 5;
        BlendCall c{mode, format, level, -3 + static_cast<int>(rng.Uniform(39)), static_cast<int>(rng.Uniform(17)), 31};
        if (seed % 7 == 3) c.key = rng.Next(format);
        GuardedSurface src(sx + w + 1, h + 1, format, static_cast<int>(rng.Uniform(4)));
        GuardedSurface dst(clipped ? w : w + 3, h + 2, format, static_cast<int>(rng.Uniform(4)));
        rng.Fill(src, c.key);
        rng.Fill(dst, c.key);
        const int y = 1;
        int x = 1;
        const bool at1Misaligned = (reinterpret_cast<std::uintptr_t>(&dst.at(1, y)) & 3u) != 0;
        if (at1Misaligned != misaligned) x = 2;
        const RECT r{sx, 1, sx + w, 1 + h};
        ASSERT_TRUE(CheckCall(model, c, src, dst, r, x, y, "seed " + std::to_string(seed)));
    }
    fxState.colorKey = 31;
}

// Every 16-bit source value once (a 256 × 256 source) over a destination of one value `d`.
inline ::testing::AssertionResult Exhaustive(const Model& model, const BlendCall& c, std::uint16_t d) {
    GuardedSurface src(256, 256, c.format, 1), dst(256, 256, c.format, 2);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            src.at(x, y) = static_cast<std::uint16_t>(y * 256 + x);
            dst.at(x, y) = d;
        }
    return CheckCall(model, c, src, dst, RECT{0, 0, 256, 256}, 0, 0, "all sources over d " + Hex(d));
}

// One source pixel over one destination pixel; the destination pixel afterwards.
inline std::uint16_t OnePixel(FxMode mode, int level, int destLevel, std::uint16_t s, std::uint16_t d, int format,
                              HRESULT* result = nullptr) {
    GuardedSurface src(1, 1, format), dst(1, 1, format);
    src.at(0, 0) = s;
    dst.at(0, 0) = d;
    DDFxBltArgs a = Args(src.surface(), dst.surface(), mode, RECT{0, 0, 1, 1}, 0, 0, level);
    a.destLevel = destLevel;
    const HRESULT hr = DDFxBlt(a);
    if (result) *result = hr;
    EXPECT_TRUE(dst.GuardsIntact());
    return dst.at(0, 0);
}

} // namespace blendtest
