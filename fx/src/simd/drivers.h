// Lumora FX — the drivers: what an op may declare, the one-pixel-at-a-time loops every path ends
// its rows with, and the drivers that run an op over a rectangle (Keyed, Plain, MoveRows). The
// scalar path draws one pixel at a time; a vector path with masked loads and stores (AVX-512)
// leaves key pixels out of both; the others select by the key in registers.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "fx_kernels.h"

namespace fx::FX_PATH_NS {
namespace {

// ---- what an op may declare --------------------------------------------------------------------

// An op whose result does not depend on d derives from FromSource: no driver reads the destination
// for it where the key rule does not force a read.
struct FromSource {};
template <class Op> constexpr bool SourceOnly() {
    return std::is_base_of_v<FromSource, Op>;
}

// An op that gives d = s derives from MovesPixels: the stored bytes move unchanged, so its body
// for the host's byte order serves a swapped format too (the key is compared as stored).
struct MovesPixels {};
template <class Op> constexpr bool PassesPixels() {
    return std::is_base_of_v<MovesPixels, Op>;
}

// An op whose formula holds for most pixels only names the others in Refuse(s), of the word type
// (not 0 in the pixels it refuses), and gives their value by Exact(s, d); a vector with such a
// pixel goes one pixel at a time. Refuse keeps bits of the pixel (an AND with a mask), so the
// refusal of an OR of pixels is the OR of theirs: a driver may OR a row's pixels first.
template <class Op>
concept Refusing = requires(const Op& op, Word s) {
    { op.Refuse(s) } -> std::same_as<Word>;
    { op.Exact(s, s) } -> std::same_as<std::uint16_t>;
};

// ---- one pixel at a time -----------------------------------------------------------------------

// The op's value for the native source s over the stored destination *d (read only if the op
// needs it).
template <bool Swapped, class Op> inline Word NativePixel(const Op& op, Word s, const std::uint16_t* d) {
    if constexpr (Refusing<Op>) {
        if (op.Refuse(s) != 0) return op.Exact(s, Order<Swapped>(Word{*d}));
    }
    if constexpr (SourceOnly<Op>())
        return op(s, Word{0});
    else
        return op(s, Order<Swapped>(Word{*d}));
}
// The stored pixel for the stored source s over *d.
template <bool Swapped, class Op> inline std::uint16_t Pixel(const Op& op, Word s, const std::uint16_t* d) {
    return static_cast<std::uint16_t>(Order<Swapped>(NativePixel<Swapped>(op, Order<Swapped>(s), d)));
}

// d = op(s, d) under every source pixel that is not the key; a key pixel's destination is neither
// read nor written.
template <bool Swapped, class Op>
inline void KeyedPixels(const Op& op, const std::uint16_t* s, std::uint16_t* d, std::int32_t n,
                        std::uint16_t key) {
    for (std::int32_t i = 0; i < n; ++i) {
        const Word p = s[i];
        if (p != key) d[i] = Pixel<Swapped>(op, p, d + i);
    }
}

// The same, for a vector that the op refuses, kept scalar code (the empty asm hides the index from
// the vectorizer): inside a vector loop it then takes no vector register and makes no call, so the
// loop's constants stay in their registers.
template <bool Swapped, class Op>
inline void RefusedPixels(const Op& op, const std::uint16_t* s, std::uint16_t* d, std::int32_t n,
                          std::uint16_t key) {
    for (std::int32_t i = 0; i < n; ++i) {
        __asm__("" : "+r"(i));
        const Word p = s[i];
        if (p != key) d[i] = Pixel<Swapped>(op, p, d + i);
    }
}

template <bool Swapped, class Op>
inline void PlainPixels(const Op& op, const std::uint16_t* s, std::uint16_t* d, std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i)
        d[i] = Pixel<Swapped>(op, s[i], d + i);
}

// row(s, d, width) for every row of the rectangle, top to bottom. The sizes are read once: the
// rows' stores could alias `r`, so the compiler would read them again for every row.
template <class RowFn> inline void ForRows(const FxRows& r, RowFn&& row) {
    const std::uint8_t* s = r.src;
    std::uint8_t* d = r.dst;
    const std::ptrdiff_t srcPitch = r.srcPitch, dstPitch = r.dstPitch;
    const std::int32_t width = r.width;
    for (std::int32_t n = r.height; n > 0; --n) {
        row(reinterpret_cast<const std::uint16_t*>(s), reinterpret_cast<std::uint16_t*>(d), width);
        s += srcPitch;
        d += dstPitch;
    }
}

// ---- drivers: an op over a rectangle -----------------------------------------------------------

// One pixel at a time: the scalar path's drivers, and a vector path's for an op it has no vector
// form of.
template <class Op, bool Swapped> struct KeyedByPixel {
    static void Run(const FxRows& r, const FxRowTerms& t) {
        const Op op(t);
        ForRows(r, [&](const std::uint16_t* s, std::uint16_t* d, std::int32_t w) {
            KeyedPixels<Swapped>(op, s, d, w, t.key);
        });
    }
};
template <class Op, bool Swapped> struct PlainByPixel {
    static void Run(const FxRows& r, const FxRowTerms& t) {
        const Op op(t);
        ForRows(r, [&](const std::uint16_t* s, std::uint16_t* d, std::int32_t w) {
            PlainPixels<Swapped>(op, s, d, w);
        });
    }
};

#if FX_VEC_BYTES == 0
#if !defined(FX_PATH_OWN_KEYED) // a path of pixel pairs brings its own (isa/dsp.h)
template <class Op, bool Swapped> using Keyed = KeyedByPixel<Op, Swapped>;
#endif
template <class Op, bool Swapped> using Plain = PlainByPixel<Op, Swapped>;
#elif defined(FX_PATH_AVX512)
// The lanes of key pixels are masked off both the destination load and the store, so a key pixel
// neither reads nor writes its destination, and an op of s alone reads no destination at all. The
// row's tail is one more vector under a shorter mask (masked-off lanes touch no memory and load as
// 0). For an op that refuses pixels, a first pass ORs the refusals of the row's sources together;
// a row without one is drawn as any other, and in a row with one, a vector that holds one that is
// not the key (tested beside the key's lanes, on the mask registers) goes one pixel at a time.
template <class Op, bool Swapped> struct Keyed {
    static void Run(const FxRows& r, const FxRowTerms& t) {
        const Op op(t);
        const std::uint16_t key16 = t.key; // read once: the stores could alias t
        const Raw key = _mm512_set1_epi16(static_cast<short>(key16));
        ForRows(r, [&](const std::uint16_t* s, std::uint16_t* d, std::int32_t w) {
            const __mmask32 tail = static_cast<__mmask32>((1u << (w % kLanes)) - 1u);
            // The lanes drawn and, for an op that refuses pixels, whether one of them is refused.
            const auto lanes = [&](std::int32_t i, __mmask32 mask, Raw& sr, bool& refused) {
                sr = _mm512_maskz_loadu_epi16(mask, s + i);
                const __mmask32 put = _mm512_mask_cmpneq_epi16_mask(mask, sr, key);
                if constexpr (Refusing<Op>) {
                    const Raw no =
                        __builtin_bit_cast(Raw, op.Refuse(Order<Swapped>(__builtin_bit_cast(V, sr))));
                    refused = _mm512_mask_test_epi16_mask(put, no, no) != 0;
                }
                return put;
            };
            // Draws the lanes of one vector, or returns false (drawing nothing) when Check finds a
            // pixel the op refuses.
            const auto draw = [&]<bool Check>(std::int32_t i, __mmask32 mask) {
                Raw sr;
                bool refused = false;
                const __mmask32 put = lanes(i, mask, sr, refused);
                if (Check && refused) return false;
                V dv{};
                if constexpr (!SourceOnly<Op>())
                    dv = Order<Swapped>(__builtin_bit_cast(V, _mm512_maskz_loadu_epi16(put, d + i)));
                const V out = Order<Swapped>(V(op(Order<Swapped>(__builtin_bit_cast(V, sr)), dv)));
                if constexpr (SourceOnly<Op>()) {
                    // A whole vector without a key pixel is a plain store (a masked one costs more).
                    if (put == mask && mask == ~__mmask32{0}) {
                        Store(d + i, out);
                        return true;
                    }
                }
                _mm512_mask_storeu_epi16(d + i, put, __builtin_bit_cast(Raw, out));
                return true;
            };
            const auto row = [&]<bool Check>() {
                std::int32_t i = 0;
                for (; i + kLanes <= w; i += kLanes)
                    if (!draw.template operator()<Check>(i, ~__mmask32{0}))
                        RefusedPixels<Swapped>(op, s + i, d + i, kLanes, key16);
                if (i < w && !draw.template operator()<Check>(i, tail))
                    RefusedPixels<Swapped>(op, s + i, d + i, w - i, key16);
            };
            bool any = false;
            if constexpr (Refusing<Op>) {
                V all{};
                std::int32_t i = 0;
                for (; i + kLanes <= w; i += kLanes)
                    all |= op.Refuse(Order<Swapped>(Load(s + i)));
                if (i < w)
                    all |= op.Refuse(
                        Order<Swapped>(__builtin_bit_cast(V, _mm512_maskz_loadu_epi16(tail, s + i))));
                any = Bits(all != 0) != 0;
            }
            if (any)
                row.template operator()<true>();
            else
                row.template operator()<false>();
        });
    }
};
#else
// Every vector reads d, selects d = (s == key) ? d : op(s, d) and stores it back, without a branch
// on the key (at the edges of key areas branches mispredict often enough to cost more than the
// destination reads they would save): every pixel keeps the value the key rule gives it. An op of
// s alone too: its store needs the destination's cache line all the same, and a branch that stored
// a vector without a key pixel unread made the 640 × 480 keyed copy 1.6-1.8 times as slow as the
// select (AMD Zen 3, a fifth of the pixels key in blobs). For an op that refuses pixels, four
// vectors are loaded at a time and the refusal of their OR tested once: without one they are drawn
// as any other, and with one, a vector that holds one that is not the key goes one pixel at a time.
// A rectangle one vector wide (a small sprite's) is one vector per row,
// with no loop over the row and no pixels after it.
#if defined(__OPTIMIZE_SIZE__)
#define FX_SIZE_BUILD_INLINE __attribute__((always_inline))
#else
#define FX_SIZE_BUILD_INLINE
#endif
// One vector of stored source pixels sv over d, as the keyed driver draws it (also the transform
// call's flips and quarter turns, which draw their source vectors straight from registers).
// Inlined where the build optimises for size: at -Os gcc kept it a call per vector, which read the
// op's constants again each time.
template <bool Swapped, class Op>
FX_SIZE_BUILD_INLINE inline void KeyedVector(const Op& op, V sv, V key, std::uint16_t* d) {
    const M isKey = sv == key;
    const V dv = Load(d);
    Store(d, Select(isKey, dv, Order<Swapped>(V(op(Order<Swapped>(sv), Order<Swapped>(dv))))));
}
template <class Op, bool Swapped> struct KeyedVectors {
    // Rows of exactly one vector (small sprites): that vector, four rows a step, each one read of d
    // and a select without a branch on the key (fewer instructions a row, and none of the
    // mispredictions that rows of varying key pixels give). Apart from the wider rows' loop, so that
    // a small sprite's call saves no registers. A build for size draws them as any other row: the
    // unrolled loop is as large as the driver again for every op and format.
    static void Run(const FxRows& r, const FxRowTerms& t) {
#if defined(__OPTIMIZE_SIZE__)
        Wide(r, t);
#else
        if (Refusing<Op> || r.width != kLanes) return Wide(r, t);
        const Op op(t);
        const V key = Splat<V>(t.key);
        const std::uint8_t* s = r.src;
        std::uint8_t* d = r.dst;
        const std::ptrdiff_t srcPitch = r.srcPitch, dstPitch = r.dstPitch;
        const auto row = [&](std::ptrdiff_t k) {
            KeyedVector<Swapped>(op, Load(reinterpret_cast<const std::uint16_t*>(s + k * srcPitch)), key,
                                 reinterpret_cast<std::uint16_t*>(d + k * dstPitch));
        };
        std::int32_t n = r.height;
        for (; n >= 4; n -= 4) {
            row(0), row(1), row(2), row(3);
            s += 4 * srcPitch;
            d += 4 * dstPitch;
        }
        for (; n > 0; --n) {
            row(0);
            s += srcPitch;
            d += dstPitch;
        }
#endif
    }
    [[gnu::noinline]] static void Wide(const FxRows& r, const FxRowTerms& t) {
        const Op op(t);
        const std::uint16_t key16 = t.key; // read once: the stores could alias t
        const V key = Splat<V>(key16);
        const auto draw = [&](V sv, std::uint16_t* d)
                              FX_SIZE_BUILD_INLINE { KeyedVector<Swapped>(op, sv, key, d); };
        ForRows(r, [&](const std::uint16_t* s, std::uint16_t* d, std::int32_t w) {
            const auto refused = [&](V sv) {
                if constexpr (Refusing<Op>)
                    return Bits((op.Refuse(Order<Swapped>(sv)) != 0) & (sv != key)) != 0;
                else
                    return false;
            };
            // Draws the vector at pixel i, or returns false (drawing nothing) when Check finds a
            // pixel the op refuses.
            const auto drawAt = [&]<bool Check>(std::int32_t i) {
                const V sv = Load(s + i);
                if (Check && refused(sv)) return false;
                draw(sv, d + i);
                return true;
            };
            // The row from pixel i on.
            const auto row = [&]<bool Check>(std::int32_t i) {
                for (; i + kLanes <= w; i += kLanes)
                    if (!drawAt.template operator()<Check>(i))
                        RefusedPixels<Swapped>(op, s + i, d + i, kLanes, key16);
                KeyedPixels<Swapped>(op, s + i, d + i, w - i, key16);
            };
            if constexpr (Refusing<Op>) {
                // Four vectors a step, loaded first: where the OR of the four holds no refused
                // pixel (key or not), the four are drawn as they are, else each is checked (no
                // row meets itself here: the overlap rules draw such a row from a copy).
                std::int32_t i = 0;
                for (; i + 4 * kLanes <= w; i += 4 * kLanes) {
                    const V s0 = Load(s + i), s1 = Load(s + i + kLanes), s2 = Load(s + i + 2 * kLanes),
                            s3 = Load(s + i + 3 * kLanes);
                    const auto one = [&](V sv, std::int32_t at) FX_SIZE_BUILD_INLINE {
                        if (refused(sv))
                            RefusedPixels<Swapped>(op, s + at, d + at, kLanes, key16);
                        else
                            draw(sv, d + at);
                    };
                    if (Bits(op.Refuse(Order<Swapped>((s0 | s1) | (s2 | s3))) != 0) == 0) {
                        draw(s0, d + i), draw(s1, d + i + kLanes), draw(s2, d + i + 2 * kLanes),
                            draw(s3, d + i + 3 * kLanes);
                    } else {
                        one(s0, i), one(s1, i + kLanes), one(s2, i + 2 * kLanes), one(s3, i + 3 * kLanes);
                    }
                }
                row.template operator()<true>(i);
            } else {
                row.template operator()<false>(0);
            }
        });
    }
};
#if !defined(FX_PATH_OWN_KEYED) // a path may bring its own for some ops (isa/mve.h)
template <class Op, bool Swapped> using Keyed = KeyedVectors<Op, Swapped>;
#endif
#endif

#if FX_VEC_BYTES > 0
template <class Op, bool Swapped> struct Plain {
    static void Run(const FxRows& r, const FxRowTerms& t) {
        const Op op(t);
        ForRows(r, [&](const std::uint16_t* s, std::uint16_t* d, std::int32_t w) {
            std::int32_t i = 0;
            for (; i + kLanes <= w; i += kLanes)
                Store(d + i, Order<Swapped>(V(op(Order<Swapped>(Load(s + i)), Order<Swapped>(Load(d + i))))));
            PlainPixels<Swapped>(op, s + i, d + i, w - i);
        });
    }
};
#endif

// An unchanged copy, the bytes as they are in either order: each row is one block move (every
// pixel written once, nothing beyond the row). Rows that follow each other without a gap on both
// sides, in areas that do not overlap, are one block: the rectangle is then a single move.
template <class Op, bool> struct MoveRows {
    static void Run(const FxRows& r, const FxRowTerms&) {
        const std::size_t bytes = 2 * static_cast<std::size_t>(r.width);
        if (r.height > 1 && r.srcPitch == static_cast<std::ptrdiff_t>(bytes) && r.dstPitch == r.srcPitch) {
            const std::size_t all = bytes * static_cast<std::size_t>(r.height);
            const auto s = reinterpret_cast<std::uintptr_t>(r.src),
                       d = reinterpret_cast<std::uintptr_t>(r.dst);
            if (s + all <= d || d + all <= s) {
                std::memcpy(r.dst, r.src, all);
                return;
            }
        }
        ForRows(r, [bytes](const std::uint16_t* s, std::uint16_t* d, std::int32_t) {
            std::memmove(d, s, bytes);
        });
    }
};

} // namespace
} // namespace fx::FX_PATH_NS
