// Lumora FX — drawing when source and destination share memory (the rules: fx_overlap.h).
#include "fx_overlap.h"

#include <algorithm>
#include <cstring>

namespace fx {

namespace {

// floor(a / b) and ceil(a / b) for b > 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return a % b != 0 && a < 0 ? q - 1 : q;
}
std::int64_t CeilDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return a % b != 0 && a > 0 ? q + 1 : q;
}

std::int64_t Address(const void* p) {
    return static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(p));
}

// The rows of one overlapping call, both pitches at least a row (or one row).
class RowDrawer {
  public:
    RowDrawer(FxRowBody body, const FxRowTerms& t, const std::uint8_t* src, std::uint8_t* dst,
              std::ptrdiff_t srcPitch, std::ptrdiff_t dstPitch, std::int32_t width, bool movesRows)
        : body_(body), terms_(t), src_(src), dst_(dst), srcPitch_(srcPitch), dstPitch_(dstPitch),
          width_(width), bytes_(2 * static_cast<std::int64_t>(width)), gap0_(Address(dst) - Address(src)),
          gapStep_(static_cast<std::int64_t>(dstPitch) - srcPitch), movesRows_(movesRows) {}

    // Rows [begin, end): top to bottom (their destinations lie before their sources) or bottom to
    // top. Consecutive rows that need no chunks are one body call.
    void Region(std::int32_t begin, std::int32_t end, bool topDown) {
        std::int32_t runFirst = 0, runRows = 0;
        const std::int32_t step = topDown ? 1 : -1;
        for (std::int32_t i = 0; i < end - begin; ++i) {
            const std::int32_t k = topDown ? begin + i : end - 1 - i;
            const std::int64_t gap = Gap(k);
            if (movesRows_ || gap == 0 || gap <= -bytes_ || gap >= bytes_) {
                if (runRows == 0) runFirst = k;
                ++runRows;
                continue;
            }
            Rows(runFirst, runRows, step);
            runRows = 0;
            Chunked(k, gap < 0);
        }
        Rows(runFirst, runRows, step);
    }

  private:
    // Row k's destination address less its source address.
    std::int64_t Gap(std::int32_t k) const { return gap0_ + k * gapStep_; }

    void Rows(std::int32_t first, std::int32_t rows, std::int32_t step) const {
        if (rows == 0) return;
        body_(FxRows{src_ + first * srcPitch_, dst_ + first * dstPitch_, step * srcPitch_, step * dstPitch_,
                     width_, rows},
              terms_);
    }

    // Row k in chunks, each copied aside before it is drawn; left to right when the destination
    // lies before the source.
    void Chunked(std::int32_t k, bool leftToRight) const {
        std::uint16_t copy[kFxOverlapChunk];
        const std::uint8_t* s = src_ + k * srcPitch_;
        std::uint8_t* d = dst_ + k * dstPitch_;
        const std::int32_t chunks = (width_ + kFxOverlapChunk - 1) / kFxOverlapChunk;
        for (std::int32_t i = 0; i < chunks; ++i) {
            const std::int32_t at = (leftToRight ? i : chunks - 1 - i) * kFxOverlapChunk;
            const std::int32_t count = std::min(kFxOverlapChunk, width_ - at);
            std::memcpy(copy, s + 2 * static_cast<std::ptrdiff_t>(at), 2 * static_cast<std::size_t>(count));
            body_(FxRows{reinterpret_cast<const std::uint8_t*>(copy), d + 2 * static_cast<std::ptrdiff_t>(at),
                         0, 0, count, 1},
                  terms_);
        }
    }

    FxRowBody body_;
    const FxRowTerms& terms_;
    const std::uint8_t* src_;
    std::uint8_t* dst_;
    std::ptrdiff_t srcPitch_, dstPitch_;
    std::int32_t width_;
    std::int64_t bytes_, gap0_, gapStep_;
    bool movesRows_;
};

} // namespace

bool FxBlocksMeet(FxBlock a, FxBlock b) {
    for (FxBlock* k : {&a, &b}) {
        if (k->rows == 1) k->pitch = k->bytes;
        if (k->pitch < 0) { // the same bytes seen from the last row
            k->base += (k->rows - 1) * k->pitch;
            k->pitch = -k->pitch;
        }
    }
    const auto end = [](const FxBlock& k) { return k.base + (k.rows - 1) * k.pitch + k.bytes; };
    if (a.base >= end(b) || b.base >= end(a)) return false;
    if (a.pitch < a.bytes || b.pitch < b.bytes) return true;
    const FxBlock& few = a.rows <= b.rows ? a : b;
    const FxBlock& many = a.rows <= b.rows ? b : a;
    for (std::int64_t i = 0; i < few.rows; ++i) {
        // Rows j of `many` starting inside (lo - many.bytes, lo + few.bytes).
        const std::int64_t lo = few.base + i * few.pitch;
        const std::int64_t first =
            std::max<std::int64_t>(FloorDiv(lo - many.bytes - many.base, many.pitch) + 1, 0);
        const std::int64_t last =
            std::min(CeilDiv(lo + few.bytes - many.base, many.pitch) - 1, many.rows - 1);
        if (first <= last) return true;
    }
    return false;
}

bool FxDrawOverlapping(FxRowBody body, const FxRows& r, const FxRowTerms& t, bool movesRows) {
    const std::int64_t bytes = 2 * static_cast<std::int64_t>(r.width);
    const std::uint8_t* src = r.src;
    std::uint8_t* dst = r.dst;
    std::ptrdiff_t srcPitch = r.srcPitch, dstPitch = r.dstPitch;
    const std::int32_t h = r.height;
    if (h > 1) {
        if (srcPitch < 0 && dstPitch < 0) { // both upside down: the same rows seen from the bottom
            src += (h - 1) * srcPitch;
            dst += (h - 1) * dstPitch;
            srcPitch = -srcPitch;
            dstPitch = -dstPitch;
        }
        if (srcPitch < bytes || dstPitch < bytes) return false;
        if (movesRows && srcPitch == bytes && dstPitch == bytes) { // one block on both sides
            std::memmove(dst, src, static_cast<std::size_t>(bytes) * static_cast<std::size_t>(h));
            return true;
        }
    } else {
        srcPitch = dstPitch = 0;
    }
    RowDrawer rows(body, t, src, dst, srcPitch, dstPitch, r.width, movesRows);
    // The gap e(k) = (dst + k × dstPitch) − (src + k × srcPitch) changes by dstPitch − srcPitch per
    // row: rows with e < 0 (first kind) go top-down, the others bottom-up. Either run may go first:
    // a row of one kind never writes on an unread row of the other.
    const std::int64_t gap0 = Address(dst) - Address(src);
    const std::int64_t step = static_cast<std::int64_t>(dstPitch) - srcPitch;
    if (step == 0) {
        rows.Region(0, h, gap0 < 0);
    } else if (step > 0) { // e grows: rows [0, m) have e < 0
        const std::int64_t m = std::min<std::int64_t>(gap0 >= 0 ? 0 : CeilDiv(-gap0, step), h);
        rows.Region(0, static_cast<std::int32_t>(m), true);
        rows.Region(static_cast<std::int32_t>(m), h, false);
    } else { // e shrinks: rows [0, m) have e >= 0
        const std::int64_t m = std::min<std::int64_t>(gap0 < 0 ? 0 : FloorDiv(gap0, -step) + 1, h);
        rows.Region(0, static_cast<std::int32_t>(m), false);
        rows.Region(static_cast<std::int32_t>(m), h, true);
    }
    return true;
}

FxRefusal FxRotationOverlap(const FxCall& c) {
    const FxRotateWalk& w = *c.walk;
    if (!w.draw || !c.src.pixels || !c.dst.pixels) return FxRefusal::None;
    const std::int64_t x = c.x, y = c.y;
    const std::int64_t columnEnd = std::min<std::int64_t>(w.width, c.dst.width - x);
    const std::int64_t rowEnd = std::min<std::int64_t>(w.height, c.dst.height - y);
    if (columnEnd <= w.firstColumn || rowEnd <= w.firstRow) return FxRefusal::None;
    const FxBlock drawn{Address(c.dst.pixels) + (y + w.firstRow) * c.dst.pitch + 2 * (x + w.firstColumn),
                        rowEnd - w.firstRow, 2 * (columnEnd - w.firstColumn), c.dst.pitch};
    // The plan's reach covers the columns and rows the destination crops as well: apart from what
    // is drawn, nothing more to do; otherwise the reach of what is drawn decides.
    const auto reachBlock = [&](const FxReach& r) {
        return FxBlock{Address(c.src.pixels) + r.minY * c.src.pitch + 2 * r.minX, r.maxY - r.minY + 1,
                       2 * (r.maxX - r.minX + 1), c.src.pitch};
    };
    if (!FxBlocksMeet(reachBlock({w.minX, w.maxX, w.minY, w.maxY}), drawn)) return FxRefusal::None;
    const FxReach reach =
        FxRotateReach(w, static_cast<std::int32_t>(columnEnd), static_cast<std::int32_t>(rowEnd));
    return FxBlocksMeet(reachBlock(reach), drawn) ? FxRefusal::Overlap : FxRefusal::None;
}

} // namespace fx
