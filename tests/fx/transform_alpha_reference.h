// The model of the pictures with alpha through the transform (fx/alpha.h), written from its
// definition and independent of the library: each destination pixel's centre taken through the
// transform's inverse map on its own (TransformSourcePoint), the nearest pixel or the premultiplied
// bilinear filter of the four around it, and the blend model (fx_alpha_reference.h). Beside it the
// same filter and blend in doubles, which the integer one must meet within one step per channel.
#pragma once

#include <cstdint>
#include <vector>

#include "fx/transform.h"
#include "fx_alpha_reference.h"

namespace fxref::alpha {

// The source rectangle as 8-bit channels and alpha, row by row.
struct AlphaPicture {
    int width = 0, height = 0;
    std::vector<Rgb8> color;
    std::vector<int> alpha;
    const Rgb8& ColorAt(int x, int y) const { return color[Index(x, y)]; }
    int AlphaAt(int x, int y) const { return alpha[Index(x, y)]; }
    std::size_t Index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
    }
};

// Destination pixels as stored, row by row.
struct Frame16 {
    int width = 0, height = 0;
    std::vector<std::uint16_t> px;
    std::uint16_t& at(int x, int y) {
        return px[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
    }
};

// What the call leaves on `dst` (format f) for `src` through `t` at `opacity`: nearest or the
// integer bilinear filter as t.filter says.
void TransformAlphaModel(Format16 f, const fx::FxTransform& t, const AlphaPicture& src, int opacity,
                         Frame16& dst);

// The bilinear filter and the blend in doubles: the weights from the exact position, the
// alpha-weighted mean colour, alpha × opacity, the real-valued blend; per pixel the three channels
// in the destination's units (red, green, blue), or the pixel's own channels where nothing is drawn.
struct RealPixel {
    double ch[3];
};
void TransformAlphaBilinearReference(Format16 f, const fx::FxTransform& t, const AlphaPicture& src,
                                     int opacity, Frame16 before, std::vector<RealPixel>& out);

} // namespace fxref::alpha
