// Test helpers for the effect library: guarded surfaces, biased random pixels and pixel-exact
// comparisons that say where and how they differ (the journaling surface double is shared with the
// benchmark's tests).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fx/fx.h"
#include "fx/memory_surface.h"
#include "journaling_surface.h"

namespace fxtest {

using namespace fx;

// "r,g,b" of a pixel in a format.
inline std::string Channels(std::uint16_t p, int format) {
    char b[48];
    if (format == 555)
        std::snprintf(b, sizeof b, "0x%04X (%u,%u,%u%s)", p, (p >> 10) & 31u, (p >> 5) & 31u, p & 31u,
                      (p & 0x8000) ? ",bit15" : "");
    else
        std::snprintf(b, sizeof b, "0x%04X (%u,%u,%u)", p, p >> 11, (p >> 5) & 63u, p & 31u);
    return b;
}

// A surface whose pixels sit inside a border of sentinel pixels, with padded rows, so a test can
// prove that nothing outside the surface was touched.
class GuardedSurface {
  public:
    static constexpr std::uint16_t kSentinel = 0xA55A;
    static constexpr int kBorder = 8;

    GuardedSurface(int width, int height, int format = 565, int padPixels = 3)
        : width_(width), height_(height), format_(format), stride_(width + 2 * kBorder + padPixels),
          store_(static_cast<std::size_t>(stride_) * static_cast<std::size_t>(height + 2 * kBorder),
                 kSentinel) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                at(x, y) = 0;
        surface_ = MemorySurface::Wrap(&store_[Index(0, 0)], width, height, stride_ * 2, format);
    }

    MemorySurface* surface() { return surface_.get(); }
    int width() const { return width_; }
    int height() const { return height_; }
    int format() const { return format_; }
    std::uint16_t& at(int x, int y) { return store_[Index(x, y)]; }
    std::uint16_t at(int x, int y) const { return store_[Index(x, y)]; }

    // Every pixel outside the surface still holds the sentinel.
    ::testing::AssertionResult GuardsIntact() const {
        // Any difference in a run of guard pixels (a plain loop, which the compiler vectorises).
        const auto differs = [](const std::uint16_t* p, int n) {
            unsigned diff = 0;
            for (int i = 0; i < n; ++i)
                diff |= p[i] ^ kSentinel;
            return diff != 0;
        };
        for (int y = -kBorder; y < height_ + kBorder; ++y) {
            const std::uint16_t* row = &store_[Index(-kBorder, y)];
            const bool inner = y >= 0 && y < height_;
            if (inner ? !differs(row, kBorder) && !differs(row + kBorder + width_, stride_ - kBorder - width_)
                      : !differs(row, stride_))
                continue;
            for (int i = 0; i < stride_; ++i) {
                const int x = i - kBorder;
                if ((!inner || x < 0 || x >= width_) && row[i] != kSentinel)
                    return ::testing::AssertionFailure() << "guard pixel (" << x << ", " << y
                                                         << ") changed to " << Channels(row[i], format_);
            }
        }
        return ::testing::AssertionSuccess();
    }

    std::vector<std::uint16_t> Pixels() const {
        std::vector<std::uint16_t> v;
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
                v.push_back(at(x, y));
        return v;
    }

  private:
    std::size_t Index(int x, int y) const {
        return static_cast<std::size_t>((y + kBorder) * stride_ + x + kBorder);
    }
    int width_, height_, format_, stride_;
    std::vector<std::uint16_t> store_;
    std::unique_ptr<MemorySurface> surface_;
};

// SplitMix64 with 32-bit results: a generator whose seeding costs nothing, for sweeps that start a
// new sequence for every case (so that each case is reproduced from its seed alone).
class SplitMix32 {
  public:
    using result_type = std::uint32_t;
    explicit SplitMix32(std::uint64_t seed) : state_(seed) {}
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return 0xFFFFFFFFu; }
    result_type operator()() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return static_cast<result_type>((z ^ (z >> 31)) >> 32);
    }

  private:
    std::uint64_t state_;
};

// Random pixels biased toward the values where arithmetic goes wrong: 0, channel maxima, the
// colour key, single channels and pixels one off them.
class PixelSource {
  public:
    explicit PixelSource(std::uint32_t seed) : rng_(seed) {}
    std::uint16_t Next(int format, std::uint16_t key = 0x1F) {
        static constexpr std::uint16_t kSpecial[2][10] = {
            {0x0000, 0xFFFF, 0xF800, 0x07E0, 0x001F, 0x8410, 0x7BEF, 0x0821, 0xF81F, 0x07FF},  // 565
            {0x0000, 0x7FFF, 0x7C00, 0x03E0, 0x001F, 0x4210, 0x3DEF, 0x0421, 0xFFFF, 0x8000}}; // 555
        const auto pick = static_cast<std::uint32_t>(rng_() % 16);
        if (pick < 2) return key;
        if (pick < 6) return kSpecial[format == 555 ? 1 : 0][rng_() % 10];
        const auto p = static_cast<std::uint16_t>(rng_());
        return format == 555 && pick < 14 ? static_cast<std::uint16_t>(p & 0x7FFF) : p;
    }
    std::uint32_t Uniform(std::uint32_t n) { return static_cast<std::uint32_t>(rng_()) % n; }
    void Fill(GuardedSurface& s, std::uint16_t key = 0x1F) {
        for (int y = 0; y < s.height(); ++y)
            for (int x = 0; x < s.width(); ++x)
                s.at(x, y) = Next(s.format(), key);
    }

  private:
    SplitMix32 rng_;
};

// Compares two images of width w; on a difference reports the first (x, y) with both pixels.
inline ::testing::AssertionResult SamePixels(const std::vector<std::uint16_t>& expected,
                                             const std::vector<std::uint16_t>& got, int width, int format,
                                             const std::string& context) {
    for (std::size_t i = 0; i < expected.size() && i < got.size(); ++i)
        if (expected[i] != got[i])
            return ::testing::AssertionFailure()
                   << context << ": first difference at (" << i % static_cast<std::size_t>(width) << ", "
                   << i / static_cast<std::size_t>(width) << "): expected " << Channels(expected[i], format)
                   << ", got " << Channels(got[i], format);
    if (expected.size() != got.size()) return ::testing::AssertionFailure() << context << ": sizes differ";
    return ::testing::AssertionSuccess();
}

// Builds the arguments of one call.
inline DDFxBltArgs Args(Surface* src, Surface* dst, FxMode mode, RECT r, int x = 0, int y = 0,
                        int level = 0) {
    return {.srcSurface = src, .dstSurface = dst, .x = x, .y = y, .mode = mode, .level = level, .srcRect = r};
}

} // namespace fxtest
