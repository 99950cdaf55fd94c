// Lumora FX — the effect modes by name: fx::Mode, whose values are the classic mode numbers
// (DDFxBltArgs::mode takes them as they are). What each mode draws and what its level means is
// listed beside its name in fx/fx_names.h; the title names of the demo stay in the mode table
// (FxModeName).
#pragma once

#include <cstdint>

#include "fx/fx_names.h"

namespace fx {

#define FX_MODE_ENUMERATOR(name, cname, number) name = number,
enum class Mode : std::int32_t { FX_MODE_LIST(FX_MODE_ENUMERATOR) };
#undef FX_MODE_ENUMERATOR

// The classic number of a mode.
constexpr std::int32_t FxModeNumber(Mode mode) {
    return static_cast<std::int32_t>(mode);
}

} // namespace fx
