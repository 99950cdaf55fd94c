// Lumora FX — the C interface's transform as the C++ one: the fields of `transform`, or for NULL
// natural size with the rectangle's top-left corner on (0, 0) of the destination.
#pragma once

#include "fx/fx_c.h"
#include "fx/transform.h"

namespace fx {

FxTransform FxTransformOfC(const fx_transform* transform, const FxRect& rect);

} // namespace fx
