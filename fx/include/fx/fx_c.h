/* Lumora FX — the C interface (C99, also usable from C++): effect blits between plain views of
 * caller memory.
 *
 *   fx_context* ctx = fx_context_create();              (or fx_context_place, without a heap)
 *   fx_context_init(ctx, FX_FORMAT_RGB565, 0x001F);     (pixel format and colour key)
 *   fx_view screen = {framebuffer, 320, 240, 640, FX_FORMAT_RGB565};
 *   fx_const_view sprite = {sprite_pixels, 64, 64, 128, FX_FORMAT_RGB565};
 *   fx_result r = fx_blit(ctx, &sprite, NULL, &screen, 100, 80, FX_MODE_BLEND_HALF_KEYED, NULL);
 *   if (r != FX_OK) puts(fx_result_text(r));
 *   fx_context_free(ctx);
 *
 * Every call that fails draws nothing and says why (fx_result_text). The modes and what their
 * level means: fx/fx_names.h; the rules of the blit: fx/view.h. Calls on different contexts may
 * run at the same time on different memory; one context serves one call at a time. */
#ifndef LUMORA_FX_C_H
#define LUMORA_FX_C_H

#include <stddef.h>
#include <stdint.h>

#include "fx/fx_export.h"
#include "fx/fx_names.h"
#include "fx/fx_paths.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Pixel formats; the values are those of fx::FxFormat. RGB565_SWAPPED is 565 with the two bytes
 * of each pixel swapped (as SPI panels take it); a library without it answers
 * FX_ERROR_FORMAT. */
typedef enum fx_format {
    FX_FORMAT_NONE = 0,
    FX_FORMAT_RGB565 = 565,
    FX_FORMAT_RGB555 = 555,
    FX_FORMAT_RGB565_SWAPPED = 5650,
    FX_FORMAT_ARGB8888 = 8888, /* the pictures of the alpha and conversion calls (end of this file) */
    FX_FORMAT_RGB888 = 888,
    FX_FORMAT_A8 = 8
} fx_format;

#define FX_C_MODE_ENUMERATOR(name, cname, number) FX_MODE_##cname = number,
/* The effect modes: FX_MODE_KEYED_COPY, FX_MODE_BLEND_LEVELS16, ... (fx/fx_names.h). */
typedef enum fx_mode { FX_MODE_LIST(FX_C_MODE_ENUMERATOR) } fx_mode;
#undef FX_C_MODE_ENUMERATOR

#define FX_C_RESULT_ENUMERATOR(name, cname, number, text) FX_##cname = number,
/* FX_OK, or why nothing was drawn: FX_ERROR_NULL_VIEW, FX_ERROR_PITCH, ... (fx/fx_names.h). */
typedef enum fx_result { FX_RESULT_LIST(FX_C_RESULT_ENUMERATOR) } fx_result;
#undef FX_C_RESULT_ENUMERATOR

/* Writable caller memory: top-left pixel, size in pixels, bytes from one row to the next (at
 * least 2 * width), format. Modes, formats, results and paths cross this interface as int32_t:
 * any value may be passed, and one outside the lists is refused (FX_ERROR_MODE,
 * FX_ERROR_VIEW_FORMAT, "unknown result", FX_ERROR_PATH). */
typedef struct fx_view {
    void* pixels; /* the top-left pixel, at an even address */
    int32_t width;
    int32_t height;
    int32_t pitch;  /* even */
    int32_t format; /* an fx_format */
} fx_view;

/* Memory that is only read (a sprite in flash). */
typedef struct fx_const_view {
    const void* pixels;
    int32_t width;
    int32_t height;
    int32_t pitch;
    int32_t format;
} fx_const_view;

/* A rectangle by its top-left corner and size, in pixels. */
typedef struct fx_rect {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
} fx_rect;

/* The parameters of a mode; a null fx_params * and fx_params p = {0} are the same: level 0,
 * dest_level 0, angle 0, natural size. */
typedef struct fx_params {
    int32_t level;      /* the mode's level (fx/fx_names.h, fx_mode_info) */
    int32_t dest_level; /* destination weight in 32nds (14, 36, 140, 360) */
    int32_t angle;      /* whole degrees (13, 14, 140) */
    int32_t scale;      /* 128ths of the natural size, 0 meaning 128 (13, 14, 140) */
} fx_params;

/* The state of one user: format, colour key, level terms and the per-call fields (no table). */
typedef struct fx_context fx_context;

/* Bytes and alignment a context needs in caller memory (fx_context_place). 256 since 0.2 (0.1's
 * contexts held the rotation's step tables: 16,896). */
#define FX_CONTEXT_SIZE 256
#define FX_CONTEXT_ALIGN 8

/* Memory for one context with the right size and alignment, e.g. a static variable. */
typedef union fx_context_memory {
    unsigned char bytes[FX_CONTEXT_SIZE];
    uint64_t align_u64_;
    void* align_pointer_;
} fx_context_memory;

/* A new context from the heap (not set up), or NULL when memory runs out. */
FX_API fx_context* fx_context_create(void);
/* Frees a context of fx_context_create; NULL does nothing. */
FX_API void fx_context_free(fx_context* ctx);
/* A context in `size` bytes of caller memory at `memory` (at least FX_CONTEXT_SIZE bytes, aligned
 * to FX_CONTEXT_ALIGN), not set up; NULL when the memory is null, smaller than FX_CONTEXT_SIZE
 * (whatever this version's context needs) or misaligned. It lives as long as the memory; there is
 * nothing to free. */
FX_API fx_context* fx_context_place(void* memory, size_t size);
/* Sets up `ctx` for `format` (an fx_format) and the colour key (a pixel value in that format).
 * FX_OK, FX_ERROR_CONTEXT for a null context or FX_ERROR_FORMAT for a format the library does not
 * draw (the context is then left as it was). */
FX_API fx_result fx_context_init(fx_context* ctx, int32_t format, uint16_t color_key);

/* Draws `src_rect` of `src` (NULL: all of it) with its top-left corner at (x, y) of `dst` in
 * `mode` (an fx_mode) with `params` (NULL: all 0). FX_OK, or the reason nothing was drawn (every
 * check comes first: a refused call changes neither the memory nor the context). */
FX_API fx_result fx_blit(fx_context* ctx, const fx_const_view* src, const fx_rect* src_rect,
                         const fx_view* dst, int32_t x, int32_t y, int32_t mode, const fx_params* params);

/* One sprite of a batch: `src_rect` of `*src` (a rectangle of its own: width or height 0 draws
 * nothing) with its top-left corner at (x, y), in `mode` (an fx_mode) with `params`. */
typedef struct fx_sprite {
    const fx_const_view* src;
    fx_rect src_rect;
    int32_t x;
    int32_t y;
    int32_t mode;
    fx_params params;
} fx_sprite;

/* Draws `count` sprites into `dst` in order, as one fx_blit per sprite would (the same pixels,
 * context and results), stopping at the first sprite fx_blit would refuse: FX_OK when all were
 * drawn, else that sprite's refusal, with nothing of it drawn and no later sprite looked at. The
 * number of sprites drawn goes to `*drawn` when it is not NULL. The context, the destination,
 * each source view and each mode are checked once for a run of sprites that share them. A null
 * `src` (or `sprites` with a count above 0) is FX_ERROR_NULL_VIEW. Nothing is allocated. */
FX_API fx_result fx_blit_batch(fx_context* ctx, const fx_view* dst, const fx_sprite* sprites, size_t count,
                               size_t* drawn);

/* What a mode is and what it takes: the mode table's facts (fx/fx_names.h says them in words).
 * The modes themselves are listed by FX_MODE_LIST. */
typedef struct fx_mode_facts {
    int32_t mode;
    const char* name;               /* as in FX_MODE_LIST: "BlendTwoWeights" (FX_MODE_BLEND_TWO_WEIGHTS) */
    const char* title;              /* the demo's title text, or NULL */
    const char* level_meaning;      /* NULL: the mode does not read params->level */
    int32_t level_min, level_max;   /* the levels fx_blit takes */
    const char* dest_level_meaning; /* NULL: the mode does not read params->dest_level */
    int32_t dest_level_min, dest_level_max;
    int32_t format;  /* FX_FORMAT_RGB555: the 555 arithmetic, on 555 views only; FX_FORMAT_NONE: any */
    int32_t draws;   /* 0: fx_blit answers FX_ERROR_MODE */
    int32_t keyed;   /* source pixels equal to the colour key are left out */
    int32_t rotates; /* turned by params->angle and scaled by params->scale */
} fx_mode_facts;

/* Fills `facts` for `mode`: FX_OK, or FX_ERROR_MODE (nothing written) for a number FX_MODE_LIST
 * does not name or a null `facts`. */
FX_API fx_result fx_mode_info(int32_t mode, fx_mode_facts* facts);

/* The pixel-loop paths, one constant for each row of FX_PATH_LIST (fx/fx_paths.h): FX_PATH_SCALAR,
 * FX_PATH_SSE2, FX_PATH_AVX2, FX_PATH_AVX512, FX_PATH_NEON, FX_PATH_GENERIC, FX_PATH_MVE,
 * FX_PATH_RVV, FX_PATH_WASM128, ...; the values are those of fx::FxPath. Every path draws the same
 * pixels; which ones a library has depends on its target and the processor (fx_path_set). */
#define FX_C_PATH_ENUMERATOR(name, path, cname, value, ...) FX_PATH_##cname = value,
typedef enum fx_path { FX_PATH_LIST(FX_C_PATH_ENUMERATOR) } fx_path;
#undef FX_C_PATH_ENUMERATOR

/* The path every call of every context uses; the library starts on the fastest one here. */
FX_API int32_t fx_path_get(void);
/* Switches every later call to `path`: FX_OK, or FX_ERROR_PATH (the path stays) when it is not
 * built in or the processor lacks its instructions. No call may run while it switches. */
FX_API fx_result fx_path_set(int32_t path);
/* The path's name in FX_PATH_LIST ("scalar", "sse2", "wasm128", ...); NULL for another value. */
FX_API const char* fx_path_name(int32_t path);

/* A short text for `result` ("pitch is smaller than a row"); "unknown result" for another value. */
FX_API const char* fx_result_text(int32_t result);

/* ---- alpha sources, masks and conversions ------------------------------------------------------
 *
 * Pictures with alpha drawn onto 16-bit views, and conversions between 32-bit and 16-bit pictures,
 * with the formulas, the pictures' layouts and the rules of fx/alpha.h (the C++ calls of the same
 * names). No context: nothing is kept between calls. FX_FORMAT_ARGB8888 is 32-bit words 0xAARRGGBB
 * (straight alpha), FX_FORMAT_RGB888 the bytes R, G, B, FX_FORMAT_A8 one byte of alpha a pixel. */

/* How fx_convert reduces 8-bit channels to a 16-bit destination. */
typedef enum fx_conversion {
    FX_CONVERT_TRUNCATE = 0,
    FX_CONVERT_ROUND = 1,
    FX_CONVERT_DITHER = 2
} fx_conversion;

/* Draws `src_rect` of `src` (ARGB8888; NULL: all of it) at (x, y) of `dst` (565, 555 or 565
 * swapped), every pixel's alpha multiplied by `opacity` (0..255). */
FX_API fx_result fx_blend_argb(const fx_const_view* src, const fx_rect* src_rect, const fx_view* dst,
                               int32_t x, int32_t y, int32_t opacity);
/* The same for a 16-bit colour plane with its alpha in the A8 view `alpha` (its own pixels and
 * pitch, at least the colour plane's size); `src_rect` (NULL: the colour plane) addresses both. */
FX_API fx_result fx_blend_alpha_plane(const fx_const_view* color, const fx_const_view* alpha,
                                      const fx_rect* src_rect, const fx_view* dst, int32_t x, int32_t y,
                                      int32_t opacity);
/* One colour 0xRRGGBB through the A8 view `mask`. */
FX_API fx_result fx_blend_mask(const fx_const_view* mask, const fx_rect* src_rect, uint32_t color,
                               const fx_view* dst, int32_t x, int32_t y, int32_t opacity);
/* ARGB8888 or RGB888 onto a 16-bit view as `how` says, or a 16-bit view onto an ARGB8888 one by
 * bit replication (alpha 255; `how` not read). */
FX_API fx_result fx_convert(const fx_const_view* src, const fx_rect* src_rect, const fx_view* dst, int32_t x,
                            int32_t y, fx_conversion how);

/* ---- transforms --------------------------------------------------------------------------------
 * The source rectangle scaled, turned and flipped about a pivot, nearest or bilinear, in any mode
 * fx_blit takes (the rules and the exact arithmetic: fx/transform.h).
 *
 *   fx_transform t = FX_TRANSFORM_INIT;           natural size, not turned, pivot at the centre
 *   t.x = 160 * FX_SUBPIXEL; t.y = 120 * FX_SUBPIXEL;   the pivot lands on (160, 120)
 *   t.angle = FX_TURN / 12;                        30 degrees clockwise (y grows downward)
 *   t.scale_x = t.scale_y = FX_SCALE_ONE * 3 / 2;
 *   t.filter = FX_FILTER_BILINEAR;
 *   r = fx_blit_transformed(ctx, &sprite, NULL, &screen, &t, FX_MODE_KEYED_COPY, NULL);
 *
 * Units: positions in 1/256 pixel, scales in 1/65536 (a scale of 0 is refused), the angle in
 * 1/65536 turn. Refused: a scale below 1/256 or a scaled side above 16384 pixels
 * (FX_ERROR_TRANSFORM_SCALE), a point beyond +-32768 pixels (FX_ERROR_TRANSFORM_POINT), an angle
 * beyond +-16 turns (FX_ERROR_TRANSFORM_ANGLE), another filter or flag (FX_ERROR_TRANSFORM_FILTER),
 * and everything fx_blit refuses. */
#define FX_SUBPIXEL 256
#define FX_SCALE_ONE 65536
#define FX_TURN 65536

typedef enum fx_filter { FX_FILTER_NEAREST = 0, FX_FILTER_BILINEAR = 1 } fx_filter;

/* Flags: mirror the source about the pivot before scaling and turning. */
#define FX_FLIP_X 1u
#define FX_FLIP_Y 2u

typedef struct fx_transform {
    int32_t x, y;             /* destination point the pivot lands on, 1/256 pixel */
    int32_t pivot_x, pivot_y; /* the pivot from the source rectangle's centre, 1/256 pixel */
    int32_t scale_x, scale_y; /* 65536 = natural size */
    int32_t angle;            /* 1/65536 turn, clockwise on a y-down screen */
    uint32_t flags;           /* FX_FLIP_X, FX_FLIP_Y */
    fx_filter filter;
} fx_transform;

#define FX_TRANSFORM_INIT                                                                                    \
    { 0, 0, 0, 0, FX_SCALE_ONE, FX_SCALE_ONE, 0, 0u, FX_FILTER_NEAREST }

/* Draws `src_rect` of `src` (NULL: all of it) onto `dst` through `transform` in `mode` with
 * `params` (NULL: level 0, dest_level 0). A NULL transform is FX_TRANSFORM_INIT with the
 * rectangle's top-left corner on (0, 0). FX_OK, or the reason nothing was drawn. */
FX_API fx_result fx_blit_transformed(fx_context* ctx, const fx_const_view* src, const fx_rect* src_rect,
                                     const fx_view* dst, const fx_transform* transform, fx_mode mode,
                                     const fx_params* params);

/* The blends of pictures with alpha (fx_blend_argb, fx_blend_alpha_plane, fx_blend_mask) drawn
 * through `transform` (NULL: as for fx_blit_transformed), nearest or bilinear: nearest draws the
 * blend of the source pixel each destination pixel's centre maps into; bilinear filters the four
 * source pixels around it premultiplied (alpha the weighted mean of their alphas, pixels outside
 * the rectangle weighing 0; each colour channel the alpha-weighted mean) and blends that. The
 * integer arithmetic and the order of the checks: fx/alpha.h. */
FX_API fx_result fx_blend_argb_transformed(const fx_const_view* src, const fx_rect* src_rect,
                                           const fx_view* dst, const fx_transform* transform,
                                           int32_t opacity);
FX_API fx_result fx_blend_alpha_plane_transformed(const fx_const_view* color, const fx_const_view* alpha,
                                                  const fx_rect* src_rect, const fx_view* dst,
                                                  const fx_transform* transform, int32_t opacity);
FX_API fx_result fx_blend_mask_transformed(const fx_const_view* mask, const fx_rect* src_rect, uint32_t color,
                                           const fx_view* dst, const fx_transform* transform,
                                           int32_t opacity);

#ifdef __cplusplus
}
#endif

#endif
