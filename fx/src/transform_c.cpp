// Lumora FX — the C interface's transform call: fx_blit_transformed is FxTransformBlt on the
// context it is given.
#include "transform_c.h"
#include "fx/fx_c.h"
#include "fx/transform.h"

#include <algorithm>
#include <cstdint>

// Turns a C call into one FxTransformBlt call: plain pointers and structs become C++ views, a
// rectangle, a transform and parameters, and the result goes back as its number. The pixel work
// and the checks of rectangle, mode and transform happen in FxTransformBlt; only null pointers are
// handled here. The context wraps the C++ state, which the call passes by reference.
struct fx_context {
    fx::FxContext state;
};

namespace {

static_assert(FX_SUBPIXEL == fx::kFxSubpixel && FX_SCALE_ONE == fx::kFxScaleOne && FX_TURN == fx::kFxTurn);
static_assert(FX_FLIP_X == fx::kFxFlipX && FX_FLIP_Y == fx::kFxFlipY);
// The filter crosses by a plain cast, so its numbers must agree on both sides.
static_assert(FX_FILTER_NEAREST == static_cast<int>(fx::FxFilter::Nearest) &&
              FX_FILTER_BILINEAR == static_cast<int>(fx::FxFilter::Bilinear));

} // namespace

namespace fx {

FxTransform FxTransformOfC(const fx_transform* transform, const FxRect& rect) {
    FxTransform t;
    if (transform) {
        t.x = transform->x;
        t.y = transform->y;
        t.pivotX = transform->pivot_x;
        t.pivotY = transform->pivot_y;
        t.scaleX = transform->scale_x;
        t.scaleY = transform->scale_y;
        t.angle = transform->angle;
        t.flags = transform->flags;
        t.filter = static_cast<FxFilter>(transform->filter);
    } else {
        // Natural size with the rectangle's top-left corner on (0, 0): the centre lands on half its size.
        // (A rectangle too large for the point is refused for its size first.)
        const auto half = [](std::int32_t size) {
            // The product is taken in 64 bits and capped before narrowing, so a huge size cannot
            // wrap; a width of 10 gives 10 * (kFxSubpixel / 2), five pixels.
            return static_cast<std::int32_t>(
                std::min<std::int64_t>(std::int64_t{size} * (kFxSubpixel / 2), kFxTransformMaxPoint));
        };
        t.x = half(rect.width);
        t.y = half(rect.height);
    }
    return t;
}

} // namespace fx

extern "C" fx_result fx_blit_transformed(fx_context* ctx, const fx_const_view* src, const fx_rect* src_rect,
                                         const fx_view* dst, const fx_transform* transform, fx_mode mode,
                                         const fx_params* params) {
    // Tested before the views, the order FxTransformBlt keeps too.
    if (!ctx) return FX_ERROR_CONTEXT;
    if (!src || !dst) return FX_ERROR_NULL_VIEW;
    const fx::ConstView source(src->pixels, src->width, src->height, src->pitch,
                               static_cast<fx::FxFormat>(src->format));
    const fx::View target(dst->pixels, dst->width, dst->height, dst->pitch,
                          static_cast<fx::FxFormat>(dst->format));
    // Without a rectangle the whole source is drawn; this comes before the transform, whose
    // default centre depends on the size.
    const fx::FxRect rect =
        src_rect ? fx::FxRect{src_rect->x, src_rect->y, src_rect->width, src_rect->height} : source.bounds();
    const fx::FxTransform t = fx::FxTransformOfC(transform, rect);
    fx::FxParams p;
    if (params) p = {params->level, params->dest_level, params->angle, params->scale};
    return static_cast<fx_result>(
        fx::FxTransformBlt(ctx->state, source, rect, target, t, static_cast<fx::Mode>(mode), p));
}
