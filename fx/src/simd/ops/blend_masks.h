// Lumora FX — ops of the alpha blends by shifted masks, on whole 16-bit pixels (mod 2^16):
//   20, 37  half(s) + half(d)            half(p) = (p >> 1) & halfMask: every channel / 2, rounded down
//   30, 32  s − share(s) + share(d)      share(p) = Σ (p >> k) & term_k, k = 1..4, about p × L / 16
//                                        per channel (32: the half and quarter terms only)
//   33      s + d                        channels carry into each other; no check
// Per channel the share never exceeds the channel, and s − share(s) + share(d) never leaves
// 0..max, so no borrow or carry crosses a channel and the whole-pixel arithmetic is the
// per-channel one. In 555, bit 15 of the source passes through 30 and 32 unchanged (the masks keep
// it out of the shares), 20 and 37 clear it, 33 lets the red sum carry into it.
#pragma once

#include "../fx_vec.h"

namespace fx::FX_PATH_NS {
namespace {

struct HalfOp {
    std::uint16_t half;
    explicit HalfOp(const FxRowTerms& t) : half(t.mask[0]) {}
    template <class W> W operator()(W s, W d) const {
        const W h = Splat<W>(half);
        return ((s >> 1) & h) + ((d >> 1) & h);
    }
};

template <unsigned Set> struct LevelsOp {
    Shares<Set> share;
    explicit LevelsOp(const FxRowTerms& t) : share(t) {}
    template <class W> W operator()(W s, W d) const { return s - share(s) + share(d); }
};

struct AddOp {
    explicit AddOp(const FxRowTerms&) {}
    template <class W> W operator()(W s, W d) const { return s + d; }
};

} // namespace
} // namespace fx::FX_PATH_NS
