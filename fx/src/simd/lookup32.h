// Lumora FX — the 32-entry lookups of the table blend (modes 31 / 310): Lut32 per instruction set,
// SumPlane over a blendLut plane, and LookupKeyed, the blend's driver.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "fx_kernels.h"

namespace fx::FX_PATH_NS {
namespace {

// A 32 × 32 table that is a row plus a column:
//
// SumPlane<Shift...>(p) reads a plane of 32 × 32 16-bit entries with p[a × 32 + b] = p[a × 32] +
// p[b] (every entry the sum of the one in its row at b = 0 and the one in its column at a = 0),
// entries below 256. At<Shift>(s, d) gives p[a × 32 + b] << Shift, a and b the five bits of s and d
// at bit Shift, and Entries(s, d) all of them, OR-ed (the channels of one pixel, each at its own
// bits). A scalar word reads the entry itself; a vector looks up the two 32-entry terms in
// registers, read from the plane's first column and first row once per call, and adds them (the
// sum stays below 256, so it carries into nothing): on AVX-512 one 16-bit lookup per term
// (Lookup32, tables shifted into place), elsewhere byte lookups (Lookup32Bytes), two channels in
// one lookup where they fit the two bytes of a lane. A path without such a lookup (SSE2) has no
// vector form: its table blend goes one pixel at a time (LookupKeyed).
#if FX_VEC_BYTES > 0
#if defined(FX_PATH_AVX512)
// One vpermw: the low five bits of each index lane pick one of the 32 16-bit entries, so a table
// may hold its entries already shifted into place.
constexpr bool kLut32Wide = true;
struct Lut32 {
    Raw t;
};
inline Lut32 MakeLut32(const std::uint16_t (&e)[32], int shift) {
    return {_mm512_sll_epi16(_mm512_loadu_si512(e), _mm_cvtsi32_si128(shift))};
}
inline V Lookup32(const Lut32& l, V i) {
    return __builtin_bit_cast(V, _mm512_permutexvar_epi16(__builtin_bit_cast(Raw, i), l.t));
}
#elif defined(FX_PATH_AVX2)
// Lookup32Bytes looks up both bytes of every lane (each byte of the index in 0..31) with two pshufb
// over the byte entries 0-15 and 16-31 in every 128-bit half: adding 0x70 sets bit 7 of a byte
// exactly for entries 16-31 (pshufb gives 0 there); flipping bit 7 picks the other half of the
// table. A lane whose high byte is 0 reads entry 0 there, which a SumPlane's terms have as 0 (p[0]
// is p[0] + p[0]).
constexpr bool kLut32Wide = false;
struct Lut32 {
    Raw low, high;
};
inline Lut32 MakeLut32(const std::uint16_t (&e)[32], int) {
    std::uint8_t b[32];
    for (int k = 0; k < 32; ++k)
        b[k] = static_cast<std::uint8_t>(e[k]);
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 16));
    return {_mm256_broadcastsi128_si256(lo), _mm256_broadcastsi128_si256(hi)};
}
inline V Lookup32Bytes(const Lut32& l, V i) {
    const Raw j = __builtin_bit_cast(Raw, i + 0x7070);
    const Raw other = _mm256_xor_si256(j, _mm256_set1_epi16(static_cast<short>(0x8080)));
    return __builtin_bit_cast(
        V, _mm256_or_si256(_mm256_shuffle_epi8(l.low, j), _mm256_shuffle_epi8(l.high, other)));
}
#elif defined(FX_PATH_NEON)
// A table lookup over 32 byte entries (an index of 32 or more gives 0): AArch64's tbl over two
// registers, 32-bit ARM's vtbl over four 64-bit halves, once per half of the vector.
constexpr bool kLut32Wide = false;
#if defined(__aarch64__)
struct Lut32 {
    uint8x16x2_t t;
};
#else
struct Lut32 {
    uint8x8x4_t t;
};
#endif
inline Lut32 MakeLut32(const std::uint16_t (&e)[32], int) {
    std::uint8_t b[32];
    for (int k = 0; k < 32; ++k)
        b[k] = static_cast<std::uint8_t>(e[k]);
#if defined(__aarch64__)
    return {{{vld1q_u8(b), vld1q_u8(b + 16)}}};
#else
    return {{{vld1_u8(b), vld1_u8(b + 8), vld1_u8(b + 16), vld1_u8(b + 24)}}};
#endif
}
inline V Lookup32Bytes(const Lut32& l, V i) {
    const uint8x16_t j = __builtin_bit_cast(uint8x16_t, i);
#if defined(__aarch64__)
    return __builtin_bit_cast(V, vqtbl2q_u8(l.t, j));
#else
    return __builtin_bit_cast(V, vcombine_u8(vtbl4_u8(l.t, vget_low_u8(j)), vtbl4_u8(l.t, vget_high_u8(j))));
#endif
}
#else
#define FX_VEC_NO_LUT32 1
#endif
#endif

template <int... Shift> class SumPlane {
  public:
    explicit SumPlane(const std::uint16_t* plane) : p_(plane) {
#if FX_VEC_BYTES > 0 && !defined(FX_VEC_NO_LUT32)
        std::uint16_t row[32], column[32];
        for (int k = 0; k < 32; ++k) {
            row[k] = plane[32 * k];
            column[k] = plane[k];
        }
        for (std::size_t k = 0; k < kTables; ++k) {
            const int shift = kLut32Wide ? kShifts[k] : 0;
            row_[k] = MakeLut32(row, shift);
            column_[k] = MakeLut32(column, shift);
        }
#endif
    }
    template <int S> Word At(Word s, Word d) const {
        return static_cast<Word>(p_[(((s >> S) & 31u) << 5) | ((d >> S) & 31u)]) << S;
    }
#if FX_VEC_BYTES > 0 && !defined(FX_VEC_NO_LUT32)
    template <int S> V At(V s, V d) const {
        if constexpr (kLut32Wide) {
            constexpr std::size_t k = Table<S>();
            return Lookup32(row_[k], ShiftDown<S>(s)) + Lookup32(column_[k], ShiftDown<S>(d));
        } else {
            // The five bits at S alone in the low byte (a channel at the top needs no mask).
            const auto index = [](V p) { return S + 5 >= 16 ? ShiftDown<S>(p) : ShiftDown<S>(p) & 31; };
            return (Lookup32Bytes(row_[0], index(s)) + Lookup32Bytes(column_[0], index(d))) << S;
        }
    }
#endif
    template <class W> W Entries(W s, W d) const {
#if FX_VEC_BYTES > 0 && !defined(FX_VEC_NO_LUT32)
        if constexpr (std::is_same_v<W, V>) {
            if constexpr (kLut32Wide) {
                // Entries in place: the row terms of all channels OR-ed, plus the column terms OR-ed.
                return (Lookup32(row_[Table<Shift>()], ShiftDown<Shift>(s)) | ...) +
                       (Lookup32(column_[Table<Shift>()], ShiftDown<Shift>(d)) | ...);
            } else if constexpr (sizeof...(Shift) == 3) {
                return At<kShifts[0]>(s, d) | Pair<kShifts[1], kShifts[2]>(s, d);
            }
        }
#endif
        return (At<Shift>(s, d) | ...);
    }

  private:
    const std::uint16_t* p_;
#if FX_VEC_BYTES > 0 && !defined(FX_VEC_NO_LUT32)
    static constexpr int kShifts[] = {Shift...};
    static constexpr std::size_t kTables = kLut32Wide ? sizeof...(Shift) : 1;
    template <int S> static constexpr std::size_t Table() {
        std::size_t k = 0;
        while (kShifts[k] != S)
            ++k;
        return k;
    }
    Lut32 row_[kTables], column_[kTables];

    // Byte tables: the five bits at Lo into the low byte and those at Hi into the high byte of
    // every lane, so that one byte lookup does two channels (an entry is below 256, so the sum of
    // the two terms stays in its byte); then each entry to its place.
    // p's bits from Hi moved to 8 (from 8 to Hi when Back).
    template <int Hi, bool Back = false> static V HighByte(V p) {
        if constexpr ((Hi >= 8) != Back)
            return ShiftDown<(Hi >= 8 ? Hi - 8 : 8 - Hi)>(p);
        else
            return ShiftUp<(Hi >= 8 ? Hi - 8 : 8 - Hi)>(p);
    }
    template <int Hi, int Lo> static V PairIndex(V p) {
        static_assert(Lo < Hi);
        return (ShiftDown<Lo>(p) & 31) | (HighByte<Hi>(p) & 0x1F00);
    }
    template <int Hi, int Lo> V Pair(V s, V d) const {
        const V e =
            Lookup32Bytes(row_[0], PairIndex<Hi, Lo>(s)) + Lookup32Bytes(column_[0], PairIndex<Hi, Lo>(d));
        return ShiftUp<Lo>(e & 0xFF) | HighByte<Hi, true>(e & 0xFF00);
    }
#endif
};

// The table blend's driver: Keyed where the path looks 32 entries up in registers; where it cannot
// (SSE2), one pixel at a time, which reads the plane as fast as any lane-by-lane vector form.
#if FX_VEC_BYTES > 0 && !defined(FX_VEC_NO_LUT32)
template <class Op, bool Swapped> using LookupKeyed = Keyed<Op, Swapped>;
#else
template <class Op, bool Swapped> using LookupKeyed = KeyedByPixel<Op, Swapped>;
#endif

} // namespace
} // namespace fx::FX_PATH_NS
