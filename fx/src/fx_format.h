// Lumora FX — the pixel formats: one traits definition per format, read by the set-up, the scalar
// path, every vector path and the rotation walk. Channel accessors are templates over the word
// type, so the same line serves a 32-bit scalar word holding one pixel and a vector of 16-bit
// lanes holding one pixel each.
//
//   565: RRRRRGGGGGGBBBBB          555: xRRRRRGGGGGBBBBB (bit 15 unused: R drops it, Pack writes 0)
//
// Spread layout (32 bits), blue 21-25, green 10-15 (565) or 10-14 (555), red 0-4, with carry room
// above each field:
//   565: ....BBBBB.....GGGGGG.....RRRRR     555: ....BBBBB......GGGGG.....RRRRR
//
// Byte order: a format is stored either as the host's 16-bit words or with the two bytes of every
// pixel swapped (565 swapped). Every op computes on native values (the traits' Native); the
// drivers turn a swapped pixel native after loading it and back before storing it, and compare it
// with the key as stored.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "fx/fx.h"

namespace fx {

namespace {
// One stored pixel at any byte address. Internal linkage, as everything the per-path compilations
// use: the library never shares a function with a compilation for wider instructions. Always
// inlined: at -Os gcc keeps them as calls on processors without unaligned access (Cortex-M0+,
// RISC-V), a call and byte accesses per pixel.
[[gnu::always_inline]] inline std::uint16_t Load16(const std::uint8_t* p) {
    std::uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
[[gnu::always_inline]] inline void Store16(std::uint8_t* p, std::uint16_t v) {
    std::memcpy(p, &v, sizeof v);
}
} // namespace

// The pixel with its two bytes swapped (its own inverse: the step from memory and back).
constexpr std::uint16_t FxSwapBytes(std::uint16_t p) {
    return static_cast<std::uint16_t>((p >> 8) | (p << 8));
}

// Whether a format's pixels are stored with their bytes swapped, and the format of the same
// channels in the host's byte order.
constexpr bool FxSwappedFormat(FxFormat f) {
    return f == FxFormat::Rgb565Swapped;
}
constexpr FxFormat FxNativeFormat(FxFormat f) {
    return FxSwappedFormat(f) ? FxFormat::Rgb565 : f;
}

// A 16-bit RGB format with 5-bit red and blue: red at bit `RedShift`, green of `GreenBits` bits at
// bit 5, blue at bit 0, stored in the host's byte order or, with `Swapped`, each pixel's bytes
// swapped. Every channel fact below is of the native value.
template <FxFormat Format, int RedShift, int GreenBits, bool Swapped = false> struct FxRgbFormat {
    static constexpr FxFormat format = Format;
    static constexpr bool swapped = Swapped;
    // The same channels in the host's byte order: the traits the ops compute with.
    using Native = FxRgbFormat<FxNativeFormat(Format), RedShift, GreenBits>;
    // A pixel as stored from its native value, and back.
    static constexpr std::uint16_t Stored(std::uint16_t p) { return Swapped ? FxSwapBytes(p) : p; }

    static constexpr int redShift = RedShift;
    static constexpr int greenBits = GreenBits;
    static constexpr std::uint32_t greenValueMax = (1u << GreenBits) - 1u; // 63 or 31
    static constexpr std::uint16_t redMask = 0x1Fu << RedShift;            // the channels in place
    static constexpr std::uint16_t greenMask = greenValueMax << 5;
    static constexpr std::uint16_t blueMask = 0x1Fu;
    // The top five bits of green, where the 5-bit channel tables and the replacement hues put it.
    static constexpr int greenTopShift = GreenBits; // 5 + GreenBits - 5

    // (p >> 1) & halfMask halves every channel of a pixel (or of a pixel pair, in the two halves).
    static constexpr std::uint32_t halfMask16 =
        ((redMask >> 1u) & redMask) | ((greenMask >> 1u) & greenMask) | (blueMask >> 1u);
    static constexpr std::uint32_t halfMask = halfMask16 * 0x10001u;

    // Spread layout fields and the carry bits above them.
    static constexpr std::uint32_t redMax = 0x1Fu, greenMax = greenValueMax << 10, blueMax = 0x1Fu << 21;
    static constexpr std::uint32_t redOverflow = 0x3u << 5, greenOverflow = 0x3u << (10 + GreenBits),
                                   blueOverflow = 0x3u << 26;
    static constexpr std::uint32_t fields = redMax | greenMax | blueMax;
    static constexpr std::uint32_t overflow = redOverflow | greenOverflow | blueOverflow;

    // Channel values at bit 0, and a pixel from them (each value within its channel).
    template <class W> static constexpr W R(W p) { return (p >> RedShift) & 0x1F; }
    template <class W> static constexpr W G(W p) {
        return (p >> 5) & static_cast<std::uint16_t>(greenValueMax);
    }
    template <class W> static constexpr W B(W p) { return p & 0x1F; }
    template <class W> static constexpr W Join(W r, W g, W b) { return (r << RedShift) | (g << 5) | b; }

    // spread(p): red to bits 0-4, green to 10.., blue to 21-25.
    static constexpr std::uint32_t Spread(std::uint32_t p) {
        return ((p << 21) | ((p & greenMask) << 5) | (p >> RedShift)) & fields;
    }
    static constexpr std::uint16_t Pack(std::uint32_t v) {
        return static_cast<std::uint16_t>(((v & 0x1Fu) << RedShift) | (((v >> 10) & greenValueMax) << 5) |
                                          ((v >> 21) & 0x1Fu));
    }
};

using Fmt565 = FxRgbFormat<FxFormat::Rgb565, 11, 6>;
using Fmt555 = FxRgbFormat<FxFormat::Rgb555, 10, 5>;
using Fmt565Swapped = FxRgbFormat<FxFormat::Rgb565Swapped, 11, 6, true>;
// Not a format of its own: the 555 arithmetic over byte-swapped pixels, what a 555 number (which
// runs 555 in every set-up) runs in a 565-swapped set-up.
using Fmt555Swapped = FxRgbFormat<FxFormat::Rgb555, 10, 5, true>;

// Every format the library draws, in the order of FxFormatIndex; a new format is one line here
// (and in FxFormat; a byte-swapped one in FxSwappedFormat / FxNativeFormat too).
template <class... F> struct FxFormatList {};
using FxFormats = FxFormatList<Fmt565, Fmt555, Fmt565Swapped>;

// The columns of the pixel loops' body tables: the formats in their order, then the 555 arithmetic
// over swapped pixels. A call runs the column of its arithmetic (the format of the set-up, or the
// fixed format of a 555 number) in the byte order of its set-up.
using FxBodyFormats = FxFormatList<Fmt565, Fmt555, Fmt565Swapped, Fmt555Swapped>;
template <class... F> constexpr int FxFormatCount(FxFormatList<F...>) {
    return sizeof...(F);
}
constexpr int kFxBodyColumns = FxFormatCount(FxBodyFormats{});

struct FxBodyColumnKey {
    FxFormat arithmetic; // native
    bool swapped;
};
template <class... F>
constexpr std::array<FxBodyColumnKey, sizeof...(F)> FxBodyColumnKeys(FxFormatList<F...>) {
    return {{{F::Native::format, F::swapped}...}};
}
// The body column of `arithmetic` (a format or a fixed format of the mode table) over the pixels of
// a set-up of `stored`; 0 for a format that is not set up.
constexpr int FxBodyColumn(FxFormat arithmetic, FxFormat stored) {
    constexpr auto keys = FxBodyColumnKeys(FxBodyFormats{});
    const FxFormat native = FxNativeFormat(arithmetic);
    const bool swapped = FxSwappedFormat(stored);
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i].arithmetic == native && keys[i].swapped == swapped) return static_cast<int>(i);
    return 0;
}
// The key of a set-up of `stored` as its pixels hold it (what the drivers compare with).
constexpr std::uint16_t FxStoredKey(FxFormat stored, std::uint16_t key) {
    return FxSwappedFormat(stored) ? FxSwapBytes(key) : key;
}

// A channel that passed its maximum becomes its maximum (all ones): blue, then green, then red.
template <class F> constexpr std::uint32_t FxSaturate(std::uint32_t v) {
    if (v & F::blueOverflow) v |= F::blueMax;
    if (v & F::greenOverflow) v |= F::greenMax;
    if (v & F::redOverflow) v |= F::redMax;
    return v;
}

// Whatever is built per format: T<F> for every format, in the order of FxFormatIndex.
template <template <class> class T, class... F> constexpr auto FxPerFormat(FxFormatList<F...>) {
    return std::array{T<F>::value...};
}
template <template <class> class T> constexpr auto FxPerFormat() {
    return FxPerFormat<T>(FxFormats{});
}

template <class... F> constexpr bool FxSameFormats(FxFormatList<F...>) {
    int i = 0;
    return ((kFxFormats[i++] == F::format) && ...) && sizeof...(F) == kFxFormatCount;
}
static_assert(FxSameFormats(FxFormats{}), "FxFormats lists the formats of kFxFormats, in the same order");
constexpr bool FxFormatsLeadTheColumns() {
    for (FxFormat f : kFxFormats)
        if (FxBodyColumn(f, f) != FxFormatIndex(f)) return false;
    return true;
}
static_assert(FxFormatsLeadTheColumns(), "a format's own body column is its FxFormatIndex");

} // namespace fx
