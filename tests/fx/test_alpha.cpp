// The alpha sources and the conversions (fx/alpha.h) against their models (fx_alpha_reference.h):
// random rectangles over guarded planes on every path, every alpha with every opacity, the 1-LSB
// bound of the blend against the real-valued one, the dither pattern's tiles and bands, and the
// refusals, each with nothing drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "fx/alpha.h"
#include "fx/fx_c.h"
#include "fx_alpha_reference.h"
#include "guarded_plane.h"

namespace {

using namespace fx;
namespace ref = fxref::alpha;
using namespace fxtest;

std::size_t Ix(int i) {
    return static_cast<std::size_t>(i);
}

FxFormat FormatOf(ref::Format16 f) {
    return static_cast<FxFormat>(f.number());
}

// The source kinds of the sweeps.
enum class Kind { Argb, Plane, Mask, NarrowArgb, NarrowRgb, Widen };
const char* KindName(Kind k) {
    constexpr const char* kNames[] = {"argb over",      "colour + alpha plane", "mask + colour",
                                      "argb8888 to 16", "rgb888 to 16",         "16 to argb8888"};
    return kNames[static_cast<int>(k)];
}

// One random call: planes, rectangle, place, opacity; the call through the library, the model
// over a copy of the destination, and the two compared byte for byte (guards and padding included).
struct Case {
    Kind kind;
    int seed;
    ref::Format16 dst16, src16;
    int how = 1;
    int opacity = 255;
    std::uint32_t color = 0;
    FxRect rect{};
    int x = 0, y = 0;
};

::testing::AssertionResult RunCase(Case c) {
    std::mt19937 rng(static_cast<std::uint32_t>(c.seed));
    const auto in = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int sw = in(1, 67), sh = in(1, 67), dw = in(1, 67), dh = in(1, 67);
    const bool wideSource = c.kind == Kind::Argb || c.kind == Kind::NarrowArgb;
    const int srcBpp = wideSource ? 4 : c.kind == Kind::NarrowRgb ? 3 : c.kind == Kind::Mask ? 1 : 2;
    const int dstBpp = c.kind == Kind::Widen ? 4 : 2;
    const auto pad = [&](int bpp) { return bpp == 4 ? 4 * in(0, 2) : in(0, 5); }; // 32-bit: a multiple of 4
    const int srcPad = pad(srcBpp), dstPad = pad(dstBpp);
    Plane src(sw, sh, srcBpp, srcPad, in(0, 3), rng);
    Plane dst(dw, dh, dstBpp, dstPad, in(0, 3), rng);
    // The alpha plane: at least the colour plane's size, its own pitch.
    Plane alpha(sw + in(0, 2), sh + in(0, 2), 1, in(0, 7), in(0, 3), rng);
    c.rect.x = in(0, sw - 1);
    c.rect.y = in(0, sh - 1);
    c.rect.width = in(0, sw - c.rect.x);
    c.rect.height = in(0, sh - c.rect.y);
    c.x = in(-c.rect.width / 2 - 2, dw);
    c.y = in(-c.rect.height / 2 - 2, dh);
    c.color = static_cast<std::uint32_t>(rng());

    const std::vector<std::uint8_t> srcBefore = src.bytes(), alphaBefore = alpha.bytes();
    std::vector<std::uint8_t> want = dst.bytes();
    const FxFormat srcFormat = c.kind == Kind::Mask        ? FxFormat::A8
                               : wideSource                ? FxFormat::Argb8888
                               : c.kind == Kind::NarrowRgb ? FxFormat::Rgb888
                                                           : FormatOf(c.src16);
    const ConstView sv(src.pixels(), sw, sh, src.pitch(), srcFormat);
    const View dv(dst.pixels(), dw, dh, dst.pitch(),
                  c.kind == Kind::Widen ? FxFormat::Argb8888 : FormatOf(c.dst16));
    const ConstView av(alpha.pixels(), alpha.width(), alpha.height(), alpha.pitch(), FxFormat::A8);

    FxResult r = FxResult::Ok;
    switch (c.kind) {
    case Kind::Argb:
        r = FxBlendArgb(sv, c.rect, dv, c.x, c.y, c.opacity);
        break;
    case Kind::Plane:
        r = FxBlendAlphaPlane(sv, av, c.rect, dv, c.x, c.y, c.opacity);
        break;
    case Kind::Mask:
        r = FxBlendMask(sv, c.rect, c.color, dv, c.x, c.y, c.opacity);
        break;
    case Kind::NarrowArgb:
    case Kind::NarrowRgb:
        r = FxConvert(sv, c.rect, dv, c.x, c.y, static_cast<FxConversion>(c.how));
        break;
    case Kind::Widen:
        r = FxConvert(sv, c.rect, dv, c.x, c.y);
        break;
    }

    for (int j = 0; j < c.rect.height; ++j)
        for (int i = 0; i < c.rect.width; ++i) {
            const int x = c.x + i, y = c.y + j;
            if (x < 0 || y < 0 || x >= dw || y >= dh) continue;
            const std::size_t s = src.Offset(c.rect.x + i, c.rect.y + j, srcBpp),
                              d = dst.Offset(x, y, dstBpp);
            const std::vector<std::uint8_t>& sb = srcBefore;
            switch (c.kind) {
            case Kind::Argb:
                Put16(want, d,
                      ref::Over(c.dst16, Get16(want, d), ref::FromArgb(Get32(sb, s)),
                                ref::AlphaOfArgb(Get32(sb, s)), c.opacity));
                break;
            case Kind::Plane:
                Put16(want, d,
                      ref::Over(c.dst16, Get16(want, d), ref::From16(c.src16, Get16(sb, s)),
                                alphaBefore[alpha.Offset(c.rect.x + i, c.rect.y + j, 1)], c.opacity));
                break;
            case Kind::Mask:
                Put16(want, d, ref::Over(c.dst16, Get16(want, d), ref::FromColor(c.color), sb[s], c.opacity));
                break;
            case Kind::NarrowArgb:
                Put16(want, d, ref::Narrow(c.dst16, ref::FromArgb(Get32(sb, s)), c.how, x, y));
                break;
            case Kind::NarrowRgb:
                Put16(want, d, ref::Narrow(c.dst16, ref::FromRgb888(&sb[s]), c.how, x, y));
                break;
            case Kind::Widen:
                Put32(want, d, ref::Widen(c.src16, Get16(sb, s)));
                break;
            }
        }

    const std::string what =
        std::string(KindName(c.kind)) + " seed " + std::to_string(c.seed) + " dst " +
        (c.kind == Kind::Widen ? std::string("argb8888") : ref::Describe(c.dst16)) + " src16 " +
        ref::Describe(c.src16) + " how " + std::to_string(c.how) + " opacity " + std::to_string(c.opacity) +
        " rect (" + std::to_string(c.rect.x) + "," + std::to_string(c.rect.y) + " " +
        std::to_string(c.rect.width) + "x" + std::to_string(c.rect.height) + ") of " + std::to_string(sw) +
        "x" + std::to_string(sh) + " at (" + std::to_string(c.x) + "," + std::to_string(c.y) + ") of " +
        std::to_string(dw) + "x" + std::to_string(dh) + " path " + FxPathName(FxGetPath());
    if (r != FxResult::Ok) return ::testing::AssertionFailure() << what << ": " << FxResultName(r);
    if (src.bytes() != srcBefore || alpha.bytes() != alphaBefore)
        return ::testing::AssertionFailure() << what << ": a source changed";
    const std::vector<std::uint8_t>& got = dst.bytes();
    for (std::size_t k = 0; k < got.size(); ++k)
        if (got[k] != want[k]) {
            const long off = static_cast<long>(k) - Plane::kGuard;
            return ::testing::AssertionFailure()
                   << what << ": byte " << k << " (row offset " << off << ", pitch " << dst.pitch()
                   << ") got 0x" << std::hex << int{got[k]} << " want 0x" << int{want[k]};
        }
    return ::testing::AssertionSuccess();
}

// ---- the sweeps ---------------------------------------------------------------------------------

constexpr int kCasesPerFormat = 256; // opacity = case number: every opacity once per kind and format

TEST(AlphaSweepPerPath, BlendsMatchTheirModels) {
    for (Kind kind : {Kind::Argb, Kind::Plane, Kind::Mask})
        for (int f = 0; f < 3; ++f)
            for (int seed = 0; seed < kCasesPerFormat; ++seed) {
                Case c{kind, seed * 3 + f, ref::kFormats16[f], ref::kFormats16[(seed / 7) % 3]};
                c.opacity = (seed * 37) % 256;
                if (seed % 4 == 0) c.opacity = 255; // the full-opacity bodies
                ASSERT_TRUE(RunCase(c));
            }
}

TEST(AlphaSweepPerPath, ConversionsMatchTheirModels) {
    for (Kind kind : {Kind::NarrowArgb, Kind::NarrowRgb, Kind::Widen})
        for (int f = 0; f < 3; ++f)
            for (int seed = 0; seed < 96; ++seed) {
                Case c{kind, 100000 + seed * 3 + f, ref::kFormats16[f], ref::kFormats16[f]};
                c.how = seed % 3;
                ASSERT_TRUE(RunCase(c));
            }
}

// Every alpha value with every opacity, in each kind and destination: one row of 256 pixels whose
// alpha is its column, one call per opacity.
TEST(AlphaSweepPerPath, EveryAlphaWithEveryOpacity) {
    std::mt19937 rng(7);
    for (int f = 0; f < 3; ++f) {
        const ref::Format16 d16 = ref::kFormats16[f];
        std::vector<std::uint32_t> argb(256);
        std::vector<std::uint16_t> colour(256), back(256);
        std::vector<std::uint8_t> alpha(256);
        for (int i = 0; i < 256; ++i) {
            argb[Ix(i)] = (static_cast<std::uint32_t>(i) << 24) | (rng() & 0xFFFFFFu);
            colour[Ix(i)] = static_cast<std::uint16_t>(rng());
            back[Ix(i)] = static_cast<std::uint16_t>(rng());
            alpha[Ix(i)] = static_cast<std::uint8_t>(i);
        }
        const std::uint32_t solid = 0x8FC03A;
        for (int opacity = 0; opacity < 256; ++opacity)
            for (int kind = 0; kind < 3; ++kind) {
                std::vector<std::uint16_t> out = back;
                const View dv(out.data(), 256, 1, 512, FormatOf(d16));
                const ConstView planeAlpha(alpha.data(), 256, 1, 256, FxFormat::A8);
                FxResult r;
                if (kind == 0)
                    r = FxBlendArgb(ConstView(argb.data(), 256, 1, 1024, FxFormat::Argb8888), {0, 0, 256, 1},
                                    dv, 0, 0, opacity);
                else if (kind == 1)
                    r = FxBlendAlphaPlane(ConstView(colour.data(), 256, 1, 512, FormatOf(d16)), planeAlpha,
                                          {0, 0, 256, 1}, dv, 0, 0, opacity);
                else
                    r = FxBlendMask(planeAlpha, {0, 0, 256, 1}, solid, dv, 0, 0, opacity);
                ASSERT_EQ(r, FxResult::Ok);
                for (int i = 0; i < 256; ++i) {
                    const ref::Rgb8 s = kind == 0   ? ref::FromArgb(argb[Ix(i)])
                                        : kind == 1 ? ref::From16(d16, colour[Ix(i)])
                                                    : ref::FromColor(solid);
                    ASSERT_EQ(out[Ix(i)], ref::Over(d16, back[Ix(i)], s, i, opacity))
                        << "kind " << kind << " format " << ref::Describe(d16) << " alpha " << i
                        << " opacity " << opacity << " path " << FxPathName(FxGetPath());
                }
            }
    }
}

// ---- the formula's promises -------------------------------------------------------------------

// Against the real-valued blend (c / 255 × a + e / M × (255 − a)) / 255 × M, every 8-bit source
// channel, alpha and 5- or 6-bit destination channel (565: red and blue 5 bits, green 6): within
// 1 LSB. Through the library: a 256 × 256 picture (channel = column, alpha = row) over a
// destination of one value per call.
TEST(AlphaSweepPerPath, BlendIsWithinOneLsbOfTheRealBlend) {
    std::vector<std::uint32_t> argb(256 * 256);
    for (std::uint32_t a = 0; a < 256; ++a)
        for (std::uint32_t c = 0; c < 256; ++c)
            argb[a * 256 + c] = (a << 24) | (c << 16) | (c << 8) | c;
    const ConstView src(argb.data(), 256, 256, 1024, FxFormat::Argb8888);
    std::vector<std::uint16_t> out(256 * 256);
    double worst5 = 0, worst6 = 0;
    for (int e6 = 0; e6 < 64; ++e6) {
        const int e5 = e6 / 2;
        const std::uint16_t d = static_cast<std::uint16_t>((e5 << 11) | (e6 << 5) | e5);
        std::fill(out.begin(), out.end(), d);
        ASSERT_EQ(FxBlendArgb(src, src.bounds(), View(out.data(), 256, 256, 512), 0, 0), FxResult::Ok);
        for (int a = 0; a < 256; ++a)
            for (int c = 0; c < 256; ++c) {
                const std::uint16_t p = out[static_cast<std::size_t>(a * 256 + c)];
                const double real5 = (c / 255.0 * a + e5 / 31.0 * (255 - a)) / 255.0 * 31.0;
                const double real6 = (c / 255.0 * a + e6 / 63.0 * (255 - a)) / 255.0 * 63.0;
                worst5 = std::max({worst5, std::fabs((p >> 11) - real5), std::fabs((p & 31) - real5)});
                worst6 = std::max(worst6, std::fabs(((p >> 5) & 63) - real6));
            }
    }
    EXPECT_LT(worst5, 1.0);
    EXPECT_LT(worst6, 1.0);
    RecordProperty("worst5", std::to_string(worst5));
    RecordProperty("worst6", std::to_string(worst6));
}

// Alpha 0 (or opacity 0) leaves every destination byte, 555's bit 15 included; alpha 255 at
// opacity 255 writes what the rounding conversion writes; a 16-bit colour plane at full alpha onto
// its own format is a copy (bit 15 of 555 cleared).
TEST(AlphaSweepPerPath, AlphaZeroKeepsAndFullAlphaConverts) {
    std::mt19937 rng(11);
    constexpr int n = 4096;
    for (const ref::Format16 f : ref::kFormats16) {
        std::vector<std::uint32_t> argb(n);
        std::vector<std::uint16_t> back(n), colour(n);
        for (int i = 0; i < n; ++i) {
            argb[Ix(i)] = static_cast<std::uint32_t>(rng());
            back[Ix(i)] = static_cast<std::uint16_t>(rng());
            colour[Ix(i)] = static_cast<std::uint16_t>(i * 16 + (i >> 8)); // every 16-bit value in 16 calls
        }
        const View row(nullptr, n, 1, 2 * n, FormatOf(f));
        std::vector<std::uint16_t> out = back, conv(n);
        std::vector<std::uint32_t> clear(n), opaque(n);
        for (int i = 0; i < n; ++i) {
            clear[Ix(i)] = argb[Ix(i)] & 0xFFFFFFu;
            opaque[Ix(i)] = argb[Ix(i)] | 0xFF000000u;
        }
        const auto view = [&](std::vector<std::uint16_t>& v) {
            return View(v.data(), n, 1, 2 * n, row.format);
        };
        const auto wide = [&](const std::vector<std::uint32_t>& v) {
            return ConstView(v.data(), n, 1, 4 * n, FxFormat::Argb8888);
        };
        ASSERT_EQ(FxBlendArgb(wide(clear), {0, 0, n, 1}, view(out), 0, 0, 255), FxResult::Ok);
        EXPECT_EQ(out, back) << "alpha 0, " << ref::Describe(f);
        ASSERT_EQ(FxBlendArgb(wide(argb), {0, 0, n, 1}, view(out), 0, 0, 0), FxResult::Ok);
        EXPECT_EQ(out, back) << "opacity 0, " << ref::Describe(f);
        ASSERT_EQ(FxBlendArgb(wide(opaque), {0, 0, n, 1}, view(out), 0, 0, 255), FxResult::Ok);
        ASSERT_EQ(FxConvert(wide(argb), {0, 0, n, 1}, view(conv), 0, 0, FxConversion::Round), FxResult::Ok);
        EXPECT_EQ(out, conv) << "alpha 255 against the rounding conversion, " << ref::Describe(f);
        std::vector<std::uint8_t> full(n, 255);
        for (int k = 0; k < 16; ++k) {
            for (int i = 0; i < n; ++i)
                colour[Ix(i)] = static_cast<std::uint16_t>(k * n + i);
            out = back;
            ASSERT_EQ(FxBlendAlphaPlane(ConstView(colour.data(), n, 1, 2 * n, row.format),
                                        ConstView(full.data(), n, 1, n, FxFormat::A8), {0, 0, n, 1},
                                        view(out), 0, 0),
                      FxResult::Ok);
            for (int i = 0; i < n; ++i) {
                const std::uint16_t want =
                    f.bits == 555 ? ref::Stored(f, ref::Stored(f, colour[Ix(i)]) & 0x7FFF) : colour[Ix(i)];
                ASSERT_EQ(out[Ix(i)], want) << "copy of " << colour[Ix(i)] << " in " << ref::Describe(f);
            }
        }
    }
}

// Widening every 16-bit pixel and rounding it back gives the pixel (555: bit 15 cleared).
TEST(AlphaSweepPerPath, WidenThenRoundIsTheIdentity) {
    std::vector<std::uint16_t> all(65536), back(65536);
    std::vector<std::uint32_t> wide(65536);
    for (int i = 0; i < 65536; ++i)
        all[Ix(i)] = static_cast<std::uint16_t>(i);
    for (const ref::Format16 f : ref::kFormats16) {
        const ConstView src(all.data(), 256, 256, 512, FormatOf(f));
        ASSERT_EQ(FxConvert(src, src.bounds(), View(wide.data(), 256, 256, 1024, FxFormat::Argb8888), 0, 0),
                  FxResult::Ok);
        ASSERT_EQ(FxConvert(ConstView(wide.data(), 256, 256, 1024, FxFormat::Argb8888), src.bounds(),
                            View(back.data(), 256, 256, 512, FormatOf(f)), 0, 0, FxConversion::Round),
                  FxResult::Ok);
        for (int i = 0; i < 65536; ++i) {
            ASSERT_EQ(wide[Ix(i)], ref::Widen(f, all[Ix(i)])) << ref::Describe(f) << " pixel " << i;
            const std::uint16_t want =
                f.bits == 555 ? ref::Stored(f, ref::Stored(f, all[Ix(i)]) & 0x7FFF) : all[Ix(i)];
            ASSERT_EQ(back[Ix(i)], want) << ref::Describe(f) << " pixel " << i;
        }
    }
}

// ---- dithering ----------------------------------------------------------------------------------

// The real channel value of an 8-bit c in n bits and a 16-bit picture's mean over a tile.
struct Tile {
    double r = 0, g = 0, b = 0;
};

// A flat colour dithered: every 8 × 8 tile's mean lies within 1/64 LSB of c × M / 255 in every
// channel; a horizontal gradient: the dithered column means follow the ramp where the rounded
// picture shows bands (its error reaching almost half an LSB).
TEST(AlphaSweepPerPath, DitherTilesKeepTheMeanAndRemoveBands) {
    for (const ref::Format16 f : ref::kFormats16) {
        const int gMax = f.bits == 555 ? 31 : 63;
        std::vector<std::uint32_t> flat(16 * 16);
        std::vector<std::uint16_t> out(16 * 16);
        for (int c = 0; c < 256; ++c) {
            std::fill(flat.begin(), flat.end(), 0xFF000000u | static_cast<std::uint32_t>(c * 0x010101));
            const int x0 = c % 8, y0 = (c / 8) % 8; // not at a tile's corner
            ASSERT_EQ(FxConvert(ConstView(flat.data(), 16, 16, 64, FxFormat::Argb8888), {0, 0, 8, 8},
                                View(out.data(), 16, 16, 32, FormatOf(f)), x0, y0, FxConversion::Dither),
                      FxResult::Ok);
            Tile t;
            for (int y = y0; y < y0 + 8; ++y)
                for (int x = x0; x < x0 + 8; ++x) {
                    const std::uint16_t p = ref::Stored(f, out[static_cast<std::size_t>(y * 16 + x)]);
                    t.r += ref::Red(f, p) / 64.0;
                    t.g += ref::Green(f, p) / 64.0;
                    t.b += ref::Blue(f, p) / 64.0;
                }
            const double r5 = c * 31 / 255.0, g = c * gMax / 255.0;
            EXPECT_LE(std::fabs(t.r - r5), 1.0 / 64) << ref::Describe(f) << " c " << c;
            EXPECT_LE(std::fabs(t.g - g), 1.0 / 64) << ref::Describe(f) << " c " << c;
            EXPECT_LE(std::fabs(t.b - r5), 1.0 / 64) << ref::Describe(f) << " c " << c;
        }
        // A slow ramp, 256 columns and 8 rows: red = 96 + column / 16, about two 5-bit steps over
        // the width. Rounded, it is a few flat bands whose tiles miss the ramp by up to half an LSB.
        std::vector<std::uint32_t> ramp(256 * 8);
        const auto redAt = [](int x) { return 96 + x / 16; };
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 256; ++x)
                ramp[Ix(y * 256 + x)] = 0xFF000000u | (static_cast<std::uint32_t>(redAt(x)) << 16);
        const ConstView rv(ramp.data(), 256, 8, 1024, FxFormat::Argb8888);
        double worstRound = 0, worstDither = 0;
        for (FxConversion how : {FxConversion::Round, FxConversion::Dither}) {
            std::vector<std::uint16_t> pic(256 * 8);
            ASSERT_EQ(FxConvert(rv, rv.bounds(), View(pic.data(), 256, 8, 512, FormatOf(f)), 0, 0, how),
                      FxResult::Ok);
            for (int x0 = 0; x0 + 8 <= 256; x0 += 8) { // every 8 x 8 tile against the ramp's mean there
                double mean = 0, want = 0;
                for (int y = 0; y < 8; ++y)
                    for (int x = x0; x < x0 + 8; ++x) {
                        mean += ref::Red(f, ref::Stored(f, pic[Ix(y * 256 + x)])) / 64.0;
                        want += redAt(x) * 31 / 255.0 / 64.0;
                    }
                double& worst = how == FxConversion::Round ? worstRound : worstDither;
                worst = std::max(worst, std::fabs(mean - want));
            }
        }
        EXPECT_LE(worstDither, 1.0 / 64) << ref::Describe(f);
        EXPECT_GT(worstRound, 0.3) << ref::Describe(f) << ": the rounded ramp should show its bands";
    }
}

// A picture dithered in bands, strips and single rows is the picture dithered whole: the pattern
// belongs to the destination's pixels.
TEST(AlphaSweepPerPath, DitherBandsEqualTheWhole) {
    std::mt19937 rng(5);
    constexpr int w = 67, h = 45;
    std::vector<std::uint32_t> pic(w * h);
    for (auto& p : pic)
        p = static_cast<std::uint32_t>(rng());
    std::vector<std::uint8_t> rgb(w * h * 3);
    for (auto& b : rgb)
        b = static_cast<std::uint8_t>(rng());
    for (const ref::Format16 f : ref::kFormats16)
        for (bool fromRgb : {false, true}) {
            const ConstView src = fromRgb ? ConstView(rgb.data(), w, h, 3 * w, FxFormat::Rgb888)
                                          : ConstView(pic.data(), w, h, 4 * w, FxFormat::Argb8888);
            std::vector<std::uint16_t> whole(w * h), parts(w * h, 0x1234);
            ASSERT_EQ(FxConvert(src, src.bounds(), View(whole.data(), w, h, 2 * w, FormatOf(f)), 0, 0,
                                FxConversion::Dither),
                      FxResult::Ok);
            const View pv(parts.data(), w, h, 2 * w, FormatOf(f));
            for (int y = 0; y < h;) { // bands of 1..9 rows, each in two pieces split at a random column
                const int band = std::min(h - y, 1 + static_cast<int>(rng() % 9));
                const int split = static_cast<int>(rng() % (w + 1));
                ASSERT_EQ(FxConvert(src, {0, y, split, band}, pv, 0, y, FxConversion::Dither), FxResult::Ok);
                ASSERT_EQ(FxConvert(src, {split, y, w - split, band}, pv, split, y, FxConversion::Dither),
                          FxResult::Ok);
                y += band;
            }
            EXPECT_EQ(parts, whole) << ref::Describe(f) << (fromRgb ? " rgb888" : " argb8888");
        }
}

// Every 8-bit value of every channel at every threshold t: column x holds c = x / 8 in red, 255 − c
// in green and 7c mod 256 in blue, so that each c meets all 64 dither places over the eight rows
// (and the rounding bias everywhere); truncation too. A picture of whole vectors and a partial one.
TEST(AlphaSweepPerPath, ConversionOfEveryChannelValueAtEveryThreshold) {
    constexpr int w = 256 * 8 + 5, h = 8;
    std::vector<std::uint32_t> argb(Ix(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t c = static_cast<std::uint32_t>(x / 8) & 0xFFu;
            argb[Ix(y * w + x)] = (static_cast<std::uint32_t>(x * 37 + y) & 0xFFu) << 24 | c << 16 |
                                  (255u - c) << 8 | ((7u * c) & 0xFFu);
        }
    std::vector<std::uint16_t> out(Ix(w * h));
    for (const ref::Format16 f : ref::kFormats16)
        for (int how = 0; how < 3; ++how) {
            ASSERT_EQ(FxConvert(ConstView(argb.data(), w, h, 4 * w, FxFormat::Argb8888), {0, 0, w, h},
                                View(out.data(), w, h, 2 * w, FormatOf(f)), 0, 0,
                                static_cast<FxConversion>(how)),
                      FxResult::Ok);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    ASSERT_EQ(out[Ix(y * w + x)],
                              ref::Narrow(f, ref::FromArgb(argb[Ix(y * w + x)]), how, x, y))
                        << ref::Describe(f) << " how " << how << " at (" << x << ", " << y << ")";
        }
}

// Rows of every length around the vector widths (up to AVX-512's 32 pixels and a few vectors),
// at many destination columns and offsets from a 64-byte line: a row of a vector or more is
// written by whole vectors, the last one ending at the row's end over part of the one before. Each
// pixel is its model's, and nothing left or right of the row, or on the rows around it, changes.
TEST(AlphaSweepPerPath, ConversionRowsOfEveryLengthAndPlace) {
    std::mt19937 rng(11);
    constexpr int kMaxWidth = 100, kPitch = 2 * (kMaxWidth + 40);
    std::vector<std::uint32_t> argb(kMaxWidth * 3);
    for (auto& p : argb)
        p = static_cast<std::uint32_t>(rng());
    std::vector<std::uint8_t> rgb(argb.size() * 3);
    for (auto& b : rgb)
        b = static_cast<std::uint8_t>(rng());
    constexpr int kWidths[] = {1, 7, 8, 9, 15, 16, 17, 24, 31, 32, 33, 40, 47, 48, 49, 63, 64, 65, 97, 100};
    alignas(64) std::uint8_t store[4 * kPitch + 64];
    for (const ref::Format16 f : ref::kFormats16)
        for (int how = 0; how < 3; ++how)
            for (bool fromRgb : {false, true})
                for (int width : kWidths)
                    for (int x = 0; x < 34; ++x) {
                        const int misalign = 2 * (x % 3); // the view's start: 0, 2 or 4 bytes past a line
                        std::memset(store, 0x5A, sizeof store);
                        const View dv(store + misalign, kMaxWidth + 40, 4, kPitch, FormatOf(f));
                        const ConstView src =
                            fromRgb ? ConstView(rgb.data(), kMaxWidth, 3, 3 * kMaxWidth, FxFormat::Rgb888)
                                    : ConstView(argb.data(), kMaxWidth, 3, 4 * kMaxWidth, FxFormat::Argb8888);
                        const int y = 1 + x % 2, sy = x % 3; // the pattern's row: 1 or 2
                        ASSERT_EQ(FxConvert(src, {0, sy, width, 1}, dv, x, y, static_cast<FxConversion>(how)),
                                  FxResult::Ok);
                        for (int j = 0; j < 4; ++j)
                            for (int i = 0; i < kMaxWidth + 40; ++i) {
                                std::uint16_t got;
                                std::memcpy(&got, store + misalign + j * kPitch + 2 * i, 2);
                                std::uint16_t want = 0x5A5A;
                                if (j == y && i >= x && i < x + width) {
                                    const int k = i - x;
                                    const ref::Rgb8 c =
                                        fromRgb ? ref::FromRgb888(&rgb[Ix(3 * (sy * kMaxWidth + k))])
                                                : ref::FromArgb(argb[Ix(sy * kMaxWidth + k)]);
                                    want = ref::Narrow(f, c, how, i, j);
                                }
                                ASSERT_EQ(got, want)
                                    << ref::Describe(f) << " how " << how
                                    << (fromRgb ? " rgb888" : " argb8888") << " width " << width << " at x "
                                    << x << ": pixel (" << i << ", " << j << ")";
                            }
                    }
}

// The pattern is the recursive 8 × 8 ordered-dither matrix (the model's own construction).
TEST(Alpha, DitherMatrixIsTheOrderedOne) {
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(kFxDither[y][x], ref::DitherIndex(x, y)) << x << "," << y;
}

// ---- bad input ------------------------------------------------------------------------------------

// Each refusal with its own result, before anything is drawn; the C calls give the same.
TEST(Alpha, BadInputIsRefusedWithNothingDrawn) {
    std::vector<std::uint32_t> argb(16 * 16, 0xFF00FF00u);
    std::vector<std::uint16_t> c16(16 * 16, 0x1234);
    std::vector<std::uint8_t> a8(16 * 16, 200);
    std::vector<std::uint16_t> screen(16 * 16, 0x5555);
    const View dst(screen.data(), 16, 16, 32);
    const ConstView good32(argb.data(), 16, 16, 64, FxFormat::Argb8888);
    const ConstView goodA8(a8.data(), 16, 16, 16, FxFormat::A8);
    const ConstView good16(c16.data(), 16, 16, 32);
    const FxRect all{0, 0, 16, 16};
    struct BadCase {
        const char* what;
        FxResult want;
        FxResult got;
    };
    const BadCase cases[] = {
        {"32-bit pitch under 4 x width", FxResult::Pitch32,
         FxBlendArgb(ConstView(argb.data(), 16, 16, 60, FxFormat::Argb8888), all, dst, 0, 0)},
        {"32-bit pitch not a multiple of 4", FxResult::PitchAlign32,
         FxBlendArgb(ConstView(argb.data(), 15, 16, 62, FxFormat::Argb8888), {0, 0, 15, 16}, dst, 0, 0)},
        {"32-bit destination pitch", FxResult::Pitch32,
         FxConvert(good16, all, View(argb.data(), 16, 16, 32, FxFormat::Argb8888), 0, 0)},
        {"alpha plane narrower", FxResult::AlphaPlane,
         FxBlendAlphaPlane(good16, ConstView(a8.data(), 15, 16, 16, FxFormat::A8), all, dst, 0, 0)},
        {"alpha plane lower", FxResult::AlphaPlane,
         FxBlendAlphaPlane(good16, ConstView(a8.data(), 16, 15, 16, FxFormat::A8), all, dst, 0, 0)},
        {"mask of 16-bit pixels", FxResult::MaskKind, FxBlendMask(good16, all, 0xFFFFFF, dst, 0, 0)},
        {"alpha plane of 16-bit pixels", FxResult::MaskKind,
         FxBlendAlphaPlane(good16, good16, all, dst, 0, 0)},
        {"opacity 256", FxResult::Opacity, FxBlendArgb(good32, all, dst, 0, 0, 256)},
        {"opacity -1", FxResult::Opacity, FxBlendMask(goodA8, all, 0, dst, 0, 0, -1)},
        {"opacity 300, alpha plane", FxResult::Opacity,
         FxBlendAlphaPlane(good16, goodA8, all, dst, 0, 0, 300)},
        {"source of 16-bit pixels", FxResult::Format, FxBlendArgb(good16, all, dst, 0, 0)},
        {"destination of 32-bit pixels", FxResult::Format,
         FxBlendArgb(good32, all, View(argb.data(), 16, 16, 64, FxFormat::Argb8888), 0, 0)},
        {"16-bit to 16-bit conversion", FxResult::Format, FxConvert(good16, all, dst, 0, 0)},
        {"rectangle outside", FxResult::Rect, FxBlendArgb(good32, {1, 0, 16, 16}, dst, 0, 0)},
        {"null pixels", FxResult::NullView,
         FxBlendMask(ConstView(nullptr, 16, 16, 16, FxFormat::A8), all, 0, dst, 0, 0)},
        {"negative size", FxResult::ViewSize,
         FxBlendArgb(ConstView(argb.data(), -1, 16, 64, FxFormat::Argb8888), all, dst, 0, 0)},
        {"16-bit pitch", FxResult::Pitch, FxBlendArgb(good32, all, View(screen.data(), 16, 16, 31), 0, 0)},
        {"mask pitch", FxResult::Pitch,
         FxBlendMask(ConstView(a8.data(), 16, 16, 15, FxFormat::A8), all, 0, dst, 0, 0)},
        {"conversion kind", FxResult::Mode, FxConvert(good32, all, dst, 0, 0, static_cast<FxConversion>(3))},
    };
    for (const BadCase& c : cases) {
        EXPECT_EQ(c.got, c.want) << c.what << ": " << FxResultName(c.got);
        EXPECT_STRNE(FxResultName(c.want), "unknown result") << c.what;
    }
    EXPECT_TRUE(std::all_of(screen.begin(), screen.end(), [](std::uint16_t p) { return p == 0x5555; }));
    EXPECT_TRUE(std::all_of(argb.begin(), argb.end(), [](std::uint32_t p) { return p == 0xFF00FF00u; }));
    // The new results' texts differ from each other and from every older one.
    for (FxResult a : {FxResult::Pitch32, FxResult::PitchAlign32, FxResult::AlphaPlane, FxResult::MaskKind,
                       FxResult::Opacity})
        for (int b = 0; b <= 10; ++b)
            EXPECT_STRNE(FxResultName(a), FxResultName(static_cast<FxResult>(b)));

    // The C calls: the same refusals, NULL rectangles meaning the whole picture.
    fx_view cdst{screen.data(), 16, 16, 32, FX_FORMAT_RGB565};
    const fx_const_view c32{argb.data(), 16, 16, 60, FX_FORMAT_ARGB8888};
    const fx_const_view cmask{a8.data(), 16, 16, 16, FX_FORMAT_A8};
    const fx_const_view c16v{c16.data(), 16, 16, 32, FX_FORMAT_RGB565};
    EXPECT_EQ(fx_blend_argb(&c32, nullptr, &cdst, 0, 0, 255), FX_ERROR_PITCH32);
    EXPECT_EQ(fx_blend_mask(&cmask, nullptr, 0, &cdst, 0, 0, 256), FX_ERROR_OPACITY);
    EXPECT_EQ(fx_blend_alpha_plane(&c16v, &c16v, nullptr, &cdst, 0, 0, 255), FX_ERROR_MASK_KIND);
    EXPECT_EQ(fx_convert(&c16v, nullptr, &cdst, 0, 0, FX_CONVERT_ROUND), FX_ERROR_FORMAT);
    EXPECT_EQ(fx_blend_argb(nullptr, nullptr, &cdst, 0, 0, 255), FX_ERROR_NULL_VIEW);
    EXPECT_TRUE(std::all_of(screen.begin(), screen.end(), [](std::uint16_t p) { return p == 0x5555; }));
    // And draws through them.
    EXPECT_EQ(fx_blend_mask(&cmask, nullptr, 0xFFFFFF, &cdst, 0, 0, 255), FX_OK);
    EXPECT_EQ(screen[0], ref::Over({565, false}, 0x5555, ref::FromColor(0xFFFFFF), 200, 255));
}

} // namespace
