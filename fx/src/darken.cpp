// Lumora FX — darken family: a darkened copy of the source; the destination's old value never
// enters the result.
//
//   40   d = (s >> 1) & halfMask       every channel halved, pair walk, no key
//   41   d = (s >> 2) & quarterMask    every channel quartered, pair walk, no key
//   50   d = (s >> 2) & quarterMask    as 41, one pixel at a time, keyed
//   51   d = pack((spread(s) × L) >> 5)   c' = floor(c × L / 32), L the unhalved level, keyed
//        (510 is the 555 instance)
//   52   d = s − share(s)              c' = c − c/2·b3 − c/4·b2 − c/8·b1 − c/16·b0 of the level
//        terms that DDFxSetLevel(L) chose for the effective level L, keyed
//
// Keyed modes compare all 16 bits of the source with colorKey; a key pixel neither reads nor
// writes the destination. Rounding is always down.
//
// Rules where a caller's values do not fit:
//  - Modes 51 / 510 refuse a level outside 0..32 with DDERR_INVALIDPARAMS before anything is
//    locked: nothing is drawn (the spread layout has room for products up to c × 32 only).
//  - Mode 52 at an effective level outside 0..16 darkens with the level terms the previous
//    DDFxSetLevel call left (DDFxSetLevel ignores such levels).
#include "fx_internal.h"
#include "fx_simd.h"

namespace fx {

namespace {

// ---- pair walk (40, 41) ------------------------------------------------------------------
//
// One row: an odd first pixel alone; then, if the destination is 2 past a 4-byte boundary, one
// pixel alone and one owed at the end; the pairs in between go as 32-bit words (left pixel in
// the low half) with every store 4-byte aligned. Each pixel of the row is written once, nothing
// beyond it. A pair is darkened with the same shift and the whole 32-bit mask, a single pixel
// with its low half.
template <int Shift> void PairWalk(FxCall& call, std::uint32_t mask, FxRowBody body) {
    const std::uint32_t mask16 = mask & 0xFFFFu;
    const auto row = [mask, mask16](const std::uint16_t* sp, std::uint16_t* dp, std::int32_t w) {
        const auto* s = reinterpret_cast<const std::uint8_t*>(sp);
        auto* d = reinterpret_cast<std::uint8_t*>(dp);
        auto single = [mask16](const std::uint8_t* from, std::uint8_t* to) {
            FxStore16(to, static_cast<std::uint16_t>((static_cast<std::uint32_t>(FxLoad16(from)) >> Shift) & mask16));
        };
        if (w & 1) {
            single(s, d);
            s += 2;
            d += 2;
        }
        std::int32_t pairs = w / 2;
        bool owed = false;
        if (pairs > 0 && (reinterpret_cast<std::uintptr_t>(d) & 2u) != 0) {
            single(s, d);
            s += 2;
            d += 2;
            --pairs;
            owed = true;
        }
        for (std::int32_t i = 0; i < pairs; ++i)
            FxStore32(d + 4 * i, (FxLoad32(s + 4 * i) >> Shift) & mask);
        if (owed) single(s + 4 * pairs, d + 4 * pairs);
    };
    const FxRowTerms t{.mask = {static_cast<std::uint16_t>(mask16)}};
    FxForEachRow(call, [&](const std::uint16_t* s, std::uint16_t* d, std::int32_t w) { FxRunRow(body, t, s, d, w, row); });
}

void DrawHalf(FxCall& call) { PairWalk<1>(call, fxState.halfMask, FxActiveBodies().darken->half); }
void DrawQuarter(FxCall& call) { PairWalk<2>(call, fxState.quarterMask, FxActiveBodies().darken->quarter); }

// ---- keyed single-pixel modes (50, 51, 52) --------------------------------------------------

// Runs op(s) for every source pixel that is not the key and stores the result.
// The vector body (null on the scalar path) takes t.key = colorKey and the rest of t as given.
template <class Op> void KeyedRows(FxCall& call, Op op, FxRowBody body, FxRowTerms t = {}) {
    const std::uint16_t key = fxState.colorKey;
    const auto row = [key, op](const std::uint16_t* s, std::uint16_t* d, std::int32_t w) {
        for (std::int32_t i = 0; i < w; ++i) {
            const std::uint16_t p = s[i];
            if (p != key) d[i] = op(p);
        }
    };
    t.key = key;
    FxForEachRow(call, [&](const std::uint16_t* s, std::uint16_t* d, std::int32_t w) { FxRunRow(body, t, s, d, w, row); });
}

void DrawQuarterKeyed(FxCall& call) {
    const std::uint32_t mask = fxState.quarterMask & 0xFFFFu;
    KeyedRows(call, [mask](std::uint16_t p) { return static_cast<std::uint16_t>((std::uint32_t{p} >> 2) & mask); },
              FxActiveBodies().darken->quarterKeyed, FxRowTerms{.mask = {static_cast<std::uint16_t>(mask)}});
}

HRESULT PrepareMul(FxCall& call) {
    return (call.level < 0 || call.level > 32) ? DDERR_INVALIDPARAMS : DD_OK;
}

// spread 565: ......BBBBB.....GGGGGG.....RRRRR; × L (≤ 32) keeps each product below the next
// field, >> 5 divides every channel by 32 at once. The 555 pack writes bit 15 as 0.
template <class F> void DrawMul(FxCall& call) {
    const auto level = static_cast<std::uint32_t>(call.level);
    const FxDarkenBodies& b = *FxActiveBodies().darken;
    KeyedRows(call, [level](std::uint16_t p) { return F::Pack((F::Spread(p) * level) >> 5); },
              F::format == 565 ? b.mul565 : b.mul555, FxRowTerms{.level = static_cast<std::uint16_t>(level)});
}

// share(s) never exceeds any channel of s, so the subtraction borrows across no channel; 555
// bit 15 passes through (no level term reaches it).
void DrawShift(FxCall& call) {
    const FxLevelShare share = FxCurrentShare();
    const FxRowTerms terms{.mask = {share.half, share.quarter, share.eighth, share.sixteenth}};
    KeyedRows(call, [share](std::uint16_t p) { return static_cast<std::uint16_t>(p - share(p)); },
              FxActiveBodies().darken->shares[FxTermSet(terms)], terms);
}

} // namespace

const FxHandler kFxDarkenHalf{.draw = DrawHalf};
const FxHandler kFxDarkenQuarter{.draw = DrawQuarter};
const FxHandler kFxDarkenQuarterKeyed{.draw = DrawQuarterKeyed};
const FxHandler kFxDarkenMul565{.prepare = PrepareMul, .draw = DrawMul<Fmt565>};
const FxHandler kFxDarkenMul555{.prepare = PrepareMul, .draw = DrawMul<Fmt555>};
const FxHandler kFxDarkenShift{.prepare = FxPrepareLevelTerms, .draw = DrawShift};

} // namespace fx
