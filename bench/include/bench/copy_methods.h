// Lumora FX copy benchmark — five ways of copying a list of rectangles between surfaces.
//
// Every method has the same form so the benchmark can hold them in one table:
//   method(source, destination, count, source rectangles, destination rectangles) -> HRESULT
// The i-th source rectangle goes to the top-left corner of the i-th destination rectangle; only
// DDBltRects_blt reads the destination's right and bottom (the driver stretches to them).
//
// The three locking methods share DDBltRectsLocked and differ in the row copier:
//   RowCopy_memcpy  plain memory copy of every row
//   RowCopy_fpucpy  rows of 46 bytes or more: head bytes that align the bottom row's destination to
//                   16, then 16-byte blocks through the x87 unit's 64-bit integer load and store
//                   (FILD / FISTP, exact for every bit pattern), then the tail bytes
//   RowCopy_mmxcpy  the same head, then 8-byte MOVQ moves through MM0, then the tail; EMMS after
//                   the last rectangle (also for count 0)
// Rows are copied from the bottom row up. On a build for a processor without x87 or MMX the
// blocks move as plain 64-bit integers and no EMMS is executed.
//
// Safety: the locking methods check every rectangle against the locked surfaces before copying
// and refuse the whole list with DDERR_INVALIDRECT when one does not fit (nothing is copied).
#pragma once

#include <cstddef>
#include <cstdint>

#include "fx/surface.h"

namespace bench {

using fx::HRESULT;
using fx::RECT;
using fx::Surface;

// A rectangle copy method.
using DDBltRectsFn = HRESULT (*)(Surface* source, Surface* destination, std::uint32_t count,
                                 const RECT* sourceRects, const RECT* destinationRects);

// A row copier: copies the rectangles between two locked memories. Pitches are signed byte
// distances between rows; the rectangles have been checked against both memories.
using RowCopier = void (*)(const void* sourceMemory, std::int32_t sourcePitch, void* destinationMemory,
                           std::int32_t destinationPitch, std::int32_t bytesPerPixel, std::uint32_t count,
                           const RECT* sourceRects, const RECT* destinationRects);

// Lock attempts per surface; each attempt restores a lost surface and locks once more.
constexpr int kLockAttempts = 3;
// Rows shorter than this are copied plainly by the wide copiers.
constexpr std::size_t kWideRowBytes = 46;
// The wide copiers align the bottom row's destination to this many bytes.
constexpr std::size_t kHeadAlign = 16;
constexpr std::size_t kFpuBlockBytes = 16;
constexpr std::size_t kMmxBlockBytes = 8;

// How a wide copier splits every row of a rectangle. Rows under kWideRowBytes are not wide and
// are copied plainly. Wide rows: head bytes one by one, blocks of the copier's block size, tail
// bytes one by one, where head = (16 - address mod 16) mod 16 of the bottom row's destination,
// blocks = (rowBytes - head) / blockBytes and tail = the rest.
struct RowSplit {
    bool wide = false;
    std::size_t head = 0;
    std::size_t blocks = 0;
    std::size_t tail = 0;
};
RowSplit RowCopySplit(std::uintptr_t destinationAddress, std::size_t rowBytes, std::size_t blockBytes);

void RowCopy_memcpy(const void* sourceMemory, std::int32_t sourcePitch, void* destinationMemory,
                    std::int32_t destinationPitch, std::int32_t bytesPerPixel, std::uint32_t count,
                    const RECT* sourceRects, const RECT* destinationRects);
void RowCopy_fpucpy(const void* sourceMemory, std::int32_t sourcePitch, void* destinationMemory,
                    std::int32_t destinationPitch, std::int32_t bytesPerPixel, std::uint32_t count,
                    const RECT* sourceRects, const RECT* destinationRects);
void RowCopy_mmxcpy(const void* sourceMemory, std::int32_t sourcePitch, void* destinationMemory,
                    std::int32_t destinationPitch, std::int32_t bytesPerPixel, std::uint32_t count,
                    const RECT* sourceRects, const RECT* destinationRects);

// Locks the destination, then the source (flags 0, up to kLockAttempts attempts each, Restore on
// DDERR_SURFACELOST), runs the row copier, unlocks the source, then the destination.
// Returns: the destination's lock failure (nothing locked); the source's lock failure (after the
// destination is unlocked); DDERR_INVALIDRECT for a rectangle that does not fit (both unlocked,
// nothing copied); DDERR_INVALIDPARAMS for null surfaces or lists; else the destination's Unlock.
// A lock that succeeds without memory counts as a failed lock (DDERR_GENERIC).
HRESULT DDBltRectsLocked(Surface* source, Surface* destination, std::uint32_t count, const RECT* sourceRects,
                         const RECT* destinationRects, RowCopier rowCopier);

HRESULT DDBltRects_memcpy(Surface* source, Surface* destination, std::uint32_t count, const RECT* sourceRects,
                          const RECT* destinationRects);
HRESULT DDBltRects_fpucpy(Surface* source, Surface* destination, std::uint32_t count, const RECT* sourceRects,
                          const RECT* destinationRects);
HRESULT DDBltRects_mmxcpy(Surface* source, Surface* destination, std::uint32_t count, const RECT* sourceRects,
                          const RECT* destinationRects);

// Size put in DDBLTFX::dwSize by DDBltRects_blt.
constexpr std::uint32_t kBltFxSize = 100;

// One asynchronous Blt per rectangle with the raster operation SRCCOPY (flags DDBLT_ROP |
// DDBLT_ASYNC), stretched to the destination rectangle. Count 0 makes no call and returns DD_OK.
// A failure does not stop the list; the result is the first failure, else the last Blt's result.
HRESULT DDBltRects_blt(Surface* source, Surface* destination, std::uint32_t count, const RECT* sourceRects,
                       const RECT* destinationRects);
// One BltFast per rectangle to the destination rectangle's top-left corner, DDBLTFAST_WAIT, no
// colour key. Count 0 makes no call and returns DD_OK. A failure does not stop the list; the result
// is the first failure, else the last BltFast's result.
HRESULT DDBltRects_bltfast(Surface* source, Surface* destination, std::uint32_t count,
                           const RECT* sourceRects, const RECT* destinationRects);

} // namespace bench
