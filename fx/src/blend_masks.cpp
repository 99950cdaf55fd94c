// Lumora FX — alpha blends by shifted masks: 20, 30, 32, 33, 37. One handler per mode serves both
// pixel formats: the masks come from fxState, set up by DDFxInit for the current format.
//
//   half(p)   = (p >> 1) & halfMask                                   every channel / 2, rounded down
//   share(p)  = ((p >> 1) & levelHalf) + ((p >> 2) & levelQuarter)
//             + ((p >> 3) & levelEighth) + ((p >> 4) & levelSixteenth)   about p × L / 16 per channel
//   share2(p) = ((p >> 1) & levelHalf) + ((p >> 2) & levelQuarter)
//
//   20  d = half(s) + half(d)            no key, destination-aligned 32-bit pairs
//   30  d = s − share(s) + share(d)      keyed, effective level L (weight of the destination, /16)
//   32  d = s − share2(s) + share2(d)    keyed, only bits 3 and 2 of L count
//   33  d = (s + d) mod 65536            keyed, channels carry into each other; no check
//   37  d = half(s) + half(d)            keyed, one pixel at a time
//
// Rules of this unit:
//  - Keyed modes compare all 16 bits of the source with colorKey; under a key pixel the destination
//    is neither read nor written. In 555 a source that differs from the key only in bit 15 is drawn.
//  - Modes 30 and 32 call DDFxSetLevel with the effective level before the locks. An effective level
//    outside 0..16 leaves the level terms as the previous DDFxSetLevel call set them, and the blend
//    uses those (16 acts as 15). Mode 30 at effective level 16 never gets here: the prologue ends it.
//  - In 555, bit 15 of the source passes through modes 30 and 32 unchanged (the masks keep it out of
//    the shares), modes 20 and 37 clear it, mode 33 lets the red sum carry into it.
#include "fx_internal.h"
#include "fx_simd.h"

namespace fx {

namespace {

// Mode 20. The pair formula is the single-pixel one on 32 bits: the doubled halfMask also drops the
// bit that the right pixel's lowest bit shifts into the top of the left one.
void BlendHalfPairs(FxCall& c) {
    const std::uint32_t half2 = fxState.halfMask;
    const std::uint32_t half = half2 & 0xFFFFu;
    const auto row = [half, half2](const std::uint16_t* s16, std::uint16_t* d16, std::int32_t w) {
        const auto* s = reinterpret_cast<const std::uint8_t*>(s16);
        auto* d = reinterpret_cast<std::uint8_t*>(d16);
        std::int32_t i = 0;
        if ((reinterpret_cast<std::uintptr_t>(d) & 3u) != 0) { // a lone first pixel aligns the pairs
            FxStore16(d, static_cast<std::uint16_t>(((FxLoad16(s) >> 1) & half) + ((FxLoad16(d) >> 1) & half)));
            i = 1;
        }
        for (; i + 1 < w; i += 2) {
            const std::size_t at = 2 * static_cast<std::size_t>(i);
            FxStore32(d + at, ((FxLoad32(s + at) >> 1) & half2) + ((FxLoad32(d + at) >> 1) & half2));
        }
        if (i < w) { // the odd pixel left at the end
            const std::size_t at = 2 * static_cast<std::size_t>(i);
            FxStore16(d + at, static_cast<std::uint16_t>(((FxLoad16(s + at) >> 1) & half) +
                                                         ((FxLoad16(d + at) >> 1) & half)));
        }
    };
    const FxRowTerms t{.mask = {static_cast<std::uint16_t>(half)}};
    const FxRowBody body = FxActiveBodies().masks->half;
    FxForEachRow(c, [&](const std::uint16_t* s, std::uint16_t* d, std::int32_t w) { FxRunRow(body, t, s, d, w, row); });
}

// Modes 30 (four terms) and 32 (the half and quarter terms only). Per channel the share never
// exceeds the channel, and s − share(s) + share(d) never leaves 0..max, so no borrow or carry
// crosses a channel and the whole-pixel arithmetic is the per-channel one.
template <bool FourTerms> void BlendLevelRows(FxCall& c) {
    const FxLevelShare share = FxCurrentShare(FourTerms);
    const std::uint16_t key = fxState.colorKey;
    const auto row = [=](const std::uint16_t* s, std::uint16_t* d, std::int32_t w) {
        for (std::int32_t i = 0; i < w; ++i) {
            const std::uint32_t sp = s[i];
            if (sp == key) continue;
            d[i] = static_cast<std::uint16_t>(sp - share(sp) + share(d[i]));
        }
    };
    const FxRowTerms t{.key = key, .mask = {share.half, share.quarter, share.eighth, share.sixteenth}};
    const FxRowBody body = FxActiveBodies().masks->levels[FxTermSet(t)];
    FxForEachRow(c, [&](const std::uint16_t* s, std::uint16_t* d, std::int32_t w) { FxRunRow(body, t, s, d, w, row); });
}

// Mode 33: a plain 16-bit sum, carries running from blue into green and from green into red.
void BlendAddRows(FxCall& c) {
    const std::uint16_t key = fxState.colorKey;
    const auto row = [key](const std::uint16_t* s, std::uint16_t* d, std::int32_t w) {
        for (std::int32_t i = 0; i < w; ++i) {
            const std::uint16_t sp = s[i];
            if (sp != key) d[i] = static_cast<std::uint16_t>(sp + d[i]);
        }
    };
    const FxRowTerms t{.key = key};
    const FxRowBody body = FxActiveBodies().masks->add;
    FxForEachRow(c, [&](const std::uint16_t* s, std::uint16_t* d, std::int32_t w) { FxRunRow(body, t, s, d, w, row); });
}

// Mode 37: mode 20's value, one pixel at a time, after the key test.
void BlendHalfKeyedRows(FxCall& c) {
    const std::uint32_t half = fxState.halfMask & 0xFFFFu;
    const std::uint16_t key = fxState.colorKey;
    const auto row = [half, key](const std::uint16_t* s, std::uint16_t* d, std::int32_t w) {
        for (std::int32_t i = 0; i < w; ++i) {
            const std::uint32_t sp = s[i];
            if (sp != key) d[i] = static_cast<std::uint16_t>(((sp >> 1) & half) + ((std::uint32_t{d[i]} >> 1) & half));
        }
    };
    const FxRowTerms t{.key = key, .mask = {static_cast<std::uint16_t>(half)}};
    const FxRowBody body = FxActiveBodies().masks->halfKeyed;
    FxForEachRow(c, [&](const std::uint16_t* s, std::uint16_t* d, std::int32_t w) { FxRunRow(body, t, s, d, w, row); });
}

} // namespace

const FxHandler kFxBlendHalfPairs{.draw = BlendHalfPairs};
const FxHandler kFxBlendSixteenLevels{.prepare = FxPrepareLevelTerms, .draw = BlendLevelRows<true>};
const FxHandler kFxBlendFourLevels{.prepare = FxPrepareLevelTerms, .draw = BlendLevelRows<false>};
const FxHandler kFxBlendAdd{.draw = BlendAddRows};
const FxHandler kFxBlendHalfKeyed{.draw = BlendHalfKeyedRows};

} // namespace fx
