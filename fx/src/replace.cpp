// Lumora FX — colour replacement family, 70..77 (565) and 700..770 (555): every source pixel that
// is not colorKey (all 16 bits compared) is replaced by one hue whose brightness is the source's
// red value; the destination is overwritten without being read, and stays as it was under a key
// pixel.
//
// Brightness v: 565 r = s >> 11; 555 q = (s >> 10) >> lowLevel (lowLevel = 1 below the effective
// level 8, recorded by the prologue; 555 bit 15 of s enters q as 32).
// The rule is a sum of shifted copies of v, mod 2^16:
//   blue  v          green  v << G          red  v << R          orange green  (v >> 1) << G
// with R = 11 and G = 6 in 565 (green gets 2v, keeping it as bright as the 5-bit channels) and
// R = 10, G = 5 in 555. The modes pick their channels:
//   70 blue  71 green  72 red  73 blue+green  74 blue+red  75 red+green  76 all three
//   77 red + orange green
#include "fx_internal.h"
#include "fx_simd.h"

namespace fx {

namespace {

enum Hue : unsigned { kBlue = 1, kGreen = 2, kRed = 4, kGreenHalf = 8 };

// The channel recipe of 70 + i (700 + 10 i).
constexpr unsigned kRecipes[8] = {
    kBlue, kGreen, kRed, kBlue | kGreen, kBlue | kRed, kRed | kGreen, kBlue | kGreen | kRed, kRed | kGreenHalf,
};

// Where the brightness goes in each format, and whether lowLevel halves it.
struct Replace565 {
    using Format = Fmt565;
    static constexpr int greenShift = 6;
    static constexpr bool halvesAtLowLevel = false;
};
struct Replace555 {
    using Format = Fmt555;
    static constexpr int greenShift = 5;
    static constexpr bool halvesAtLowLevel = true;
};

template <class T, unsigned Index> void DrawReplace(FxCall& call) {
    constexpr unsigned Recipe = kRecipes[Index];
    constexpr int redShift = T::Format::redShift, greenShift = T::greenShift;
    const unsigned low = T::halvesAtLowLevel ? fxState.lowLevel : 0u;
    const std::uint16_t key = fxState.colorKey;
    const auto row = [=](const std::uint16_t* s, std::uint16_t* d, std::int32_t w) {
        for (std::int32_t i = 0; i < w; ++i) {
            const std::uint16_t p = s[i];
            if (p == key) continue;
            const std::uint32_t v = (std::uint32_t{p} >> redShift) >> low;
            std::uint32_t out = 0;
            if constexpr ((Recipe & kBlue) != 0) out += v;
            if constexpr ((Recipe & kGreen) != 0) out += v << greenShift;
            if constexpr ((Recipe & kGreenHalf) != 0) out += (v >> 1) << greenShift;
            if constexpr ((Recipe & kRed) != 0) out += v << redShift;
            d[i] = static_cast<std::uint16_t>(out);
        }
    };
    const FxReplaceBodies& b = *FxActiveBodies().replace;
    const FxRowBody body = T::Format::format == 565 ? b.r565[Index] : b.r555[Index];
    const FxRowTerms t{.key = key, .shift = static_cast<std::uint16_t>(low)};
    FxForEachRow(call, [&](const std::uint16_t* s, std::uint16_t* d, std::int32_t w) { FxRunRow(body, t, s, d, w, row); });
}

template <class T, unsigned Mode> constexpr FxHandler kHandler{.draw = DrawReplace<T, Mode>};

} // namespace

// Indexed by mode − 70: the 565 handlers 70..77 and the 555 handlers 700..770.
const FxHandler kFxReplace565[8] = {kHandler<Replace565, 0>, kHandler<Replace565, 1>, kHandler<Replace565, 2>,
                                    kHandler<Replace565, 3>, kHandler<Replace565, 4>, kHandler<Replace565, 5>,
                                    kHandler<Replace565, 6>, kHandler<Replace565, 7>};
const FxHandler kFxReplace555[8] = {kHandler<Replace555, 0>, kHandler<Replace555, 1>, kHandler<Replace555, 2>,
                                    kHandler<Replace555, 3>, kHandler<Replace555, 4>, kHandler<Replace555, 5>,
                                    kHandler<Replace555, 6>, kHandler<Replace555, 7>};

} // namespace fx
