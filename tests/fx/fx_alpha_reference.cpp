// The alpha and conversion models: every value from the per-channel formula, in the plainest
// arithmetic (division and std::lround where the formula rounds).
#include "fx_alpha_reference.h"

#include <cmath>

namespace fxref::alpha {

namespace {

// Models blending and format conversion one pixel at a time, with results that depend on the
// arguments alone. A stored 16-bit pixel goes through Native into channel order, is split by Red,
// Green and Blue, and is widened to 8 bits by WidenBits. Over and Narrow bring 8-bit channels back
// to field width and return them through Pack and Stored.
int RedShift(Format16 f) {
    return f.bits == 555 ? 10 : 11;
}
int GreenBits(Format16 f) {
    return f.bits == 555 ? 5 : 6;
}

// round(x / 255) to nearest (255 is odd: never half-way).
int Round255(long x) {
    return static_cast<int>(std::lround(static_cast<double>(x) / 255.0));
}

// Its own inverse, so Native and Stored can share it: 0x1234 becomes 0x3412 and back.
std::uint16_t Swap(std::uint16_t p) {
    return static_cast<std::uint16_t>(((p & 0xFF) << 8) | (p >> 8));
}

std::uint16_t Native(Format16 f, std::uint16_t stored) {
    return f.swapped ? Swap(stored) : stored;
}

} // namespace

std::uint16_t Stored(Format16 f, std::uint16_t native) {
    return f.swapped ? Swap(native) : native;
}

int Red(Format16 f, std::uint16_t p) {
    // The remainder drops bit 15 of a 555 pixel: 0xFFFF gives 63, then 31.
    return (p >> RedShift(f)) % 32;
}
int Green(Format16 f, std::uint16_t p) {
    return (p >> 5) % (1 << GreenBits(f));
}
int Blue(Format16, std::uint16_t p) {
    return p % 32;
}
int GreenMax(Format16 f) {
    return (1 << GreenBits(f)) - 1;
}
// Nothing is masked, so each channel must fit its field or it carries into the one above.
std::uint16_t Pack(Format16 f, int r, int g, int b) {
    return static_cast<std::uint16_t>(r * (1 << RedShift(f)) + g * 32 + b);
}

// Full scale stays full scale: 31 gives 248 + 7 = 255, and 63 gives 252 + 3 = 255.
int WidenBits(int e, int bits) {
    return bits == 5 ? e * 8 + e / 4 : e * 4 + e / 16;
}

int DitherIndex(int x, int y) {
    // M(2n)[y][x] = 4 M(n)[y mod n][x mod n] + [[0, 2], [3, 1]][y / n][x / n]
    int v = 0;
    // The finest position bits are taken first and so weigh most: (1, 0) gives 2, 8, then 32. x
    // and y must not be negative, as their remainders index base.
    for (int n = 1; n <= 4; n *= 2) {
        const int qx = (x % (2 * n)) / n, qy = (y % (2 * n)) / n;
        const int base[2][2] = {{0, 2}, {3, 1}};
        v = v * 4 + base[qy][qx];
    }
    return v;
}

Rgb8 FromArgb(std::uint32_t argb) {
    return {static_cast<int>((argb / 65536) % 256), static_cast<int>((argb / 256) % 256),
            static_cast<int>(argb % 256)};
}
int AlphaOfArgb(std::uint32_t argb) {
    return static_cast<int>(argb / 16777216);
}
Rgb8 FromRgb888(const std::uint8_t* bytes) {
    return {bytes[0], bytes[1], bytes[2]};
}
Rgb8 From16(Format16 f, std::uint16_t stored) {
    const std::uint16_t p = Native(f, stored);
    return {WidenBits(Red(f, p), 5), WidenBits(Green(f, p), GreenBits(f)), WidenBits(Blue(f, p), 5)};
}
Rgb8 FromColor(std::uint32_t rrggbb) {
    return FromArgb(rrggbb);
}

std::uint16_t Over(Format16 f, std::uint16_t d, Rgb8 s, int alpha, int opacity) {
    const int a = Round255(static_cast<long>(alpha) * opacity);
    // Returning d itself keeps bit 15 of a 555 pixel, which Pack would clear.
    if (a == 0) return d;
    const std::uint16_t e = Native(f, d);
    // Rounds twice, first to 8 bits, then to the field: c 255 over 0 at a = 128 gives 128, then
    // 15.56, so 16 of 31.
    const auto mix = [a](int c, int e8, int max) {
        return Round255(static_cast<long>(Round255(c * a + e8 * (255 - a))) * max);
    };
    const int gb = GreenBits(f);
    return Stored(f, Pack(f, mix(s.r, WidenBits(Red(f, e), 5), 31),
                          mix(s.g, WidenBits(Green(f, e), gb), GreenMax(f)),
                          mix(s.b, WidenBits(Blue(f, e), 5), 31)));
}

std::uint16_t Narrow(Format16 f, Rgb8 s, int how, int x, int y) {
    const int gb = GreenBits(f);
    const auto one = [&](int c, int bits) {
        const int max = (1 << bits) - 1;
        switch (how) {
        case 0:
            return c / (1 << (8 - bits));
        case 1:
            return Round255(c * max);
        default:
            // The added offset runs from 1 to 253, below 255, so 0 stays 0 and 255 gives exactly
            // max. With c = 128 and 5 bits, index 0 gives 3969 / 255 = 15 and index 63 gives 4221
            // / 255 = 16.
            return (c * max + 255 * (2 * DitherIndex(x, y) + 1) / 128) / 255;
        }
    };
    return Stored(f, Pack(f, one(s.r, 5), one(s.g, gb), one(s.b, 5)));
}

std::uint32_t Widen(Format16 f, std::uint16_t stored) {
    const Rgb8 c = From16(f, stored);
    return 0xFF000000u + static_cast<std::uint32_t>(c.r) * 65536u + static_cast<std::uint32_t>(c.g) * 256u +
           static_cast<std::uint32_t>(c.b);
}

std::string Describe(Format16 f) {
    return std::to_string(f.number());
}

} // namespace fxref::alpha
