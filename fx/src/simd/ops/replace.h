// Lumora FX — ops of the colour replacement family, 70..77 / 700..770: every source pixel that is
// not the key becomes one hue whose brightness is the source's red; the destination is not read.
//   v = s >> redShift, then >> lowLevel for 700..770 (the *Low kernels; 555 bit 15 of s enters v
//                                      as 32)
//   the hue adds up, mod 2^16:  blue v   green v << G   orange green (v >> 1) << G   red v << R
// with R the red shift and G where green's top five bits start (565: 6, which gives green 2v and
// keeps it as bright as the 5-bit channels; 555: 5).
#pragma once

#include "../fx_vec.h"

namespace fx::FX_PATH_NS {
namespace {

template <unsigned Hue> struct ReplaceOp {
    template <class F, bool Halving> struct Of : FromSource {
        int low;
        explicit Of(const FxRowTerms& t) : low(t.shift) {}
        template <class W> W operator()(W s, W) const {
            W v = s >> F::redShift;
            if constexpr (Halving) v = v >> low;
            W out{};
            if constexpr ((Hue & kHueBlue) != 0) out += v;
            if constexpr ((Hue & kHueGreen) != 0) out += v << F::greenTopShift;
            if constexpr ((Hue & kHueGreenHalf) != 0) out += (v >> 1) << F::greenTopShift;
            if constexpr ((Hue & kHueRed) != 0) out += v << F::redShift;
            return out;
        }
    };
    template <class F> using For = Of<F, false>;
    template <class F> using Halving = Of<F, true>;
};

} // namespace
} // namespace fx::FX_PATH_NS
