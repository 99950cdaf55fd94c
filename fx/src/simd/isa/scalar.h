// Lumora FX — the scalar path's primitives: a 32-bit word holding one pixel. Every path has them:
// the vector paths draw the pixels after a row's last whole vector one at a time with them.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "fx_format.h"

namespace fx::FX_PATH_NS {
namespace {

// One pixel in the low 16 bits.
using Word = std::uint32_t;

// One pixel at any byte address: Load16 / Store16 (fx_format.h). A pixel pair: the left pixel
// (lower address) in bits 0-15. Always inlined, as Load16.
[[gnu::always_inline]] inline std::uint32_t Load32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
[[gnu::always_inline]] inline void Store32(std::uint8_t* p, std::uint32_t v) {
    std::memcpy(p, &v, sizeof v);
}

// The pixel's two bytes swapped (of its low 16 bits; above them 0), and the same for both pixels of
// a pair (in masks and shifts, which compilers vectorise and turn into ARM's rev16).
inline Word SwapBytes(Word p) {
    return ((p & 0xFFu) << 8) | ((p >> 8) & 0xFFu);
}
inline std::uint32_t SwapPairBytes(std::uint32_t p) {
    return ((p & 0x00FF00FFu) << 8) | ((p >> 8) & 0x00FF00FFu);
}

// x in every pixel of W.
template <class W> inline W Splat(std::uint32_t x) {
    if constexpr (std::is_same_v<W, Word>)
        return x & 0xFFFFu;
    else
        return W{} + static_cast<std::uint16_t>(x);
}
// min(a, b) of channel values (below 2^15).
inline Word Min(Word a, Word b) {
    return a < b ? a : b;
}
// (a × b) >> 16 of 16-bit values.
inline Word MulHi(Word a, Word b) {
    return (a * b) >> 16;
}
// Unsigned minimum, and a + b at most 2^16 − 1 (a word has room for the whole sum: SatSum takes
// its minimum with a channel's maximum, which gives the lanes' value).
inline Word MinU(Word a, Word b) {
    return a < b ? a : b;
}
inline Word AddSat(Word a, Word b) {
    return a + b;
}

// v >> n and v << n.
template <int N> inline Word ShiftDown(Word v) {
    return v >> N;
}
template <int N> inline Word ShiftUp(Word v) {
    return v << N;
}
// v >> n for a count known only at run time (0..15).
inline Word ShiftDownBy(Word v, int n) {
    return v >> n;
}

// ---- a pixel's channels apart in one word, for products by weights of 0..32 ----------------------
// (p | p << 16) & Apart, where Apart holds the channels' runs of bits: red and blue where they lie
// in the low half, green moved to the high half, e.g. 565 (0x07E0F81F):
//   .....GGGGGG..... RRRRR......BBBBB
// Every run has at least five free bits above it, so one product by a weight w of 0..32 takes
// every channel at once and no carry crosses into the next run: (x × w >> 5) & Apart holds each
// channel's floor(w × c / 32) (c counted from its run's lowest bit).
template <std::uint32_t Apart> [[gnu::always_inline]] inline std::uint32_t Apart16(std::uint32_t p) {
    return (p | p << 16) & Apart;
}
// The channels' products x × w: ApartFloors gives their floor(w × c / 32) in the runs. T is the
// word (std::uint32_t) or a vector of 32-bit lanes, each such a word.
template <std::uint32_t Apart, class T = std::uint32_t> struct ApartProducts { T raw; };
template <std::uint32_t Apart, class T>
[[gnu::always_inline]] inline T ApartFloors(ApartProducts<Apart, T> a) {
    return (a.raw >> 5) & Apart;
}
// floor((a + b) / 32) of every channel, except those whose runs are in Each: their two products
// rounded down each (a's fractions of them dropped before the sum; they lie in the five bits from
// each run's lowest one). Each sum must stay within its channel's maximum.
template <std::uint32_t Each, std::uint32_t Apart, class T>
[[gnu::always_inline]] inline ApartProducts<Apart, T> ApartSum(ApartProducts<Apart, T> a,
                                                               ApartProducts<Apart, T> b) {
    constexpr std::uint32_t runs = Each & Apart, lowest = runs & ~(runs << 1);
    return {(a.raw & ~(lowest * 31u)) + b.raw};
}
// floor(a / 32) + floor(b / 32) of every channel.
template <std::uint32_t Apart, class T>
[[gnu::always_inline]] inline ApartProducts<Apart, T> operator+(ApartProducts<Apart, T> a,
                                                                ApartProducts<Apart, T> b) {
    return ApartSum<Apart>(a, b);
}
// Every run of x holding a sum of two channel values (below twice the run's maximum + 1: one
// carry bit right above the run) at its maximum where the sum passed it, and x masked to the
// runs: the carry bit c less c >> 5 fills a run of five bits below it, that fill shifted down one
// more fills the lowest bit of a run of six (565 green) and only bits outside the runs otherwise.
template <std::uint32_t Apart, class T> [[gnu::always_inline]] inline T ApartSaturated(T x) {
    constexpr std::uint32_t carries = (Apart << 1) & ~Apart;
    constexpr bool sixBits =
        ((Apart >> 5) & (Apart >> 4) & (Apart >> 3) & (Apart >> 2) & (Apart >> 1) & Apart) != 0;
    const T c = x & carries;
    T fill = c - (c >> 5);
    if constexpr (sixBits) fill |= fill >> 1;
    return (x | fill) & Apart;
}

// ---- two pixels a word: two words of channels apart ---------------------------------------------
// A word of two pixels p (the left one in bits 0-15) AND Apart is the left pixel's red and blue and
// the right pixel's green; p with its halves swapped AND Apart is the right one's red and blue and
// the left one's green. Each is a word of channels apart (which pixel a channel came from does not
// change its product), and after the products the first OR the second with its halves swapped is
// the two pixels. T: the word, or a vector of 32-bit lanes each holding two pixels (the
// instruction-set file may swap them by an instruction of its own, specialising Halves).
template <class T> struct Halves {
    [[gnu::always_inline]] static T Swapped(T x) { return x >> 16 | x << 16; } // a word: ror #16
};
template <std::uint32_t Apart, class T> struct ApartPairs {
    ApartProducts<Apart, T> low, high; // red and blue of the left pixel, of the right pixel
};
template <std::uint32_t Apart, class T>
[[gnu::always_inline]] inline ApartPairs<Apart, T> ScaledPairs(T p, std::uint32_t w) {
    return {{(p & Apart) * w}, {(Halves<T>::Swapped(p) & Apart) * w}};
}
template <std::uint32_t Apart, class T>
[[gnu::always_inline]] inline ApartPairs<Apart, T> operator+(ApartPairs<Apart, T> a, ApartPairs<Apart, T> b) {
    return {a.low + b.low, a.high + b.high};
}
template <std::uint32_t Each, std::uint32_t Apart, class T>
[[gnu::always_inline]] inline ApartPairs<Apart, T> ApartPairsSum(ApartPairs<Apart, T> a,
                                                                 ApartPairs<Apart, T> b) {
    return {ApartSum<Each>(a.low, b.low), ApartSum<Each>(a.high, b.high)};
}
template <std::uint32_t Apart, class T> [[gnu::always_inline]] inline T JoinPairs(ApartPairs<Apart, T> a) {
    return ApartFloors(a.low) | Halves<T>::Swapped(ApartFloors(a.high));
}

} // namespace
} // namespace fx::FX_PATH_NS
