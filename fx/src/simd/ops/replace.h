// Lumora FX — ops of the colour replacement family, 70..77 / 700..770: every source pixel that is
// not the key becomes one hue whose brightness is the source's red; the destination is not read.
//   v = (s >> redShift) >> shift       shift: lowLevel for 700..770, 0 for the others (555 bit 15
//                                      of s enters v as 32)
//   the hue adds up, mod 2^16:  blue v   green v << G   orange green (v >> 1) << G   red v << R
// with R the red shift and G where green's top five bits start (565: 6, which gives green 2v and
// keeps it as bright as the 5-bit channels; 555: 5).
#pragma once

#include "../fx_vec.h"

namespace fx::FX_PATH_NS {
namespace {

// The hues of the replacement kernels (FX_KERNELS): which shifted copies of the brightness they add up.
enum FxHue : unsigned {
    kHueBlue = 1,
    kHueGreen = 2,
    kHueRed = 4,
    kHueGreenHalf = 8,
    kHueBlueGreen = kHueBlue | kHueGreen,
    kHueBlueRed = kHueBlue | kHueRed,
    kHueRedGreen = kHueRed | kHueGreen,
    kHueGrey = kHueBlue | kHueGreen | kHueRed,
    kHueOrange = kHueRed | kHueGreenHalf,
};

// One body serves the numbers that halve by lowLevel and the others (shift 0): a shift by a
// register costs less than the bodies a second form would take in every format and byte order.
template <unsigned Hue> struct ReplaceOp {
    template <class F> struct Of : FromSource {
        int low;
        explicit Of(const FxRowTerms& t) : low(t.shift) {}
        template <class W> W operator()(W s, W) const {
            const W v = ShiftDownBy(s >> F::redShift, low);
            W out{};
            if constexpr ((Hue & kHueBlue) != 0) out += v;
            if constexpr ((Hue & kHueGreen) != 0) out += v << F::greenTopShift;
            if constexpr ((Hue & kHueGreenHalf) != 0) out += (v >> 1) << F::greenTopShift;
            if constexpr ((Hue & kHueRed) != 0) out += v << F::redShift;
            return out;
        }
    };
};

} // namespace
} // namespace fx::FX_PATH_NS
