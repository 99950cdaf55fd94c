// Lumora FX — alpha blends that take the pixel apart: 31/310 by blendLut, 34/340, 35/350 and
// 36/360 in the spread layout. Each kernel is written once over the format traits; its 565 and 555
// instantiations are the two handlers of the mode table.
//
// Per channel, s and d the source and destination values, L the level, D the destLevel:
//   31  floor(L × d / 32) + floor((32 − L) × s / 32), from blendLut plane L (L weighs the destination)
//   34  S = (spread(s) × L) >> 5, D' = (spread(d) × (32 − L)) >> 5, pack(S + D'):
//       green, blue = floor((L × s + (32 − L) × d) / 32)  (the fractions below them add up first)
//       red         = floor(L × s / 32) + floor((32 − L) × d / 32)  (its fractions fall off)
//   35  min(s + d, max)
//   36  min(floor(L × s / 32) + floor(D × d / 32), max)
//
// Rules of this unit:
//  - All 16 bits of the source are compared with colorKey; under a key pixel the destination is
//    neither read nor written.
//  - Level range. Modes 31/310, 34/340 and 36/360 accept an effective level of 0..32 only, and mode
//    36/360 a destLevel of 0..32 only; anything else is refused with DDERR_INVALIDPARAMS before
//    either surface is locked: nothing is drawn and both surfaces are left untouched. (blendLut has
//    no plane beyond 32; in the spread layout a weight above 32, or a negative one, would spill a
//    product into the next channel.) Modes 35/350 take no level and accept any.
//  - Modes 31/310 refuse with DDERR_OUTOFMEMORY when blendLut does not exist (DDFxInit could not
//    allocate it, or was not called).
//  - The 555 handlers reached directly by number (310, 340, 350, 360 in a 565 set-up) compute in
//    555 throughout: masks and saturation come from the format traits, not from fxState.
//  - In 555, bit 15 of source and destination takes part only in the key test; every result has
//    bit 15 clear. Mode 31 (565) blends green at its top five bits: its lowest bit is always 0.
#include "fx_internal.h"
#include "fx_simd.h"

namespace fx {

namespace {

constexpr std::int32_t kMaxWeight = 32;

bool WeightInRange(std::int32_t w) { return w >= 0 && w <= kMaxWeight; }

HRESULT CheckLut(FxCall& c) {
    if (!WeightInRange(c.level)) return DDERR_INVALIDPARAMS;
    if (!fxState.blendLut) return DDERR_OUTOFMEMORY;
    return DD_OK;
}

HRESULT CheckLevel(FxCall& c) { return WeightInRange(c.level) ? DD_OK : DDERR_INVALIDPARAMS; }

// The vector body of a 565 / 555 pair for format F, on the current path.
template <class F> FxRowBody Body(FxRowBody FxMulBodies::*b565, FxRowBody FxMulBodies::*b555) {
    const FxMulBodies& m = *FxActiveBodies().mul;
    return F::format == 565 ? m.*b565 : m.*b555;
}

template <class Row> void RunRows(FxCall& c, FxRowBody body, const FxRowTerms& t, const Row& row) {
    FxForEachRow(c, [&](const std::uint16_t* s, std::uint16_t* d, std::int32_t w) { FxRunRow(body, t, s, d, w, row); });
}

HRESULT CheckTwoWeights(FxCall& c) {
    return WeightInRange(c.level) && WeightInRange(c.args.destLevel) ? DD_OK : DDERR_INVALIDPARAMS;
}

// Mode 31 / 310. blendLut takes 5-bit channels: red (p >> redShift) & 0x1F, blue p & 0x1F and
// green (p & greenMask) >> greenShift, which is the top five bits of 565's six-bit green (shift 6)
// and all of 555's (shift 5). The plane for the level is chosen once per call.
template <class F> void BlendLutRows(FxCall& c) {
    constexpr int greenShift = F::redShift - 5;
    const std::uint16_t* plane = fxState.blendLut.get() + static_cast<std::size_t>(c.level) * kBlendLevelSize;
    const std::uint16_t key = fxState.colorKey;
    const auto row = [plane, key](const std::uint16_t* s, std::uint16_t* d, std::int32_t w) {
        for (std::int32_t i = 0; i < w; ++i) {
            const std::uint32_t sp = s[i];
            if (sp == key) continue;
            const std::uint32_t dp = d[i];
            const std::uint32_t r = plane[((sp >> F::redShift) & 0x1Fu) * 32u + ((dp >> F::redShift) & 0x1Fu)];
            const std::uint32_t g = plane[((sp & F::greenMask) >> greenShift) * 32u + ((dp & F::greenMask) >> greenShift)];
            const std::uint32_t b = plane[(sp & 0x1Fu) * 32u + (dp & 0x1Fu)];
            d[i] = static_cast<std::uint16_t>((r << F::redShift) | (g << greenShift) | b);
        }
    };
    const FxRowTerms t{.key = key, .level = static_cast<std::uint16_t>(c.level), .plane = plane};
    RunRows(c, Body<F>(&FxMulBodies::lut565, &FxMulBodies::lut555), t, row);
}

// Mode 34 / 340. With weights of at most 32 a product stays inside its field and the carry room
// above it (31 × 32 < 2^10, 63 × 32 < 2^11), and the sum of the two weighted terms does not carry
// out of a field because the weights add up to 32.
template <class F> void BlendMulRows(FxCall& c) {
    const std::uint32_t ls = static_cast<std::uint32_t>(c.level);
    const std::uint32_t ld = static_cast<std::uint32_t>(kMaxWeight) - ls;
    const std::uint16_t key = fxState.colorKey;
    const auto row = [ls, ld, key](const std::uint16_t* s, std::uint16_t* d, std::int32_t w) {
        for (std::int32_t i = 0; i < w; ++i) {
            const std::uint32_t sp = s[i];
            if (sp == key) continue;
            const std::uint32_t v = ((F::Spread(sp) * ls) >> 5) + ((F::Spread(d[i]) * ld) >> 5);
            d[i] = F::Pack(v);
        }
    };
    const FxRowTerms t{.key = key, .level = static_cast<std::uint16_t>(ls)};
    RunRows(c, Body<F>(&FxMulBodies::mul565, &FxMulBodies::mul555), t, row);
}

// Mode 35 / 350: spread(s) + spread(d), each channel saturated at its maximum.
template <class F> void BlendAddSatRows(FxCall& c) {
    const std::uint16_t key = fxState.colorKey;
    const auto row = [key](const std::uint16_t* s, std::uint16_t* d, std::int32_t w) {
        for (std::int32_t i = 0; i < w; ++i) {
            const std::uint32_t sp = s[i];
            if (sp != key) d[i] = F::Pack(FxSaturate<F>(F::Spread(sp) + F::Spread(d[i])));
        }
    };
    const FxRowTerms t{.key = key};
    RunRows(c, Body<F>(&FxMulBodies::addSat565, &FxMulBodies::addSat555), t, row);
}

// Mode 36 / 360: each weighted term is masked back to the fields, so every channel is rounded down
// on its own; the sum (at most 62 per channel) fits the two carry bits and is saturated.
template <class F> void BlendMul2Rows(FxCall& c) {
    const std::uint32_t ls = static_cast<std::uint32_t>(c.level);
    const std::uint32_t ld = static_cast<std::uint32_t>(c.args.destLevel);
    const std::uint16_t key = fxState.colorKey;
    const auto row = [ls, ld, key](const std::uint16_t* s, std::uint16_t* d, std::int32_t w) {
        for (std::int32_t i = 0; i < w; ++i) {
            const std::uint32_t sp = s[i];
            if (sp == key) continue;
            const std::uint32_t v = (((F::Spread(sp) * ls) >> 5) & F::fields) + (((F::Spread(d[i]) * ld) >> 5) & F::fields);
            d[i] = F::Pack(FxSaturate<F>(v));
        }
    };
    const FxRowTerms t{.key = key, .level = static_cast<std::uint16_t>(ls), .destLevel = static_cast<std::uint16_t>(ld)};
    RunRows(c, Body<F>(&FxMulBodies::two565, &FxMulBodies::two555), t, row);
}

} // namespace

const FxHandler kFxBlendLut565{.prepare = CheckLut, .draw = BlendLutRows<Fmt565>};
const FxHandler kFxBlendLut555{.prepare = CheckLut, .draw = BlendLutRows<Fmt555>};
const FxHandler kFxBlendMul565{.prepare = CheckLevel, .draw = BlendMulRows<Fmt565>};
const FxHandler kFxBlendMul555{.prepare = CheckLevel, .draw = BlendMulRows<Fmt555>};
const FxHandler kFxBlendAddSat565{.draw = BlendAddSatRows<Fmt565>};
const FxHandler kFxBlendAddSat555{.draw = BlendAddSatRows<Fmt555>};
const FxHandler kFxBlendTwoWeights565{.prepare = CheckTwoWeights, .draw = BlendMul2Rows<Fmt565>};
const FxHandler kFxBlendTwoWeights555{.prepare = CheckTwoWeights, .draw = BlendMul2Rows<Fmt555>};

} // namespace fx
