// Lumora FX — the scalar path's pair walks (modes 20, 40, 41).
//
// These walks are the modes' own definition: destination-aligned 32-bit pixel pairs, the left pixel
// in the low half, with the op's 16-bit mask doubled for the pair. On a pair the shift by n moves
// the right pixel's low bits into the top of the left one, and the doubled mask drops them. A
// swapped format turns both pixels of a pair native first (OrderPair).
#pragma once

#include <cstddef>
#include <cstdint>

#include "fx_kernels.h"

namespace fx::FX_PATH_NS {
namespace {

// Mode 20: a lone first pixel aligns the pairs, an odd pixel is left at the end.
template <class Op, bool Swapped> struct PairsFromAligned {
    static void Run(const FxRows& r, const FxRowTerms& t) {
        const std::uint32_t half = t.mask[0], half2 = half * 0x10001u;
        ForRows(r, [half, half2](const std::uint16_t* s16, std::uint16_t* d16, std::int32_t w) {
            const auto* s = reinterpret_cast<const std::uint8_t*>(s16);
            auto* d = reinterpret_cast<std::uint8_t*>(d16);
            const auto one = [half](const std::uint8_t* from, std::uint8_t* to) {
                const Word v = ((Order<Swapped>(Word{Load16(from)}) >> 1) & half) +
                               ((Order<Swapped>(Word{Load16(to)}) >> 1) & half);
                Store16(to, static_cast<std::uint16_t>(Order<Swapped>(v)));
            };
            std::int32_t i = 0;
            if ((reinterpret_cast<std::uintptr_t>(d) & 3u) != 0) {
                one(s, d);
                i = 1;
            }
            for (; i + 1 < w; i += 2) {
                const std::size_t at = 2 * static_cast<std::size_t>(i);
                Store32(d + at, OrderPair<Swapped>(((OrderPair<Swapped>(Load32(s + at)) >> 1) & half2) +
                                                   ((OrderPair<Swapped>(Load32(d + at)) >> 1) & half2)));
            }
            if (i < w) one(s + 2 * static_cast<std::size_t>(i), d + 2 * static_cast<std::size_t>(i));
        });
    }
};

// Modes 40, 41, d = (s >> Op::kShift) & mask: an odd first pixel alone; then, if the destination
// is 2 past a 4-byte boundary, one pixel alone and one owed at the end; the pairs in between with
// every store 4-byte aligned.
template <class Op, bool Swapped> struct PairsOddFirst {
    static void Run(const FxRows& r, const FxRowTerms& t) {
        constexpr int shift = Op::kShift;
        const std::uint32_t mask16 = t.mask[0], mask = mask16 * 0x10001u;
        ForRows(r, [mask, mask16](const std::uint16_t* sp, std::uint16_t* dp, std::int32_t w) {
            const auto* s = reinterpret_cast<const std::uint8_t*>(sp);
            auto* d = reinterpret_cast<std::uint8_t*>(dp);
            const auto one = [mask16](const std::uint8_t* from, std::uint8_t* to) {
                const Word v = (Order<Swapped>(Word{Load16(from)}) >> shift) & mask16;
                Store16(to, static_cast<std::uint16_t>(Order<Swapped>(v)));
            };
            if (w & 1) {
                one(s, d);
                s += 2;
                d += 2;
            }
            std::int32_t pairs = w / 2;
            bool owed = false;
            if (pairs > 0 && (reinterpret_cast<std::uintptr_t>(d) & 2u) != 0) {
                one(s, d);
                s += 2;
                d += 2;
                --pairs;
                owed = true;
            }
            for (std::int32_t i = 0; i < pairs; ++i)
                Store32(d + 4 * i,
                        OrderPair<Swapped>((OrderPair<Swapped>(Load32(s + 4 * i)) >> shift) & mask));
            if (owed) one(s + 4 * pairs, d + 4 * pairs);
        });
    }
};

} // namespace
} // namespace fx::FX_PATH_NS
