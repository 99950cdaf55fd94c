// Lumora FX — the mode table: where mode numbers, title names and handlers meet. Dispatch, the
// demo's title, the tests and the benchmarks all read it.
#include <algorithm>
#include <array>

#include "fx_internal.h"

namespace fx {

namespace {

constexpr FxModeEntry kModes[] = {
    // mode, title name, 555 variant, handler
    {0, "BltFast", 0, &kFxCopyBltFast},
    {1, "Asm Blit", 1, nullptr},
    {4, "BlitFast + Passed Rectangle", 4, &kFxCopyBltFast},
    {5, "Asm Blit + Passed Rectangle", 5, &kFxCopyPairs},
    {10, "BltFast + Color Keying", 10, &kFxCopyBltFastKeyed},
    {12, "Asm Blit + Color Keying + RECTANGLE", 12, &kFxCopyKeyed},
    {13, "Asm Blit + Color Keying + ROTATE", 13, &kFxRotateKeyed},
    {14, "Alpha Blending + Color Keying + ROTATE", 140, &kFxRotateBlend565},
    {20, "Alpha Blending 50%", 20, &kFxBlendHalfPairs},
    {30, "Alpha Blending + Color Keying", 30, &kFxBlendSixteenLevels},
    {31, "Alpha Blending + Color Keying Using LUT", 310, &kFxBlendLut565},
    {32, "Alpha Blending + Color Keying 4 Levels", 32, &kFxBlendFourLevels},
    {33, "Alpha Blending + Color Keying Addition No Check", 33, &kFxBlendAdd},
    {34, "Alpha Blending + Color Keying 2 Imuls", 340, &kFxBlendMul565},
    {35, "Alpha Blending + Color Keying Addition + Check", 350, &kFxBlendAddSat565},
    {36, "Alpha Blending + Color Keying 2 Imuls 2 Alpha", 360, &kFxBlendTwoWeights565},
    {37, "Alpha Blending + 50%", 37, &kFxBlendHalfKeyed},
    {40, "Darken 50%", 40, &kFxDarkenHalf},
    {41, "Darken 75%", 41, &kFxDarkenQuarter},
    {50, "Darken 50%+ Color Keying", 50, &kFxDarkenQuarterKeyed},
    {51, "Darken Color Keying Using Imul", 510, &kFxDarkenMul565},
    {52, "Darken Color Keying Using Shift", 52, &kFxDarkenShift},
    {60, "Shadow", 60, &kFxShadow},
    {61, "Lighten No Check", 61, &kFxLightenNoCheck},
    {62, "Shadow 50%", 62, &kFxShadowHalf},
    {63, "Lighten Check", 630, &kFxLightenCheck565},
    {64, "Variable Lighten Check", 640, &kFxLightenVariable565},
    {70, "Replace Blue", 700, &kFxReplace565[0]},
    {71, "Replace Green", 710, &kFxReplace565[1]},
    {72, "Replace Red", 720, &kFxReplace565[2]},
    {73, "Replace Blue Green", 730, &kFxReplace565[3]},
    {74, "Replace Blue Red", 740, &kFxReplace565[4]},
    {75, "Replace Red Green", 750, &kFxReplace565[5]},
    {76, "Replace Greyscale", 760, &kFxReplace565[6]},
    {77, "Replace Orange", 770, &kFxReplace565[7]},
    // The 555 variants: valid numbers in their own right, without a title name.
    {140, nullptr, 140, &kFxRotateBlend555},
    {310, nullptr, 310, &kFxBlendLut555},
    {340, nullptr, 340, &kFxBlendMul555},
    {350, nullptr, 350, &kFxBlendAddSat555},
    {360, nullptr, 360, &kFxBlendTwoWeights555},
    {510, nullptr, 510, &kFxDarkenMul555},
    {630, nullptr, 630, &kFxLightenCheck555},
    {640, nullptr, 640, &kFxLightenVariable555},
    {700, nullptr, 700, &kFxReplace555[0]},
    {710, nullptr, 710, &kFxReplace555[1]},
    {720, nullptr, 720, &kFxReplace555[2]},
    {730, nullptr, 730, &kFxReplace555[3]},
    {740, nullptr, 740, &kFxReplace555[4]},
    {750, nullptr, 750, &kFxReplace555[5]},
    {760, nullptr, 760, &kFxReplace555[6]},
    {770, nullptr, 770, &kFxReplace555[7]},
};

constexpr bool Ascending() {
    for (std::size_t i = 1; i < std::size(kModes); ++i)
        if (kModes[i - 1].mode >= kModes[i].mode) return false;
    return true;
}
static_assert(Ascending(), "the mode table is searched by bisection");

} // namespace

std::span<const FxModeEntry> FxModes() { return kModes; }

const FxModeEntry* FxModeFind(FxMode mode) {
    const auto* it = std::lower_bound(std::begin(kModes), std::end(kModes), mode,
                                      [](const FxModeEntry& e, FxMode m) { return e.mode < m; });
    return (it != std::end(kModes) && it->mode == mode) ? it : nullptr;
}

const char* FxModeName(FxMode mode) {
    const FxModeEntry* e = FxModeFind(mode);
    return e ? e->name : nullptr;
}

} // namespace fx
