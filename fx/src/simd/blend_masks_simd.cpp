// Lumora FX — vector bodies of the mask blends, on whole 16-bit pixels exactly as the scalar
// kernels compute them (mod 2^16; no borrow or carry crosses a channel where they say so):
//   20, 37  half(s) + half(d)               half(p) = (p >> 1) & halfMask
//   30, 32  s − share(s) + share(d)         share(p) = Σ (p >> k) & term_k, k = 1..4
//   33      s + d
#include "fx_vec.h"

namespace fx::FX_SIMD_NS {

namespace {

struct HalfOp {
    V half;
    explicit HalfOp(const FxRowTerms& t) : half(Splat(t.mask[0])) {}
    V operator()(V s, V d) const { return ((s >> 1) & half) + ((d >> 1) & half); }
};

template <unsigned Set> struct LevelsOp {
    Shares<Set> share;
    explicit LevelsOp(const FxRowTerms& t) : share(t) {}
    V operator()(V s, V d) const { return s - share(s) + share(d); }
};

struct AddOp {
    explicit AddOp(const FxRowTerms&) {}
    V operator()(V s, V d) const { return s + d; }
};

} // namespace

const FxMaskBodies kMaskBodies{
    .half = Plain<HalfOp>, .levels = KeyedTerms<LevelsOp>(), .add = Keyed<AddOp>, .halfKeyed = Keyed<HalfOp>};

} // namespace fx::FX_SIMD_NS
