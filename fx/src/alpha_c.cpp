// Lumora FX — the C interface of the alpha sources and conversions: each call is the C++ call of
// fx/alpha.h of the same name (the transformed ones with the transform of transform_c.h); nothing here draws
// or decides anything of its own.
#include "fx/alpha.h"
#include "fx/fx_c.h"
#include "transform_c.h"

namespace {

// Gives C callers the blends and conversions by testing the view pointers, rebuilding the C
// structs as C++ views and returning the C++ result as a C number. Formats, conversions and
// results cross by plain casts, so these assertions stop the build if one of the listed format or
// conversion numbers differs between the two interfaces.
static_assert(FX_FORMAT_ARGB8888 == static_cast<int>(fx::FxFormat::Argb8888));
static_assert(FX_FORMAT_RGB888 == static_cast<int>(fx::FxFormat::Rgb888));
static_assert(FX_FORMAT_A8 == static_cast<int>(fx::FxFormat::A8));
static_assert(FX_CONVERT_TRUNCATE == static_cast<int>(fx::FxConversion::Truncate));
static_assert(FX_CONVERT_ROUND == static_cast<int>(fx::FxConversion::Round));
static_assert(FX_CONVERT_DITHER == static_cast<int>(fx::FxConversion::Dither));

// Copies the description only; the pixels stay the caller's. The format number is cast unchecked,
// and the C++ call refuses one that does not fit with FX_ERROR-style results of its own.
fx::ConstView Source(const fx_const_view& v) {
    return {v.pixels, v.width, v.height, v.pitch, static_cast<fx::FxFormat>(v.format)};
}
fx::View Destination(const fx_view& v) {
    return {v.pixels, v.width, v.height, v.pitch, static_cast<fx::FxFormat>(v.format)};
}
// A null rectangle means the whole view. Its size may still be invalid at this point, which does
// no harm to the blends and conversion above because they check the view before the rectangle.
fx::FxRect RectOr(const fx_rect* r, const fx::ConstView& whole) {
    return r ? fx::FxRect{r->x, r->y, r->width, r->height} : whole.bounds();
}
// The cast keeps the number, so both result enumerations have to agree on it.
fx_result C(fx::FxResult r) {
    return static_cast<fx_result>(r);
}

} // namespace

extern "C" {

fx_result fx_blend_argb(const fx_const_view* src, const fx_rect* src_rect, const fx_view* dst, int32_t x,
                        int32_t y, int32_t opacity) {
    // The pointers are tested before they are dereferenced below. A view that is present but has
    // null pixels passes here and is refused by the C++ checks.
    if (!src || !dst) return FX_ERROR_NULL_VIEW;
    const fx::ConstView s = Source(*src);
    return C(fx::FxBlendArgb(s, RectOr(src_rect, s), Destination(*dst), x, y, opacity));
}

fx_result fx_blend_alpha_plane(const fx_const_view* color, const fx_const_view* alpha,
                               const fx_rect* src_rect, const fx_view* dst, int32_t x, int32_t y,
                               int32_t opacity) {
    if (!color || !alpha || !dst) return FX_ERROR_NULL_VIEW;
    const fx::ConstView c = Source(*color);
    // Without a rectangle the bounds come from the colour view, not from the alpha plane, which
    // may be larger.
    return C(fx::FxBlendAlphaPlane(c, Source(*alpha), RectOr(src_rect, c), Destination(*dst), x, y, opacity));
}

fx_result fx_blend_mask(const fx_const_view* mask, const fx_rect* src_rect, uint32_t color,
                        const fx_view* dst, int32_t x, int32_t y, int32_t opacity) {
    if (!mask || !dst) return FX_ERROR_NULL_VIEW;
    const fx::ConstView m = Source(*mask);
    return C(fx::FxBlendMask(m, RectOr(src_rect, m), color, Destination(*dst), x, y, opacity));
}

fx_result fx_blend_argb_transformed(const fx_const_view* src, const fx_rect* src_rect, const fx_view* dst,
                                    const fx_transform* transform, int32_t opacity) {
    if (!src || !dst) return FX_ERROR_NULL_VIEW;
    const fx::ConstView s = Source(*src);
    // The rectangle is resolved first because both the blend and FxTransformOfC need it, and they
    // must work from the same one.
    const fx::FxRect r = RectOr(src_rect, s);
    return C(fx::FxBlendArgbTransformed(s, r, Destination(*dst), fx::FxTransformOfC(transform, r), opacity));
}

fx_result fx_blend_alpha_plane_transformed(const fx_const_view* color, const fx_const_view* alpha,
                                           const fx_rect* src_rect, const fx_view* dst,
                                           const fx_transform* transform, int32_t opacity) {
    if (!color || !alpha || !dst) return FX_ERROR_NULL_VIEW;
    const fx::ConstView c = Source(*color);
    const fx::FxRect r = RectOr(src_rect, c);
    // One rectangle serves both planes here too, and it defaults to the colour view's bounds.
    return C(fx::FxBlendAlphaPlaneTransformed(c, Source(*alpha), r, Destination(*dst),
                                              fx::FxTransformOfC(transform, r), opacity));
}

fx_result fx_blend_mask_transformed(const fx_const_view* mask, const fx_rect* src_rect, uint32_t color,
                                    const fx_view* dst, const fx_transform* transform, int32_t opacity) {
    if (!mask || !dst) return FX_ERROR_NULL_VIEW;
    const fx::ConstView m = Source(*mask);
    const fx::FxRect r = RectOr(src_rect, m);
    // The colour goes through as a plain number; only the views, the rectangle and the transform
    // need translating.
    return C(fx::FxBlendMaskTransformed(m, r, color, Destination(*dst), fx::FxTransformOfC(transform, r),
                                        opacity));
}

fx_result fx_convert(const fx_const_view* src, const fx_rect* src_rect, const fx_view* dst, int32_t x,
                     int32_t y, fx_conversion how) {
    if (!src || !dst) return FX_ERROR_NULL_VIEW;
    const fx::ConstView s = Source(*src);
    // The conversion number is not tested here: FxConvert refuses an unknown one when narrowing
    // and ignores it when widening.
    return C(
        fx::FxConvert(s, RectOr(src_rect, s), Destination(*dst), x, y, static_cast<fx::FxConversion>(how)));
}

} // extern "C"
