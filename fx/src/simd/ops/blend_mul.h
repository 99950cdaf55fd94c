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
//   floor(red × L / 32)      = MulShift<redShift + 5, redMask>(p, L)   (the value, at bit 0)
//   floor(green × L / 32)    = MulShift<10, greenMask>(p, L)           (the value, at bit 0)
//   green × L × 32           = (p & greenMask) × L                      (green is at bit 5)
//   blue × L                 = (p & 31) × L
template <class F> constexpr int kRedDown = F::redShift + 5;

// v >> N of a signed difference or product: a word holds it as a signed 32-bit number, a lane as a
// signed 16-bit one (an arithmetic shift: floor(v / 2^N)).
template <int N> inline Word ShiftDownSigned(Word v) {
    return static_cast<Word>(static_cast<std::int32_t>(v) >> N);
}
#if FX_VEC_BYTES > 0
template <int N> inline V ShiftDownSigned(V v) {
    return __builtin_bit_cast(V, __builtin_bit_cast(M, v) >> N);
}
#endif

// Modes 31 / 310: blendLut's entry for each channel pair, by its own arithmetic: the source weighs
// 32 − L, the destination L, each product rounded down by itself; the two never add up past 31.
// 565 green is taken at its top five bits and comes back there, its lowest bit 0.
template <class F> struct LutOp {
    using C = Channels<F, F::redMask | (0x1Fu << F::greenTopShift) | F::blueMask>;
    Weight ws, wd;
    explicit LutOp(const FxRowTerms& t) : ws(32u - t.level), wd(t.level) {}
    template <class W> FX_PRODUCTS_INLINE W operator()(W s, W d) const {
        return Join<C>(Scaled<C>(s, ws) + Scaled<C>(d, wd));
    }
};

// Mode 34: red is the sum of its two products rounded down; green and blue, rounded down once
// after the sum, are e + floor((c − e) × L / 32) with the difference signed (L c + (32 − L) e =
// 32 e + (c − e) L). Green's difference (c − e) × 32 in place is shifted down to c − e first so
// that its product fits a lane; the product rounded down to a multiple of 32 is then green's share
// in place (kept mod 2^16: e plus it is green).
// Where red is the top of the lane (565), s's red and blue's difference share one product: t = s's
// red in place plus c − e + 32 (1..63, below red's bits) is s's red and blue less d | ~31 (= e − 32);
// the high half of t × (L << 11) is red × L × 64 (floor(red × L / 32) at red's bits, its fraction
// at bits 6-10) plus floor((c − e + 32) × L / 32) = floor((c − e) × L / 32) + L at bits 0-5. The
// factors take L = 1..31 (L << 11 and (32 − L) << 11 below 2^16): at 0 and 32, where one weight is
// 0, the call draws mode 36 at (L, 32 − L) instead, the same pixels. It saves instructions on the
// x86 vector paths only (counted: the Cortex-M and RV32 words took more), so the other vector
// paths, and 555 (whose red at bit 10 leaves no room below its fraction), take a product per
// channel.
#if defined(FX_PATH_SSE2) || defined(FX_PATH_AVX2) || defined(FX_PATH_AVX512)
constexpr bool kRedBlueProduct = true;
#else
constexpr bool kRedBlueProduct = false;
#endif
// A word (or a pixel pair) takes every channel's two products apart (channels.h), red's rounded
// down each, green's and blue's summed first.
template <class F> struct MulOp {
    using C = Channels<F, F::redMask | F::greenMask | F::blueMask>;
    static constexpr bool kRedOnTop = F::redShift + 5 == 16;
    std::uint16_t ls, ld, sourceRed, destRed;
    Weight ws, wd;
    explicit MulOp(const FxRowTerms& t)
        : ls(t.level), ld(static_cast<std::uint16_t>(32u - t.level)),
          sourceRed(static_cast<std::uint16_t>(t.level << 11)),
          destRed(static_cast<std::uint16_t>((32u - t.level) << 11)), ws(t.level), wd(32u - t.level) {}
    template <class W> FX_PRODUCTS_INLINE W operator()(W s, W d) const {
        if constexpr (kProductsApart<W>) {
            return Join<C>(SumRoundingEach<C, F::redMask>(Scaled<C>(s, ws), Scaled<C>(d, wd)));
        } else {
            const W ge = d & F::greenMask;
            const W g = (ShiftDownSigned<5>((s & F::greenMask) - ge) * Splat<W>(ls)) & 0xFFE0;
            if constexpr (kRedOnTop && kRedBlueProduct) {
                const W t = (s & (F::redMask | 31)) - (d | ~Splat<W>(31));
                const W p = MulHi(t, Splat<W>(sourceRed)) & (F::redMask | 63);
                const W rd = MulHi(d & F::redMask, Splat<W>(destRed)) & F::redMask;
                return p + rd + g + ((d & (F::greenMask | 31)) - Splat<W>(ls));
            } else {
                const W r =
                    MulShift<kRedDown<F>, F::redMask>(s, ls) + MulShift<kRedDown<F>, F::redMask>(d, ld);
                const W be = d & 31;
                const W b = be + ShiftDownSigned<5>(((s & 31) - be) * Splat<W>(ls));
                return ShiftUp<F::redShift>(r) | (ge + g) | b;
            }
        }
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

// Helium saturates 16-bit lanes with one vmin, where its 32-bit lanes of products apart take
// five operations a sum. Its keyed driver goes further and draws mode 36 a channel at a time
// (mve.h's ByChannel); this flag decides the form of the ops that take whole vectors.
#if defined(FX_PATH_MVE)
constexpr bool kSaturateByChannel = true;
#else
constexpr bool kSaturateByChannel = false;
#endif

// Mode 36: each product rounded down on its own, the sums saturated at the channel maxima (the
// products of channels.h), except on Helium (kSaturateByChannel): there every channel has a product
// of its own.
template <class F> struct TwoWeightsOp {
    using C = Channels<F, F::redMask | F::greenMask | F::blueMask>;
    static constexpr bool kJoint = !kSaturateByChannel;
    std::uint16_t ls, ld;
    Weight ws, wd;
    explicit TwoWeightsOp(const FxRowTerms& t) : ls(t.level), ld(t.destLevel), ws(t.level), wd(t.destLevel) {}
    template <class W> FX_PRODUCTS_INLINE W operator()(W s, W d) const {
        if constexpr (kJoint || !kIsVector<W>) {
            return JoinSaturated<C>(Scaled<C>(s, ws), Scaled<C>(d, wd));
        } else {
            const W r = MulShift<kRedDown<F>, F::redMask>(s, ls) + MulShift<kRedDown<F>, F::redMask>(d, ld);
            const W g = MulShift<10, F::greenMask>(s, ls) + MulShift<10, F::greenMask>(d, ld);
            const W b = ShiftDown<5>((s & 31) * Splat<W>(ls)) + ShiftDown<5>((d & 31) * Splat<W>(ld));
            return ShiftUp<F::redShift>(Min(r, Splat<W>(31))) |
                   ShiftUp<5>(Min(g, Splat<W>(F::greenValueMax))) | Min(b, Splat<W>(31));
        }
    }
};

} // namespace
} // namespace fx::FX_PATH_NS
