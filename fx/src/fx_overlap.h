// Lumora FX — source and destination in one memory. Every mode draws as if the whole source
// rectangle had been read before the first pixel is written: the picture of a copy of the source,
// on every path, through every interface. Scrolling a framebuffer in place is the use.
//
// Rows (every mode but rotation). When the bytes the source rows span and those the destination
// rows span do not meet, the body draws as always (one range test). When they meet, the rows are
// drawn in an order in which no write lands on a source row not yet read: with e(j) = the
// destination row's address less the source row's, rows with e < 0 go top to bottom, rows with
// e >= 0 bottom to top (e is linear in j, so each kind is one run of rows; with equal pitches all
// rows are one kind and the whole rectangle is one body call with the pitch turned). A row whose
// own source and destination bytes meet (0 < |e| < the row's bytes) is drawn in chunks of up to
// kFxOverlapChunk pixels, each first copied to a buffer on the stack and drawn from there, the
// chunks in the same direction (left to right for e < 0), so that no chunk overwrites source
// pixels that a later one reads. A row on itself (e = 0) needs neither: each pixel is read and
// written at the same place. Every pixel is drawn once with the op of the non-overlapping call: a
// body's value for a pixel depends only on that pixel's source and destination (the pair walks
// of modes 20, 40 and 41 give each pixel of a pair its own value), so chunks and row order change
// nothing else. The copy's body moves a row that meets itself with memmove, so it needs no chunks
// (and contiguous rows on both sides are one memmove).
//   This holds for pitches of at least a row (both negative: the rows as seen from the bottom).
//   Rows that meet with pitches of opposite signs (one side upside down) or pitches under a row
//   (rows over each other) have no such order: refused, nothing drawn. Views never have them.
//
// Rotation (13, 14, 140) reads anywhere within its reach, which a bounded buffer cannot hold: a
// call whose reach (the smallest rectangle holding every source pixel the walk reads, over the
// rows and columns it draws) shares a byte with the rectangle it draws is refused, nothing drawn.
//
// Refusals (FxRefusal::Overlap): DDFxBlt returns DDERR_INVALIDPARAMS (the arguments name surfaces that
// overlap in a way the mode cannot draw), the view blit FxResult::Overlap. Nothing is allocated.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fx_internal.h"

namespace fx {

// Pixels per chunk of a row drawn from a copy (2 bytes each, on the stack).
inline constexpr std::int32_t kFxOverlapChunk = 512;

// Whether the bytes of the rows of `r`'s source and those of its destination meet (conservatively:
// the spans from the first row's start to the last row's end).
inline bool FxRowsMeet(const FxRows& r) {
    const auto span = [&r](std::uintptr_t base, std::ptrdiff_t pitch, std::uint64_t& lo, std::uint64_t& hi) {
        const std::int64_t last = static_cast<std::int64_t>(pitch) * (r.height - 1);
        lo = static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(last < 0 ? last : 0);
        hi = static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(last > 0 ? last : 0) +
             2 * static_cast<std::uint64_t>(r.width);
    };
    std::uint64_t sLo, sHi, dLo, dHi;
    span(reinterpret_cast<std::uintptr_t>(r.src), r.srcPitch, sLo, sHi);
    span(reinterpret_cast<std::uintptr_t>(r.dst), r.dstPitch, dLo, dHi);
    return sLo < dHi && dLo < sHi;
}

// Draws `r` with `body` as if every source pixel had been read first. `movesRows`: the body moves
// each row with memmove (the copy). Returns false, drawing nothing, where no row order can.
bool FxDrawOverlapping(FxRowBody body, const FxRows& r, const FxRowTerms& t, bool movesRows);

// The core's call of `body` over `rows`: the body itself unless source and destination meet.
inline FxRefusal FxDrawRowsWith(FxRowBody body, const FxRows& rows, const FxRowTerms& t, bool movesRows) {
    if (!FxRowsMeet(rows)) {
        body(rows, t);
        return FxRefusal::None;
    }
    return FxDrawOverlapping(body, rows, t, movesRows) ? FxRefusal::None : FxRefusal::Overlap;
}
inline FxRefusal FxDrawRows(const FxCall& c, const FxRows& rows) {
    return FxDrawRowsWith(c.body, rows, c.terms, c.row.kernel == FxKernel::Copy);
}

// Bytes of memory in rows: `rows` runs of `bytes` bytes, the first at address `base`, each `pitch`
// from the last.
struct FxBlock {
    std::int64_t base, rows, bytes, pitch;
};
// Whether two blocks share a byte: exact for pitches of at least a run, otherwise when their
// spans meet.
bool FxBlocksMeet(FxBlock a, FxBlock b);

// Before a planned rotation's walk, with both sides' pixels known: Overlap when the walk's reach
// over the columns and rows it draws shares memory with the rectangle it draws.
FxRefusal FxRotationOverlap(const FxCall& c);

} // namespace fx
