// Lumora FX — channel arithmetic the ops share, built from the primitives of the path's
// instruction-set file for the word and (on a vector path) the vector: products shifted down,
// saturated channel sums and the level terms' shares.
#pragma once

#include <cstdint>

#include "fx_kernels.h"

namespace fx::FX_PATH_NS {
namespace {

// floor((x & Mask) × l / 2^N) of 16-bit x and a level l of 0..32, Mask one channel's bits in place
// (its value times 32 below 2^16): a word multiplies and shifts; a vector takes the high half of
// (x & Mask) × (l << (16 − N)), so l << (16 − N) must stay below 2^16 (the factor is the same for
// every pixel, so the compiler makes it once, outside the loop), unless its instruction-set file
// has a form of its own (FX_VEC_OWN_CHANNEL_PRODUCT: ChannelProduct<N, Mask>).
template <int N, std::uint16_t Mask> inline Word MulShift(Word x, std::uint16_t l) {
    return ((x & Mask) * l) >> N;
}
#if FX_VEC_BYTES > 0
template <int N, std::uint16_t Mask> inline V MulShift(V x, std::uint16_t l) {
    static_assert(N <= 16 && Mask != 0);
#if defined(FX_VEC_OWN_CHANNEL_PRODUCT)
    return ChannelProduct<N, Mask>(x, l);
#else
    return MulHi(x & Mask, Splat<V>(static_cast<std::uint32_t>(l) << (16 - N)));
#endif
}
#endif

// min(a + b, Max) of two channel values kept in place (a, b <= Max, the channel's mask): a channel
// whose doubled mask passes 16 bits (565's red) saturates the lane first, the others cannot wrap.
template <std::uint32_t Max, class W> inline W SatSum(W a, W b) {
    static_assert(Max <= 0xFFFFu);
    if constexpr (2 * Max <= 0xFFFFu)
        return MinU(a + b, Splat<W>(Max));
    else
        return MinU(AddSat(a, b), Splat<W>(Max));
}

// The level terms: share(p) = Σ (p >> k) & term_k over the terms in Set (bit k − 1: term k); the
// others are 0.
template <unsigned Set> struct Shares {
    std::uint16_t m[4];
    explicit Shares(const FxRowTerms& t) : m{t.mask[0], t.mask[1], t.mask[2], t.mask[3]} {}
    template <class W> W operator()(W p) const {
        W r{};
        if constexpr ((Set & 1u) != 0) r += (p >> 1) & Splat<W>(m[0]);
        if constexpr ((Set & 2u) != 0) r += (p >> 2) & Splat<W>(m[1]);
        if constexpr ((Set & 4u) != 0) r += (p >> 3) & Splat<W>(m[2]);
        if constexpr ((Set & 8u) != 0) r += (p >> 4) & Splat<W>(m[3]);
        return r;
    }
};

} // namespace
} // namespace fx::FX_PATH_NS
