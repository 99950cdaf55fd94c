// The transform call's model in the reference registry, written from the geometry of
// fx/transform.h and independent of the library's walks: each destination pixel's centre is taken
// through the inverse map on its own (a product per pixel, no spans, no stepping), and the mode's
// pixel model (fx_reference.h) draws what lands inside. Beside it, a double-precision reference of
// the bilinear filter for the copies (5, 12), which the integer filter must meet within one step
// per channel.
#pragma once

#include <cstdint>
#include <vector>

#include "fx/transform.h"
#include "fx_reference.h"

namespace fxref {

// An image of native pixel values (the models' pixels), row by row.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint16_t> px;
    Picture() = default;
    Picture(int w, int h, std::uint16_t fill = 0)
        : width(w), height(h), px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill) {}
    std::uint16_t& at(int x, int y) { return px[Index(x, y)]; }
    std::uint16_t at(int x, int y) const { return px[Index(x, y)]; }
    std::size_t Index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
    }
};

// The source position of destination pixel (x, y)'s centre, in 2^-32 source pixel from the
// rectangle's top-left corner (`width` × `height` the rectangle's size).
struct SourcePoint {
    std::int64_t x, y;
};
SourcePoint TransformSourcePoint(const fx::FxTransform& t, int width, int height, int x, int y);

// What the nearest transform of `rect` of `src` leaves on `dst` for the call `c` (mode as passed,
// set-up format, levels, key, lowLevel).
void TransformNearestModel(const Call& c, const fx::FxTransform& t, const Picture& src,
                           const fx::FxRect& rect, Picture& dst);

// The bilinear copy in doubles: the weights from the exact position, the mean of the weighted
// channels, blended by the cover and rounded once. `keyed`: key-coloured pixels take no weight.
void TransformBilinearReference(int format, bool keyed, std::uint16_t key, const fx::FxTransform& t,
                                const Picture& src, const fx::FxRect& rect, Picture& dst);

} // namespace fxref
