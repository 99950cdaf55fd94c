// Lumora FX — ops of the copies: 5 (a block move per row) and 12 (keyed; also the rotated copy 13
// over a gathered row): d = s, in either byte order the same bytes.
#pragma once

#include "../fx_vec.h"

namespace fx::FX_PATH_NS {
namespace {

struct CopyOp : FromSource, MovesPixels {
    explicit CopyOp(const FxRowTerms&) {}
    template <class W> W operator()(W s, W) const { return s; }
};

} // namespace
} // namespace fx::FX_PATH_NS
