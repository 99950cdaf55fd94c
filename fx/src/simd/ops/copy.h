// Lumora FX — ops of the copies: 5 (a block move per row) and 12 (keyed; also the rotated copy 13
// over a gathered row): d = s.
#pragma once

#include "../fx_vec.h"

namespace fx::FX_PATH_NS {
namespace {

struct CopyOp : FromSource {
    explicit CopyOp(const FxRowTerms&) {}
    template <class W> W operator()(W s, W) const { return s; }
};

} // namespace
} // namespace fx::FX_PATH_NS
