// Lumora FX — vector bodies of the colour replacement family, 70..77 / 700..770: v = (s >> R) >> t.shift
// (R = 11 / 10), the result the mode's sum of v, v << G, (v >> 1) << G and v << R in 16-bit lanes
// (mod 2^16, as the scalar kernel).
#include "fx_vec.h"

namespace fx::FX_SIMD_NS {

namespace {

enum Hue : unsigned { kBlue = 1, kGreen = 2, kRed = 4, kGreenHalf = 8 };
constexpr unsigned kRecipes[8] = {
    kBlue, kGreen, kRed, kBlue | kGreen, kBlue | kRed, kRed | kGreen, kBlue | kGreen | kRed, kRed | kGreenHalf,
};

template <int RedShift, int GreenShift, unsigned Recipe> struct ReplaceOp : FromSource {
    int low;
    explicit ReplaceOp(const FxRowTerms& t) : low(t.shift) {}
    V operator()(V s, V) const {
        const V v = (s >> RedShift) >> low;
        V out{};
        if constexpr ((Recipe & kBlue) != 0) out += v;
        if constexpr ((Recipe & kGreen) != 0) out += v << GreenShift;
        if constexpr ((Recipe & kGreenHalf) != 0) out += (v >> 1) << GreenShift;
        if constexpr ((Recipe & kRed) != 0) out += v << RedShift;
        return out;
    }
};

template <int R, int G, int I> constexpr FxRowBody kBody = Keyed<ReplaceOp<R, G, kRecipes[I]>>;

} // namespace

const FxReplaceBodies kReplaceBodies{
    .r565 = {kBody<11, 6, 0>, kBody<11, 6, 1>, kBody<11, 6, 2>, kBody<11, 6, 3>, kBody<11, 6, 4>, kBody<11, 6, 5>,
             kBody<11, 6, 6>, kBody<11, 6, 7>},
    .r555 = {kBody<10, 5, 0>, kBody<10, 5, 1>, kBody<10, 5, 2>, kBody<10, 5, 3>, kBody<10, 5, 4>, kBody<10, 5, 5>,
             kBody<10, 5, 6>, kBody<10, 5, 7>},
};

} // namespace fx::FX_SIMD_NS
