// Lumora FX — DDFxInit, DDFxSetLevel and the message hooks.
#include <cmath>
#include <cstdio>
#include <new>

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

// 3.1415 / 180 in double precision: a little less than one degree in radians.
constexpr double kDegree = 0.01745277777777778;

// The masks that depend on the pixel format.
template <class F> void SetFormat(FxState& s) {
    s.format = F::format;
    s.halfMask = F::halfMask;
    s.greenMask = F::greenMask;
    s.redMax = F::redMax;
    s.greenMax = F::greenMax;
    s.blueMax = F::blueMax;
    s.redOverflow = F::redOverflow;
    s.greenOverflow = F::greenOverflow;
    s.blueOverflow = F::blueOverflow;
}

} // namespace

void FxSetMessageBox(FxMessageBoxFn fn) { messageBoxFn = fn ? fn : DefaultMessageBox; }
void FxSetDebugOutput(FxDebugOutputFn fn) { debugOutputFn = fn ? fn : DefaultDebugOutput; }
void FxMessageBox(const char* text, const char* caption, std::uint32_t style) {
    messageBoxFn(text, caption, style);
}
void FxDebugOutput(const char* text) { debugOutputFn(text); }

HRESULT DDFxInit(std::int32_t format, std::uint16_t colorKey) {
    FxState& s = fxState;
    HRESULT result = DD_OK;
    s.colorKey = colorKey;
    if (format == 555) {
        SetFormat<Fmt555>(s);
    } else if (format == 565) {
        SetFormat<Fmt565>(s);
    } else {
        FxMessageBox("Bad Mode...555 or 565 supported", nullptr, kFxMessageError);
        result = DDERR_INVALIDPARAMS;
    }

    s.blueMask = 0x1F;
    s.quarterMask = s.halfMask & (s.halfMask >> 1);
    s.eighthMask = s.quarterMask & (s.quarterMask >> 1);
    s.sixteenthMask = s.eighthMask & (s.eighthMask >> 1);

    if (!s.blendLut) s.blendLut.reset(new (std::nothrow) std::uint16_t[kBlendLevels * kBlendLevelSize]);
    if (s.blendLut) {
        for (int L = 0; L < kBlendLevels; ++L)
            for (int sv = 0; sv < 32; ++sv)
                for (int dv = 0; dv < 32; ++dv)
                    s.blendLut[static_cast<std::size_t>(L * kBlendLevelSize + sv * 32 + dv)] =
                        static_cast<std::uint16_t>((32 - L) * sv / 32 + L * dv / 32);
    } else {
        result = DDERR_OUTOFMEMORY;
    }

    // The step tables are filled by every rotation call before it reads them.
    if (!s.rotColumnSteps) s.rotColumnSteps.reset(new (std::nothrow) std::int32_t[kRotationStepsSize]);
    if (!s.rotRowSteps) s.rotRowSteps.reset(new (std::nothrow) std::int32_t[kRotationStepsSize]);
    if (!s.rotColumnSteps || !s.rotRowSteps) result = DDERR_OUTOFMEMORY;

    for (int k = 0; k < kAngleTableSize; ++k) {
        const double a = k * kDegree;
        s.sinTable[k] = static_cast<std::int32_t>(std::sin(a) * 128);
        s.cosTable[k] = static_cast<std::int32_t>(std::cos(a) * 128);
    }
    return result;
}

HRESULT FxPrepareLevelTerms(FxCall& call) {
    DDFxSetLevel(call.level);
    return DD_OK;
}

void DDFxSetLevel(std::int32_t level) {
    if (static_cast<std::uint32_t>(level) > 16) return;
    if (level == 16) level = 15;
    FxState& s = fxState;
    s.levelHalf = (level & 8) ? s.halfMask : 0;
    s.levelQuarter = (level & 4) ? s.quarterMask : 0;
    s.levelEighth = (level & 2) ? s.eighthMask : 0;
    s.levelSixteenth = (level & 1) ? s.sixteenthMask : 0;
}

} // namespace fx
