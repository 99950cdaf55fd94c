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

// The walks' accesses. Rows start on even addresses (views refuse others, and every other driver
// reads the rows as 16-bit words), so a pixel is 2-aligned, a source pair too and a destination
// pair 4-aligned once the walk has aligned it. Processors without unaligned access (Cortex-M0+,
// RISC-V) are told so and load halfwords and words instead of single bytes; elsewhere the plain
// forms stay (with the alignment told, gcc no longer vectorises the x86-64 pair loops).
#if (defined(__arm__) && !defined(__ARM_FEATURE_UNALIGNED)) || defined(__riscv)
template <int Align, class P> [[gnu::always_inline]] inline P* Aligned(P* p) {
    return static_cast<P*>(__builtin_assume_aligned(p, Align));
}
#else
template <int Align, class P> [[gnu::always_inline]] inline P* Aligned(P* p) {
    return p;
}
#endif
[[gnu::always_inline]] inline Word LoadPixel(const std::uint8_t* p) {
    return Load16(Aligned<2>(p));
}
[[gnu::always_inline]] inline void StorePixel(std::uint8_t* p, Word v) {
    Store16(Aligned<2>(p), static_cast<std::uint16_t>(v));
}
template <int Align> [[gnu::always_inline]] inline std::uint32_t LoadPair(const std::uint8_t* p) {
    return Load32(Aligned<Align>(p));
}
[[gnu::always_inline]] inline void StoreAlignedPair(std::uint8_t* p, std::uint32_t v) {
    Store32(Aligned<4>(p), v);
}

// Mode 20: a lone first pixel aligns the pairs, an odd pixel is left at the end.
template <class Op, bool Swapped> struct PairsFromAligned {
    static void Run(const FxRows& r, const FxRowTerms& t) {
        const std::uint32_t half = t.mask[0], half2 = half * 0x10001u;
        ForRows(r, [half, half2](const std::uint16_t* s16, std::uint16_t* d16, std::int32_t w) {
            const auto* s = reinterpret_cast<const std::uint8_t*>(s16);
            auto* d = reinterpret_cast<std::uint8_t*>(d16);
            const auto one = [half](const std::uint8_t* from, std::uint8_t* to) {
                const Word v = ((Order<Swapped>(LoadPixel(from)) >> 1) & half) +
                               ((Order<Swapped>(LoadPixel(to)) >> 1) & half);
                StorePixel(to, Order<Swapped>(v));
            };
            std::int32_t i = 0;
            if ((reinterpret_cast<std::uintptr_t>(d) & 3u) != 0) {
                one(s, d);
                i = 1;
            }
            for (; i + 1 < w; i += 2) {
                const std::size_t at = 2 * static_cast<std::size_t>(i);
                StoreAlignedPair(
                    d + at, OrderPair<Swapped>(((OrderPair<Swapped>(LoadPair<2>(s + at)) >> 1) & half2) +
                                               ((OrderPair<Swapped>(LoadPair<4>(d + at)) >> 1) & half2)));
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
                const Word v = (Order<Swapped>(LoadPixel(from)) >> shift) & mask16;
                StorePixel(to, Order<Swapped>(v));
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
                StoreAlignedPair(
                    d + 4 * i,
                    OrderPair<Swapped>((OrderPair<Swapped>(LoadPair<2>(s + 4 * i)) >> shift) & mask));
            if (owed) one(s + 4 * pairs, d + 4 * pairs);
        });
    }
};

} // namespace
} // namespace fx::FX_PATH_NS
