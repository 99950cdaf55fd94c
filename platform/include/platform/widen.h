// Lumora platform layer — 16-bit display pixels widened to 8 bits a channel, for pictures shown or
// saved outside the 16-bit world (the gallery's PNG, the web backend's canvas, the test tools).
//
// Each channel is widened by repeating its top bits, so 0 stays 0 and full stays 255:
//   5 bits: v << 3 | v >> 2        6 bits: v << 2 | v >> 4
//   565: RRRRRGGG GGGBBBBB          555: 0RRRRRGG GGGBBBBB (bit 15 unused)
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

struct Rgb8 {
    std::uint8_t r, g, b;
};

// `format` is 565 or 555 (any other value is read as 565).
constexpr Rgb8 Widen16(std::uint16_t pixel, int format) {
    const unsigned p = pixel;
    const bool is555 = format == 555;
    const unsigned r = is555 ? (p >> 10) & 0x1Fu : p >> 11;
    const unsigned g = is555 ? (p >> 5) & 0x1Fu : (p >> 5) & 0x3Fu;
    const unsigned b = p & 0x1Fu;
    return Rgb8{static_cast<std::uint8_t>(r << 3 | r >> 2),
                static_cast<std::uint8_t>(is555 ? (g << 3 | g >> 2) : (g << 2 | g >> 4)),
                static_cast<std::uint8_t>(b << 3 | b >> 2)};
}

// `count` pixels to RGBA bytes, alpha 255 (the layout of a canvas's ImageData).
inline void WidenRowRgba(const std::uint16_t* in, std::size_t count, int format, std::uint8_t* out) {
    for (std::size_t i = 0; i < count; ++i, out += 4) {
        const Rgb8 c = Widen16(in[i], format);
        out[0] = c.r;
        out[1] = c.g;
        out[2] = c.b;
        out[3] = 255;
    }
}

} // namespace platform
