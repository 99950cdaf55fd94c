// Lumora FX — byte order. A driver of a byte-swapped format turns every pixel it loads native
// before an op sees it and every value an op gives back before it stores it: the same step both
// ways. It compares source pixels with the key as stored (FxRowTerms::key), before the step.
#pragma once

#include <cstdint>

namespace fx::FX_PATH_NS {
namespace {

template <bool Swapped, class W> inline W Order(W p) {
    if constexpr (Swapped)
        return SwapBytes(p);
    else
        return p;
}
template <bool Swapped> inline std::uint32_t OrderPair(std::uint32_t p) {
    if constexpr (Swapped)
        return SwapPairBytes(p);
    else
        return p;
}

} // namespace
} // namespace fx::FX_PATH_NS
