// Lumora FX — pictures with alpha drawn onto 16-bit views, and conversions between 32-bit and
// 16-bit pictures.
//
//   fx::View screen(framebuffer, 320, 240, 640);                              // 565
//   fx::ConstView icon(argbPixels, 48, 48, 4 * 48, fx::FxFormat::Argb8888);   // straight alpha
//   fx::FxBlendArgb(icon, icon.bounds(), screen, 10, 10, 255);
//   fx::ConstView glyph(coverage, 9, 14, 9, fx::FxFormat::A8);
//   fx::FxBlendMask(glyph, glyph.bounds(), 0xFFFFFF, screen, 40, 12, 200);   // white at 200/255
//   fx::FxConvert(photo, photo.bounds(), screen, 0, 0, fx::FxConversion::Dither);
//
// The pictures:
//   Argb8888  32-bit words 0xAARRGGBB in the host's byte order (memory B, G, R, A on little-endian
//             machines), straight (not premultiplied) alpha; pitch a multiple of 4, at least 4 × width
//   Rgb888    3 bytes a pixel, R, G, B in memory order; pitch at least 3 × width
//   A8        1 byte a pixel: alpha or mask coverage, 0 transparent .. 255 opaque; pitch >= width
//   Rgb565, Rgb555, Rgb565Swapped  the 16-bit formats of fx/fx.h; pitch at least 2 × width
//
// The arithmetic, per channel, with M = 2^n − 1 the destination channel's maximum (31 or 63), c8 an
// 8-bit source channel, e an n-bit channel, and round(x / 255) to nearest (x / 255 is never half-way):
//   widen(e)     = e << (8 − n) | e >> (2n − 8)          bit replication: 0 → 0, M → 255
//   truncate(c8) = c8 >> (8 − n)
//   round(c8)    = round(c8 × M / 255)                   = floor((c8 × M + 127) / 255)
//   dither(c8)   = floor((c8 × M + t) / 255),  t = floor(255 × (2b + 1) / 128), b = kFxDither[y % 8][x % 8]
//                  of the destination pixel (x, y) in its view: the same pixel gets the same t
//                  whatever part of the picture a call draws
//   a            = round(alpha × opacity / 255)          (alpha of the pixel: its A, A8 plane or mask)
//   blend        = round(round((c8 × a + widen(e) × (255 − a)) / 255) × M / 255)
// The blend is within 1 LSB of the real-valued (c8 / 255 × a + e / M × (255 − a)) / 255 × M; alpha 0
// leaves the destination pixel as it was, byte for byte (555's bit 15 too; every other result writes
// it as 0), and a = 255 writes round(c8) of the source, what FxConvert with Round writes. A 16-bit
// source colour is widened first, so a 565 picture drawn at a = 255 onto 565 is copied unchanged.
// Every pixel-loop path gives the same pixels.
//
// Rules of every call here (the view blit's where nothing else is said, fx/view.h):
//  - `srcRect` must lie inside the source view (an empty one draws nothing); the destination area is
//    clipped to the destination view, the source start moving along with a clipped edge.
//  - Every failure is found before anything is drawn and has its own FxResult (fx/fx_names.h). The
//    order of the checks: null views or pixels, negative sizes, formats, pitches (16-bit or 8-bit:
//    Pitch; 32-bit: Pitch32, then PitchAlign32), the kind of a mask or alpha view (MaskKind), an
//    alpha plane smaller than its colour plane (AlphaPlane), opacity (Opacity), the rectangle.
//  - Nothing is allocated and no state is kept: calls may run at the same time on different memory.
#pragma once

#include <cstdint>

#include "fx/fx_export.h"
#include "fx/transform.h"
#include "fx/view.h"

namespace fx {

// How FxConvert reduces 8-bit channels to the destination's (a 16-bit destination only).
enum class FxConversion : std::int32_t { Truncate = 0, Round = 1, Dither = 2 };

// The 8 × 8 ordered-dither index b of destination pixel (x, y): kFxDither[y % 8][x % 8], 0..63.
constexpr std::uint8_t kFxDither[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},    {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},    {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},   {63, 31, 55, 23, 61, 29, 53, 21},
};

// Draws `srcRect` of `src` (Argb8888, straight alpha) at (x, y) of `dst` (a 16-bit format), every
// pixel's alpha multiplied by `opacity` (0..255).
FX_API FxResult FxBlendArgb(const ConstView& src, const FxRect& srcRect, const View& dst, std::int32_t x,
                            std::int32_t y, std::int32_t opacity = 255);

// The same for a 16-bit colour plane `color` (any 16-bit format, not necessarily the
// destination's) with its alpha in the A8 view `alpha` (its own pixels and pitch, at least as wide
// and as high as `color`): srcRect addresses both planes alike.
FX_API FxResult FxBlendAlphaPlane(const ConstView& color, const ConstView& alpha, const FxRect& srcRect,
                                  const View& dst, std::int32_t x, std::int32_t y,
                                  std::int32_t opacity = 255);

// One colour, 0xRRGGBB (the top byte is not read), drawn through the A8 view `mask`.
FX_API FxResult FxBlendMask(const ConstView& mask, const FxRect& srcRect, std::uint32_t color,
                            const View& dst, std::int32_t x, std::int32_t y, std::int32_t opacity = 255);

// ---- through the transform --------------------------------------------------------------------
//
// The three blends above with the source rectangle scaled, turned and flipped by `transform` as
// FxTransformBlt draws it (fx/transform.h: the geometry, units, limits, the refusals of the
// transform, clipping, and an Overlap refusal where a source plane shares memory with what the call
// may draw). The checks of the blend come first (in the order above), then the rectangle (inside
// the colour plane: else Rect), then the transform's, then the overlap; nothing is drawn on a
// refusal. No context is taken: nothing is kept between calls.
//
//   fx::FxTransform t;
//   t.x = 160 * fx::kFxSubpixel, t.y = 120 * fx::kFxSubpixel;   // the icon's centre on (160, 120)
//   t.angle = fx::kFxTurn / 12, t.scaleX = t.scaleY = 3 * fx::kFxScaleOne / 2;
//   t.filter = fx::FxFilter::Bilinear;
//   fx::FxBlendArgbTransformed(icon, icon.bounds(), screen, t, 255);
//
//  - Nearest: each destination pixel whose centre maps inside the source rectangle is the blend
//    above of the source pixel it maps into (its colour and its alpha: A, the A8 plane's byte at the
//    same place, or the mask's byte), so angle 0, scale 1 and a whole-pixel placement draw exactly
//    what the untransformed call draws.
//  - Bilinear, premultiplied: the four source pixels around the position (as FxTransformBlt's
//    filter: top-left neighbour (i0, j0), fraction weights fx, fy in 1/1024 per axis, the weight of a
//    pixel w = (1024 − fx or fx) × (1024 − fy or fy), out of 2^20), a pixel outside the rectangle
//    taking no weight; with a its 8-bit alpha and c8 its 8-bit channel (a 16-bit colour widened by
//    bit replication; a mask's colour is its one colour):
//        P     = Σ w × a                                   (at most 255 × 2^20)
//        alpha = floor((P + 2^19) / 2^20)                  the covered fraction multiplies alpha
//        c8    = floor((2 × Σ w × a × c8 + P) / (2 × P))   round(Σ w a c8 / P); 0 where P = 0
//    and that pixel (c8, alpha) is drawn by the blend above at the call's opacity. The colour is
//    the alpha-weighted mean, so a transparent pixel's colour never shows at an edge; pixels outside
//    the rectangle lower the alpha, so edges are smooth. Drawn are the destination pixels whose
//    centre maps within half a source pixel of the rectangle (where alpha is 0 nothing changes).
//    At whole-pixel positions (angle 0, scale 1, a whole-pixel placement) all the weight falls on
//    one pixel and the filter draws what nearest draws.
//  - Every pixel-loop path gives the same pixels: the walk and the filter are integer arithmetic
//    (a vector path's quotient is a float estimate made exact by its remainder), and the blend is
//    the one above. Nothing is allocated; the stack is about 4 KB at most.
FX_API FxResult FxBlendArgbTransformed(const ConstView& src, const FxRect& srcRect, const View& dst,
                                       const FxTransform& transform, std::int32_t opacity = 255);
FX_API FxResult FxBlendAlphaPlaneTransformed(const ConstView& color, const ConstView& alpha,
                                             const FxRect& srcRect, const View& dst,
                                             const FxTransform& transform, std::int32_t opacity = 255);
FX_API FxResult FxBlendMaskTransformed(const ConstView& mask, const FxRect& srcRect, std::uint32_t color,
                                       const View& dst, const FxTransform& transform,
                                       std::int32_t opacity = 255);

// Writes `srcRect` of `src` at (x, y) of `dst`, converted: Argb8888 (alpha not read) or Rgb888
// onto a 16-bit destination as `how` says; or a 16-bit picture onto an Argb8888 destination, every
// channel widened by bit replication and alpha 255 (`how` is not read).
FX_API FxResult FxConvert(const ConstView& src, const FxRect& srcRect, const View& dst, std::int32_t x,
                          std::int32_t y, FxConversion how = FxConversion::Round);

} // namespace fx
