// Lumora FX — the mode table: every fact of every mode number in one row. The prologue, the
// dispatch, the frame, the demo's keys and title, the gallery, the benchmarks and the tests all
// read it; nothing else in the library names a mode number.
#include <array>
#include <cstddef>
#include <cstdint>

#include "fx_internal.h"

namespace fx {

namespace {

using enum FxFamily;
using K = FxKernel;
using T = FxTerms;
using C = FxCheck;

constexpr std::uint16_t kKeyed = kFxModeKeyed;
constexpr std::uint16_t kRotates = kFxModeKeyed | kFxModeRotates;

// The runsAs columns below are in the order of kFxFormats.
static_assert(kFxFormatCount == 3 && kFxFormats[0] == FxFormat::Rgb565 && kFxFormats[1] == FxFormat::Rgb555 &&
              kFxFormats[2] == FxFormat::Rgb565Swapped);

// A number of the classic numbering: in 555 it runs as `as555` (itself where one loop serves both
// formats), in every other format as itself (565 byte-swapped runs what 565 runs), with the
// arithmetic of the format set up.
constexpr FxModeEntry Mode(FxMode mode, const char* name, FxFamily family, FxLevelRule rule, std::uint16_t flags,
                           FxMode as555, K kernel, T terms = T::None, C check = C::None) {
    return {mode, name, family, rule, flags, {mode, as555, mode}, FxFormat::None, kernel != K::None, kernel, terms,
            check};
}
constexpr FxModeEntry Both(FxMode mode, const char* name, FxFamily family, FxLevelRule rule, std::uint16_t flags,
                           K kernel, T terms = T::None, C check = C::None) {
    return Mode(mode, name, family, rule, flags, mode, kernel, terms, check);
}
// A 555 variant: a number in its own right, without a title name, that runs the 555 arithmetic in
// every set-up; its level is halved (only the named numbers 14, 31, 34, 36, 51 keep theirs).
constexpr FxModeEntry Variant555(FxMode mode, FxFamily family, std::uint16_t flags, K kernel, T terms = T::None,
                                 C check = C::None) {
    return {mode,   nullptr, family,     FxLevelRule::Halved, static_cast<std::uint16_t>(flags | kFxModeFixedFormat),
            {mode, mode, mode}, FxFormat::Rgb555, true, kernel, terms, check};
}

constexpr auto kAsPassed = FxLevelRule::AsPassed;
constexpr auto kHalved = FxLevelRule::Halved;
constexpr auto kTerms = FxLevelRule::HalvedTerms;
constexpr std::uint16_t kReplace = kFxModeKeyed | kFxModeSetsLowLevel;
constexpr std::uint16_t kReplace555 = kFxModeKeyed | kFxModeReadsLowLevel;

constexpr FxModeEntry kModes[] = {
    // copies
    Both(0, "BltFast", Copy, kHalved, kFxModeDriver, K::BltFast),
    Both(1, "Asm Blit", None, kHalved, 0, K::None),
    Both(4, "BlitFast + Passed Rectangle", Copy, kHalved, kFxModeDriver, K::BltFast),
    Both(5, "Asm Blit + Passed Rectangle", Copy, kHalved, 0, K::Copy),
    Both(10, "BltFast + Color Keying", KeyedCopy, kHalved, kFxModeDriver | kKeyed, K::BltFast),
    Both(12, "Asm Blit + Color Keying + RECTANGLE", KeyedCopy, kHalved, kKeyed, K::CopyKeyed),
    // rotation
    Both(13, "Asm Blit + Color Keying + ROTATE", KeyedCopy, kHalved, kRotates | kFxModeStepLimit, K::CopyKeyed,
         T::None, C::Rotate),
    Mode(14, "Alpha Blending + Color Keying + ROTATE", KeyedCopy, kAsPassed, kRotates | kFxModeStepLimit, 140,
         K::TwoWeights, T::None, C::Rotate),
    // alpha blends
    Both(20, "Alpha Blending 50%", HalfBlend, kHalved, 0, K::Half, T::Half),
    Both(30, "Alpha Blending + Color Keying", Blend, kTerms, kKeyed | kFxModeNoOpAtLevel16, K::Levels, T::Levels),
    Mode(31, "Alpha Blending + Color Keying Using LUT", Blend, kAsPassed, kKeyed, 310, K::Lut, T::None,
         C::LevelAndLut),
    Both(32, "Alpha Blending + Color Keying 4 Levels", Blend, kTerms, kKeyed, K::Levels, T::LevelsTwo),
    Both(33, "Alpha Blending + Color Keying Addition No Check", Blend, kHalved, kKeyed, K::Add),
    Mode(34, "Alpha Blending + Color Keying 2 Imuls", Blend, kAsPassed, kKeyed, 340, K::Mul, T::None, C::Level),
    Mode(35, "Alpha Blending + Color Keying Addition + Check", Blend, kHalved, kKeyed, 350, K::AddSat),
    Mode(36, "Alpha Blending + Color Keying 2 Imuls 2 Alpha", Blend, kAsPassed, kKeyed, 360, K::TwoWeights, T::None,
         C::LevelAndDest),
    Both(37, "Alpha Blending + 50%", Blend, kHalved, kKeyed, K::HalfKeyed, T::Half),
    // darken
    Both(40, "Darken 50%", Darken, kHalved, 0, K::DarkenHalf, T::Half),
    Both(41, "Darken 75%", Darken, kHalved, 0, K::DarkenQuarter, T::Quarter),
    Both(50, "Darken 50%+ Color Keying", KeyedDarken, kHalved, kKeyed, K::DarkenQuarterKeyed, T::Quarter),
    Mode(51, "Darken Color Keying Using Imul", KeyedDarken, kAsPassed, kKeyed, 510, K::DarkenMul, T::None, C::Level),
    Both(52, "Darken Color Keying Using Shift", KeyedDarken, kTerms, kKeyed, K::DarkenShares, T::Levels),
    // shadow and lighten
    Both(60, "Shadow", ShadowLighten, kTerms, kKeyed, K::Shadow, T::Levels),
    Both(61, "Lighten No Check", ShadowLighten, kHalved, kKeyed, K::LightenNoCheck, T::Half),
    Both(62, "Shadow 50%", ShadowLighten, kHalved, kKeyed, K::ShadowHalf, T::Half),
    Mode(63, "Lighten Check", ShadowLighten, kHalved, kKeyed, 630, K::LightenCheck),
    Mode(64, "Variable Lighten Check", ShadowLighten, kHalved, kKeyed, 640, K::LightenVariable),
    // colour replacement (78 and 79 only pass through the numbering: they record lowLevel and
    // become 780 and 790 in 555, numbers without a loop)
    Mode(70, "Replace Blue", Replace, kHalved, kReplace, 700, K::ReplaceBlue),
    Mode(71, "Replace Green", Replace, kHalved, kReplace, 710, K::ReplaceGreen),
    Mode(72, "Replace Red", Replace, kHalved, kReplace, 720, K::ReplaceRed),
    Mode(73, "Replace Blue Green", Replace, kHalved, kReplace, 730, K::ReplaceBlueGreen),
    Mode(74, "Replace Blue Red", Replace, kHalved, kReplace, 740, K::ReplaceBlueRed),
    Mode(75, "Replace Red Green", Replace, kHalved, kReplace, 750, K::ReplaceRedGreen),
    Mode(76, "Replace Greyscale", Replace, kHalved, kReplace, 760, K::ReplaceGrey),
    Mode(77, "Replace Orange", Replace, kHalved, kReplace, 770, K::ReplaceOrange),
    Mode(78, nullptr, None, kHalved, kFxModeSetsLowLevel, 780, K::None),
    Mode(79, nullptr, None, kHalved, kFxModeSetsLowLevel, 790, K::None),
    // the 555 variants
    Variant555(140, KeyedCopy, kRotates, K::TwoWeights, T::None, C::Rotate),
    Variant555(310, Blend, kKeyed, K::Lut, T::None, C::LevelAndLut),
    Variant555(340, Blend, kKeyed, K::Mul, T::None, C::Level),
    Variant555(350, Blend, kKeyed, K::AddSat),
    Variant555(360, Blend, kKeyed, K::TwoWeights, T::None, C::LevelAndDest),
    Variant555(510, KeyedDarken, kKeyed, K::DarkenMul, T::None, C::Level),
    Variant555(630, ShadowLighten, kKeyed, K::LightenCheck),
    Variant555(640, ShadowLighten, kKeyed, K::LightenVariable),
    Variant555(700, Replace, kReplace555, K::ReplaceBlue),
    Variant555(710, Replace, kReplace555, K::ReplaceGreen),
    Variant555(720, Replace, kReplace555, K::ReplaceRed),
    Variant555(730, Replace, kReplace555, K::ReplaceBlueGreen),
    Variant555(740, Replace, kReplace555, K::ReplaceBlueRed),
    Variant555(750, Replace, kReplace555, K::ReplaceRedGreen),
    Variant555(760, Replace, kReplace555, K::ReplaceGrey),
    Variant555(770, Replace, kReplace555, K::ReplaceOrange),
};

constexpr bool Ascending() {
    for (std::size_t i = 1; i < std::size(kModes); ++i)
        if (kModes[i - 1].mode >= kModes[i].mode) return false;
    return true;
}
static_assert(Ascending(), "the mode table is in ascending order");

// Every number up to the table's highest, mapped to its row's index + 1 (0: no row), made from the
// table by the compiler: a call finds its row with one load instead of a search.
constexpr FxMode kHighestMode = kModes[std::size(kModes) - 1].mode;
constexpr auto kRowOf = [] {
    static_assert(std::size(kModes) < 255, "a row index fits a byte");
    std::array<std::uint8_t, kHighestMode + 1> rows{};
    for (std::size_t i = 0; i < std::size(kModes); ++i)
        rows[static_cast<std::size_t>(kModes[i].mode)] = static_cast<std::uint8_t>(i + 1);
    return rows;
}();

} // namespace

FxModeList FxModes() { return FxModeList{kModes, std::size(kModes)}; }

const FxModeEntry* FxModeFind(FxMode mode) {
    if (mode < 0 || mode > kHighestMode) return nullptr;
    const std::uint8_t row = kRowOf[static_cast<std::size_t>(mode)];
    return row ? &kModes[row - 1] : nullptr;
}

const char* FxModeName(FxMode mode) {
    const FxModeEntry* e = FxModeFind(mode);
    return e ? e->name : nullptr;
}

FxMode FxModeRunsAs(FxMode mode, FxFormat format) {
    const FxModeEntry* e = FxModeFind(mode);
    return e ? e->RunsAs(format) : mode;
}

std::int32_t FxEffectiveLevel(FxMode mode, std::int32_t level) {
    return FxEffectiveLevelOf(FxModeFind(mode), level);
}

} // namespace fx
