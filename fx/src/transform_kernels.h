// Lumora FX — the transform call's walks: what a walk is given and the table of walks that each
// pixel-loop path exports beside its bodies (simd/transform_walks.h, compiled into each path's
// simd/fx_bodies.cpp). A walk delivers the source pixels of a run of destination pixels into a
// buffer; the mode's body draws them. No vector code here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "fx_format.h"
#include "fx_kernels.h"

namespace fx {

// The source rectangle as the walks read it.
struct FxWalkSource {
    const std::uint8_t* src = nullptr; // the rectangle's top-left pixel
    std::ptrdiff_t pitch = 0;
    std::int32_t width = 0, height = 0;
    std::uint16_t key = 0; // as stored
    bool keyed = false;    // key-coloured pixels take no weight (bilinear)
    // Every byte offset of the rectangle, (height − 1) × pitch + 2 × width, fits in an int32_t: the
    // vector filter computes offsets in 32-bit lanes.
    bool narrow = false;
};

// A run of destination pixels: the source position of the first one's centre and the steps per
// pixel, in 2^-32 source pixel from the rectangle's top-left corner; for the bilinear walk less
// half a pixel (the position of the top-left one of the four pixels around it).
struct FxWalkRun {
    std::int64_t x = 0, y = 0;
    std::int64_t stepX = 0, stepY = 0;
    // Bilinear: the pixels [innerFirst, innerEnd) of the run have all four neighbours inside the
    // rectangle.
    std::int32_t innerFirst = 0, innerEnd = 0;
};

// The most pixels a walk is asked for at once.
constexpr std::int32_t kFxWalkChunk = 256;

// Bilinear weights per axis in 1/1024; a pixel's cover is the sum of its four weights, at most
// kFxCoverFull.
constexpr int kFxWeightBits = 10;
constexpr std::uint32_t kFxWeightOne = 1u << kFxWeightBits;
constexpr int kFxCoverBits = 2 * kFxWeightBits;
constexpr std::uint32_t kFxCoverFull = 1u << kFxCoverBits;

// Nearest: out[i] = the pixel position i of the run falls in (every one inside the rectangle).
using FxNearestWalk = void (*)(const FxWalkSource& s, const FxWalkRun& r, std::int32_t count,
                               std::uint16_t* out);
// Bilinear, in the channels of the stored format: out[i] the filtered pixel as stored and cover[i]
// its cover (the key where the cover is 0). True when a cover is not full.
using FxBilinearWalk = bool (*)(const FxWalkSource& s, const FxWalkRun& r, std::int32_t count,
                                std::uint16_t* out, std::uint32_t* cover);

// Where a cover is not full, the body's result (the `count` pixels from `to`, as stored) blended
// onto the destination as it was (`before`) by the cover.
using FxCoverWalk = void (*)(std::uint8_t* to, const std::uint16_t* before, const std::uint32_t* cover,
                             std::int32_t count);

// Whole-pixel steps: the `count` pixels leftward from p (a mirrored row), and the eight rows of a
// quarter turn's band, band[r][k] = the pixel at start + k × step + r × rowStep (rowStep ±2).
using FxReversedWalk = void (*)(const std::uint8_t* p, std::uint16_t* out, std::int32_t count);
using FxTransposedWalk = void (*)(const std::uint8_t* start, std::ptrdiff_t step, std::ptrdiff_t rowStep,
                                  std::uint16_t (*band)[kFxWalkChunk], std::int32_t count);

// The keyed copy drawn by the whole-pixel walks themselves, where the path selects by the key in
// registers (null elsewhere: the walk's band goes to the body): `rows` mirrored rows of `count`
// pixels, row r leftward from start + r × rowStep; `rows` rows (a multiple of eight) of a quarter
// turn, band after band as FxTransposedWalk reads them, row r from start + r × rowStep. Row r is
// drawn from dst + r × dstPitch; a key pixel leaves its destination as it is.
using FxKeyedCopyReversed = void (*)(const std::uint8_t* start, std::ptrdiff_t rowStep, std::uint8_t* dst,
                                     std::ptrdiff_t dstPitch, std::int32_t count, std::int32_t rows,
                                     std::uint16_t key);
using FxKeyedCopyTransposed = void (*)(const std::uint8_t* start, std::ptrdiff_t step, std::ptrdiff_t rowStep,
                                       std::uint8_t* dst, std::ptrdiff_t dstPitch, std::int32_t count,
                                       std::int32_t rows, std::uint16_t key);

// floor(2^32 / m) for m = 512..1023: the reciprocals of a divisor's top ten bits, for the filter
// of one pixel of a picture with alpha (simd/transform_walks.h). One table for every path, outside
// the paths' objects (transform_alpha.cpp).
extern const std::array<std::uint32_t, 512> kFxReciprocals;

// A picture with alpha as its bilinear walk reads it (fx/alpha.h): the rectangle's top-left pixel of
// the colour plane (Argb8888 words, 16-bit pixels, or the A8 mask) and of the A8 plane beside a
// 16-bit colour plane, their pitches, the rectangle's size.
struct FxAlphaWalkSource {
    const std::uint8_t* color = nullptr;
    const std::uint8_t* alpha = nullptr;
    std::ptrdiff_t colorPitch = 0, alphaPitch = 0;
    std::int32_t width = 0, height = 0;
    // Every byte offset of the rectangle in each plane fits an int32_t: the vector filter computes
    // offsets in 32-bit lanes.
    bool narrow = false;
};

// The premultiplied bilinear filter of a run (fx/alpha.h gives its integers): out[i] the filtered
// pixel as an Argb8888 word (straight colour: the alpha-weighted mean), or for the mask its alpha
// byte. A neighbour outside the rectangle takes no weight and is not read.
using FxAlphaFilterWalk = void (*)(const FxAlphaWalkSource& s, const FxWalkRun& r, std::int32_t count,
                                   void* out);

// One path's walks; bilinear and cover by the FxFormatIndex of the set-up.
struct FxTransformWalks {
    FxNearestWalk nearest = nullptr;
    FxReversedWalk reversed = nullptr;
    FxTransposedWalk transposed = nullptr;
    FxKeyedCopyReversed keyedCopyReversed = nullptr;
    FxKeyedCopyTransposed keyedCopyTransposed = nullptr;
    FxBilinearWalk bilinear[kFxFormatCount] = {};
    FxCoverWalk cover[kFxFormatCount] = {};
    // The pictures with alpha: ARGB8888, the A8 mask, and a 16-bit colour plane beside its A8 plane
    // by the colour plane's FxFormatIndex.
    FxAlphaFilterWalk argbFilter = nullptr;
    FxAlphaFilterWalk maskFilter = nullptr;
    FxAlphaFilterWalk planeFilter[kFxFormatCount] = {};
};

#define FX_DECLARE_TRANSFORM_PATH(name, path, cname, value, target, ...)                                     \
    FX_PATH_IF_BUILT(                                                                                        \
        target, namespace name { extern const FxTransformWalks kTransformWalks; })
FX_PATH_LIST(FX_DECLARE_TRANSFORM_PATH)
#undef FX_DECLARE_TRANSFORM_PATH

// The walks of the current path (FxSetPath).
const FxTransformWalks& FxActiveTransformWalks();

} // namespace fx
