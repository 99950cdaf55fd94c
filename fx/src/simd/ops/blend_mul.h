// Lumora FX — ops of the blends that take the pixel apart, channel by channel (c one channel of s,
// e the same channel of d, L the level, D the destLevel, max the channel maximum):
//   31 / 310  floor((32 − L) c5 / 32) + floor(L e5 / 32), blendLut's entry (c5, e5: the channel's
//             top five bits: 565 blends green at its top five bits, its lowest bit always 0)
//   34 / 340  red: floor(L c / 32) + floor((32 − L) e / 32)
//             green, blue: floor((L c + (32 − L) e) / 32)  (the fractions below them add up first)
//   35 / 350  min(c + e, max)
//   36 / 360  min(floor(L c / 32) + floor(D e / 32), max); also 14 / 140 when both weights are 0..32
// These are the per-channel values of the spread-layout arithmetic (spread(s) × L >> 5, ...). In
// 555, bit 15 of source and destination takes part only in the key test; every result has bit 15
// clear. Every lane value stays below 2^16 (c × L ≤ 63 × 32 × 32 for green in place).
#pragma once

#include "../fx_vec.h"

namespace fx::FX_PATH_NS {
namespace {

// Channel products without moving the channels first (c × L for L <= 32 stays below 2^16):
//   floor(red × L / 32)      = MulShift<redShift + 5>(p & redMask, L)   (the value, at bit 0)
//   floor(green × L / 32)    = MulShift<10>(p & greenMask, L)           (the value, at bit 0)
//   green × L × 32           = (p & greenMask) × L                      (green is at bit 5)
//   blue × L                 = (p & 31) × L
template <class F> constexpr int kRedDown = F::redShift + 5;

// Modes 31 / 310: blendLut's entry for each channel pair, by its own arithmetic: the source weighs
// 32 − L, the destination L, each product rounded down by itself; the two never add up past 31.
// 565 green is taken at its top five bits (gTop) and comes back there, its lowest bit 0.
template <class F> struct LutOp {
    static constexpr int g5 = F::greenTopShift;
    static constexpr std::uint16_t gTop = 0x1Fu << g5;
    std::uint16_t ls, ld;
    explicit LutOp(const FxRowTerms& t) : ls(static_cast<std::uint16_t>(32u - t.level)), ld(t.level) {}
    template <class W> W operator()(W s, W d) const {
        const W r = MulShift<kRedDown<F>>(s & F::redMask, ls) + MulShift<kRedDown<F>>(d & F::redMask, ld);
        const W g = MulShift<g5 + 5>(s & gTop, ls) + MulShift<g5 + 5>(d & gTop, ld);
        const W b = ShiftDown<5>((s & 31) * Splat<W>(ls)) + ShiftDown<5>((d & 31) * Splat<W>(ld));
        return ShiftUp<F::redShift>(r) | ShiftUp<g5>(g) | b;
    }
};

// Mode 34: green and blue sum their two products before the one division, which lands green at
// its own place: ((Gs L + Gd (32 − L)) × 32 >> 10) << 5 = (sum >> 5) & greenMask.
template <class F> struct MulOp {
    std::uint16_t ls, ld;
    explicit MulOp(const FxRowTerms& t) : ls(t.level), ld(static_cast<std::uint16_t>(32u - t.level)) {}
    template <class W> W operator()(W s, W d) const {
        const W r = MulShift<kRedDown<F>>(s & F::redMask, ls) + MulShift<kRedDown<F>>(d & F::redMask, ld);
        const W g = ShiftDown<5>((s & F::greenMask) * Splat<W>(ls) + (d & F::greenMask) * Splat<W>(ld)) & F::greenMask;
        const W b = ShiftDown<5>((s & 31) * Splat<W>(ls) + (d & 31) * Splat<W>(ld));
        return ShiftUp<F::redShift>(r) | g | b;
    }
};

// The channels added where they lie, each sum saturated at its mask.
template <class F> struct AddSatOp {
    explicit AddSatOp(const FxRowTerms&) {}
    template <class W> W operator()(W s, W d) const {
        return SatSum<F::redMask>(s & F::redMask, d & F::redMask) |
               SatSum<F::greenMask>(s & F::greenMask, d & F::greenMask) |
               SatSum<F::blueMask>(s & F::blueMask, d & F::blueMask);
    }
};

// Mode 36: each product rounded down on its own, the sums saturated at the channel maxima.
template <class F> struct TwoWeightsOp {
    std::uint16_t ls, ld;
    explicit TwoWeightsOp(const FxRowTerms& t) : ls(t.level), ld(t.destLevel) {}
    template <class W> W operator()(W s, W d) const {
        const W r = MulShift<kRedDown<F>>(s & F::redMask, ls) + MulShift<kRedDown<F>>(d & F::redMask, ld);
        const W g = MulShift<10>(s & F::greenMask, ls) + MulShift<10>(d & F::greenMask, ld);
        const W b = ShiftDown<5>((s & 31) * Splat<W>(ls)) + ShiftDown<5>((d & 31) * Splat<W>(ld));
        return ShiftUp<F::redShift>(Min(r, Splat<W>(31))) | ShiftUp<5>(Min(g, Splat<W>(F::greenValueMax))) |
               Min(b, Splat<W>(31));
    }
};

} // namespace
} // namespace fx::FX_PATH_NS
