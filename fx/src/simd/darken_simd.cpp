// Lumora FX — vector bodies of the darken family (the destination only under key pixels):
//   40, 41, 50   (s >> k) & mask[0]                  whole pixels, as the scalar kernels
//   51 / 510     floor(c × L / 32) per channel c of s (the spread product's fields)
//   52           s − share(s), share(p) = Σ (p >> k) & term_k
#include "fx_vec.h"

namespace fx::FX_SIMD_NS {

namespace {

template <int Shift> struct ShiftOp : FromSource {
    V mask;
    explicit ShiftOp(const FxRowTerms& t) : mask(Splat(t.mask[0])) {}
    V operator()(V s, V) const { return (s >> Shift) & mask; }
};

template <class C> struct MulOp : FromSource {
    V level;
    explicit MulOp(const FxRowTerms& t) : level(Splat(t.level)) {}
    V operator()(V s, V) const {
        return C::Pack((C::R(s) * level) >> 5, (C::G(s) * level) >> 5, (C::B(s) * level) >> 5);
    }
};

template <unsigned Set> struct SharesOp : FromSource {
    Shares<Set> share;
    explicit SharesOp(const FxRowTerms& t) : share(t) {}
    V operator()(V s, V) const { return s - share(s); }
};

} // namespace

const FxDarkenBodies kDarkenBodies{
    .half = Plain<ShiftOp<1>>,
    .quarter = Plain<ShiftOp<2>>,
    .quarterKeyed = Keyed<ShiftOp<2>>,
    .mul565 = Keyed<MulOp<Ch565>>,
    .mul555 = Keyed<MulOp<Ch555>>,
    .shares = KeyedTerms<SharesOp>(),
};

} // namespace fx::FX_SIMD_NS
