// Lumora FX copy benchmark — the three row copiers of the locking copy methods.
#include <cstring>

#include "bench/copy_methods.h"

#include "bench_x86.h"

namespace bench {

namespace {

// One rectangle's rows, addressed from its bottom row; row k above it starts k pitches earlier.
struct RectRows {
    const std::uint8_t* source; // first byte of the source's bottom row
    std::uint8_t* destination;  // first byte of the destination's bottom row
    std::ptrdiff_t sourcePitch;
    std::ptrdiff_t destinationPitch;
    std::size_t rows;
    std::size_t rowBytes;

    const std::uint8_t* SourceRow(std::size_t k) const {
        return source - static_cast<std::ptrdiff_t>(k) * sourcePitch;
    }
    std::uint8_t* DestinationRow(std::size_t k) const {
        return destination - static_cast<std::ptrdiff_t>(k) * destinationPitch;
    }
};

// Calls copyRect for every non-empty rectangle in list order.
//   source row address      = memory + (s.bottom - 1) x pitch + s.left x bytesPerPixel
//   destination row address = memory + (d.top + rows - 1) x pitch + d.left x bytesPerPixel
template <class CopyRect>
void ForEachRect(const void* sourceMemory, std::int32_t sourcePitch, void* destinationMemory,
                 std::int32_t destinationPitch, std::int32_t bytesPerPixel, std::uint32_t count,
                 const RECT* sourceRects, const RECT* destinationRects, CopyRect copyRect) {
    const auto* src = static_cast<const std::uint8_t*>(sourceMemory);
    auto* dst = static_cast<std::uint8_t*>(destinationMemory);
    const std::ptrdiff_t bpp = bytesPerPixel;
    for (std::uint32_t i = 0; i < count; ++i) {
        const RECT& s = sourceRects[i];
        const RECT& d = destinationRects[i];
        const std::ptrdiff_t rows = static_cast<std::ptrdiff_t>(s.bottom) - s.top;
        const std::ptrdiff_t rowBytes = (static_cast<std::ptrdiff_t>(s.right) - s.left) * bpp;
        if (rows <= 0 || rowBytes <= 0) continue;
        RectRows r;
        r.source = src + (s.bottom - 1) * static_cast<std::ptrdiff_t>(sourcePitch) + s.left * bpp;
        r.destination =
            dst + (d.top + rows - 1) * static_cast<std::ptrdiff_t>(destinationPitch) + d.left * bpp;
        r.sourcePitch = sourcePitch;
        r.destinationPitch = destinationPitch;
        r.rows = static_cast<std::size_t>(rows);
        r.rowBytes = static_cast<std::size_t>(rowBytes);
        copyRect(r);
    }
}

void PlainRows(const RectRows& r) {
    for (std::size_t k = 0; k < r.rows; ++k)
        std::memcpy(r.DestinationRow(k), r.SourceRow(k), r.rowBytes);
}

void Bytes(const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        d[i] = s[i];
}

// blocks x 16 bytes: FILD qword [s], FILD qword [s + 8], then FISTP to [d] and [d + 8] in that
// order (FXCH brings the first load to the top). A 64-bit integer fits the 64-bit mantissa of the
// 80-bit register, so the store gives back every bit pattern unchanged.
void FpuBlocks(const std::uint8_t* s, std::uint8_t* d, std::size_t blocks) {
    if (blocks == 0) return;
#if LUMORA_BENCH_X86
    __asm__ volatile("1:\n\t"
                     "fildq (%[s])\n\t"
                     "fildq 8(%[s])\n\t"
                     "fxch %%st(1)\n\t"
                     "fistpq (%[d])\n\t"
                     "fistpq 8(%[d])\n\t"
                     "add $16, %[s]\n\t"
                     "add $16, %[d]\n\t"
                     "dec %[n]\n\t"
                     "jnz 1b"
                     : [s] "+r"(s), [d] "+r"(d), [n] "+r"(blocks)
                     :
                     : "memory", "cc", "st", "st(1)");
#else
    for (std::size_t b = 0; b < blocks; ++b, s += 16, d += 16) {
        std::uint64_t lo, hi;
        std::memcpy(&lo, s, 8);
        std::memcpy(&hi, s + 8, 8);
        std::memcpy(d, &lo, 8);
        std::memcpy(d + 8, &hi, 8);
    }
#endif
}

// blocks x 8 bytes: MOVQ mm0, [s]; MOVQ [d], mm0. The compiler's MMX intrinsics are lowered to
// general or SSE registers on x86-64, so the moves are written out to really go through MM0.
void MmxBlocks(const std::uint8_t* s, std::uint8_t* d, std::size_t blocks) {
    if (blocks == 0) return;
#if LUMORA_BENCH_X86
    __asm__ volatile("1:\n\t"
                     "movq (%[s]), %%mm0\n\t"
                     "movq %%mm0, (%[d])\n\t"
                     "add $8, %[s]\n\t"
                     "add $8, %[d]\n\t"
                     "dec %[n]\n\t"
                     "jnz 1b"
                     : [s] "+r"(s), [d] "+r"(d), [n] "+r"(blocks)
                     :
                     : "memory", "cc", "mm0");
#else
    for (std::size_t b = 0; b < blocks; ++b, s += 8, d += 8) {
        std::uint64_t v;
        std::memcpy(&v, s, 8);
        std::memcpy(d, &v, 8);
    }
#endif
}

// Leaves MMX state so the x87 unit is usable again.
#if LUMORA_BENCH_X86
__attribute__((target("mmx"))) void EndMmx() {
    _mm_empty();
}
#else
void EndMmx() {}
#endif

// The wide copiers: rows under kWideRowBytes plainly; otherwise one split, computed from the
// bottom row's destination, for every row of the rectangle.
template <std::size_t BlockBytes, void (*Blocks)(const std::uint8_t*, std::uint8_t*, std::size_t)>
void WideRows(const RectRows& r) {
    const RowSplit split =
        RowCopySplit(reinterpret_cast<std::uintptr_t>(r.destination), r.rowBytes, BlockBytes);
    if (!split.wide) {
        PlainRows(r);
        return;
    }
    const std::size_t body = split.blocks * BlockBytes;
    for (std::size_t k = 0; k < r.rows; ++k) {
        const std::uint8_t* s = r.SourceRow(k);
        std::uint8_t* d = r.DestinationRow(k);
        Bytes(s, d, split.head);
        Blocks(s + split.head, d + split.head, split.blocks);
        Bytes(s + split.head + body, d + split.head + body, split.tail);
    }
}

} // namespace

RowSplit RowCopySplit(std::uintptr_t destinationAddress, std::size_t rowBytes, std::size_t blockBytes) {
    RowSplit split;
    if (rowBytes < kWideRowBytes) return split;
    split.wide = true;
    split.head = (kHeadAlign - destinationAddress % kHeadAlign) % kHeadAlign;
    const std::size_t rest = rowBytes - split.head;
    split.blocks = rest / blockBytes;
    split.tail = rest - split.blocks * blockBytes;
    return split;
}

void RowCopy_memcpy(const void* sourceMemory, std::int32_t sourcePitch, void* destinationMemory,
                    std::int32_t destinationPitch, std::int32_t bytesPerPixel, std::uint32_t count,
                    const RECT* sourceRects, const RECT* destinationRects) {
    ForEachRect(sourceMemory, sourcePitch, destinationMemory, destinationPitch, bytesPerPixel, count,
                sourceRects, destinationRects, PlainRows);
}

void RowCopy_fpucpy(const void* sourceMemory, std::int32_t sourcePitch, void* destinationMemory,
                    std::int32_t destinationPitch, std::int32_t bytesPerPixel, std::uint32_t count,
                    const RECT* sourceRects, const RECT* destinationRects) {
    ForEachRect(sourceMemory, sourcePitch, destinationMemory, destinationPitch, bytesPerPixel, count,
                sourceRects, destinationRects, WideRows<kFpuBlockBytes, FpuBlocks>);
}

void RowCopy_mmxcpy(const void* sourceMemory, std::int32_t sourcePitch, void* destinationMemory,
                    std::int32_t destinationPitch, std::int32_t bytesPerPixel, std::uint32_t count,
                    const RECT* sourceRects, const RECT* destinationRects) {
    ForEachRect(sourceMemory, sourcePitch, destinationMemory, destinationPitch, bytesPerPixel, count,
                sourceRects, destinationRects, WideRows<kMmxBlockBytes, MmxBlocks>);
    EndMmx();
}

} // namespace bench
