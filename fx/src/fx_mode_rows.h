// Lumora FX — the rows of the mode table as the library writes them (fx_modes.cpp makes the
// table of them), and what a build draws of them: LUMORA_FX_MODES (a CMake option: fx::Mode names,
// e.g. "KeyedCopy;BlendHalf") keeps the pixel loops of the named modes and of the numbers they run
// as, and leaves every other mode's out of the link; the table keeps every row and fact, and a call
// of a mode left out is refused (FxResult::NotBuilt, DDERR_UNSUPPORTED). The copies (5, 12), which
// the driver modes' view calls and MemorySurface use, are always built. Unset: every mode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "fx/modes.h"
#include "fx_internal.h"

namespace fx::rows {

// One mode number as the table below writes it; Entry() adds what follows from it.
struct Row {
    Mode mode;
    const char* title = nullptr; // the demo's title text
    FxFamily family = FxFamily::None;
    FxLevelRule levelRule = FxLevelRule::Halved;
    std::uint16_t flags = 0;
    // The number it runs as in a 555 set-up; itself where one loop serves both formats. Every other
    // set-up (565 byte-swapped too) runs it as itself.
    Mode in555 = kItself;
    // A 555 variant: a number in its own right, without a title, that runs the 555 arithmetic in
    // every set-up; its level is halved (only the named numbers 14, 31, 34, 36, 51 keep theirs).
    FxFormat arithmetic = FxFormat::None;
    FxKernel kernel = FxKernel::None;
    FxTerms terms = FxTerms::None;
    FxCheck check = FxCheck::None;
    FxLevelUse level{};
    FxLevelUse destLevel{};

    static constexpr Mode kItself = static_cast<Mode>(-1);
};

// The weights in 32nds and the level terms: the effective values a view call takes.
inline constexpr std::int32_t kWeightMax = 32;
inline constexpr std::int32_t kTermsMax = 16;
inline constexpr std::uint16_t kReplace = kFxModeKeyed | kFxModeSetsLowLevel;
inline constexpr std::uint16_t kReplace555 = kFxModeKeyed | kFxModeReadsLowLevel;
inline constexpr const char* kReplaceLevel = "in a 555 set-up, level/2 below 8 halves the brightness";
inline constexpr FxLevelUse kSourceWeight{"source weight in 32nds", kWeightMax};
inline constexpr FxLevelUse kDestWeight{"destination weight in 32nds", kWeightMax};

using enum FxFamily;
using enum FxLevelRule;

inline constexpr Row kRows[] = {
    // copies
    {.mode = Mode::DriverCopy, .title = "BltFast", .family = Copy, .kernel = FxKernel::BltFast},
    {.mode = Mode::NoDraw, .title = "Asm Blit"},
    {.mode = Mode::DriverCopyRect,
     .title = "BlitFast + Passed Rectangle",
     .family = Copy,
     .kernel = FxKernel::BltFast},
    {.mode = Mode::Copy, .title = "Asm Blit + Passed Rectangle", .family = Copy, .kernel = FxKernel::Copy},
    {.mode = Mode::DriverKeyedCopy,
     .title = "BltFast + Color Keying",
     .family = KeyedCopy,
     .flags = kFxModeKeyed,
     .kernel = FxKernel::BltFast},
    {.mode = Mode::KeyedCopy,
     .title = "Asm Blit + Color Keying + RECTANGLE",
     .family = KeyedCopy,
     .flags = kFxModeKeyed,
     .kernel = FxKernel::CopyKeyed},
    // rotation
    {.mode = Mode::RotateKeyed,
     .title = "Asm Blit + Color Keying + ROTATE",
     .family = KeyedCopy,
     .flags = kFxModeKeyed | kFxModeStepLimit,
     .kernel = FxKernel::CopyKeyed,
     .check = FxCheck::Rotate},
    {.mode = Mode::RotateBlend,
     .title = "Alpha Blending + Color Keying + ROTATE",
     .family = KeyedCopy,
     .levelRule = AsPassed,
     .flags = kFxModeKeyed | kFxModeStepLimit,
     .in555 = Mode::RotateBlend555,
     .kernel = FxKernel::TwoWeights,
     .check = FxCheck::Rotate,
     .level = kSourceWeight,
     .destLevel = kDestWeight},
    // alpha blends
    {.mode = Mode::BlendHalf,
     .title = "Alpha Blending 50%",
     .family = HalfBlend,
     .kernel = FxKernel::Half,
     .terms = FxTerms::Half},
    {.mode = Mode::BlendLevels16,
     .title = "Alpha Blending + Color Keying",
     .family = Blend,
     .levelRule = HalvedTerms,
     .flags = kFxModeKeyed | kFxModeNoOpAtLevel16,
     .kernel = FxKernel::Levels,
     .terms = FxTerms::Levels,
     .level = {"destination weight in sixteenths (16 draws nothing)", kTermsMax}},
    {.mode = Mode::BlendLut,
     .title = "Alpha Blending + Color Keying Using LUT",
     .family = Blend,
     .levelRule = AsPassed,
     .flags = kFxModeKeyed,
     .in555 = Mode::BlendLut555,
     .kernel = FxKernel::Lut,
     .check = FxCheck::LevelAndLut,
     .level = kDestWeight},
    {.mode = Mode::BlendLevels4,
     .title = "Alpha Blending + Color Keying 4 Levels",
     .family = Blend,
     .levelRule = HalvedTerms,
     .flags = kFxModeKeyed,
     .kernel = FxKernel::Levels,
     .terms = FxTerms::LevelsTwo,
     .level = {"destination weight in sixteenths, its bits 8 and 4 only", kTermsMax}},
    {.mode = Mode::AddUnchecked,
     .title = "Alpha Blending + Color Keying Addition No Check",
     .family = Blend,
     .flags = kFxModeKeyed,
     .kernel = FxKernel::Add},
    {.mode = Mode::BlendMul,
     .title = "Alpha Blending + Color Keying 2 Imuls",
     .family = Blend,
     .levelRule = AsPassed,
     .flags = kFxModeKeyed,
     .in555 = Mode::BlendMul555,
     .kernel = FxKernel::Mul,
     .check = FxCheck::Level,
     .level = kSourceWeight},
    {.mode = Mode::AddSaturated,
     .title = "Alpha Blending + Color Keying Addition + Check",
     .family = Blend,
     .flags = kFxModeKeyed,
     .in555 = Mode::AddSaturated555,
     .kernel = FxKernel::AddSat},
    {.mode = Mode::BlendTwoWeights,
     .title = "Alpha Blending + Color Keying 2 Imuls 2 Alpha",
     .family = Blend,
     .levelRule = AsPassed,
     .flags = kFxModeKeyed,
     .in555 = Mode::BlendTwoWeights555,
     .kernel = FxKernel::TwoWeights,
     .check = FxCheck::LevelAndDest,
     .level = kSourceWeight,
     .destLevel = kDestWeight},
    {.mode = Mode::BlendHalfKeyed,
     .title = "Alpha Blending + 50%",
     .family = Blend,
     .flags = kFxModeKeyed,
     .kernel = FxKernel::HalfKeyed,
     .terms = FxTerms::Half},
    // darken
    {.mode = Mode::Darken50,
     .title = "Darken 50%",
     .family = Darken,
     .kernel = FxKernel::DarkenHalf,
     .terms = FxTerms::Half},
    {.mode = Mode::Darken75,
     .title = "Darken 75%",
     .family = Darken,
     .kernel = FxKernel::DarkenQuarter,
     .terms = FxTerms::Quarter},
    {.mode = Mode::Darken75Keyed,
     .title = "Darken 50%+ Color Keying",
     .family = KeyedDarken,
     .flags = kFxModeKeyed,
     .kernel = FxKernel::DarkenQuarterKeyed,
     .terms = FxTerms::Quarter},
    {.mode = Mode::DarkenByLevel,
     .title = "Darken Color Keying Using Imul",
     .family = KeyedDarken,
     .levelRule = AsPassed,
     .flags = kFxModeKeyed,
     .in555 = Mode::DarkenByLevel555,
     .kernel = FxKernel::DarkenMul,
     .check = FxCheck::Level,
     .level = {"brightness in 32nds (0 black, 32 unchanged)", kWeightMax}},
    {.mode = Mode::DarkenLevels16,
     .title = "Darken Color Keying Using Shift",
     .family = KeyedDarken,
     .levelRule = HalvedTerms,
     .flags = kFxModeKeyed,
     .kernel = FxKernel::DarkenShares,
     .terms = FxTerms::Levels,
     .level = {"sixteenths taken off the source (0 unchanged)", kTermsMax}},
    // shadow and lighten
    {.mode = Mode::ShadowByLevel,
     .title = "Shadow",
     .family = ShadowLighten,
     .levelRule = HalvedTerms,
     .flags = kFxModeKeyed,
     .kernel = FxKernel::Shadow,
     .terms = FxTerms::Levels,
     .level = {"sixteenths taken off the destination under the sprite", kTermsMax}},
    {.mode = Mode::LightenUnchecked,
     .title = "Lighten No Check",
     .family = ShadowLighten,
     .flags = kFxModeKeyed,
     .kernel = FxKernel::LightenNoCheck,
     .terms = FxTerms::Half},
    {.mode = Mode::Shadow50,
     .title = "Shadow 50%",
     .family = ShadowLighten,
     .flags = kFxModeKeyed,
     .kernel = FxKernel::ShadowHalf,
     .terms = FxTerms::Half},
    {.mode = Mode::LightenDouble,
     .title = "Lighten Check",
     .family = ShadowLighten,
     .flags = kFxModeKeyed,
     .in555 = Mode::LightenDouble555,
     .kernel = FxKernel::LightenCheck},
    {.mode = Mode::LightenBySource,
     .title = "Variable Lighten Check",
     .family = ShadowLighten,
     .flags = kFxModeKeyed,
     .in555 = Mode::LightenBySource555,
     .kernel = FxKernel::LightenVariable},
    // colour replacement (78 and 79 only pass through the numbering: they record lowLevel and
    // become 780 and 790 in 555, numbers without a loop)
    {.mode = Mode::ReplaceBlue,
     .title = "Replace Blue",
     .family = Replace,
     .flags = kReplace,
     .in555 = Mode::ReplaceBlue555,
     .kernel = FxKernel::ReplaceBlue,
     .level = {kReplaceLevel}},
    {.mode = Mode::ReplaceGreen,
     .title = "Replace Green",
     .family = Replace,
     .flags = kReplace,
     .in555 = Mode::ReplaceGreen555,
     .kernel = FxKernel::ReplaceGreen,
     .level = {kReplaceLevel}},
    {.mode = Mode::ReplaceRed,
     .title = "Replace Red",
     .family = Replace,
     .flags = kReplace,
     .in555 = Mode::ReplaceRed555,
     .kernel = FxKernel::ReplaceRed,
     .level = {kReplaceLevel}},
    {.mode = Mode::ReplaceBlueGreen,
     .title = "Replace Blue Green",
     .family = Replace,
     .flags = kReplace,
     .in555 = Mode::ReplaceBlueGreen555,
     .kernel = FxKernel::ReplaceBlueGreen,
     .level = {kReplaceLevel}},
    {.mode = Mode::ReplaceBlueRed,
     .title = "Replace Blue Red",
     .family = Replace,
     .flags = kReplace,
     .in555 = Mode::ReplaceBlueRed555,
     .kernel = FxKernel::ReplaceBlueRed,
     .level = {kReplaceLevel}},
    {.mode = Mode::ReplaceRedGreen,
     .title = "Replace Red Green",
     .family = Replace,
     .flags = kReplace,
     .in555 = Mode::ReplaceRedGreen555,
     .kernel = FxKernel::ReplaceRedGreen,
     .level = {kReplaceLevel}},
    {.mode = Mode::ReplaceGrey,
     .title = "Replace Greyscale",
     .family = Replace,
     .flags = kReplace,
     .in555 = Mode::ReplaceGrey555,
     .kernel = FxKernel::ReplaceGrey,
     .level = {kReplaceLevel}},
    {.mode = Mode::ReplaceOrange,
     .title = "Replace Orange",
     .family = Replace,
     .flags = kReplace,
     .in555 = Mode::ReplaceOrange555,
     .kernel = FxKernel::ReplaceOrange,
     .level = {kReplaceLevel}},
    {.mode = Mode::NoDraw78,
     .flags = kFxModeSetsLowLevel,
     .in555 = static_cast<Mode>(780),
     .level = {"level/2 below 8 is recorded for a later 700..770 call"}},
    {.mode = Mode::NoDraw79,
     .flags = kFxModeSetsLowLevel,
     .in555 = static_cast<Mode>(790),
     .level = {"level/2 below 8 is recorded for a later 700..770 call"}},
    // the 555 variants
    // (without the step limit of 13 and 14)
    {.mode = Mode::RotateBlend555,
     .family = KeyedCopy,
     .flags = kFxModeKeyed,
     .arithmetic = FxFormat::Rgb555,
     .kernel = FxKernel::TwoWeights,
     .check = FxCheck::Rotate,
     .level = kSourceWeight,
     .destLevel = kDestWeight},
    {.mode = Mode::BlendLut555,
     .family = Blend,
     .flags = kFxModeKeyed,
     .arithmetic = FxFormat::Rgb555,
     .kernel = FxKernel::Lut,
     .check = FxCheck::LevelAndLut,
     .level = kDestWeight},
    {.mode = Mode::BlendMul555,
     .family = Blend,
     .flags = kFxModeKeyed,
     .arithmetic = FxFormat::Rgb555,
     .kernel = FxKernel::Mul,
     .check = FxCheck::Level,
     .level = kSourceWeight},
    {.mode = Mode::AddSaturated555,
     .family = Blend,
     .flags = kFxModeKeyed,
     .arithmetic = FxFormat::Rgb555,
     .kernel = FxKernel::AddSat},
    {.mode = Mode::BlendTwoWeights555,
     .family = Blend,
     .flags = kFxModeKeyed,
     .arithmetic = FxFormat::Rgb555,
     .kernel = FxKernel::TwoWeights,
     .check = FxCheck::LevelAndDest,
     .level = kSourceWeight,
     .destLevel = kDestWeight},
    {.mode = Mode::DarkenByLevel555,
     .family = KeyedDarken,
     .flags = kFxModeKeyed,
     .arithmetic = FxFormat::Rgb555,
     .kernel = FxKernel::DarkenMul,
     .check = FxCheck::Level,
     .level = {"brightness in 32nds (0 black, 32 unchanged)", kWeightMax}},
    {.mode = Mode::LightenDouble555,
     .family = ShadowLighten,
     .flags = kFxModeKeyed,
     .arithmetic = FxFormat::Rgb555,
     .kernel = FxKernel::LightenCheck},
    {.mode = Mode::LightenBySource555,
     .family = ShadowLighten,
     .flags = kFxModeKeyed,
     .arithmetic = FxFormat::Rgb555,
     .kernel = FxKernel::LightenVariable},
    {.mode = Mode::ReplaceBlue555,
     .family = Replace,
     .flags = kReplace555,
     .arithmetic = FxFormat::Rgb555,
     .kernel = FxKernel::ReplaceBlue},
    {.mode = Mode::ReplaceGreen555,
     .family = Replace,
     .flags = kReplace555,
     .arithmetic = FxFormat::Rgb555,
     .kernel = FxKernel::ReplaceGreen},
    {.mode = Mode::ReplaceRed555,
     .family = Replace,
     .flags = kReplace555,
     .arithmetic = FxFormat::Rgb555,
     .kernel = FxKernel::ReplaceRed},
    {.mode = Mode::ReplaceBlueGreen555,
     .family = Replace,
     .flags = kReplace555,
     .arithmetic = FxFormat::Rgb555,
     .kernel = FxKernel::ReplaceBlueGreen},
    {.mode = Mode::ReplaceBlueRed555,
     .family = Replace,
     .flags = kReplace555,
     .arithmetic = FxFormat::Rgb555,
     .kernel = FxKernel::ReplaceBlueRed},
    {.mode = Mode::ReplaceRedGreen555,
     .family = Replace,
     .flags = kReplace555,
     .arithmetic = FxFormat::Rgb555,
     .kernel = FxKernel::ReplaceRedGreen},
    {.mode = Mode::ReplaceGrey555,
     .family = Replace,
     .flags = kReplace555,
     .arithmetic = FxFormat::Rgb555,
     .kernel = FxKernel::ReplaceGrey},
    {.mode = Mode::ReplaceOrange555,
     .family = Replace,
     .flags = kReplace555,
     .arithmetic = FxFormat::Rgb555,
     .kernel = FxKernel::ReplaceOrange},
};

// ---- what this build draws ----------------------------------------------------------------------

#ifdef LUMORA_FX_MODES
namespace selection {
using enum Mode;
inline constexpr Mode kNamed[] = {LUMORA_FX_MODES};
} // namespace selection
constexpr bool Selected(Mode m) {
    for (Mode named : selection::kNamed)
        if (named == m) return true;
    return false;
}
#else
constexpr bool Selected(Mode) {
    return true;
}
#endif

// A row with a pixel loop of the library is built when its number is selected, when a selected
// number runs as it (in a 555 set-up), or when it is one of the copies.
constexpr bool Built(const Row& r) {
    if (r.kernel == FxKernel::None || r.kernel == FxKernel::BltFast) return true; // no loop of its own
    if ((r.kernel == FxKernel::Copy || r.kernel == FxKernel::CopyKeyed) && r.check != FxCheck::Rotate)
        return true;
    if (Selected(r.mode)) return true;
    for (const Row& s : kRows)
        if (Selected(s.mode) && s.in555 == r.mode) return true;
    return false;
}

// A kernel's bodies are built when a built row runs it.
constexpr bool KernelBuilt(FxKernel k) {
    for (const Row& r : kRows)
        if (r.kernel == k && Built(r)) return true;
    return false;
}

// Rotations are built when a built row rotates: otherwise the dispatch leaves the walk out.
constexpr bool RotationBuilt() {
    for (const Row& r : kRows)
        if (r.check == FxCheck::Rotate && Built(r)) return true;
    return false;
}

} // namespace fx::rows
