// Lumora FX — FxInit / DDFxInit (the classic state's set-up also points it at the constant tables
// of fx_tables.cpp; a context's touches no table), FxSetLevel / DDFxSetLevel and the message hooks.
#include <cstdio>

#include "fx_internal.h"
#include "fx_tables.h"

namespace fx {

FxState fxState;

namespace {

// Where there is an operating system the default hooks write to stderr. A bare-metal program has
// no standard place for text, and stdio would bring the C library's buffers and malloc into every
// program that links the library, so there the defaults drop the text; such a program shows it
// through FxSetMessageBox / FxSetDebugOutput.
#if defined(__unix__) || defined(__APPLE__) || defined(_WIN32)
void DefaultMessageBox(const char* text, const char* caption, std::uint32_t) {
    std::fprintf(stderr, "%s%s%s\n", caption ? caption : "", caption ? ": " : "", text);
}
void DefaultDebugOutput(const char* text) {
    std::fputs(text, stderr);
}
#else
void DefaultMessageBox(const char*, const char*, std::uint32_t) {}
void DefaultDebugOutput(const char*) {}
#endif

FxMessageBoxFn messageBoxFn = DefaultMessageBox;
FxDebugOutputFn debugOutputFn = DefaultDebugOutput;

// The masks of each format, from its traits (of the native values: a swapped format has its
// native format's masks, which the ops apply after the drivers turned the pixels native).
struct FormatMasks {
    std::uint32_t half, green, redMax, greenMax, blueMax, redOverflow, greenOverflow, blueOverflow;
};
template <class F> struct MasksOf {
    static constexpr FormatMasks value{F::halfMask, F::greenMask,   F::redMax,        F::greenMax,
                                       F::blueMax,  F::redOverflow, F::greenOverflow, F::blueOverflow};
};
constexpr auto kMasks = FxPerFormat<MasksOf>();

} // namespace

void FxSetMessageBox(FxMessageBoxFn fn) {
    messageBoxFn = fn ? fn : DefaultMessageBox;
}
void FxSetDebugOutput(FxDebugOutputFn fn) {
    debugOutputFn = fn ? fn : DefaultDebugOutput;
}
void FxMessageBox(const char* text, const char* caption, std::uint32_t style) {
    messageBoxFn(text, caption, style);
}
void FxDebugOutput(const char* text) {
    debugOutputFn(text);
}

HRESULT FxInit(FxContext& s, FxFormat format, std::uint16_t colorKey) {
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
    return result;
}

HRESULT FxInit(FxState& s, FxFormat format, std::uint16_t colorKey) {
    const HRESULT result = FxInit(static_cast<FxContext&>(s), format, colorKey);
    // The constant tables (fx_tables.cpp): nothing is allocated, computed or written here. Only the
    // classic state points at them, so that a program that draws through contexts links none of
    // them.
    s.blendLut = kFxBlendLut.data();
    s.sinTable = kFxSinTable.data();
    s.cosTable = kFxCosTable.data();
    return result;
}

// The classic call knows 565 and 555: any other number, the byte-swapped format's too, is a format
// it does not know.
HRESULT DDFxInit(std::int32_t format, std::uint16_t colorKey) {
    const auto f = static_cast<FxFormat>(format);
    return FxInit(fxState, f == FxFormat::Rgb565 || f == FxFormat::Rgb555 ? f : FxFormat::None, colorKey);
}

void FxSetLevel(FxContext& s, std::int32_t level) {
    if (static_cast<std::uint32_t>(level) > 16) return;
    if (level == 16) level = 15;
    s.levelHalf = (level & 8) ? s.halfMask : 0;
    s.levelQuarter = (level & 4) ? s.quarterMask : 0;
    s.levelEighth = (level & 2) ? s.eighthMask : 0;
    s.levelSixteenth = (level & 1) ? s.sixteenthMask : 0;
}

void DDFxSetLevel(std::int32_t level) {
    FxSetLevel(fxState, level);
}

} // namespace fx
