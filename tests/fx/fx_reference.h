// The reference registry: one model per mode number that draws, written from the per-channel
// formulas of the effects and independent of the library's code. A model says what a call returns
// (its refusals) and what becomes of each destination pixel, as a plain per-channel function of the
// source pixel, the destination pixel and the call (format, level as passed, destLevel, the level
// terms left by the previous DDFxSetLevel, the colour key, lowLevel), or that the pixel stays. The
// level and numbering rules are stated here, as the tests see them; the library's mode table only
// says which numbers to sweep (which exist, which draw, which rotate).
//
// The drivers run a model against the real DDFxBlt over guarded surfaces and report the mode,
// format, levels, key, seed, rectangle, path, the first differing (x, y) and the source,
// destination-before, got and expected pixels channel by channel.
//
// Set-ups: 565 and 555 (DDFxInit), and 5650, the byte-swapped 565 (FxInit on fxState): its calls
// are the 565 calls, the models' 565 pixels stored with their bytes swapped in both surfaces (the
// state's key given as the 565 value, the source surface's own key as stored), and the result must
// be the 565 result with its bytes swapped.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fx_test_support.h"

namespace fxref {

using namespace fx;
using namespace fxtest;

// ---- the rules as the tests state them ---------------------------------------------------------

// Modes 14, 31, 34, 36 and 51 take the level as passed; every other number halves it toward zero.
int EffectiveLevel(FxMode mode, int level);
// The number a passed mode runs as: in 555 the format-dependent numbers 14, 31, 34, 35, 36, 51, 63,
// 64 and 70..79 become ten times theirs; every other number runs as itself.
FxMode RunsAs(FxMode mode, int format);
// The format whose arithmetic a call runs: the 555 numbers (three digits) run 555 in every set-up.
int ArithmeticFormat(FxMode mode, int format);
// The level whose terms modes 30, 32, 52 and 60 use: the effective level when DDFxSetLevel takes
// it (0..16), otherwise the level of the previous call (`prevLevel`, 0..16); 16 acts as 15.
int TermsLevel(int effectiveLevel, int prevLevel);

// ---- one call -----------------------------------------------------------------------------------

struct Call {
    FxMode mode = 0;        // as passed to DDFxBlt
    int format = 565;       // the format DDFxInit was given (565 for a byte-swapped set-up)
    bool swapped = false;   // the set-up is the byte-swapped 565: the surfaces store every pixel swapped
    int level = 0;          // as passed
    int destLevel = 0;      // as passed
    int prevLevel = 0;      // the level of the DDFxSetLevel call made just before (0..16)
    std::uint16_t key = 31; // the state's colour key
    int lowLevel = 0;       // the state's lowLevel before the call
    std::uint16_t surfaceKey = 31; // the source surface's own colour key (the driver's keyed copy)
    RECT rect{0, 0, 1, 1};         // the source rectangle
    int x = 0, y = 0;              // where its top-left corner goes
    int angle = 0, scale = 128;    // rotation
};

// "mode 31 format 555 level 8 ..." with the rectangle, the position and the current path.
std::string CallText(const Call& c);

// ---- models -------------------------------------------------------------------------------------

// What a call does before it walks any pixel.
struct Outcome {
    HRESULT result = DD_OK; // a failure here is a refusal: nothing is drawn
    bool draws = true;      // false: the call returns `result` and draws nothing
    bool exact = true;      // false: the pixels the walk reaches are left open (only the rest is checked)
};

// The new destination pixel, or nothing when the destination pixel stays as it is.
using PixelModel = std::optional<std::uint16_t> (*)(std::uint16_t s, std::uint16_t d, const Call& c);

// Which source pixel lands on which destination pixel.
enum class Walk : std::uint8_t {
    Clipped, // source (left + i, top + j) onto (x + i, y + j), clipped to the destination, the
             // source start moving along; a rectangle outside the source is refused (INVALIDRECT)
    Fitted,  // the same through the destination's BltFast: a rectangle that does not fit either
             // surface whole is refused (INVALIDRECT), nothing is clipped
    Rotated, // the rotation's walk (angle, scale, 640 × 480 clamp, crop), refusals included
};

// One call over all 65,536 pixel values: a 256 × 256 image whose pixel (x, y) is y × 256 + x, as
// the source over a destination of the one value `other`, or as the destination under a source of
// `other`.
struct AllPixels {
    int level, destLevel, prevLevel;
    bool sourceVaries;
    std::uint16_t other;
};

struct ModeModel {
    FxMode mode;
    Walk walk;
    Outcome (*outcome)(const Call& c);
    PixelModel pixel;
    // The all-pixel calls of this number in a set-up of `format`; null: none.
    std::vector<AllPixels> (*allPixels)(FxMode mode, int format);
};

// Every model, in ascending mode order.
std::span<const ModeModel> Models();
// The model of `mode`, or null.
const ModeModel* FindModel(FxMode mode);

// What the call must leave: its result and the destination afterwards.
struct Expected {
    HRESULT result = DD_OK;
    std::vector<std::uint16_t> image;
    std::vector<std::int64_t>
        from;          // per destination pixel: the source pixel (y × width + x) drawn onto it, or -1
    bool exact = true; // false: pixels with a source are left open
};
Expected Predict(const ModeModel& m, const Call& c, const GuardedSurface& src, const GuardedSurface& dst);

// Sets the state as the call says (colour key, DDFxSetLevel(prevLevel), lowLevel, the source's own
// key), runs the call through DDFxBlt and compares the result, every destination pixel, the source
// and the guards of both surfaces with the model. The set-up of c (InitSetUp) must have run. With
// c.swapped the surfaces hold the models' pixels; they are stored swapped for the call only. `what`
// names the case (e.g. the seed).
::testing::AssertionResult CheckCall(const ModeModel& m, const Call& c, GuardedSurface& src,
                                     GuardedSurface& dst, const std::string& what);

// ---- drivers ------------------------------------------------------------------------------------

// The set-ups the drivers take: 565, 555, and 5650 for the byte-swapped 565.
inline constexpr int kSetUps[] = {565, 555, 5650};
// Sets fxState up for `setUp` with the key 31: DDFxInit, or FxInit for the byte-swapped 565 (which
// DDFxInit does not take).
HRESULT InitSetUp(int setUp);
// A call of `mode` in `setUp`: the models' format (565 for 5650) and whether it is byte-swapped.
Call CallIn(FxMode mode, int setUp);

// Case number = seed, 67 × 39 cases: widths 1..67 against levels -3..35 (every pair once, the two
// counts being coprime), every width with both destination and both source alignments, padded
// pitches, 1..3 rows, pixels biased toward 0, the channel maxima and the key; now and then another
// key, another source-surface key and a destination that reaches past an edge of the surface.
void RandomSurfaces(const ModeModel& m, int setUp);
// Rectangles one vector wide on every path's vectors (8, 16 and 32 pixels) and 1..9 rows high
// (the loops of several rows at a time and every remainder), both destination alignments, the
// bottom rows now and then past the destination's edge.
void OneVectorRows(const ModeModel& m, int setUp);
// 100 random rotation calls: rectangles 1..90 on a side, scales down to 1 and up past the 999-pixel
// limit, angles from the whole int range, destinations from 20 × 20 to the 640 × 480 screen,
// positions off every edge, now and then weights outside 0..32 and another key.
void RandomRotations(const ModeModel& m, int setUp);
// The model's all-pixel calls for the set-up's format.
void EveryPixel(const ModeModel& m, int setUp);

// ---- one pixel ----------------------------------------------------------------------------------

// Draws one source pixel s over one destination pixel d (a 1 × 1 rectangle at (0, 0)) in the
// state as it is and returns the destination pixel afterwards.
std::uint16_t OnePixel(FxMode mode, int format, std::uint16_t s, std::uint16_t d, int level,
                       int destLevel = 0, HRESULT* result = nullptr);
// A 1 × 1 call of `mode` at (0, 0) in a set-up of `format`, the state's key 31.
inline Call OneCall(FxMode mode, int format, int level = 0, int destLevel = 0) {
    Call c;
    c.mode = mode;
    c.format = format;
    c.level = level;
    c.destLevel = destLevel;
    return c;
}
// What the model of c.mode makes of s over d in a 1 × 1 call c.
std::uint16_t ModelPixel(const Call& c, std::uint16_t s, std::uint16_t d);
// A worked example: the model and DDFxBlt (state set as c says) both turn s over d into `want`.
::testing::AssertionResult PixelIs(const Call& c, std::uint16_t s, std::uint16_t d, std::uint16_t want);

// Destinations of the blends' all-pixel calls: black, all ones, 555 white, channel halves, channel
// ones, a mixed pattern.
inline constexpr std::uint16_t kDestinations[] = {0x0000, 0xFFFF, 0x7FFF, 0x8410, 0x0821, 0x5A5A};

std::string Hex(std::uint16_t p);

} // namespace fxref
