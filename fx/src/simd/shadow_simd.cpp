// Lumora FX — vector bodies of the shadow / lighten family, on the destination under every source
// pixel that is not the key (e one channel of d, max its maximum):
//   60         d − share(d), share(p) = Σ (p >> k) & term_k        whole pixels, as the scalar kernel
//   61, 62     d + ((d >> 1) & half), (d >> 1) & half               whole pixels, mod 2^16
//   63 / 630   min(2e, max)
//   64 / 640   min(e × m >> 3, max), m = r − (r >> 2) + 8 from the red r of s. For m <= 32 this is
//              the spread product's per-channel value; in 555 a source with bit 15 set makes m up
//              to 56 and the channels of the product interfere, so such vectors go to the scalar
//              kernel.
#include "fx_vec.h"

namespace fx::FX_SIMD_NS {

namespace {

template <unsigned Set> struct ShadowOp {
    Shares<Set> share;
    explicit ShadowOp(const FxRowTerms& t) : share(t) {}
    V operator()(V, V d) const { return d - share(d); }
};

struct LightenNoCheckOp {
    V half;
    explicit LightenNoCheckOp(const FxRowTerms& t) : half(Splat(t.mask[0])) {}
    V operator()(V, V d) const { return d + ((d >> 1) & half); }
};

struct HalfOp {
    V half;
    explicit HalfOp(const FxRowTerms& t) : half(Splat(t.mask[0])) {}
    V operator()(V, V d) const { return (d >> 1) & half; }
};

template <class C> struct CheckOp {
    explicit CheckOp(const FxRowTerms&) {}
    V operator()(V, V d) const {
        return C::Pack(MinS(C::R(d) << 1, Splat(31)), MinS(C::G(d) << 1, Splat(C::greenMax)), MinS(C::B(d) << 1, Splat(31)));
    }
};

template <class C> struct VariableOp {
    explicit VariableOp(const FxRowTerms&) {}
    V operator()(V s, V d) const {
        const V r = C::R(s);
        const V m = r - (r >> 2) + 8;
        return C::Pack(MinS((C::R(d) * m) >> 3, Splat(31)), MinS((C::G(d) * m) >> 3, Splat(C::greenMax)),
                       MinS((C::B(d) * m) >> 3, Splat(31)));
    }
};

struct Variable555Op : VariableOp<Ch555> {
    using VariableOp<Ch555>::VariableOp;
    M Refuse(V s) const { return (s & 0x8000) != 0; }
};

} // namespace

const FxShadowBodies kShadowBodies{
    .shadow = KeyedTerms<ShadowOp>(),
    .lightenNoCheck = Keyed<LightenNoCheckOp>,
    .half = Keyed<HalfOp>,
    .check565 = Keyed<CheckOp<Ch565>>,
    .check555 = Keyed<CheckOp<Ch555>>,
    .variable565 = Keyed<VariableOp<Ch565>>,
    .variable555 = Keyed<Variable555Op>,
};

} // namespace fx::FX_SIMD_NS
