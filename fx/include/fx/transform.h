// Lumora FX — the transform call: a source rectangle scaled, turned and flipped about a pivot and
// drawn in any keyed drawing mode, nearest or filtered, between plain views.
//
//   fx::FxTransform t;                       // natural size, not turned, pivot at the centre
//   t.x = 160 * fx::kFxSubpixel;             // the pivot lands on (160, 120) of the destination
//   t.y = 120 * fx::kFxSubpixel;
//   t.angle = fx::kFxTurn / 12;              // 30 degrees clockwise
//   t.scaleX = t.scaleY = 3 * fx::kFxScaleOne / 2;
//   t.filter = fx::FxFilter::Bilinear;
//   fx::FxTransformBlt(ctx, sprite, sprite.bounds(), screen, t, fx::Mode::KeyedCopy);
//
// Geometry. Source pixel (i, j) covers the square [i, i + 1) × [j, j + 1); its centre is
// (i + 0.5, j + 0.5). A source point p maps to the destination point
//     T + R(angle) · S(scaleX, scaleY) · F(flips) · (p − P)
// with P the pivot (the rectangle's centre plus pivotX, pivotY), T the destination point (x, y), F
// the mirror of the flipped axes about the pivot, S the scale and R the turn, positive angles
// clockwise on a screen whose y grows downward: (1, 0) turned a quarter turn is (0, 1).
//
// Units: positions (x, y, pivotX, pivotY) in 1/256 pixel (kFxSubpixel); scales in 1/65536
// (kFxScaleOne = natural size); the angle in 1/65536 turn (kFxTurn a whole turn, 16384 a quarter).
//
// What is drawn, as exact integer arithmetic (the same on every pixel-loop path). The inverse map
// takes the centre of each destination pixel to a source position with 32 fraction bits: the
// matrix entries are cos, sin of the angle (exact at multiples of a quarter turn) over the scale,
// rounded to 2^-32 source pixel per 1/256 destination pixel.
//  - Nearest: every destination pixel whose centre maps inside the source rectangle gets the mode's
//    op applied to the source pixel it maps into, and no other pixel is touched. Keyed modes leave
//    out key-coloured source pixels, as the untransformed blit does.
//  - Bilinear: the four source pixels around the position (centres at most one pixel apart), with
//    weights (1 − fx)(1 − fy) … in 1/1024 per axis; pixels outside the rectangle, and in keyed
//    modes key-coloured pixels, take no weight. The weighted mean per channel, rounded, is the
//    filtered source pixel (in keyed modes one that equals the key is drawn one blue step away); the
//    mode's op draws it and the covered fraction (the sum of the weights) blends the op's result
//    onto the destination: d + (r − d) × cover, rounded per channel. So edges are smooth and the key
//    never bleeds. Drawn are the destination pixels whose centre maps within half a source pixel of
//    the rectangle and whose cover is not 0.
//  - Only pixels inside the source rectangle are read; the destination is clipped to its view.
//  - Angle 0, scale 1 and a placement on whole pixels draw exactly what FxBlt draws with the same
//    mode; integer scales repeat each source pixel as a block; multiples of a quarter turn at scale
//    1 draw exactly the quarter-turned copy (and take a blocked path without per-pixel arithmetic).
//
// Rules (each refusal is found before anything is drawn or the context changes; the view, format,
// mode and level rules are those of FxBlt in fx/view.h):
//  - scaleX, scaleY from kFxScaleMin (1/256) up, and the scaled rectangle at most kFxTransformMaxSize
//    pixels on each side (width × scaleX, height × scaleY): else FxResult::TransformScale (0
//    included: a scale of 0 is refused, not natural size).
//  - x, y, pivotX, pivotY within ±kFxTransformMaxPoint (32768 pixels): else TransformPoint.
//  - angle within ±kFxTransformMaxAngle (16 turns): else TransformAngle.
//  - filter Nearest or Bilinear, flags only kFxFlipX | kFxFlipY: else TransformFilter.
//  - The rotation numbers 13, 14 and 140 draw as their untransformed ops (the keyed copy, the two
//    weights); their angle and scale parameters are not read.
//  - Unlike FxBlt, the call keeps the context's level terms: they are computed for the call.
#pragma once

#include <cstdint>

#include "fx/fx_export.h"
#include "fx/view.h"

namespace fx {

constexpr std::int32_t kFxSubpixel = 256;               // positions: 1/256 pixel
constexpr std::int32_t kFxScaleOne = 65536;             // natural size
constexpr std::int32_t kFxScaleMin = kFxScaleOne / 256; // 1/256
constexpr std::int32_t kFxTurn = 65536;                 // a whole turn
constexpr std::int32_t kFxTransformMaxSize = 16384;     // pixels per side of the scaled rectangle
constexpr std::int32_t kFxTransformMaxPoint = 32768 * kFxSubpixel;
constexpr std::int32_t kFxTransformMaxAngle = 16 * kFxTurn;

enum class FxFilter : std::int32_t { Nearest = 0, Bilinear = 1 };

// Mirrors of the source about the pivot, before scaling and turning.
enum FxTransformFlag : std::uint32_t { kFxFlipX = 1u, kFxFlipY = 2u };

struct FxTransform {
    std::int32_t x = 0; // destination point the pivot lands on, 1/256 pixel
    std::int32_t y = 0;
    std::int32_t pivotX = 0; // the pivot from the source rectangle's centre, 1/256 source pixel
    std::int32_t pivotY = 0;
    std::int32_t scaleX = kFxScaleOne;
    std::int32_t scaleY = kFxScaleOne;
    std::int32_t angle = 0;  // 1/65536 turn, clockwise on a y-down screen
    std::uint32_t flags = 0; // FxTransformFlag bits
    FxFilter filter = FxFilter::Nearest;
};

// Draws `srcRect` of `src` onto `dst` through `transform` in `mode` (a mode FxBlt takes) with
// `params` (level, destLevel). FxResult::Ok, or the reason nothing was drawn; among them
// FxResult::Overlap where the source rectangle shares memory with what the call may draw (its
// turned rectangle's bounds within `dst`): a walk reads anywhere in the rectangle, so nothing could
// draw that as from a copy. Views of one framebuffer whose rectangles keep apart draw.
FX_API FxResult FxTransformBlt(FxContext& ctx, const ConstView& src, const FxRect& srcRect, const View& dst,
                               const FxTransform& transform, Mode mode, const FxParams& params = {});

} // namespace fx
