// Lumora platform layer — 16-bit display pixels widened to 8 bits a channel, for pictures shown or
// saved outside the 16-bit world (the gallery's PNG, the web backend's canvas, the test tools).
//
// The library's conversion does the widening (fx::FxConvert onto Argb8888, fx/alpha.h): each
// channel by repeating its top bits, so 0 stays 0 and full stays 255:
//   5 bits: v << 3 | v >> 2        6 bits: v << 2 | v >> 4
//   565: RRRRRGGG GGGBBBBB          555: 0RRRRRGG GGGBBBBB (bit 15 unused)
// Here the words 0xFFRRGGBB are only put in the byte order the caller needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fx/alpha.h"

namespace platform {

struct Rgb8 {
    std::uint8_t r, g, b;
};

// `format` is 565 or 555 (any other value is read as 565).
inline fx::FxFormat Format16(int format) {
    return format == 555 ? fx::FxFormat::Rgb555 : fx::FxFormat::Rgb565;
}

inline Rgb8 Widen16(std::uint16_t pixel, int format) {
    std::uint32_t argb = 0;
    fx::FxConvert(fx::ConstView(&pixel, 1, 1, 2, Format16(format)), {0, 0, 1, 1},
                  fx::View(&argb, 1, 1, 4, fx::FxFormat::Argb8888), 0, 0);
    return Rgb8{static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 8),
                static_cast<std::uint8_t>(argb)};
}

// `count` pixels to RGBA bytes, alpha 255 (the layout of a canvas's ImageData): the row widened to
// 0xFFRRGGBB words in place, then each word's bytes put in the order R, G, B, A.
inline void WidenRowRgba(const std::uint16_t* in, std::size_t count, int format, std::uint8_t* out) {
    if (count == 0) return;
    const auto n = static_cast<std::int32_t>(count);
    fx::FxConvert(fx::ConstView(in, n, 1, 2 * n, Format16(format)), {0, 0, n, 1},
                  fx::View(out, n, 1, 4 * n, fx::FxFormat::Argb8888), 0, 0);
    for (std::size_t i = 0; i < count; ++i, out += 4) {
        std::uint32_t argb;
        std::memcpy(&argb, out, 4);
        out[0] = static_cast<std::uint8_t>(argb >> 16);
        out[1] = static_cast<std::uint8_t>(argb >> 8);
        out[2] = static_cast<std::uint8_t>(argb);
        out[3] = static_cast<std::uint8_t>(argb >> 24);
    }
}

} // namespace platform
