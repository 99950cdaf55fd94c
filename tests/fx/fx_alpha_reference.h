// The reference models of the alpha sources and the conversions (fx/alpha.h), one per source kind,
// written from the per-channel formulas in plain integer and floating-point arithmetic, independent
// of the library's code: no traits, no shifts of its ops, a dither pattern built by its own rule.
#pragma once

#include <cstdint>
#include <string>

namespace fxref::alpha {

// A destination or 16-bit source format: 565, 555 or 5650 (565 with its bytes swapped).
struct Format16 {
    int bits = 565; // 565 or 555: the channel layout
    bool swapped = false;
    int number() const { return swapped ? 5650 : bits; }
};
inline constexpr Format16 kFormats16[] = {{565, false}, {555, false}, {565, true}};

// 8-bit channels of one source pixel.
struct Rgb8 {
    int r = 0, g = 0, b = 0;
};

// The pixel as stored in memory, from its channel value (and back).
std::uint16_t Stored(Format16 f, std::uint16_t native);
// Channels of a native 16-bit pixel, and a pixel from channel values (bit 15 of 555 clear).
int Red(Format16 f, std::uint16_t p);
int Green(Format16 f, std::uint16_t p);
int Blue(Format16 f, std::uint16_t p);
int GreenMax(Format16 f);
std::uint16_t Pack(Format16 f, int r, int g, int b);

// An n-bit channel widened to 8 bits by repeating its top bits.
int WidenBits(int e, int bits);
// The 8 × 8 ordered-dither index at (x, y), 0..63, from the recursive doubling of [[0, 2], [3, 1]].
int DitherIndex(int x, int y);

// The source kinds as 8-bit channels and alpha.
Rgb8 FromArgb(std::uint32_t argb);
int AlphaOfArgb(std::uint32_t argb);
Rgb8 FromRgb888(const std::uint8_t* bytes);
Rgb8 From16(Format16 f, std::uint16_t stored);
Rgb8 FromColor(std::uint32_t rrggbb);

// The blend of s at alpha × opacity over the stored destination pixel d: the stored result.
std::uint16_t Over(Format16 f, std::uint16_t d, Rgb8 s, int alpha, int opacity);
// The conversion of s to the stored pixel at (x, y) of its view; how: 0 truncate, 1 round, 2 dither.
std::uint16_t Narrow(Format16 f, Rgb8 s, int how, int x, int y);
// A stored 16-bit pixel as the Argb8888 word.
std::uint32_t Widen(Format16 f, std::uint16_t stored);

std::string Describe(Format16 f);

} // namespace fxref::alpha
