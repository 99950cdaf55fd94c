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
    FX_FORMAT_RGB565_SWAPPED = 5650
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
 * least 2 * width), format. */
typedef struct fx_view {
    void* pixels;
    int32_t width;
    int32_t height;
    int32_t pitch;
    fx_format format;
} fx_view;

/* Memory that is only read (a sprite in flash). */
typedef struct fx_const_view {
    const void* pixels;
    int32_t width;
    int32_t height;
    int32_t pitch;
    fx_format format;
} fx_const_view;

/* A rectangle by its top-left corner and size, in pixels. */
typedef struct fx_rect {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
} fx_rect;

/* The parameters of a mode; a null fx_params * stands for {0, 0, 0, 128}. */
typedef struct fx_params {
    int32_t level;      /* the mode's level (fx/fx_names.h) */
    int32_t dest_level; /* destination weight in 32nds (14, 36, 140, 360) */
    int32_t angle;      /* whole degrees (13, 14, 140) */
    int32_t scale;      /* 128 = natural size (13, 14, 140) */
} fx_params;

/* The state of one user: format, colour key, level terms and the rotation's scratch. */
typedef struct fx_context fx_context;

/* Bytes and alignment a context needs in caller memory (fx_context_place). */
#define FX_CONTEXT_SIZE 16896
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
/* A context in `size` bytes of caller memory at `memory` (FX_CONTEXT_SIZE bytes, aligned to
 * FX_CONTEXT_ALIGN), not set up; NULL when the memory is null, too small or misaligned. It lives
 * as long as the memory; there is nothing to free. */
FX_API fx_context* fx_context_place(void* memory, size_t size);
/* Sets up `ctx` for `format` and the colour key (a pixel value in that format). FX_OK,
 * FX_ERROR_CONTEXT for a null context or FX_ERROR_FORMAT for a format the library does not
 * draw (the context is then left as it was). */
FX_API fx_result fx_context_init(fx_context* ctx, fx_format format, uint16_t color_key);

/* Draws `src_rect` of `src` (NULL: all of it) with its top-left corner at (x, y) of `dst` in
 * `mode` with `params` (NULL: level 0, dest_level 0, angle 0, scale 128). FX_OK, or the reason
 * nothing was drawn. */
FX_API fx_result fx_blit(fx_context* ctx, const fx_const_view* src, const fx_rect* src_rect, const fx_view* dst,
                         int32_t x, int32_t y, fx_mode mode, const fx_params* params);

/* A short text for `result` ("pitch is smaller than a row"); "unknown result" for another value. */
FX_API const char* fx_result_text(fx_result result);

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

#define FX_TRANSFORM_INIT {0, 0, 0, 0, FX_SCALE_ONE, FX_SCALE_ONE, 0, 0u, FX_FILTER_NEAREST}

/* Draws `src_rect` of `src` (NULL: all of it) onto `dst` through `transform` in `mode` with
 * `params` (NULL: level 0, dest_level 0). A NULL transform is FX_TRANSFORM_INIT with the
 * rectangle's top-left corner on (0, 0). FX_OK, or the reason nothing was drawn. */
FX_API fx_result fx_blit_transformed(fx_context* ctx, const fx_const_view* src, const fx_rect* src_rect,
                                     const fx_view* dst, const fx_transform* transform, fx_mode mode,
                                     const fx_params* params);

#ifdef __cplusplus
}
#endif

#endif
