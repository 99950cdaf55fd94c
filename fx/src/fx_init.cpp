// Lumora FX — FxInit / DDFxInit, FxSetLevel / DDFxSetLevel, the shared tables and the message hooks.
#include <array>
#include <cmath>
#include <cstdio>

#include "fx_internal.h"

namespace fx {

FxState fxState;

namespace {

void DefaultMessageBox(const char* text, const char* caption, std::uint32_t) {
    std::fprintf(stderr, "%s%s%s\n", caption ? caption : "", caption ? ": " : "", text);
}
void DefaultDebugOutput(const char* text) { std::fputs(text, stderr); }

FxMessageBoxFn messageBoxFn = DefaultMessageBox;
FxDebugOutputFn debugOutputFn = DefaultDebugOutput;

// blendLut[L × 1024 + s × 32 + d] = floor((32 − L) × s / 32) + floor(L × d / 32), made by the
// compiler: constant data, shared by every state.
constexpr auto kBlendLut = [] {
    std::array<std::uint16_t, kBlendLevels * kBlendLevelSize> lut{};
    for (int L = 0; L < kBlendLevels; ++L)
        for (int s = 0; s < 32; ++s)
            for (int d = 0; d < 32; ++d)
                lut[static_cast<std::size_t>(L * kBlendLevelSize + s * 32 + d)] =
                    static_cast<std::uint16_t>((32 - L) * s / 32 + L * d / 32);
    return lut;
}();

// 3.1415 / 180 in double precision: a little less than one degree in radians.
constexpr double kDegree = 0.01745277777777778;

struct AngleTables {
    std::int32_t sin[kAngleTableSize];
    std::int32_t cos[kAngleTableSize];
};
// trunc(sin(k × 3.1415 / 180) × 128) and the same for cosine, made once (the first set-up, under
// the language's guard for statics) and never written again.
const AngleTables& Angles() {
    static const AngleTables tables = [] {
        AngleTables t{};
        for (int k = 0; k < kAngleTableSize; ++k) {
            const double a = k * kDegree;
            t.sin[k] = static_cast<std::int32_t>(std::sin(a) * 128);
            t.cos[k] = static_cast<std::int32_t>(std::cos(a) * 128);
        }
        return t;
    }();
    return tables;
}

// The masks of each format, from its traits.
struct FormatMasks {
    std::uint32_t half, green, redMax, greenMax, blueMax, redOverflow, greenOverflow, blueOverflow;
};
template <class F> struct MasksOf {
    static constexpr FormatMasks value{F::halfMask,    F::greenMask,   F::redMax,        F::greenMax,
                                       F::blueMax,     F::redOverflow, F::greenOverflow, F::blueOverflow};
};
constexpr auto kMasks = FxPerFormat<MasksOf>();

} // namespace

void FxSetMessageBox(FxMessageBoxFn fn) { messageBoxFn = fn ? fn : DefaultMessageBox; }
void FxSetDebugOutput(FxDebugOutputFn fn) { debugOutputFn = fn ? fn : DefaultDebugOutput; }
void FxMessageBox(const char* text, const char* caption, std::uint32_t style) {
    messageBoxFn(text, caption, style);
}
void FxDebugOutput(const char* text) { debugOutputFn(text); }

HRESULT FxInit(FxState& s, FxFormat format, std::uint16_t colorKey) {
    HRESULT result = DD_OK;
    s.colorKey = colorKey;
    if (FxFormatSupported(format)) {
        const FormatMasks& m = kMasks[static_cast<std::size_t>(FxFormatIndex(format))];
        s.format = format;
        s.halfMask = m.half;
        s.greenMask = m.green;
        s.redMax = m.redMax;
        s.greenMax = m.greenMax;
        s.blueMax = m.blueMax;
        s.redOverflow = m.redOverflow;
        s.greenOverflow = m.greenOverflow;
        s.blueOverflow = m.blueOverflow;
    } else {
        FxMessageBox("Bad Mode...555 or 565 supported", nullptr, kFxMessageError);
        result = DDERR_INVALIDPARAMS;
    }

    s.blueMask = 0x1F;
    s.quarterMask = s.halfMask & (s.halfMask >> 1);
    s.eighthMask = s.quarterMask & (s.quarterMask >> 1);
    s.sixteenthMask = s.eighthMask & (s.eighthMask >> 1);

    s.blendLut = kBlendLut.data();
    s.sinTable = Angles().sin;
    s.cosTable = Angles().cos;
    return result;
}

HRESULT DDFxInit(std::int32_t format, std::uint16_t colorKey) {
    return FxInit(fxState, static_cast<FxFormat>(format), colorKey);
}

void FxSetLevel(FxState& s, std::int32_t level) {
    if (static_cast<std::uint32_t>(level) > 16) return;
    if (level == 16) level = 15;
    s.levelHalf = (level & 8) ? s.halfMask : 0;
    s.levelQuarter = (level & 4) ? s.quarterMask : 0;
    s.levelEighth = (level & 2) ? s.eighthMask : 0;
    s.levelSixteenth = (level & 1) ? s.sixteenthMask : 0;
}

void DDFxSetLevel(std::int32_t level) { FxSetLevel(fxState, level); }

} // namespace fx
