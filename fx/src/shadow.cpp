// Lumora FX — shadow and lighten family: the source is a stencil. Under every source pixel that
// is not colorKey (all 16 bits compared) the destination d is read and rewritten as d'; under a
// key pixel the destination is neither read nor written.
//
//   60   d' = d − ((d>>1)&levelHalf) − ((d>>2)&levelQuarter) − ((d>>3)&levelEighth)
//             − ((d>>4)&levelSixteenth)         about L/16 taken off every channel; the terms
//                                               come from DDFxSetLevel(L), L the effective level
//   61   d' = d + ((d >> 1) & halfMask)        c' = c + c/2, no saturation: a channel that
//                                               overflows carries into the next (mod 2^16)
//   62   d' = (d >> 1) & halfMask              c' = c/2
//   63   d' = pack(saturate(spread(d) << 1))   c' = min(2c, max)            (630: 555)
//   64   m = (s >> R) − (s >> (R+2)) + 8, R the red shift (11 / 10), m = 8..32 from the red of s
//        d' = pack(saturate((spread(d) × m) >> 3))  c' = min(c × m / 8, max)  (640: 555)
//
// 555 bit 15 of d: passes through 60, takes red's carry in 61, is cleared by 62, 630 and 640. In
// 640 bit 15 of s enters m (up to 56); the 32-bit arithmetic above then still defines the result.
//
// Rule where a caller's values do not fit: mode 60 at an effective level outside 0..16 shadows
// with the level terms the previous DDFxSetLevel call left, and leaves them set.
#include "fx_internal.h"
#include "fx_simd.h"

namespace fx {

namespace {

// Runs op(s, d) for every source pixel s that is not the key, over its destination pixel d.
// The vector body (null on the scalar path) takes t.key = colorKey and the rest of t as given.
template <class Op> void StencilRows(FxCall& call, Op op, FxRowBody body, FxRowTerms t = {}) {
    const std::uint16_t key = fxState.colorKey;
    const auto row = [key, op](const std::uint16_t* s, std::uint16_t* d, std::int32_t w) {
        for (std::int32_t i = 0; i < w; ++i) {
            const std::uint16_t p = s[i];
            if (p != key) d[i] = op(p, d[i]);
        }
    };
    t.key = key;
    FxForEachRow(call, [&](const std::uint16_t* s, std::uint16_t* d, std::int32_t w) { FxRunRow(body, t, s, d, w, row); });
}

const FxShadowBodies& Bodies() { return *FxActiveBodies().shadow; }
FxRowTerms Masks(std::uint32_t a, std::uint32_t b = 0, std::uint32_t c = 0, std::uint32_t d = 0) {
    return FxRowTerms{.mask = {static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(b), static_cast<std::uint16_t>(c),
                               static_cast<std::uint16_t>(d)}};
}

// The terms of one channel add up to at most 15/16 of it: no borrow crosses a channel.
void DrawShadow(FxCall& call) {
    const FxLevelShare share = FxCurrentShare();
    const FxRowTerms terms = Masks(share.half, share.quarter, share.eighth, share.sixteenth);
    StencilRows(call, [share](std::uint16_t, std::uint16_t dst) { return static_cast<std::uint16_t>(dst - share(dst)); },
                Bodies().shadow[FxTermSet(terms)], terms);
}

void DrawLightenNoCheck(FxCall& call) {
    const std::uint32_t half = fxState.halfMask & 0xFFFFu;
    StencilRows(call, [half](std::uint16_t, std::uint16_t dst) {
        const std::uint32_t v = dst;
        return static_cast<std::uint16_t>(v + ((v >> 1) & half));
    }, Bodies().lightenNoCheck, Masks(half));
}

void DrawShadowHalf(FxCall& call) {
    const std::uint32_t half = fxState.halfMask & 0xFFFFu;
    StencilRows(call, [half](std::uint16_t, std::uint16_t dst) {
        return static_cast<std::uint16_t>((std::uint32_t{dst} >> 1) & half);
    }, Bodies().half, Masks(half));
}

// Saturate without branches: each field whose overflow bits are not 0 becomes all ones. The three
// overflow tests and the three fields are disjoint bits, so the order blue, green, red of the
// saturation rule gives the same word as this.
template <class F> constexpr std::uint32_t Saturate(std::uint32_t v) {
    const auto all = [](bool b) { return 0u - static_cast<std::uint32_t>(b); };
    return v | (F::blueMax & all((v & F::blueOverflow) != 0)) | (F::greenMax & all((v & F::greenOverflow) != 0)) |
           (F::redMax & all((v & F::redOverflow) != 0));
}

// Doubling sets a field's lowest overflow bit exactly when the channel passes its maximum.
template <class F> void DrawLightenCheck(FxCall& call) {
    StencilRows(call, [](std::uint16_t, std::uint16_t dst) {
        return F::Pack(Saturate<F>(F::Spread(dst) << 1));
    }, F::format == 565 ? Bodies().check565 : Bodies().check555);
}

// With m ≤ 32 no product reaches the next field, and the bits the shift by 3 drops below a field
// lie outside every overflow mask.
template <class F> void DrawLightenVariable(FxCall& call) {
    StencilRows(call, [](std::uint16_t src, std::uint16_t dst) {
        const std::uint32_t s = src;
        const std::uint32_t m = (s >> F::redShift) - (s >> (F::redShift + 2)) + 8u;
        return F::Pack(Saturate<F>((F::Spread(dst) * m) >> 3));
    }, F::format == 565 ? Bodies().variable565 : Bodies().variable555);
}

} // namespace

const FxHandler kFxShadow{.prepare = FxPrepareLevelTerms, .draw = DrawShadow};
const FxHandler kFxLightenNoCheck{.draw = DrawLightenNoCheck};
const FxHandler kFxShadowHalf{.draw = DrawShadowHalf};
const FxHandler kFxLightenCheck565{.draw = DrawLightenCheck<Fmt565>};
const FxHandler kFxLightenCheck555{.draw = DrawLightenCheck<Fmt555>};
const FxHandler kFxLightenVariable565{.draw = DrawLightenVariable<Fmt565>};
const FxHandler kFxLightenVariable555{.draw = DrawLightenVariable<Fmt555>};

} // namespace fx
