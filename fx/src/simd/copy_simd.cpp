// Lumora FX — vector body of the keyed copy (12; 13 over a gathered row): d = s unless s is the key.
#include "fx_vec.h"

namespace fx::FX_SIMD_NS {

namespace {

struct CopyOp : FromSource {
    explicit CopyOp(const FxRowTerms&) {}
    V operator()(V s, V) const { return s; }
};

} // namespace

const FxCopyBodies kCopyBodies{.keyed = Keyed<CopyOp>};

} // namespace fx::FX_SIMD_NS
