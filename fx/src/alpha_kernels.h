// Lumora FX — the alpha and conversion kernels: what a body is given and the table of bodies that
// each pixel-loop path exports beside its effect bodies (simd/alpha_bodies.h, compiled into each
// path's simd/fx_bodies.cpp). No vector code here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fx/view.h"
#include "fx_format.h"
#include "fx_kernels.h"

namespace fx {

// The rectangle a body draws: the source plane (32-bit, 24-bit, 16-bit colour or the A8 mask), the
// second plane (A8 alpha beside a 16-bit colour plane, otherwise unused), the destination, their
// pitches in bytes, the size, and the destination position of the first pixel in its view (where
// the dither pattern is fixed).
struct FxAlphaRows {
    const std::uint8_t* src = nullptr;
    const std::uint8_t* alpha = nullptr;
    std::uint8_t* dst = nullptr;
    std::ptrdiff_t srcPitch = 0;
    std::ptrdiff_t alphaPitch = 0;
    std::ptrdiff_t dstPitch = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// What a body needs of its call.
struct FxAlphaTerms {
    std::uint16_t opacity = 255;               // 0..255
    std::uint8_t red = 0, green = 0, blue = 0; // the mask's colour
};

using FxAlphaBody = void (*)(const FxAlphaRows& rows, const FxAlphaTerms& terms);

// Source kinds of the conversions to 16 bits.
enum class FxWideSource : std::uint8_t { Argb8888, Rgb888, Count };
constexpr std::size_t kFxWideSources = static_cast<std::size_t>(FxWideSource::Count);
constexpr std::size_t kFxConversions = 3; // FxConversion: Truncate, Round, Dither

// One path's bodies, by the FxFormatIndex of the destination (and of a 16-bit source); [2]: the
// body for opacity 255 (1) or any other (0).
struct FxAlphaBodyTable {
    FxAlphaBody argb[kFxFormatCount][2] = {};
    FxAlphaBody plane[kFxFormatCount][kFxFormatCount][2] = {}; // [colour plane][destination]
    FxAlphaBody mask[kFxFormatCount][2] = {};
    FxAlphaBody narrow[kFxWideSources][kFxConversions][kFxFormatCount] = {};
    FxAlphaBody widen[kFxFormatCount] = {}; // a 16-bit source onto Argb8888
};

#define FX_DECLARE_ALPHA_PATH(name, path, cname, value, target, ...)                                         \
    FX_PATH_IF_BUILT(                                                                                        \
        target, namespace name { extern const FxAlphaBodyTable kAlphaBodies; })
FX_PATH_LIST(FX_DECLARE_ALPHA_PATH)
#undef FX_DECLARE_ALPHA_PATH

// The bodies of the current path (FxSetPath).
const FxAlphaBodyTable& FxActiveAlphaBodies();

// The checks of each source kind's call before its rectangle (fx/alpha.h gives their order): the
// views, formats, pitches, the alpha or mask view, the opacity. FxResult::Ok or the first refusal.
FxResult FxCheckArgbCall(const ConstView& src, const View& dst, std::int32_t opacity);
FxResult FxCheckAlphaPlaneCall(const ConstView& color, const ConstView& alpha, const View& dst,
                               std::int32_t opacity);
FxResult FxCheckMaskCall(const ConstView& mask, const View& dst, std::int32_t opacity);
// The terms of a mask's call: its colour 0xRRGGBB and the opacity.
FxAlphaTerms FxMaskTerms(std::uint32_t color, std::int32_t opacity);

} // namespace fx
