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
#include "fx_mode_rows.h"

namespace fx {

namespace {

using rows::kRows;
using rows::Row;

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
            .kernel = rows::Built(r) ? r.kernel : FxKernel::NotBuilt,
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

std::int32_t FxModeRow(FxMode mode) {
    if (mode < 0 || mode > kHighestMode) return -1;
    return static_cast<std::int32_t>(kRowOf[static_cast<std::size_t>(mode)]) - 1;
}

const FxModeEntry* FxModeFind(FxMode mode) {
    const std::int32_t row = FxModeRow(mode);
    return row >= 0 ? &kModes[static_cast<std::size_t>(row)] : nullptr;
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
