// Lumora FX — ops of the darken family: a darkened copy of the source; the destination's old value
// never enters the result (c a channel of s, L the level, rounding always down):
//   40, 41, 50   (s >> k) & mask           k = 1: c / 2 (halfMask), k = 2: c / 4 (quarterMask)
//   51 / 510     floor(c × L / 32)         the fields of pack((spread(s) × L) >> 5), L unhalved
//   52           s − share(s)              c − c/2·b3 − c/4·b2 − c/8·b1 − c/16·b0 of the level terms;
//                                          share(s) never exceeds a channel, so nothing borrows
//                                          across channels; 555 bit 15 passes through
#pragma once

#include "../fx_vec.h"

namespace fx::FX_PATH_NS {
namespace {

template <int Shift> struct ShiftOp : FromSource {
    static constexpr int kShift = Shift;
    std::uint16_t mask;
    explicit ShiftOp(const FxRowTerms& t) : mask(t.mask[0]) {}
    template <class W> W operator()(W s, W) const { return (s >> Shift) & Splat<W>(mask); }
};

// Red and green as in blend_mul.h (floor(c × L / 32) of the channel in place), blue (blue × L) >> 5.
template <class F> struct DarkenMulOp : FromSource {
    std::uint16_t level;
    explicit DarkenMulOp(const FxRowTerms& t) : level(t.level) {}
    template <class W> W operator()(W s, W) const {
        return ShiftUp<F::redShift>(MulShift<F::redShift + 5, F::redMask>(s, level)) |
               ShiftUp<5>(MulShift<10, F::greenMask>(s, level)) | ShiftDown<5>((s & 31) * Splat<W>(level));
    }
};

template <unsigned Set> struct DarkenSharesOp : FromSource {
    Shares<Set> share;
    explicit DarkenSharesOp(const FxRowTerms& t) : share(t) {}
    template <class W> W operator()(W s, W) const { return s - share(s); }
};

} // namespace
} // namespace fx::FX_PATH_NS
