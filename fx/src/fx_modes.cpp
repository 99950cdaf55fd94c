// Lumora FX — the mode table: every fact of every mode number in one row. The prologue, the
// dispatch, the frame, the demo's keys and title, the gallery, the benchmarks and the tests all
// read it; nothing else in the library names a mode number.
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "fx/modes.h"
#include "fx/view.h"
#include "fx_internal.h"

namespace fx {

namespace {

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
constexpr std::int32_t kWeightMax = 32;
constexpr std::int32_t kTermsMax = 16;
constexpr std::uint16_t kReplace = kFxModeKeyed | kFxModeSetsLowLevel;
constexpr std::uint16_t kReplace555 = kFxModeKeyed | kFxModeReadsLowLevel;
constexpr const char* kReplaceLevel = "in a 555 set-up, level/2 below 8 halves the brightness";
constexpr FxLevelUse kSourceWeight{"source weight in 32nds", kWeightMax};
constexpr FxLevelUse kDestWeight{"destination weight in 32nds", kWeightMax};

using enum FxFamily;
using enum FxLevelRule;

constexpr Row kRows[] = {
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

// The rows are those of FX_MODE_LIST, one each, in its order (ascending numbers).
#define FX_LISTED_MODE(name, cname, number) Mode::name,
constexpr Mode kListed[] = {FX_MODE_LIST(FX_LISTED_MODE)};
#undef FX_LISTED_MODE
#define FX_LISTED_IDENTIFIER(name, cname, number) #name,
constexpr const char* kIdentifiers[] = {FX_MODE_LIST(FX_LISTED_IDENTIFIER)};
#undef FX_LISTED_IDENTIFIER
constexpr bool RowsFollowTheList() {
    if (std::size(kRows) != std::size(kListed)) return false;
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        if (kRows[i].mode != kListed[i]) return false;
        if (i > 0 && kListed[i - 1] >= kListed[i]) return false;
    }
    return true;
}
static_assert(RowsFollowTheList(), "one row per FX_MODE_LIST name, in its (ascending) order");

// The runsAs columns are in the order of kFxFormats.
static_assert(kFxFormatCount == 3 && kFxFormats[0] == FxFormat::Rgb565 && kFxFormats[1] == FxFormat::Rgb555 &&
              kFxFormats[2] == FxFormat::Rgb565Swapped);

constexpr FxModeEntry Entry(const Row& r, const char* identifier) {
    const FxMode number = FxModeNumber(r.mode);
    const FxMode in555 = r.in555 == Row::kItself ? number : FxModeNumber(r.in555);
    return {.mode = number,
            .name = r.title,
            .identifier = identifier,
            .family = r.family,
            .levelRule = r.levelRule,
            .flags = r.flags,
            .runsAs = {number, in555, number},
            .format = r.arithmetic,
            .kernel = r.kernel,
            .terms = r.terms,
            .check = r.check,
            .level = r.level,
            .destLevel = r.destLevel};
}

constexpr auto kModes = [] {
    std::array<FxModeEntry, std::size(kRows)> entries{};
    for (std::size_t i = 0; i < std::size(kRows); ++i)
        entries[i] = Entry(kRows[i], kIdentifiers[i]);
    return entries;
}();

// A 555 number keeps the facts of the number that runs as it; lowLevel is recorded by one and read
// by the other.
constexpr bool VariantsMatch() {
    for (const FxModeEntry& e : kModes) {
        const FxMode as = e.runsAs[1];
        if (as == e.mode) continue;
        for (const FxModeEntry& v : kModes) {
            if (v.mode != as) continue;
            if (v.kernel != e.kernel || v.check != e.check || v.family != e.family ||
                v.format != FxFormat::Rgb555 || v.Has(kFxModeKeyed) != e.Has(kFxModeKeyed) ||
                v.level.max != e.level.max || v.destLevel.max != e.destLevel.max ||
                e.Has(kFxModeSetsLowLevel) != v.Has(kFxModeReadsLowLevel))
                return false;
        }
    }
    return true;
}
static_assert(VariantsMatch(), "a 555 variant is the same effect as its number");

// Every number up to the table's highest, mapped to its row's index + 1 (0: no row), made from the
// table by the compiler: a call finds its row with one load instead of a search.
static_assert(std::size(kModes) == kFxModeRowCount, "kFxModeRowCount is the table's size");

constexpr FxMode kHighestMode = kModes[std::size(kModes) - 1].mode;
constexpr auto kRowOf = [] {
    static_assert(std::size(kModes) < 255, "a row index fits a byte");
    std::array<std::uint8_t, kHighestMode + 1> rows{};
    for (std::size_t i = 0; i < std::size(kModes); ++i)
        rows[static_cast<std::size_t>(kModes[i].mode)] = static_cast<std::uint8_t>(i + 1);
    return rows;
}();

} // namespace

FxModeList FxModes() {
    return FxModeList{kModes.data(), kModes.size()};
}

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

namespace {
// The levels a view call takes as passed, from the effective range of the row: a halved level
// reaches max from 2 × max + 1.
void PassedRange(const FxLevelUse& use, bool halved, std::int32_t& min, std::int32_t& max) {
    if (!use.Limited()) {
        min = std::numeric_limits<std::int32_t>::min();
        max = std::numeric_limits<std::int32_t>::max();
        return;
    }
    min = 0;
    max = halved ? 2 * use.max + 1 : use.max;
}
} // namespace

FxResult FxModeInfo(Mode mode, FxModeFacts& facts) {
    const FxModeEntry* e = FxModeFind(FxModeNumber(mode));
    if (!e) return FxResult::Mode;
    FxModeFacts f;
    f.mode = mode;
    f.name = e->identifier;
    f.title = e->name;
    f.levelMeaning = e->level.meaning;
    PassedRange(e->level, e->levelRule != FxLevelRule::AsPassed, f.levelMin, f.levelMax);
    f.destLevelMeaning = e->destLevel.meaning;
    PassedRange(e->destLevel, false, f.destLevelMin, f.destLevelMax);
    f.format = e->format;
    f.draws = FxRowDraws(*e);
    f.keyed = e->Has(kFxModeKeyed);
    f.rotates = FxRowRotates(*e);
    facts = f;
    return FxResult::Ok;
}

bool FxModeEntry::Draws() const {
    return FxRowDraws(*this);
}
bool FxModeEntry::DrawnByDriver() const {
    return FxRowDrawnByDriver(*this);
}
bool FxModeEntry::Rotates() const {
    return FxRowRotates(*this);
}

} // namespace fx
