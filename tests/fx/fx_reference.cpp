// The models of the reference registry, one per mode number that draws, and the drivers that run
// them against DDFxBlt. Each per-channel formula is written from the effect's description; nothing
// here calls the library's traits, masks, level or numbering rules to compute an expected pixel.
#include "fx_reference.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace fxref {

// ---- the rules ----------------------------------------------------------------------------------

int EffectiveLevel(FxMode mode, int level) {
    // The choice goes by the number passed, not by the one it runs as: 31 takes its level whole
    // even in 555, while 310 named directly halves it. Halving truncates toward zero, so 31
    // becomes 15, -1 becomes 0 and -3 becomes -1. The range checks elsewhere are made on this
    // result.
    return (mode == 14 || mode == 31 || mode == 34 || mode == 36 || mode == 51) ? level : level / 2;
}

// In 555 a format-dependent number turns into ten times itself, so 31 runs as 310 while 40 stays
// 40. A number already in the hundreds is not in the list and comes back unchanged in either
// format. The other helpers rely on a result of 100 or more meaning the 555 variant.
FxMode RunsAs(FxMode mode, int format) {
    const bool formatDependent = mode == 14 || mode == 31 || mode == 34 || mode == 35 || mode == 36 ||
                                 mode == 51 || mode == 63 || mode == 64 || (mode >= 70 && mode <= 79);
    return format == 555 && formatDependent ? mode * 10 : mode;
}

// A 555 variant named directly in a 565 call, such as 310, still cuts its pixels as 5-5-5.
// Formulas must therefore split and join with this format and not with the call's own.
int ArithmeticFormat(FxMode mode, int format) {
    return RunsAs(mode, format) >= 100 ? 555 : format;
}

int TermsLevel(int effectiveLevel, int prevLevel) {
    // An effective level outside 0..16 does not fail but keeps the level set before the call: 34
    // halves to 17, so a previous level of 11 is used. 16 has no bit among the four terms and is
    // lowered to 15, and the same happens to a previous level of 16.
    const int t = (effectiveLevel < 0 || effectiveLevel > 16) ? prevLevel : effectiveLevel;
    return t == 16 ? 15 : t;
}

std::string Hex(std::uint16_t p) {
    char b[8];
    std::snprintf(b, sizeof b, "0x%04X", p);
    return b;
}

namespace {

// ---- channels, taken apart without any of the library's helpers --------------------------------

// A pixel's channel values and, in 555, the unused bit 15.
struct Rgb {
    int r, g, b, hi;
};

int RedShift(int format) {
    return format == 555 ? 10 : 11;
}
int GreenMax(int format) {
    return format == 555 ? 31 : 63;
}

Rgb Split(std::uint16_t p, int format) {
    // Bit 15 is kept apart from red so that each formula decides whether to pass it on or clear
    // it. In 565 the bit belongs to red, so hi is 0 there.
    if (format == 555) return {(p >> 10) & 31, (p >> 5) & 31, p & 31, p >> 15};
    return {p >> 11, (p >> 5) & 63, p & 31, 0};
}

// Puts channel values back at their places by addition, mod 2^16: a value wider than its field
// carries into the field above (what the unsaturated modes do); in range it is the plain packing.
std::uint16_t Join(int r, int g, int b, int hi, int format) {
    // With 565 blue at 46, which is 32 + 14, blue ends as 14 and green goes up by one. A carry out
    // of the top bit is lost, and in 555 a red carry lands in bit 15.
    const auto v = static_cast<std::uint32_t>(b + (g << 5) + (r << RedShift(format)) + (hi << 15));
    return static_cast<std::uint16_t>(v & 0xFFFFu);
}

bool Weight(int w) {
    return w >= 0 && w <= 32;
}

Outcome Draws(const Call&) {
    return {};
}

// ---- copies: 0 and 4 (the driver's copy), 5, 10 (the driver's keyed copy: the source surface's
// own key), 12 and 13 (the state's key) -----------------------------------------------------------

std::optional<std::uint16_t> Copy(std::uint16_t s, std::uint16_t, const Call&) {
    return s;
}

// An empty optional means that the destination pixel stays as it is. Predict still records the
// source position for such a pixel, so it counts as part of the drawn area.
std::optional<std::uint16_t> KeyedCopy(std::uint16_t s, std::uint16_t, const Call& c) {
    if (s == c.key) return std::nullopt;
    return s;
}

// This reads the key attached to the source surface, which may differ from the state's key.
// RandomSurfaces makes the two differ in some of its seeds, so taking the wrong one shows up.
std::optional<std::uint16_t> SurfaceKeyedCopy(std::uint16_t s, std::uint16_t, const Call& c) {
    if (s == c.surfaceKey) return std::nullopt;
    return s;
}

// ---- blends by shifted masks: 20, 30, 32, 33, 37 ------------------------------------------------

// floor(v/2), floor(v/4), floor(v/8), floor(v/16) for the bits 3, 2, 1, 0 of the level that are set.
int Share(int v, int level, bool fourTerms) {
    // Each term is floored by itself before the sum, so the result is not the same as one
    // multiplication. For v = 31 and level 15 the four terms give 15 + 7 + 3 + 1 = 26, and the
    // two-term form gives 15 + 7 = 22.
    int sum = 0;
    if (level & 8) sum += v / 2;
    if (level & 4) sum += v / 4;
    if (fourTerms && (level & 2)) sum += v / 8;
    if (fourTerms && (level & 1)) sum += v / 16;
    return sum;
}

Outcome MaskOutcome(const Call& c) {
    // Passed levels 32 and 33 both halve to 16, at which mode 30 succeeds without touching the
    // destination. Mode 32 has no such case: there 16 goes through TermsLevel and blends as 15.
    if (c.mode == 30 && EffectiveLevel(c.mode, c.level) == 16) return {DD_OK, false};
    return {};
}

std::optional<std::uint16_t> MaskPixel(std::uint16_t s, std::uint16_t d, const Call& c) {
    // Mode 20 is the one blend here that ignores the key; a source pixel equal to the key is
    // blended like the rest.
    if (c.mode != 20 && s == c.key) return std::nullopt;
    const Rgb a = Split(s, c.format), b = Split(d, c.format);
    switch (c.mode) {
    case 20:
    case 37: // half of each, rounded down; bit 15 cleared
        return Join(a.r / 2 + b.r / 2, a.g / 2 + b.g / 2, a.b / 2 + b.b / 2, 0, c.format);
    case 30:
    case 32: { // the destination weighs about L/16; bit 15 of the source passes
        const int L = TermsLevel(EffectiveLevel(c.mode, c.level), c.prevLevel);
        const bool four = c.mode == 30;
        // The same share is taken off the source and added from the destination. Level 10 becomes
        // 5, which is bits 4 and 1: source 31 over destination 0 gives 31 - 7 - 1 = 23 in mode 30,
        // but 31 - 7 = 24 in mode 32, which drops the two low bits.
        return Join(a.r - Share(a.r, L, four) + Share(b.r, L, four),
                    a.g - Share(a.g, L, four) + Share(b.g, L, four),
                    a.b - Share(a.b, L, four) + Share(b.b, L, four), a.hi, c.format);
    }
    case 33: // one 16-bit integer sum
        // Nothing is separated or limited here, so 0x001F + 0x0001 gives 0x0020: full blue wraps
        // to zero and green gains one. A carry out of bit 15 is dropped.
        return static_cast<std::uint16_t>((s + d) & 0xFFFF);
    }
    ADD_FAILURE() << "no mask-blend formula for mode " << c.mode;
    return std::nullopt;
}

// Levels 34 and -3 have effective levels 17 and -1, both outside 0..16, so they show whether the
// previous level, 11 here, is kept. Levels 0, 2, 10 and 16 walk through different term bits, and
// 31 stops just short of the special value 16.
std::vector<AllPixels> MaskAllPixels(FxMode mode, int) {
    std::vector<AllPixels> v;
    for (std::uint16_t d : kDestinations)
        for (int level : {0, 2, 10, 16, 22, 31, 34, -3}) {
            if ((mode == 20 || mode == 33 || mode == 37) && level != 0) continue; // no level
            v.push_back({level, 0, 11, true, d});
        }
    return v;
}

// ---- blends by multiplication and table: 31/310, 34/340, 35/350, 36/360 and the rotation's blend
// 14/140 -------------------------------------------------------------------------------------------

// The family (31, 34, 35, 36) a passed number runs as.
int MulFamily(const Call& c) {
    // Tenfold numbers are cut back, so 31 in 565, 31 in 555 (running as 310) and 310 itself all
    // give 31. The formulas then differ only by the format from ArithmeticFormat and the level
    // from EffectiveLevel.
    const FxMode m = RunsAs(c.mode, c.format);
    return m >= 100 ? m / 10 : m;
}

Outcome MulOutcome(const Call& c) {
    const int family = MulFamily(c);
    const int L = EffectiveLevel(c.mode, c.level);
    // The saturating sum, family 35, reads no weight and so is never refused. The others need the
    // effective level in 0..32, and 36 needs the destination's weight there too. Since the test
    // follows the halving, 310 accepts -1 (as 0) and 65 (as 32) but refuses 66, while 31 already
    // refuses 33.
    const bool ok = family == 35 || (Weight(L) && (family != 36 || Weight(c.destLevel)));
    return ok ? Outcome{} : Outcome{DDERR_INVALIDPARAMS, false};
}

// min(floor(L c / 32) + floor(D e / 32), max) per channel, bit 15 clear (L, D 0..32).
std::uint16_t TwoWeights(std::uint16_t s, std::uint16_t d, int L, int D, int f) {
    const Rgb a = Split(s, f), b = Split(d, f);
    // The two weights are independent and may add up to 64, hence the limit: 32 and 20 on two
    // channels of 31 give 31 + 19 = 50, held at 31. Each product is floored alone, so weights 16
    // and 16 on the same channels give 15 + 15 = 30, not 31.
    const auto ch = [L, D](int x, int y, int max) { return std::min(L * x / 32 + D * y / 32, max); };
    return Join(ch(a.r, b.r, 31), ch(a.g, b.g, GreenMax(f)), ch(a.b, b.b, 31), 0, f);
}

std::optional<std::uint16_t> MulPixel(std::uint16_t s, std::uint16_t d, const Call& c) {
    // The key is compared with the whole 16-bit source before any splitting, so in 555 a pixel
    // that differs from the key only in bit 15 is still drawn.
    if (s == c.key) return std::nullopt;
    const int f = ArithmeticFormat(c.mode, c.format);
    const int L = EffectiveLevel(c.mode, c.level), D = c.destLevel;
    const Rgb a = Split(s, f), b = Split(d, f);
    switch (MulFamily(c)) { // bit 15 of every result is 0
    case 31: { // the destination weighs L/32, each product rounded down; 565 green at its top 5 bits
        const auto lut = [L](int x, int y) { return (32 - L) * x / 32 + L * y / 32; };
        // In 565 green loses its lowest bit even when nothing is mixed in: at level 0 a source
        // green of 63 becomes 31, then 62. Blending on six bits would give 63 and disagree.
        return Join(lut(a.r, b.r), f == 565 ? lut(a.g >> 1, b.g >> 1) << 1 : lut(a.g, b.g), lut(a.b, b.b), 0,
                    f);
    }
    case 34: // the source weighs L/32; red rounds in each term, green and blue once
        // The weight runs the other way from family 31: level 32 here gives the pure source. The
        // roundings must stay unequal: at level 16 with both pixels at 31, red gives 15 + 15 = 30
        // while blue gives (496 + 496) / 32 = 31.
        return Join(L * a.r / 32 + (32 - L) * b.r / 32, (L * a.g + (32 - L) * b.g) / 32,
                    (L * a.b + (32 - L) * b.b) / 32, 0, f);
    case 35:
        return Join(std::min(a.r + b.r, 31), std::min(a.g + b.g, GreenMax(f)), std::min(a.b + b.b, 31), 0, f);
    case 36:
        return TwoWeights(s, d, L, D, f);
    }
    ADD_FAILURE() << "no multiplying-blend formula for mode " << c.mode;
    return std::nullopt;
}

std::vector<AllPixels> MulAllPixels(FxMode mode, int) {
    std::vector<AllPixels> v;
    const bool twoWeights = mode == 36 || mode == 360;
    for (std::uint16_t d : kDestinations)
        for (int level : {0, 1, 8, 16, 31, 32})
            for (int destLevel : {0, 20, 32}) {
                // A mode that reads no destination weight needs only one of the three, and the
                // saturating sum needs only one level as well. Per destination this leaves 18
                // passes for 36, six for 31 and 34, and one for 35.
                if ((!twoWeights && destLevel != 20) || ((mode == 35 || mode == 350) && level != 0)) continue;
                v.push_back({level, destLevel, 0, true, d});
            }
    return v;
}

// 14 and 140 blend with both weights as they come; the formula holds for weights 0..32, others
// are left open (the call draws, and draws nowhere else).
Outcome RotationBlendOutcome(const Call& c) {
    Outcome o;
    // Clearing exact loosens only the colour comparison inside the drawn area. CheckCall still
    // compares the result code, the pixels outside that area, the source and the guards.
    o.exact = Weight(EffectiveLevel(c.mode, c.level)) && Weight(c.destLevel);
    return o;
}

std::optional<std::uint16_t> RotationBlendPixel(std::uint16_t s, std::uint16_t d, const Call& c) {
    if (s == c.key) return std::nullopt;
    return TwoWeights(s, d, EffectiveLevel(c.mode, c.level), c.destLevel, ArithmeticFormat(c.mode, c.format));
}

// ---- darken: 40, 41 (no key), 50, 51/510, 52 ----------------------------------------------------

// c − c/2 − c/4 − c/8 − c/16, each term present when its bit of t is set.
int LessShares(int c, int t) {
    // The terms are floored separately, as in Share: 31 with t = 15 leaves 31 - 15 - 7 - 3 - 1 =
    // 5. With t = 0 the channel comes back unchanged.
    return c - ((t & 8) ? c / 2 : 0) - ((t & 4) ? c / 4 : 0) - ((t & 2) ? c / 8 : 0) - ((t & 1) ? c / 16 : 0);
}

Outcome DarkenOutcome(const Call& c) {
    const FxMode m = RunsAs(c.mode, c.format);
    // Only the multiplying darken can refuse a level. Mode 52 falls back on the previous level
    // through TermsLevel, and 40, 41 and 50 do not read one.
    if ((m == 51 || m == 510) && !Weight(EffectiveLevel(c.mode, c.level)))
        return {DDERR_INVALIDPARAMS, false};
    return {};
}

std::optional<std::uint16_t> DarkenPixel(std::uint16_t s, std::uint16_t, const Call& c) {
    const FxMode m = RunsAs(c.mode, c.format);
    // 40 and 41 darken a source pixel equal to the key like the others. That is the whole
    // difference between 41 and 50, which share a formula.
    const bool keyed = m != 40 && m != 41;
    if (keyed && s == c.key) return std::nullopt;
    const int f = ArithmeticFormat(c.mode, c.format);
    const Rgb p = Split(s, f);
    switch (m) {
    case 40:
        return Join(p.r / 2, p.g / 2, p.b / 2, 0, f);
    case 41:
    case 50:
        return Join(p.r / 4, p.g / 4, p.b / 4, 0, f);
    case 51:
    case 510: {
        const int L = EffectiveLevel(c.mode, c.level);
        // Multiplying before dividing keeps the precision: 31 at level 13 is 403 / 32 = 12. As the
        // level is at most 32, no channel can grow beyond its field.
        return Join(p.r * L / 32, p.g * L / 32, p.b * L / 32, 0, f);
    }
    case 52: {
        const int t = TermsLevel(EffectiveLevel(c.mode, c.level), c.prevLevel);
        return Join(LessShares(p.r, t), LessShares(p.g, t), LessShares(p.b, t), p.hi, f);
    }
    }
    ADD_FAILURE() << "no darken formula for mode " << c.mode;
    return std::nullopt;
}

std::vector<AllPixels> DarkenAllPixels(FxMode mode, int) {
    const std::vector<int> levels = mode == 51   ? std::vector<int>{0, 1, 13, 16, 31, 32}
                                    : mode == 52 ? std::vector<int>{0, 3, 9, 16, 22, 31, 32, 33}
                                                 : std::vector<int>{0};
    // A darkened pixel depends on the source alone, so a single fixed destination is enough. It
    // still matters for mode 52 and the keyed modes, where a source equal to the key must leave it
    // standing.
    std::vector<AllPixels> v;
    for (int level : levels)
        v.push_back({level, 0, 0, true, 0x5A5A});
    return v;
}

// ---- shadow and lighten: 60, 61, 62, 63/630, 64/640 ---------------------------------------------

// Mode 640 with bit 15 of the source set: m = 32..56 and the products may spill over their
// fields; the spread-layout steps define the result. Written here from those steps.
std::uint16_t Lighten555Spilling(std::uint16_t s, std::uint16_t d) {
    // For a source with bit 15 set this equals R - R/4 + 8 with R in 32..63, the same multiplier
    // that ShadowPixel computes: 0xFFFF gives 63 - 15 + 8 = 56.
    const std::uint32_t m = (std::uint32_t{s} >> 10) - (std::uint32_t{s} >> 12) + 8;
    const std::uint32_t p = d;
    // The channels are spread out in reverse order, blue at bits 21 to 25, green at 10 to 14 and
    // red at 0 to 4, with free bits above each for the product. The mask also drops the
    // destination's bit 15, which the shift by 10 brings to bit 5.
    std::uint32_t v = ((p << 21) | ((p & 0x3E0u) << 5) | (p >> 10)) & 0x03E07C1Fu;
    // The largest spread value times 56 still fits into 32 bits, so nothing is lost at the top.
    // Red times the multiplier can reach 31 * 56 = 1736, which passes bit 10 and so adds into
    // green's part before the shift.
    v = (v * m) >> 3;
    // Each test looks only at the two bits above a field, those worth 32 and 64. A product of 128
    // to 159 sets neither: channel 20 at multiplier 56 gives 140, which is 128 + 12, and comes out
    // as 12 instead of 31. A plain minimum would therefore predict other pixels.
    if (v & 0xC000000u) v |= 0x3E00000u;
    if (v & 0x18000u) v |= 0x7C00u;
    if (v & 0x60u) v |= 0x1Fu;
    return static_cast<std::uint16_t>(((v & 0x1Fu) << 10) | (((v >> 10) & 0x1Fu) << 5) | ((v >> 21) & 0x1Fu));
}

std::optional<std::uint16_t> ShadowPixel(std::uint16_t s, std::uint16_t d, const Call& c) {
    // The key is looked for in the source although the colours come from the destination. Apart
    // from this test, only 64 and 640 use the source value at all.
    if (s == c.key) return std::nullopt;
    const int f = ArithmeticFormat(c.mode, c.format);
    const Rgb e = Split(d, f);
    const int gmax = GreenMax(f);
    switch (RunsAs(c.mode, c.format)) {
    case 60: {
        const int t = TermsLevel(EffectiveLevel(c.mode, c.level), c.prevLevel);
        return Join(LessShares(e.r, t), LessShares(e.g, t), LessShares(e.b, t), e.hi, f);
    }
    case 61:
        // Blue 31 becomes 31 + 15 = 46, so blue stores 14 and green gains one. Red 31 loses its
        // carry in 565 but in 555 adds it to bit 15, which is why hi is handed on here.
        return Join(e.r + e.r / 2, e.g + e.g / 2, e.b + e.b / 2, e.hi, f); // carries
    case 62:
        return Join(e.r / 2, e.g / 2, e.b / 2, 0, f);
    case 63:
    case 630:
        return Join(std::min(2 * e.r, 31), std::min(2 * e.g, gmax), std::min(2 * e.b, 31), 0, f);
    case 64:
    case 640: {
        const int R = s >> RedShift(f); // 555: bit 15 counts as 32
        // The multiplier counts eighths: source red 0 gives 8, which leaves the destination as it
        // is, and 31 gives 31 - 7 + 8 = 32, four times as bright. Only a 555 source with bit 15
        // set can get past 32, from R = 33 on, and there the simple minimum stops being right.
        const int m = R - R / 4 + 8;
        if (m > 32) return Lighten555Spilling(s, d);
        return Join(std::min(e.r * m / 8, 31), std::min(e.g * m / 8, gmax), std::min(e.b * m / 8, 31), 0, f);
    }
    }
    ADD_FAILURE() << "no shadow formula for mode " << c.mode;
    return std::nullopt;
}

std::vector<AllPixels> ShadowAllPixels(FxMode mode, int format) {
    const int f = ArithmeticFormat(mode, format);
    std::vector<std::uint16_t> sources{0x0000, 0x8410, 0xFFFF, 0x001E, 0x801F};
    if (mode == 64) // every red value, and in 555 with bit 15 set
        for (int r = 0; r < 32; ++r) {
            sources.push_back(static_cast<std::uint16_t>(r << RedShift(f)));
            // With bit 15 set, red counts from 32 to 63, so these sources run through the
            // multipliers 32 to 56 and reach the spilling formula. Green and blue are filled to
            // show that they play no part in it.
            if (f == 555) sources.push_back(static_cast<std::uint16_t>(0x8000 | (r << 10) | 0x3FF));
        }
    const std::vector<int> levels =
        mode == 60 ? std::vector<int>{0, 2, 8, 16, 22, 31, 32, 33} : std::vector<int>{0};
    std::vector<AllPixels> v;
    for (int level : levels)
        for (std::uint16_t s : sources)
            v.push_back({level, 0, 0, false, s});
    // And every source pixel over one destination: the key alone leaves it.
    for (std::uint16_t d : {std::uint16_t{0x4A69}, std::uint16_t{0xFFFF}})
        v.push_back({16, 0, 0, true, d});
    return v;
}

// ---- colour replacement: 70..77 and 700..770 ----------------------------------------------------

// Which channels of 70 + i receive the brightness; orange gives green half of it.
struct Hue {
    bool red, green, blue, halfGreen;
};
// The position is the meaning: ReplacePixel indexes this table with the mode number less 70, so
// entries must not be reordered.
constexpr Hue kHues[8] = {
    {false, false, true, false}, // blue
    {false, true, false, false}, // green
    {true, false, false, false}, // red
    {false, true, true, false},  // blue green
    {true, false, true, false},  // blue red
    {true, true, false, false},  // red green
    {true, true, true, false},   // grey
    {true, false, false, true},  // orange
};

// 565: brightness r = red of s, green receives 2r (2 × (r >> 1) for orange), the level unused.
// 555: q = (s >> 10) >> lowLevel (bit 15 of s counts as 32), green receives q (q >> 1). lowLevel
// is the call's own for 70..77 (effective level below 8) and the state's for 700..770 named
// directly. Channel values are put back by addition mod 2^16, so a q above 31 overlaps.
std::optional<std::uint16_t> ReplacePixel(std::uint16_t s, std::uint16_t, const Call& c) {
    if (s == c.key) return std::nullopt;
    const FxMode m = RunsAs(c.mode, c.format);
    // 71 and 710 both give index 1. RunsAs also covers 78 and 79, which would give 8 and 9; the
    // range test reports them instead of reading past the table.
    const int index = (m >= 100 ? m / 10 : m) - 70;
    if (index < 0 || index > 7) {
        ADD_FAILURE() << "no replacement hue for mode " << c.mode;
        return std::nullopt;
    }
    const Hue& h = kHues[index];
    const int f = ArithmeticFormat(c.mode, c.format);
    // The border lies between passed levels 15 and 16, which halve to 7 and 8: below it the
    // brightness is shifted down by one. A number in the hundreds ignores the level and uses the
    // value that CheckCall puts into the state.
    const int lowLevel = c.mode < 100 ? (EffectiveLevel(c.mode, c.level) < 8 ? 1 : 0) : c.lowLevel;
    // In 555 the value can reach 63. Source 0xFFFF at level 16 in grey adds 63 + (63 << 5) + (63
    // << 10) = 66591, which is 0x041F after the wrap to 16 bits.
    const int v = f == 565 ? s >> 11 : (s >> 10) >> lowLevel;
    const int greenScale = f == 565 ? 2 : 1;
    // Orange drops the lowest bit before scaling, so a 565 brightness of 31 gives green 2 * 15 =
    // 30, while a full green would get 62.
    const int green = h.green ? greenScale * v : h.halfGreen ? greenScale * (v >> 1) : 0;
    return Join(h.red ? v : 0, green, h.blue ? v : 0, 0, f);
}

std::vector<AllPixels> ReplaceAllPixels(FxMode, int) {
    std::vector<AllPixels> v;
    // 15 and 16 lie on either side of the step at effective level 8, and -3 and 32 stand for the
    // ends. The destination is never read by the formula, so one value will do.
    for (int level : {-3, 0, 15, 16, 32})
        v.push_back({level, 0, 0, true, 0x5A5A});
    return v;
}

// ---- the registry -------------------------------------------------------------------------------

constexpr Walk kClipped = Walk::Clipped;
constexpr Walk kFitted = Walk::Fitted;
constexpr Walk kRotated = Walk::Rotated;

// Each row holds the number, the walk, the accept-or-refuse rule, the pixel formula and the source
// of all-pixel calls. A null last column is allowed, but EveryPixel asserts on such a row, so it
// must not be given one. FindModel takes the first row with a number, so numbers have to stay
// unique.
const ModeModel kModels[] = {
    {0, kFitted, Draws, Copy, nullptr},
    {4, kFitted, Draws, Copy, nullptr},
    {5, kClipped, Draws, Copy, nullptr},
    {10, kFitted, Draws, SurfaceKeyedCopy, nullptr},
    {12, kClipped, Draws, KeyedCopy, nullptr},
    {13, kRotated, Draws, KeyedCopy, nullptr},
    {14, kRotated, RotationBlendOutcome, RotationBlendPixel, nullptr},
    {20, kClipped, MaskOutcome, MaskPixel, MaskAllPixels},
    {30, kClipped, MaskOutcome, MaskPixel, MaskAllPixels},
    {31, kClipped, MulOutcome, MulPixel, MulAllPixels},
    {32, kClipped, MaskOutcome, MaskPixel, MaskAllPixels},
    {33, kClipped, MaskOutcome, MaskPixel, MaskAllPixels},
    {34, kClipped, MulOutcome, MulPixel, MulAllPixels},
    {35, kClipped, MulOutcome, MulPixel, MulAllPixels},
    {36, kClipped, MulOutcome, MulPixel, MulAllPixels},
    {37, kClipped, MaskOutcome, MaskPixel, MaskAllPixels},
    {40, kClipped, DarkenOutcome, DarkenPixel, DarkenAllPixels},
    {41, kClipped, DarkenOutcome, DarkenPixel, DarkenAllPixels},
    {50, kClipped, DarkenOutcome, DarkenPixel, DarkenAllPixels},
    {51, kClipped, DarkenOutcome, DarkenPixel, DarkenAllPixels},
    {52, kClipped, DarkenOutcome, DarkenPixel, DarkenAllPixels},
    {60, kClipped, Draws, ShadowPixel, ShadowAllPixels},
    {61, kClipped, Draws, ShadowPixel, ShadowAllPixels},
    {62, kClipped, Draws, ShadowPixel, ShadowAllPixels},
    {63, kClipped, Draws, ShadowPixel, ShadowAllPixels},
    {64, kClipped, Draws, ShadowPixel, ShadowAllPixels},
    {70, kClipped, Draws, ReplacePixel, ReplaceAllPixels},
    {71, kClipped, Draws, ReplacePixel, ReplaceAllPixels},
    {72, kClipped, Draws, ReplacePixel, ReplaceAllPixels},
    {73, kClipped, Draws, ReplacePixel, ReplaceAllPixels},
    {74, kClipped, Draws, ReplacePixel, ReplaceAllPixels},
    {75, kClipped, Draws, ReplacePixel, ReplaceAllPixels},
    {76, kClipped, Draws, ReplacePixel, ReplaceAllPixels},
    {77, kClipped, Draws, ReplacePixel, ReplaceAllPixels},
    {140, kRotated, RotationBlendOutcome, RotationBlendPixel, nullptr},
    {310, kClipped, MulOutcome, MulPixel, MulAllPixels},
    {340, kClipped, MulOutcome, MulPixel, MulAllPixels},
    {350, kClipped, MulOutcome, MulPixel, MulAllPixels},
    {360, kClipped, MulOutcome, MulPixel, MulAllPixels},
    {510, kClipped, DarkenOutcome, DarkenPixel, nullptr},
    {630, kClipped, Draws, ShadowPixel, nullptr},
    {640, kClipped, Draws, ShadowPixel, nullptr},
    {700, kClipped, Draws, ReplacePixel, nullptr},
    {710, kClipped, Draws, ReplacePixel, nullptr},
    {720, kClipped, Draws, ReplacePixel, nullptr},
    {730, kClipped, Draws, ReplacePixel, nullptr},
    {740, kClipped, Draws, ReplacePixel, nullptr},
    {750, kClipped, Draws, ReplacePixel, nullptr},
    {760, kClipped, Draws, ReplacePixel, nullptr},
    {770, kClipped, Draws, ReplacePixel, nullptr},
};

// ---- the rotation's walk ------------------------------------------------------------------------

int SinT(std::int64_t k) {
    // The factor is 3.1415 / 180 and must not be refined, because the cast truncates: 90 degrees
    // falls just short of a quarter turn and gives 127, where a full-precision pi would give 128.
    // CosT has the same property at 360.
    return static_cast<int>(std::sin(static_cast<double>(k) * 0.01745277777777778) * 128);
}
int CosT(std::int64_t k) {
    return static_cast<int>(std::cos(static_cast<double>(k) * 0.01745277777777778) * 128);
}

// What one rotation call must do, from the description: angle, steps, start, tables of
// whole-pixel steps, the 640 × 480 clamp, the walk from the top table index down, cropped to the
// destination, refused when a position it may draw lies outside the source. Only 13 and 14 (in
// 565, where 14 does not become 140) limit a whole-pixel step to the scaled width.
void RotationWalk(const ModeModel& m, const Call& c, const GuardedSurface& src, const GuardedSurface& dst,
                  Expected& e) {
    // The limit is off for 140 itself and for 14 in 555, which runs as 140.
    const bool stepLimit = RunsAs(c.mode, c.format) != 140;
    const std::int64_t W = static_cast<std::int64_t>(c.rect.right) - c.rect.left;
    const std::int64_t H = static_cast<std::int64_t>(c.rect.bottom) - c.rect.top;
    if (W <= 0 || H <= 0) return;
    if (c.scale <= 0) {
        e.result = DDERR_INVALIDPARAMS;
        return;
    }
    // A scale of 128 is full size, so a side of 100 at scale 64 becomes 50. One side above 999
    // refuses the call, and this is tested before the case of a side shrunk to nothing, which
    // succeeds without drawing.
    const std::int64_t Wp = c.scale * W / 128, Hp = c.scale * H / 128;
    if (Wp > 999 || Hp > 999) {
        e.result = DDERR_INVALIDPARAMS;
        return;
    }
    if (Wp < 1 || Hp < 1) return;

    std::int64_t A = c.angle;
    // Angles in -360..1079 are not folded fully but lose at most one turn: 800 becomes 440, not
    // 80. Also -360 ends as 0 while 0 ends as 360, and these differ, since CosT gives 128 for 0
    // and 127 for 360. Folding everything to one turn would change the tables.
    if (A < -360 || A > 1079) A = ((A % 360) + 360) % 360;
    if (A > 360) A -= 360;
    if (A <= 0) A += 360;
    // These are source steps per destination pixel in 1/128 of a pixel, so halving the scale
    // doubles them. The refusal of scales of zero and below has to come first, as the scale is the
    // divisor.
    const int cS = CosT(A) * 128 / c.scale, sS = SinT(A) * 128 / c.scale;

    // Only the width enters, as half the diagonal of a square with that side. A 100 by 20
    // rectangle unrotated thus starts about 50 above its centre, not 10, and may reach source rows
    // outside the rectangle. W * W / 2 is an integer division, so a width of 3 gives the root of
    // 4.
    const double r = std::sqrt(static_cast<double>(W * W / 2));
    const double theta = static_cast<double>(45 - A) * 0.01745277777777778;
    const std::int64_t cx = (static_cast<std::int64_t>(c.rect.left) + c.rect.right) / 2;
    const std::int64_t cy = (static_cast<std::int64_t>(c.rect.top) + c.rect.bottom) / 2;
    const auto x0 = static_cast<std::int64_t>(static_cast<double>(cx) - r * std::sin(theta));
    const auto y0 = static_cast<std::int64_t>(static_cast<double>(cy) - r * std::cos(theta));

    const std::int64_t last = std::max(Wp, Hp);
    std::vector<std::pair<int, int>> step(static_cast<std::size_t>(last + 1));
    int ac = 0, as = 0;
    // The sums carry over from entry to entry, so the table must be built upwards from 0. Entry 0
    // itself is never read by the walk, but what it leaves in the sums shapes entry 1.
    for (std::int64_t j = 0; j <= last; ++j) {
        ac += cS;
        as += sS;
        int a = std::abs(ac / 128);
        if (stepLimit && a > Wp) a = static_cast<int>(Wp);
        const int b = std::abs(as / 128);
        int dx = 0, dy = 0;
        // The comparison is strict: a sum of exactly 128 gives no step and waits for the next
        // entry. With cS = 128 the entries therefore run 0, 2, 0, 2. Only the part actually
        // stepped is taken off, so whatever the width limit cuts stays in the sum.
        if (ac > 128)
            dx = a, ac -= 128 * a;
        else if (ac < -128)
            dx = -a, ac += 128 * a;
        if (as > 128)
            dy = b, as -= 128 * b;
        else if (as < -128)
            dy = -b, as += 128 * b;
        step[static_cast<std::size_t>(j)] = {dx, dy};
    }
    // The clamp shortens the walk and, since the table is read from Wc downwards, also changes
    // which entries are used. It is at most Wp, so indices stay inside the table, and a start
    // beyond the edge gives a count below one and no columns.
    const std::int64_t Wc = c.x + Wp >= 640 ? 640 - static_cast<std::int64_t>(c.x) : Wp;
    const std::int64_t Hc = c.y + Hp >= 480 ? 480 - static_cast<std::int64_t>(c.y) : Hp;

    struct Draw {
        std::size_t at;
        std::int64_t sx, sy;
    };
    // Pixels are collected first and applied only when the whole walk has passed, because a single
    // position outside the source refuses the call and must leave the expected image untouched.
    std::vector<Draw> draws;
    bool outside = false;
    std::int64_t rowX = x0, rowY = y0;
    for (std::int64_t n = 0; n < Hc; ++n) {
        std::int64_t px = rowX, py = rowY;
        for (std::int64_t k = 0; k < Wc; ++k) {
            const std::int64_t dx = c.x + k, dy = c.y + n;
            // Positions left of or above the destination are neither drawn nor checked, though the
            // source position still advances through them. Positions past its right or bottom edge
            // are not drawn either, but they are checked and can refuse the call.
            if (dx >= 0 && dy >= 0) {
                if (px < 0 || py < 0 || px >= src.width() || py >= src.height())
                    outside = true;
                else if (dx < dst.width() && dy < dst.height())
                    draws.push_back({static_cast<std::size_t>(dy * dst.width() + dx), px, py});
            }
            const auto& s = step[static_cast<std::size_t>(Wc - k)];
            px += s.first;
            py += s.second;
        }
        // The next row start moves at a right angle to the column step: (dx, dy) turns into (-dy,
        // dx). It reads the same table, from Hc downwards.
        const auto& s = step[static_cast<std::size_t>(Hc - n)];
        rowX -= s.second;
        rowY += s.first;
    }
    if (outside) {
        e.result = DDERR_INVALIDRECT;
        return;
    }
    for (const Draw& d : draws) {
        const std::uint16_t s = src.at(static_cast<int>(d.sx), static_cast<int>(d.sy));
        e.from[d.at] = d.sy * src.width() + d.sx;
        if (const auto v = m.pixel(s, e.image[d.at], c)) e.image[d.at] = *v;
    }
}

bool OddAddress(const std::uint16_t* p) {
    // A pixel takes two bytes, so its address modulo 4 is 0 or 2; true means that it is the second
    // half of a 4-byte word. Moving one pixel along always flips the answer.
    return (reinterpret_cast<std::uintptr_t>(p) & 3u) != 0;
}

std::uint16_t SwapBytes(std::uint16_t p) {
    return static_cast<std::uint16_t>(((p & 0xFF) << 8) | (p >> 8));
}

// Every pixel of the surface (not its guards) with its two bytes swapped.
void SwapStored(GuardedSurface& s) {
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            s.at(x, y) = SwapBytes(s.at(x, y));
}

} // namespace

// ---- the registry and the prediction ------------------------------------------------------------

std::span<const ModeModel> Models() {
    return kModels;
}

const ModeModel* FindModel(FxMode mode) {
    for (const ModeModel& m : kModels)
        if (m.mode == mode) return &m;
    return nullptr;
}

std::string CallText(const Call& c) {
    const RECT& r = c.rect;
    std::string s = "mode " + std::to_string(c.mode) + " format " + std::to_string(c.format) +
                    (c.swapped ? " byte-swapped" : "") + " level " + std::to_string(c.level) + " destLevel " +
                    std::to_string(c.destLevel) + " prevLevel " + std::to_string(c.prevLevel) + " key " +
                    Hex(c.key) + " lowLevel " + std::to_string(c.lowLevel);
    if (c.surfaceKey != c.key) s += " source surface key " + Hex(c.surfaceKey);
    s += " path " + std::string(FxPathName(FxGetPath())) + " rect (" + std::to_string(r.left) + "," +
         std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," + std::to_string(r.bottom) + ") at (" +
         std::to_string(c.x) + "," + std::to_string(c.y) + ")";
    const ModeModel* m = FindModel(c.mode);
    if (m && m->walk == Walk::Rotated)
        s += " angle " + std::to_string(c.angle) + " scale " + std::to_string(c.scale);
    return s;
}

Expected Predict(const ModeModel& m, const Call& c, const GuardedSurface& src, const GuardedSurface& dst) {
    Expected e{DD_OK, dst.Pixels(), {}, true};
    // -1 marks a destination pixel that no source pixel reaches. CheckCall uses the mark to tell
    // the drawn area from the rest, and otherwise splits the number by the source width into row
    // and column.
    e.from.assign(e.image.size(), -1);
    const Outcome o = m.outcome(c);
    e.result = o.result;
    // The level rules come before the geometry: a call with both a refused weight and a bad
    // rectangle is expected to return the weight's error.
    if (o.result != DD_OK || !o.draws) return e;
    e.exact = o.exact;
    if (m.walk == Walk::Rotated) {
        RotationWalk(m, c, src, dst, e);
        return e;
    }
    const RECT& r = c.rect;
    // The difference is taken in 64 bits so that extreme rectangle coordinates cannot overflow.
    const std::int64_t w = static_cast<std::int64_t>(r.right) - r.left;
    const std::int64_t h = static_cast<std::int64_t>(r.bottom) - r.top;
    const bool inSource = r.left >= 0 && r.top >= 0 && r.right <= src.width() && r.bottom <= src.height();
    if (m.walk == Walk::Fitted) {
        // This walk does no cropping: an empty rectangle, or one that leaves either surface, is an
        // error. The clipped walk below accepts an empty rectangle without drawing and crops at
        // the destination, but likewise refuses a rectangle that leaves the source.
        const bool fits = w > 0 && h > 0 && inSource && c.x >= 0 && c.y >= 0 && c.x + w <= dst.width() &&
                          c.y + h <= dst.height();
        if (!fits) {
            e.result = DDERR_INVALIDRECT;
            return e;
        }
    } else {
        if (w <= 0 || h <= 0) return e;
        if (!inSource) {
            e.result = DDERR_INVALIDRECT;
            return e;
        }
    }
    for (std::int64_t j = 0; j < h; ++j)
        for (std::int64_t i = 0; i < w; ++i) {
            const std::int64_t dx = c.x + i, dy = c.y + j;
            if (dx < 0 || dy < 0 || dx >= dst.width() || dy >= dst.height()) continue;
            const auto at = static_cast<std::size_t>(dy * dst.width() + dx);
            const int sx = static_cast<int>(r.left + i), sy = static_cast<int>(r.top + j);
            e.from[at] = std::int64_t{sy} * src.width() + sx;
            if (const auto v = m.pixel(src.at(sx, sy), e.image[at], c)) e.image[at] = *v;
        }
    return e;
}

::testing::AssertionResult CheckCall(const ModeModel& m, const Call& c, GuardedSurface& src,
                                     GuardedSurface& dst, const std::string& what) {
    const std::vector<std::uint16_t> srcBefore = src.Pixels();
    const std::vector<std::uint16_t> before = dst.Pixels();
    // The prediction has to be made before the call and before any byte swapping, while both
    // surfaces still hold the values that the formulas understand.
    const Expected want = Predict(m, c, src, dst);

    fxState.colorKey = c.key;
    DDFxSetLevel(c.prevLevel);
    fxState.lowLevel = static_cast<std::uint8_t>(c.lowLevel);
    // The surface key is compared with stored pixels, so it takes their byte order; the state's
    // key is handed over unswapped.
    const std::uint16_t storedSurfaceKey = c.swapped ? SwapBytes(c.surfaceKey) : c.surfaceKey;
    const DDCOLORKEY surfaceKey{storedSurfaceKey, storedSurfaceKey};
    if (src.surface()->SetColorKey(DDCKEY_SRCBLT, &surfaceKey) != DD_OK)
        return ::testing::AssertionFailure() << "SetColorKey failed";
    DDFxBltArgs a = Args(src.surface(), dst.surface(), c.mode, c.rect, c.x, c.y, c.level);
    a.destLevel = c.destLevel;
    a.angle = c.angle;
    a.scale = c.scale;
    if (c.swapped) {
        SwapStored(src);
        SwapStored(dst);
    }
    const HRESULT hr = DDFxBlt(a);
    if (c.swapped) { // back to the models' values: the comparison below is the 565 one
        SwapStored(src);
        SwapStored(dst);
    }

    const std::string ctx = CallText(c) + ", " + what;
    const int f = ArithmeticFormat(c.mode, c.format);
    if (hr != want.result)
        return ::testing::AssertionFailure()
               << ctx << ": result " << std::hex << "0x" << hr << ", expected 0x" << want.result;
    const std::vector<std::uint16_t> got = dst.Pixels();
    for (std::size_t k = 0; k < got.size(); ++k) {
        const std::int64_t from = want.from[k];
        // For a call that is not exact, any value passes inside the drawn area, yet a pixel
        // outside it must still be unchanged. The first mismatch ends the check.
        if (got[k] == want.image[k] || (!want.exact && from >= 0)) continue;
        const auto px = k % static_cast<std::size_t>(dst.width()),
                   py = k / static_cast<std::size_t>(dst.width());
        auto fail = ::testing::AssertionFailure();
        fail << ctx << ": first difference at destination (" << px << ", " << py << "): ";
        if (from >= 0) {
            const int sx = static_cast<int>(from % src.width()), sy = static_cast<int>(from / src.width());
            fail << "source (" << sx << ", " << sy << ") " << Channels(src.at(sx, sy), f);
        } else {
            fail << "no source pixel (outside the drawn area)";
        }
        return fail << ", destination before " << Channels(before[k], f) << ", got " << Channels(got[k], f)
                    << ", expected " << Channels(want.image[k], f);
    }
    if (src.Pixels() != srcBefore) return ::testing::AssertionFailure() << ctx << ": the source was written";
    if (auto g = dst.GuardsIntact(); !g)
        return ::testing::AssertionFailure() << ctx << ": destination " << g.message();
    if (auto g = src.GuardsIntact(); !g)
        return ::testing::AssertionFailure() << ctx << ": source " << g.message();
    return ::testing::AssertionSuccess();
}

// ---- drivers ------------------------------------------------------------------------------------

HRESULT InitSetUp(int setUp) {
    // 5650 is the tests' own number for 565 with swapped bytes, which is set up through FxInit
    // with its format named; other numbers go to DDFxInit as they are.
    return setUp == 5650 ? FxInit(fxState, FxFormat::Rgb565Swapped, 31) : DDFxInit(setUp, 31);
}

Call CallIn(FxMode mode, int setUp) {
    Call c;
    c.mode = mode;
    c.format = setUp == 5650 ? 565 : setUp;
    c.swapped = setUp == 5650;
    return c;
}

// The surfaces of a byte-swapped set-up are described as such; their pixels are the models' until
// CheckCall stores them swapped.
void RandomSurfaces(const ModeModel& m, int setUp) {
    ASSERT_EQ(InitSetUp(setUp), DD_OK);
    // 67 widths and 39 levels have no common factor, so over the 67 * 39 seeds each width from 1
    // to 67 meets each level from -3 to 35 exactly once.
    for (int seed = 0; seed < 67 * 39; ++seed) {
        PixelSource rng(static_cast<std::uint32_t>(seed));
        const int w = 1 + seed % 67;
        const int k = seed / 67; // 0..38: each width meets all four alignments
        Call c = CallIn(m.mode, setUp);
        const int format = c.format;
        c.level = -3 + seed % 39;
        c.destLevel = -3 + static_cast<int>(rng.Uniform(39));
        c.prevLevel = static_cast<int>(rng.Uniform(17));
        if (seed % 7 == 3) c.key = rng.Next(format);
        c.lowLevel = static_cast<int>(rng.Uniform(2));
        c.surfaceKey = seed % 5 == 2 ? rng.Next(format) : c.key;
        const int h = 1 + static_cast<int>(rng.Uniform(3));
        const bool dstOdd = k % 2 != 0, srcOdd = (k / 2) % 2 != 0;
        const bool pastRight = seed % 11 == 5, beforeLeft = seed % 13 == 6;
        GuardedSurface src(w + 4, h + 1, setUp, static_cast<int>(rng.Uniform(4)));
        // Without the spare columns a start at 1 or 2 pushes the last one or two columns over the
        // right edge. A clipped model must crop them; a fitted one must refuse the call.
        GuardedSurface dst(pastRight ? w : w + 3, h + 2, setUp, static_cast<int>(rng.Uniform(4)));
        rng.Fill(src, seed % 10 == 2 ? c.surfaceKey : c.key);
        rng.Fill(dst, c.key);
        int sx = static_cast<int>(rng.Uniform(3));
        // One step to the right turns the alignment of the first drawn pixel to the wanted one.
        // The source keeps four spare columns, so even a start of 3 fits.
        if (OddAddress(&src.at(sx, 1)) != srcOdd) ++sx;
        c.rect = RECT{sx, 1, sx + w, 1 + h};
        c.x = OddAddress(&dst.at(1, 1)) != dstOdd ? 2 : 1;
        c.y = 1;
        if (beforeLeft) { // the source start moves along with the clipped edges
            c.x = -1 - static_cast<int>(rng.Uniform(3));
            c.y = -(seed % 2);
        }
        ASSERT_TRUE(CheckCall(m, c, src, dst, "seed " + std::to_string(seed)));
    }
    fxState.colorKey = 31;
}

void OneVectorRows(const ModeModel& m, int setUp) {
    ASSERT_EQ(InitSetUp(setUp), DD_OK);
    int seed = 0;
    for (const int w : {8, 16, 32})
        for (int h = 1; h <= 9; ++h)
            for (const bool dstOdd : {false, true}) {
                PixelSource rng(static_cast<std::uint32_t>(7000 + seed++));
                Call c = CallIn(m.mode, setUp);
                c.level = static_cast<int>(rng.Uniform(33));
                c.destLevel = static_cast<int>(rng.Uniform(33));
                c.prevLevel = static_cast<int>(rng.Uniform(17));
                c.lowLevel = static_cast<int>(rng.Uniform(2));
                const bool clipped = h > 4 && dstOdd; // the bottom rows past the destination's edge
                GuardedSurface src(w + 2, h + 2, setUp, static_cast<int>(rng.Uniform(4)));
                // In the clipped case the destination has one row fewer than the rectangle and the
                // drawing starts at row 0, so exactly the last row falls outside.
                GuardedSurface dst(w + 3, clipped ? h - 1 : h + 2, setUp, static_cast<int>(rng.Uniform(4)));
                rng.Fill(src, c.key);
                rng.Fill(dst, c.key);
                c.rect = RECT{1, 1, 1 + w, 1 + h};
                c.x = OddAddress(&dst.at(1, 0)) != dstOdd ? 2 : 1;
                c.y = clipped ? 0 : 1;
                ASSERT_TRUE(CheckCall(m, c, src, dst,
                                      "one-vector rows " + std::to_string(w) + " x " + std::to_string(h)));
            }
    fxState.colorKey = 31;
}

void RandomRotations(const ModeModel& m, int setUp) {
    ASSERT_EQ(InitSetUp(setUp), DD_OK);
    for (std::uint32_t seed = 1; seed <= 100; ++seed) {
        // The mode number goes into the seed so that the modes do not all meet the same hundred
        // calls.
        PixelSource rng(seed * 7919u + static_cast<std::uint32_t>(m.mode));
        Call c = CallIn(m.mode, setUp);
        const int format = c.format;
        const int rw = 1 + static_cast<int>(rng.Uniform(90)), rh = 1 + static_cast<int>(rng.Uniform(90));
        // The room around the rectangle lets turned positions fall outside it and still inside the
        // source, so that not every call ends in a refusal.
        const int margin = std::max(rw, rh) / 2 + 6;
        const int left = margin + static_cast<int>(rng.Uniform(3)),
                  top = margin + static_cast<int>(rng.Uniform(3));
        c.rect = RECT{left, top, left + rw, top + rh};
        GuardedSurface src(left + rw + margin + static_cast<int>(rng.Uniform(4)),
                           top + rh + margin + static_cast<int>(rng.Uniform(4)), setUp,
                           static_cast<int>(rng.Uniform(4)));
        switch (rng.Uniform(10)) {
        case 0:
            c.scale = 1 + static_cast<int>(rng.Uniform(16));
            break;
        case 1:
            c.scale = -static_cast<int>(rng.Uniform(3));
            break;
        case 2:
            // This aims at the 999 limit from both sides: for a longer side of 90 the scale runs
            // from 1270 to 1569, which gives scaled sides from 892 to 1103.
            c.scale = 128 * 999 / std::max(rw, rh) + static_cast<int>(rng.Uniform(300)) - 150;
            break;
        default:
            c.scale = 16 + static_cast<int>(rng.Uniform(400));
        }
        // One call in ten takes an arbitrary 32-bit angle for the folding to one turn; the rest
        // stay within -360..1079, the range that is reduced by at most one turn.
        c.angle = rng.Uniform(10) == 0 ? static_cast<int>(rng.Uniform(0xFFFFFFFFu))
                                       : -360 + static_cast<int>(rng.Uniform(1440));
        const bool screen = rng.Uniform(5) == 0;
        const int dw = screen ? 640 : 20 + static_cast<int>(rng.Uniform(200));
        const int dh = screen ? 480 : 20 + static_cast<int>(rng.Uniform(150));
        GuardedSurface dst(dw, dh, setUp, static_cast<int>(rng.Uniform(4)));
        c.x = -40 + static_cast<int>(rng.Uniform(static_cast<std::uint32_t>(dw + 80)));
        c.y = -40 + static_cast<int>(rng.Uniform(static_cast<std::uint32_t>(dh + 80)));
        // Weights 0..32 after the level rule, now and then outside.
        const bool wild = rng.Uniform(8) == 0;
        // Mode 14 takes its level whole and so draws from 0..32, while 140 halves it and needs
        // 0..65 for the same weights.
        c.level = wild ? -6 + static_cast<int>(rng.Uniform(78))
                       : static_cast<int>(rng.Uniform(m.mode == 14 ? 33 : 66));
        c.destLevel = wild ? -3 + static_cast<int>(rng.Uniform(39)) : static_cast<int>(rng.Uniform(33));
        c.prevLevel = static_cast<int>(rng.Uniform(17));
        if (seed % 7 == 3) c.key = rng.Next(format);
        c.surfaceKey = c.key;
        rng.Fill(src, c.key);
        rng.Fill(dst, c.key);
        ASSERT_TRUE(CheckCall(m, c, src, dst, "seed " + std::to_string(seed)));
    }
    fxState.colorKey = 31;
}

void EveryPixel(const ModeModel& m, int setUp) {
    ASSERT_TRUE(m.allPixels) << "mode " << m.mode << " has no all-pixel calls";
    ASSERT_EQ(InitSetUp(setUp), DD_OK);
    const Call call = CallIn(m.mode, setUp);
    for (const AllPixels& p : m.allPixels(m.mode, call.format)) {
        // 256 by 256 pixels hold each 16-bit value exactly once, so one call covers a complete
        // operand.
        GuardedSurface src(256, 256, setUp, 1), dst(256, 256, setUp, 2);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                const auto v = static_cast<std::uint16_t>(y * 256 + x);
                src.at(x, y) = p.sourceVaries ? v : p.other;
                dst.at(x, y) = p.sourceVaries ? p.other : v;
            }
        Call c = call;
        c.level = p.level;
        c.destLevel = p.destLevel;
        c.prevLevel = p.prevLevel;
        c.rect = RECT{0, 0, 256, 256};
        const std::string what =
            (p.sourceVaries ? "every source over destination " : "every destination under source ") +
            Hex(p.other);
        ASSERT_TRUE(CheckCall(m, c, src, dst, what));
    }
}

// ---- one pixel ----------------------------------------------------------------------------------

std::uint16_t OnePixel(FxMode mode, int format, std::uint16_t s, std::uint16_t d, int level, int destLevel,
                       HRESULT* result) {
    GuardedSurface src(1, 1, format), dst(1, 1, format);
    src.at(0, 0) = s;
    dst.at(0, 0) = d;
    DDFxBltArgs a = Args(src.surface(), dst.surface(), mode, RECT{0, 0, 1, 1}, 0, 0, level);
    a.destLevel = destLevel;
    const HRESULT hr = DDFxBlt(a);
    // A caller that passes a pointer judges the result itself, as a test of a refusal must;
    // without one, anything but DD_OK is reported here. The key and the stored levels are used as
    // the library holds them, so they have to be set beforehand.
    if (result)
        *result = hr;
    else
        EXPECT_EQ(hr, DD_OK) << "mode " << mode << " format " << format << " level " << level;
    EXPECT_TRUE(dst.GuardsIntact());
    return dst.at(0, 0);
}

std::uint16_t ModelPixel(const Call& c, std::uint16_t s, std::uint16_t d) {
    const ModeModel* m = FindModel(c.mode);
    if (!m) {
        ADD_FAILURE() << "no model for mode " << c.mode;
        return d;
    }
    const Outcome o = m->outcome(c);
    // A refused call, a call that draws nothing and a keyed pixel all come out as the unchanged
    // destination, which is what the library's surface should show in those cases.
    if (o.result != DD_OK || !o.draws) return d;
    return m->pixel(s, d, c).value_or(d);
}

::testing::AssertionResult PixelIs(const Call& c, std::uint16_t s, std::uint16_t d, std::uint16_t want) {
    const std::uint16_t model = ModelPixel(c, s, d);
    fxState.colorKey = c.key;
    DDFxSetLevel(c.prevLevel);
    fxState.lowLevel = static_cast<std::uint8_t>(c.lowLevel);
    const std::uint16_t got = OnePixel(c.mode, c.format, s, d, c.level, c.destLevel);
    // The hand-written value must agree with both the model and the library, so a mistake in the
    // model cannot hide behind a library that makes the same one.
    if (model == want && got == want) return ::testing::AssertionSuccess();
    const int f = ArithmeticFormat(c.mode, c.format);
    return ::testing::AssertionFailure()
           << CallText(c) << ": source " << Channels(s, f) << " over " << Channels(d, f)
           << ": the table says " << Channels(want, f) << ", the model " << Channels(model, f) << ", DDFxBlt "
           << Channels(got, f);
}

} // namespace fxref
