// Blends by multiplication and table, modes 31/310, 34/340, 35/350, 36/360: the worked examples,
// each checked against the reference model and drawn by DDFxBlt, cross-checks between modes, and
// the refusal of weights outside 0..32. Random and exhaustive inputs are the registry's sweep
// (test_reference.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <string>
#include <vector>

#include "fx_reference.h"

namespace {

using namespace fxref;

// The worked examples: in 565 s = 0xF800 over d = 0x07E0, in 555 s = 0x7C00 over d = 0x03E0,
// unless the row says otherwise. Modes are passed by their 565 number; 555 renumbers them.
TEST(MulBlendExamplesPerPath, WorkedTable) {
    struct Row {
        FxMode mode;
        int format;
        std::uint16_t s, d;
        int level, destLevel;
        std::uint16_t expected;
    };
    const std::uint16_t r5 = 0xF800, g5 = 0x07E0, r4 = 0x7C00, g4 = 0x03E0;
    const Row rows[] = {
        {31, 565, r5, g5, 0, 0, 0xF800},
        {31, 555, r4, g4, 0, 0, 0x7C00},
        {31, 565, r5, g5, 8, 0, 0xB9C0},
        {31, 555, r4, g4, 8, 0, 0x5CE0},
        {31, 565, r5, g5, 16, 0, 0x7BC0},
        {31, 555, r4, g4, 16, 0, 0x3DE0},
        {31, 565, r5, g5, 32, 0, 0x07C0},
        {31, 555, r4, g4, 32, 0, 0x03E0},
        {31, 565, 0x1234, g5, 0, 0, 0x1214},
        {34, 565, r5, g5, 0, 0, 0x07E0},
        {34, 555, r4, g4, 0, 0, 0x03E0},
        {34, 565, r5, g5, 8, 0, 0x3DE0},
        {34, 555, r4, g4, 8, 0, 0x1EE0},
        {34, 565, r5, g5, 16, 0, 0x7BE0},
        {34, 555, r4, g4, 16, 0, 0x3DE0},
        {34, 565, r5, g5, 32, 0, 0xF800},
        {34, 555, r4, g4, 32, 0, 0x7C00},
        {34, 565, 0x0821, 0x0821, 16, 0, 0x0021},
        {35, 565, r5, g5, 0, 0, 0xFFE0},
        {35, 555, r4, g4, 0, 0, 0x7FE0},
        {35, 565, 0x0010, 0x0018, 0, 0, 0x001F},
        {35, 555, 0x0010, 0x0018, 0, 0, 0x001F},
        {35, 565, 0x8410, 0x8410, 0, 0, 0xFFFF},
        {36, 565, r5, g5, 16, 20, 0x7CE0},
        {36, 555, r4, g4, 16, 20, 0x3E60},
        {36, 565, 0xFFFF, 0xFFFF, 32, 20, 0xFFFF},
        {36, 555, 0x7FFF, 0x7FFF, 32, 20, 0x7FFF},
        {36, 565, 0x0821, 0x0821, 16, 16, 0x0000},
        // The key leaves the destination in every mode; in 555 a source that is the key but for
        // bit 15 is drawn, and bit 15 of every result is clear.
        {31, 565, 0x001F, g5, 8, 0, g5},
        {34, 555, 0x001F, g4, 8, 0, g4},
        {35, 565, 0x001F, g5, 0, 0, g5},
        {36, 555, 0x001F, g4, 16, 20, g4},
        {31, 555, 0x801F, 0x8000, 0, 0, 0x001F},
        {34, 555, 0x801F, 0x8000, 32, 0, 0x001F},
        {35, 555, 0x801F, 0x8000, 0, 0, 0x001F},
        {36, 555, 0x801F, 0x8000, 32, 0, 0x001F},
        {31, 555, 0xD5AB, 0xAAAA, 0, 0, 0x55AB},
        {31, 555, 0xD5AB, 0xAAAA, 32, 0, 0x2AAA},
    };
    for (const Row& r : rows) {
        ASSERT_EQ(DDFxInit(r.format, 31), DD_OK);
        EXPECT_TRUE(PixelIs(OneCall(r.mode, r.format, r.level, r.destLevel), r.s, r.d, r.expected));
    }
}

// Cross-checks between modes over every source pixel: 36 with both weights 32 is 35; 36 with 32 / 0
// copies the source and with 0 / 32 the destination, as 34 does at levels 32 and 0 (bit 15 cleared
// in 555); 31 at 0 and 32 is that copy with 565's lowest green bit cleared.
TEST(MulBlendEdgesPerPath, ModesAgreeWhereTheirWeightsMeet) {
    for (int format : {565, 555}) {
        ASSERT_EQ(DDFxInit(format, 31), DD_OK);
        const std::uint16_t fieldMask = format == 555 ? 0x7FFF : 0xFFFF;
        const std::uint16_t lutMask = format == 555 ? 0x7FFF : 0xFFDF;
        GuardedSurface src(256, 256, format);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                src.at(x, y) = static_cast<std::uint16_t>(y * 256 + x);
        const auto run = [&](FxMode mode, int level, int destLevel, std::uint16_t d) {
            GuardedSurface dst(256, 256, format);
            for (int y = 0; y < 256; ++y)
                for (int x = 0; x < 256; ++x)
                    dst.at(x, y) = static_cast<std::uint16_t>(d ^ (x * 0x0101));
            DDFxBltArgs a = Args(src.surface(), dst.surface(), mode, RECT{0, 0, 256, 256}, 0, 0, level);
            a.destLevel = destLevel;
            EXPECT_EQ(DDFxBlt(a), DD_OK);
            EXPECT_TRUE(dst.GuardsIntact());
            return dst.Pixels();
        };
        for (std::uint16_t d : {std::uint16_t{0x0000}, std::uint16_t{0xFFFF}, std::uint16_t{0x8421}}) {
            const auto base = run(35, 0, 0, d); // mode 35's sums
            std::vector<std::uint16_t> dstOnly(base.size()), srcOnly(base.size()), dstLut(base.size()),
                srcLut(base.size());
            for (std::size_t k = 0; k < base.size(); ++k) {
                const auto s = static_cast<std::uint16_t>(k);
                const auto dk = static_cast<std::uint16_t>(d ^ ((k % 256) * 0x0101));
                const bool key = s == 0x001F;
                srcOnly[k] = key ? dk : static_cast<std::uint16_t>(s & fieldMask);
                dstOnly[k] = key ? dk : static_cast<std::uint16_t>(dk & fieldMask);
                srcLut[k] = key ? dk : static_cast<std::uint16_t>(s & lutMask);
                dstLut[k] = key ? dk : static_cast<std::uint16_t>(dk & lutMask);
            }
            const std::string f = " format " + std::to_string(format) + " d " + Hex(d);
            EXPECT_TRUE(SamePixels(base, run(36, 32, 32, d), 256, format, "36 (32, 32) against 35" + f));
            EXPECT_TRUE(SamePixels(srcOnly, run(36, 32, 0, d), 256, format, "36 (32, 0)" + f));
            EXPECT_TRUE(SamePixels(dstOnly, run(36, 0, 32, d), 256, format, "36 (0, 32)" + f));
            EXPECT_TRUE(SamePixels(srcOnly, run(34, 32, 0, d), 256, format, "34 at 32" + f));
            EXPECT_TRUE(SamePixels(dstOnly, run(34, 0, 0, d), 256, format, "34 at 0" + f));
            EXPECT_TRUE(SamePixels(srcLut, run(31, 0, 0, d), 256, format, "31 at 0" + f));
            EXPECT_TRUE(SamePixels(dstLut, run(31, 32, 0, d), 256, format, "31 at 32" + f));
        }
    }
}

// Modes 31 and 310 compute their channels; blendLut is the definition they must equal, entry for
// entry. Pixel k of a 1024-pixel row carries, in each channel, a different one of the 1024 pairs
// (source value, destination value): red (k / 32, k % 32), green (k % 32, k / 32), blue both
// flipped by constants. The bits outside the five blended ones of each channel (565 green's lowest,
// 555 bit 15) vary and must leave no trace; the key is a value no source pixel has. Every level in
// every body column: 565 and 555 set-ups, the byte-swapped 565 one, and 310 (the 555 arithmetic)
// in each, whose level is passed doubled.
TEST(LutBlendPerPath, EveryChannelEqualsBlendLutEntryForEntry) {
    constexpr int kPairs = 1024;
    struct Pairs {
        int r, g, b;
    };
    const auto source = [](int k) { return Pairs{k / 32, k % 32, (k / 32) ^ 21}; };
    const auto dest = [](int k) { return Pairs{k % 32, k / 32, (k % 32) ^ 10}; };
    // A pixel of five-bit channels in the arithmetic's format, with `extra` in the bits they leave.
    const auto pixel = [](const Pairs& c, int arithmetic, bool extra) {
        if (arithmetic == 555)
            return static_cast<std::uint16_t>((extra ? 0x8000 : 0) | c.r << 10 | c.g << 5 | c.b);
        return static_cast<std::uint16_t>(c.r << 11 | c.g << 6 | (extra ? 0x20 : 0) | c.b);
    };
    for (const int setUp : {565, 555, 5650})
        for (const FxMode mode : {31, 310}) {
            const int arithmetic = mode == 310 || setUp == 555 ? 555 : 565;
            const bool swapped = setUp == 5650;
            const auto stored = [swapped](std::uint16_t p) {
                return swapped ? static_cast<std::uint16_t>(p << 8 | p >> 8) : p;
            };
            std::vector<std::uint16_t> src(kPairs), dst(kPairs);
            std::vector<bool> used(65536);
            for (int k = 0; k < kPairs; ++k) {
                src[static_cast<std::size_t>(k)] = pixel(source(k), arithmetic, (k >> 3) & 1);
                dst[static_cast<std::size_t>(k)] = pixel(dest(k), arithmetic, (k >> 4) & 1);
                used[src[static_cast<std::size_t>(k)]] = true;
            }
            std::uint16_t key = 0;
            while (used[key])
                ++key;
            ASSERT_EQ(swapped ? FxInit(fxState, FxFormat::Rgb565Swapped, key) : DDFxInit(setUp, key), DD_OK);
            ASSERT_NE(fxState.blendLut, nullptr);
            const auto entry = [](int L, int s, int d) {
                return static_cast<int>(
                    fxState.blendLut[static_cast<std::size_t>(L * kBlendLevelSize + s * 32 + d)]);
            };
            for (int L = 0; L < kBlendLevels; ++L) {
                GuardedSurface gs(kPairs, 1, setUp), gd(kPairs, 1, setUp);
                std::vector<std::uint16_t> want(kPairs);
                for (int k = 0; k < kPairs; ++k) {
                    const auto i = static_cast<std::size_t>(k);
                    gs.at(k, 0) = stored(src[i]);
                    gd.at(k, 0) = stored(dst[i]);
                    const Pairs a = source(k), b = dest(k);
                    want[i] = stored(pixel({entry(L, a.r, b.r), entry(L, a.g, b.g), entry(L, a.b, b.b)},
                                           arithmetic, false));
                }
                const int passed = mode == 310 ? 2 * L : L;
                ASSERT_EQ(
                    DDFxBlt(Args(gs.surface(), gd.surface(), mode, RECT{0, 0, kPairs, 1}, 0, 0, passed)),
                    DD_OK);
                const std::string ctx = "mode " + std::to_string(mode) + " set-up " + std::to_string(setUp) +
                                        " level " + std::to_string(L);
                ASSERT_TRUE(gd.GuardsIntact()) << ctx;
                ASSERT_TRUE(SamePixels(want, gd.Pixels(), kPairs, swapped ? 565 : arithmetic, ctx));
            }
        }
    ASSERT_EQ(DDFxInit(565, 31), DD_OK);
}

// Mode 36 saturates each channel on its own: pixel k of a 4096-pixel row carries, in each channel,
// a different pair (source value, destination value) (green all 64 × 64 in 565; red and blue all
// 32 × 32, four times over), at every pair of weights, against min(floor(L c / 32) + floor(D e /
// 32), max) per channel. 555 bit 15 varies in both and must leave no trace; the key is a value no
// source pixel has. Set-ups 565, 555 and the byte-swapped 565.
TEST(MulBlendPerPath, TwoWeightsSaturateEachChannelAtEveryWeightPair) {
    constexpr int kPixels = 4096;
    for (const int setUp : {565, 555, 5650}) {
        const bool swapped = setUp == 5650, is555 = setUp == 555;
        const int redShift = is555 ? 10 : 11, greenMax = is555 ? 31 : 63;
        const auto channels = [&](int k, bool source) {
            const int g = is555 ? (source ? (k / 32) % 32 : k % 32) : (source ? k / 64 : k % 64);
            const int r = source ? (k / 32) % 32 : k % 32, b = (source ? k % 32 : (k / 32) % 32) ^ 13;
            return std::array<int, 3>{r, g, b};
        };
        const auto pixel = [&](const std::array<int, 3>& c, bool extra) {
            return static_cast<std::uint16_t>((extra && is555 ? 0x8000 : 0) | c[0] << redShift | c[1] << 5 |
                                              c[2]);
        };
        const auto stored = [swapped](std::uint16_t p) {
            return swapped ? static_cast<std::uint16_t>(p << 8 | p >> 8) : p;
        };
        std::vector<std::uint16_t> src(kPixels), dst(kPixels);
        std::vector<bool> used(65536);
        for (int k = 0; k < kPixels; ++k) {
            const auto i = static_cast<std::size_t>(k);
            src[i] = pixel(channels(k, true), (k >> 2) & 1);
            dst[i] = pixel(channels(k, false), (k >> 3) & 1);
            used[src[i]] = true;
        }
        std::uint16_t key = 0;
        while (used[key])
            ++key;
        ASSERT_EQ(swapped ? FxInit(fxState, FxFormat::Rgb565Swapped, key) : DDFxInit(setUp, key), DD_OK);
        for (int L = 0; L <= 32; ++L)
            for (int D = 0; D <= 32; ++D) {
                GuardedSurface gs(kPixels, 1, setUp), gd(kPixels, 1, setUp);
                std::vector<std::uint16_t> want(kPixels);
                for (int k = 0; k < kPixels; ++k) {
                    const auto i = static_cast<std::size_t>(k);
                    gs.at(k, 0) = stored(src[i]);
                    gd.at(k, 0) = stored(dst[i]);
                    const auto a = channels(k, true), b = channels(k, false);
                    std::array<int, 3> c{};
                    for (std::size_t j = 0; j < 3; ++j)
                        c[j] = std::min(L * a[j] / 32 + D * b[j] / 32, j == 1 ? greenMax : 31);
                    want[i] = stored(pixel(c, false));
                }
                DDFxBltArgs args = Args(gs.surface(), gd.surface(), 36, RECT{0, 0, kPixels, 1}, 0, 0, L);
                args.destLevel = D;
                ASSERT_EQ(DDFxBlt(args), DD_OK);
                const std::string ctx = "set-up " + std::to_string(setUp) + " level " + std::to_string(L) +
                                        " destLevel " + std::to_string(D);
                ASSERT_TRUE(gd.GuardsIntact()) << ctx;
                ASSERT_TRUE(SamePixels(want, gd.Pixels(), kPixels, swapped ? 565 : setUp, ctx));
            }
    }
    ASSERT_EQ(DDFxInit(565, 31), DD_OK);
}

// Weights outside 0..32 (the effective level for 31, 34, 36 and their 555 numbers; destLevel for
// 36 and 360) are refused before anything is locked: both surfaces stay as they were. The ends of
// the range draw; 35 takes any level; only 36 reads destLevel.
TEST(MulBlendLimits, WeightsOutside0To32AreRefusedUntouched) {
    struct Row {
        FxMode mode;
        int format;
        int level, destLevel;
        HRESULT expected;
    };
    const Row rows[] = {
        {31, 565, -1, 0, DDERR_INVALIDPARAMS},
        {31, 565, 33, 0, DDERR_INVALIDPARAMS},
        {31, 555, INT_MAX, 0, DDERR_INVALIDPARAMS},
        {31, 555, INT_MIN, 0, DDERR_INVALIDPARAMS},
        {310, 565, 66, 0, DDERR_INVALIDPARAMS},
        {310, 565, -2, 0, DDERR_INVALIDPARAMS},
        {34, 565, 33, 0, DDERR_INVALIDPARAMS},
        {34, 555, -1, 0, DDERR_INVALIDPARAMS},
        {340, 565, 67, 0, DDERR_INVALIDPARAMS},
        {34, 565, INT_MIN, 0, DDERR_INVALIDPARAMS},
        {36, 565, 33, 20, DDERR_INVALIDPARAMS},
        {36, 555, -1, 20, DDERR_INVALIDPARAMS},
        {36, 565, 16, 33, DDERR_INVALIDPARAMS},
        {36, 555, 16, -1, DDERR_INVALIDPARAMS},
        {360, 565, 32, INT_MIN, DDERR_INVALIDPARAMS},
        {360, 565, 66, 20, DDERR_INVALIDPARAMS},
        {31, 565, 32, INT_MIN, DD_OK},
        {310, 565, 65, 0, DD_OK},
        {34, 555, 0, INT_MAX, DD_OK},
        {36, 565, 32, 32, DD_OK},
        {35, 565, INT_MIN, INT_MIN, DD_OK},
        {350, 565, INT_MAX, 99, DD_OK},
    };
    for (const Row& r : rows) {
        ASSERT_EQ(DDFxInit(r.format, 31), DD_OK);
        std::vector<std::string> journal;
        JournalingSurface src("src", &journal, 4, 3, r.format), dst("dst", &journal, 4, 3, r.format);
        GuardedSurface gs(4, 3, r.format), gd(4, 3, r.format);
        PixelSource rng(7);
        rng.Fill(gs);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                gd.at(x, y) =
                    static_cast<std::uint16_t>(0x9234 + x + 16 * y); // bit 15 set: 555 results clear it
        const auto srcBefore = gs.Pixels(), dstBefore = gd.Pixels();
        const auto call = [&](Surface* s, Surface* d) {
            DDFxBltArgs a = Args(s, d, r.mode, RECT{0, 0, 4, 3}, 0, 0, r.level);
            a.destLevel = r.destLevel;
            return DDFxBlt(a);
        };
        const std::string ctx = "mode " + std::to_string(r.mode) + " format " + std::to_string(r.format) +
                                " level " + std::to_string(r.level) + " destLevel " +
                                std::to_string(r.destLevel);
        EXPECT_EQ(call(&src, &dst), r.expected) << ctx;
        EXPECT_EQ(call(gs.surface(), gd.surface()), r.expected) << ctx;
        EXPECT_TRUE(gd.GuardsIntact()) << ctx;
        EXPECT_EQ(gs.Pixels(), srcBefore) << ctx;
        if (r.expected != DD_OK) {
            EXPECT_EQ(journal, std::vector<std::string>{"src.GetSurfaceDesc"})
                << ctx << ": nothing may be locked";
            EXPECT_EQ(gd.Pixels(), dstBefore) << ctx;
        } else {
            EXPECT_EQ(src.locks, 1) << ctx;
            EXPECT_EQ(dst.unlocks, 1) << ctx;
            EXPECT_NE(gd.Pixels(), dstBefore) << ctx;
        }
    }
}

// Without blendLut (DDFxInit not run) modes 31 and 310 refuse before locking; the
// other modes of the family do not need it.
TEST(MulBlendLimits, MissingBlendTableIsRefused) {
    ASSERT_EQ(DDFxInit(565, 31), DD_OK);
    const std::uint16_t* saved = fxState.blendLut;
    fxState.blendLut = nullptr;
    HRESULT hr = DD_OK;
    EXPECT_EQ(OnePixel(31, 565, 0xF800, 0x07E0, 8, 0, &hr), 0x07E0);
    EXPECT_EQ(hr, DDERR_OUTOFMEMORY);
    EXPECT_EQ(OnePixel(310, 565, 0x7C00, 0x03E0, 8, 0, &hr), 0x03E0);
    EXPECT_EQ(hr, DDERR_OUTOFMEMORY);
    EXPECT_EQ(OnePixel(34, 565, 0xF800, 0x07E0, 16, 0, &hr), 0x7BE0);
    EXPECT_EQ(hr, DD_OK);
    fxState.blendLut = saved;
    EXPECT_EQ(OnePixel(31, 565, 0xF800, 0x07E0, 8, 0), 0xB9C0);
}

} // namespace
