/* Lumora FX — the names of the effect modes and of the view interface's results, as lists that
 * the C interface (fx_c.h: FX_MODE_..., FX_...) and the C++ one (modes.h: fx::Mode, view.h:
 * fx::FxResult) both expand, so both spell the same numbers. Plain C.
 *
 * FX_MODE_LIST(X) calls X(CppName, C_NAME, number) once per mode number of the library, in
 * ascending order. Beside each: what the mode draws and what its `level` means. s is the source
 * pixel, d the destination pixel, per channel; "keyed": source pixels equal to the colour key are
 * left out. "level/2" means the level is halved toward zero before use (its range is given for
 * the halved value); "as passed" means it is used as it comes. destLevel is used only where named.
 * With a view (fx_blit, fx::FxBlt on views) a level outside the range given is refused with
 * FX_ERROR_LEVEL, a destLevel outside 0..32 with FX_ERROR_DEST_LEVEL; where the level is unused,
 * any value is taken (fx_mode_info / fx::FxModeInfo give the same facts from the mode table).
 * The numbers of three digits run the 555 arithmetic and take 555 views only
 * (FX_ERROR_MODE_FORMAT).
 * The 555 set-up runs 14, 31, 34, 35, 36, 51, 63, 64 and 70..79 as ten times their number. */
#ifndef LUMORA_FX_NAMES_H
#define LUMORA_FX_NAMES_H

/* clang-format off */
#define FX_MODE_LIST(X) \
    X(DriverCopy,         DRIVER_COPY,          0)   /* copy; classic: through the destination's BltFast, a view: as Copy. Level unused */ \
    X(NoDraw,             NO_DRAW,              1)   /* draws nothing (a view: FX_ERROR_MODE) */ \
    X(DriverCopyRect,     DRIVER_COPY_RECT,     4)   /* the same as DriverCopy */ \
    X(Copy,               COPY,                 5)   /* s. Level unused */ \
    X(DriverKeyedCopy,    DRIVER_KEYED_COPY,    10)  /* s, keyed; classic: BltFast with the source surface's own key, a view: as KeyedCopy. Level unused */ \
    X(KeyedCopy,          KEYED_COPY,           12)  /* s, keyed. Level unused */ \
    X(RotateKeyed,        ROTATE_KEYED,         13)  /* KeyedCopy turned by angle (whole degrees) about its centre and scaled by scale/128. Level unused */ \
    X(RotateBlend,        ROTATE_BLEND,         14)  /* RotateKeyed drawing min(s*level/32 + d*destLevel/32, max): level (source weight) and destLevel (destination weight) 0..32 as passed */ \
    X(BlendHalf,          BLEND_HALF,           20)  /* s/2 + d/2, not keyed. Level unused */ \
    X(BlendLevels16,      BLEND_LEVELS16,       30)  /* keyed blend, the destination weighing level/2 sixteenths, 0..16 (16 draws nothing) */ \
    X(BlendLut,           BLEND_LUT,            31)  /* keyed s*(32-level)/32 + d*level/32 by table: level 0..32 as passed is the destination weight (565 green at 5 bits) */ \
    X(BlendLevels4,       BLEND_LEVELS4,        32)  /* BlendLevels16 with bits 8 and 4 of level/2 only (0, 4, 8 or 12 sixteenths), 0..16 */ \
    X(AddUnchecked,       ADD_UNCHECKED,        33)  /* keyed s + d as one 16-bit sum (channels carry into the next). Level unused */ \
    X(BlendMul,           BLEND_MUL,            34)  /* keyed s*level/32 + d*(32-level)/32: level 0..32 as passed is the source weight */ \
    X(AddSaturated,       ADD_SATURATED,        35)  /* keyed min(s + d, max). Level unused */ \
    X(BlendTwoWeights,    BLEND_TWO_WEIGHTS,    36)  /* keyed min(s*level/32 + d*destLevel/32, max): level and destLevel 0..32 as passed */ \
    X(BlendHalfKeyed,     BLEND_HALF_KEYED,     37)  /* keyed s/2 + d/2. Level unused */ \
    X(Darken50,           DARKEN50,             40)  /* s/2, not keyed. Level unused */ \
    X(Darken75,           DARKEN75,             41)  /* s/4, not keyed. Level unused */ \
    X(Darken75Keyed,      DARKEN75_KEYED,       50)  /* keyed s/4. Level unused */ \
    X(DarkenByLevel,      DARKEN_BY_LEVEL,      51)  /* keyed s*level/32: level 0..32 as passed (0 black, 32 unchanged) */ \
    X(DarkenLevels16,     DARKEN_LEVELS16,      52)  /* keyed s less level/2 sixteenths of itself, 0..16 (0 unchanged, higher darker) */ \
    X(ShadowByLevel,      SHADOW_BY_LEVEL,      60)  /* under non-key source pixels: d less level/2 sixteenths of itself, 0..16 */ \
    X(LightenUnchecked,   LIGHTEN_UNCHECKED,    61)  /* under non-key source pixels: d + d/2, not saturated (carries). Level unused */ \
    X(Shadow50,           SHADOW50,             62)  /* under non-key source pixels: d/2. Level unused */ \
    X(LightenDouble,      LIGHTEN_DOUBLE,       63)  /* under non-key source pixels: min(2d, max). Level unused */ \
    X(LightenBySource,    LIGHTEN_BY_SOURCE,    64)  /* under non-key source pixels: min(d*m/8, max), m = R - R/4 + 8 from the source's red R. Level unused */ \
    X(ReplaceBlue,        REPLACE_BLUE,         70)  /* keyed: the source's red as the brightness of blue alone; 565: level unused; 555: level/2 below 8 halves the brightness */ \
    X(ReplaceGreen,       REPLACE_GREEN,        71)  /* the same into green */ \
    X(ReplaceRed,         REPLACE_RED,          72)  /* the same into red */ \
    X(ReplaceBlueGreen,   REPLACE_BLUE_GREEN,   73)  /* the same into blue and green */ \
    X(ReplaceBlueRed,     REPLACE_BLUE_RED,     74)  /* the same into blue and red */ \
    X(ReplaceRedGreen,    REPLACE_RED_GREEN,    75)  /* the same into red and green */ \
    X(ReplaceGrey,        REPLACE_GREY,         76)  /* the same into all three (grey) */ \
    X(ReplaceOrange,      REPLACE_ORANGE,       77)  /* the same into red, and half of it into green (orange) */ \
    X(NoDraw78,           NO_DRAW78,            78)  /* draws nothing; records level/2 below 8 for a later 700..770 */ \
    X(NoDraw79,           NO_DRAW79,            79)  /* the same as NoDraw78 */ \
    X(RotateBlend555,     ROTATE_BLEND555,      140) /* RotateBlend in 555; level/2 0..32 */ \
    X(BlendLut555,        BLEND_LUT555,         310) /* BlendLut in 555; level/2 0..32 */ \
    X(BlendMul555,        BLEND_MUL555,         340) /* BlendMul in 555; level/2 0..32 */ \
    X(AddSaturated555,    ADD_SATURATED555,     350) /* AddSaturated in 555. Level unused */ \
    X(BlendTwoWeights555, BLEND_TWO_WEIGHTS555, 360) /* BlendTwoWeights in 555; level/2 0..32, destLevel 0..32 */ \
    X(DarkenByLevel555,   DARKEN_BY_LEVEL555,   510) /* DarkenByLevel in 555; level/2 0..32 */ \
    X(LightenDouble555,   LIGHTEN_DOUBLE555,    630) /* LightenDouble in 555. Level unused */ \
    X(LightenBySource555, LIGHTEN_BY_SOURCE555, 640) /* LightenBySource in 555 (bit 15 of the source counts in R). Level unused */ \
    X(ReplaceBlue555,     REPLACE_BLUE555,      700) /* ReplaceBlue in 555, halved when the last 70..79 call's level/2 was below 8. Level unused */ \
    X(ReplaceGreen555,    REPLACE_GREEN555,     710) /* the same for ReplaceGreen */ \
    X(ReplaceRed555,      REPLACE_RED555,       720) /* the same for ReplaceRed */ \
    X(ReplaceBlueGreen555, REPLACE_BLUE_GREEN555, 730) /* the same for ReplaceBlueGreen */ \
    X(ReplaceBlueRed555,  REPLACE_BLUE_RED555,  740) /* the same for ReplaceBlueRed */ \
    X(ReplaceRedGreen555, REPLACE_RED_GREEN555, 750) /* the same for ReplaceRedGreen */ \
    X(ReplaceGrey555,     REPLACE_GREY555,      760) /* the same for ReplaceGrey */ \
    X(ReplaceOrange555,   REPLACE_ORANGE555,    770) /* the same for ReplaceOrange */

/* FX_RESULT_LIST(X) calls X(CppName, C_NAME, number, text) once per result of the view
 * interface. Every result but Ok means that nothing was drawn. */
#define FX_RESULT_LIST(X) \
    X(Ok,        OK,                0,  "ok") \
    X(Context,   ERROR_CONTEXT,     1,  "context is null or not set up") \
    X(NullView,  ERROR_NULL_VIEW,   2,  "view or its pixels are null") \
    X(ViewSize,  ERROR_VIEW_SIZE,   3,  "view width or height is negative") \
    X(Pitch,     ERROR_PITCH,       4,  "pitch is smaller than a row") \
    X(Format,    ERROR_FORMAT,      5,  "format not one the library draws") \
    X(Mode,      ERROR_MODE,        6,  "unknown mode, or one that draws nothing") \
    X(Level,     ERROR_LEVEL,       7,  "level out of range for the mode") \
    X(DestLevel, ERROR_DEST_LEVEL,  8,  "destination level out of range (0..32)") \
    X(Scale,     ERROR_SCALE,       9,  "scale out of range (above 0, scaled size up to 999)") \
    X(Rect,      ERROR_RECT,        10, "source rectangle outside the source view") \
    X(Path,      ERROR_PATH,        11, "path not built in or not run by this processor") \
    X(Alignment, ERROR_ALIGNMENT,   12, "pitch or pixel address is not a multiple of 2") \
    X(ViewFormat, ERROR_VIEW_FORMAT, 13, "view format is 0 or not one the library draws") \
    X(FormatMismatch, ERROR_FORMAT_MISMATCH, 14, "views and context are not all in one format") \
    X(ModeFormat, ERROR_MODE_FORMAT, 15, "the mode runs the 555 arithmetic: it takes 555 views only") \
    X(Overlap,   ERROR_OVERLAP,     16, "source and destination overlap in a way this mode cannot draw") \
    X(NotBuilt,  ERROR_NOT_BUILT,   17, "mode left out of this build of the library (LUMORA_FX_MODES)") \
    X(Pitch32,      ERROR_PITCH32,       20, "32-bit view pitch is under 4 x width") \
    X(PitchAlign32, ERROR_PITCH_ALIGN32, 21, "32-bit view pitch is not a multiple of 4") \
    X(AlphaPlane,   ERROR_ALPHA_PLANE,   22, "alpha plane smaller than the colour plane") \
    X(MaskKind,     ERROR_MASK_KIND,     23, "mask or alpha view is not an 8-bit alpha plane (A8)") \
    X(Opacity,      ERROR_OPACITY,       24, "opacity out of range (0..255)") \
    X(TransformScale,  ERROR_TRANSFORM_SCALE,  40, "transform scale below 1/256 or picture above 16384 pixels") \
    X(TransformPoint,  ERROR_TRANSFORM_POINT,  41, "transform pivot or destination point out of range") \
    X(TransformAngle,  ERROR_TRANSFORM_ANGLE,  42, "transform angle out of range (16 turns)") \
    X(TransformFilter, ERROR_TRANSFORM_FILTER, 43, "unknown transform filter or flags")
/* clang-format on */

#endif
