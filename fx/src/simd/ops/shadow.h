// Lumora FX — ops of the shadow / lighten family: the source is a stencil, the destination d is
// rewritten under every source pixel that is not the key (e one channel of d, max its maximum):
//   60         d − share(d)               share(p) = Σ (p >> k) & term_k: about L/16 off every
//                                         channel; no borrow crosses a channel
//   61         d + ((d >> 1) & halfMask)  e + e/2, no saturation: a channel that overflows carries
//                                         into the next (mod 2^16)
//   62         (d >> 1) & halfMask        e / 2
//   63 / 630   min(2e, max)
//   64 / 640   min(e × m / 8, max), m = r − (r >> 2) + 8 from the red r = s >> redShift (8..32)
// 555 bit 15 of d: passes through 60, takes red's carry in 61, is cleared by 62, 630 and 640. In
// 640 bit 15 of s enters r, making m up to 56: the spread-layout arithmetic, whose channels then
// interfere, defines those pixels (Exact).
#pragma once

#include "../fx_vec.h"

namespace fx::FX_PATH_NS {
namespace {

template <unsigned Set> struct ShadowOp {
    Shares<Set> share;
    explicit ShadowOp(const FxRowTerms& t) : share(t) {}
    template <class W> W operator()(W, W d) const { return d - share(d); }
};

struct LightenNoCheckOp {
    std::uint16_t half;
    explicit LightenNoCheckOp(const FxRowTerms& t) : half(t.mask[0]) {}
    template <class W> W operator()(W, W d) const { return d + ((d >> 1) & Splat<W>(half)); }
};

struct ShadowHalfOp {
    std::uint16_t half;
    explicit ShadowHalfOp(const FxRowTerms& t) : half(t.mask[0]) {}
    template <class W> W operator()(W, W d) const { return (d >> 1) & Splat<W>(half); }
};

// Each channel doubled where it lies: min(e + e, max) in place is min(2e, max) at the channel's bits.
// Inlined: at -Os gcc kept it a call per vector where a driver draws it twice (Helium's keyed
// driver: its loop and its row's last lanes).
template <class F> struct LightenCheckOp {
    explicit LightenCheckOp(const FxRowTerms&) {}
    template <class W> [[gnu::always_inline]] W operator()(W, W d) const {
        const W r = d & F::redMask, g = d & F::greenMask, b = d & F::blueMask;
        return SatSum<F::redMask>(r, r) | SatSum<F::greenMask>(g, g) | SatSum<F::blueMask>(b, b);
    }
};

// Saturate without branches: each field whose overflow bits are not 0 becomes all ones. The three
// overflow tests and the three fields are disjoint bits, so the order blue, green, red of the
// saturation rule gives the same word as this.
template <class F> constexpr std::uint32_t SaturateFields(std::uint32_t v) {
    const auto all = [](bool b) { return 0u - static_cast<std::uint32_t>(b); };
    return v | (F::blueMax & all((v & F::blueOverflow) != 0)) |
           (F::greenMax & all((v & F::greenOverflow) != 0)) | (F::redMax & all((v & F::redOverflow) != 0));
}

template <class F> struct LightenVariableOp {
    explicit LightenVariableOp(const FxRowTerms&) {}
    // Red: the high half of (red in place) × m × 2^(13 − redShift) is floor(red × m / 8) (in 565
    // also blue's of (blue << 11) × m × 4). Green in place: (green × 32 × m) >> 3 is green × m × 4,
    // whose bits from 5 up are floor(green × m / 8).
    // The drivers give it no source they refuse (555's with bit 15 set), so in a lane the red is
    // the source shifted down, nothing above it to mask off (a key lane's value is not drawn).
    template <class W> W operator()(W s, W d) const {
        const W r = [&] {
            if constexpr (std::is_same_v<W, Word>)
                return W(ShiftDown<F::redShift>(s) & 31);
            else
                return ShiftDown<F::redShift>(s);
        }();
        if constexpr (F::redShift + 5 == 16) {
            // 565: blue at the top of a lane takes red's factor, m × 4.
            const W m = r - ShiftDown<2>(r) + 8;
            const W m4 = ShiftUp<2>(m);
            const W blueUp = [&] {
                if constexpr (std::is_same_v<W, Word>)
                    return ShiftUp<11>(d & F::blueMask);
                else
                    return ShiftUp<11>(d);
            }();
            const W red = Min(MulHi(d & F::redMask, m4), Splat<W>(31));
            const W green = Min(ShiftDown<3>((d & F::greenMask) * m) & 0xFFE0, Splat<W>(F::greenMask));
            const W blue = Min(MulHi(blueUp, m4), Splat<W>(31));
            return ShiftUp<F::redShift>(red) | green | blue;
        } else {
            const W m = r - ShiftDown<2>(r) + 8;
            const W red = Min(MulHi(d & F::redMask, ShiftUp<13 - F::redShift>(m)), Splat<W>(31));
            const W green = Min(ShiftDown<3>((d & F::greenMask) * m) & 0xFFE0, Splat<W>(F::greenMask));
            const W blue = Min(ShiftDown<3>((d & F::blueMask) * m), Splat<W>(31));
            return ShiftUp<F::redShift>(red) | green | blue;
        }
    }
    // A format with a bit above red (555's bit 15): a source that sets it (not 0 where refused).
    template <class W> W Refuse(W s) const requires(F::redShift + 5 < 16) { return s & 0x8000; }
    // With m <= 32 no product reaches the next field, and the bits the shift by 3 drops below a
    // field lie outside every overflow mask; above 32 this is still the pixel's definition.
    std::uint16_t Exact(Word s, Word d) const requires(F::redShift + 5 < 16) {
        const Word m = (s >> F::redShift) - (s >> (F::redShift + 2)) + 8u;
        return F::Pack(SaturateFields<F>((F::Spread(d) * m) >> 3));
    }
};

} // namespace
} // namespace fx::FX_PATH_NS
