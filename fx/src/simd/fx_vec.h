// Lumora FX — the toolkit of the pixel-loop paths: word types, the few operations that need the
// target's instructions, and the drivers that run an op over a rectangle.
//
// An op (simd/ops/*.h) holds one formula, written once as a template over the word type W: either
// `Word`, a 32-bit scalar word holding one pixel, or `V`, a vector of 16-bit lanes holding one
// pixel each. Every lane value an op computes stays below 2^16, except sums that the pixel keeps
// mod 2^16 and that nothing shifts down again, so a scalar word and a lane give the same pixel.
//
// simd/fx_bodies.cpp is compiled once per path: with FX_PATH_SCALAR the ops run one pixel at a
// time (namespace fx::scalar); with -msse2, -mavx2 or -mavx512bw they run on 128-, 256- or
// 512-bit vectors (fx::sse2, fx::avx2, fx::avx512), on ARM with NEON (AArch64, or -mfpu=neon on
// 32-bit ARM) on 128-bit vectors (fx::neon), and the pixels after the last whole vector of a
// row run one at a time with the same op. Everything here has internal linkage, so the
// compilations never share a function. Adding an instruction set means a namespace and width
// below, its Bits / Min / MinU / AddSat / MulHi / SwapBytes where the generic forms are slow, and
// one compilation in the build.
#pragma once

#include <concepts>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "fx_format.h"
#include "fx_kernels.h"

#if defined(FX_PATH_SCALAR)
#define FX_PATH_NS scalar
#define FX_VEC_BYTES 0
#elif defined(__AVX512BW__)
#define FX_PATH_NS avx512
#define FX_VEC_BYTES 64
#elif defined(__AVX2__)
#define FX_PATH_NS avx2
#define FX_VEC_BYTES 32
#elif defined(__SSE2__)
#define FX_PATH_NS sse2
#define FX_VEC_BYTES 16
#elif defined(__ARM_NEON)
#define FX_PATH_NS neon
#define FX_VEC_BYTES 16
#else
#error "a vector compilation for an instruction set this toolkit does not name"
#endif

#if FX_VEC_BYTES > 0 && (defined(__x86_64__) || defined(__i386__))
#define FX_VEC_X86 1
#include <immintrin.h>
#endif

#if FX_VEC_BYTES > 0 && defined(__ARM_NEON)
#define FX_VEC_NEON 1
#include <arm_neon.h>
#if __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "MulHi below takes the high halves of the products as the odd 16-bit lanes (little-endian)"
#endif
#endif

namespace fx::FX_PATH_NS {
namespace {

// ---- words ---------------------------------------------------------------------------------------

// One pixel in the low 16 bits.
using Word = std::uint32_t;

inline std::uint16_t Load16(const std::uint8_t* p) {
    std::uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void Store16(std::uint8_t* p, std::uint16_t v) { std::memcpy(p, &v, sizeof v); }
// A pixel pair: the left pixel (lower address) in bits 0-15.
inline std::uint32_t Load32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void Store32(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, sizeof v); }

// The pixel's two bytes swapped (of its low 16 bits; above them 0), and the same for both pixels of
// a pair (in masks and shifts, which compilers vectorise and turn into ARM's rev16).
inline Word SwapBytes(Word p) { return ((p & 0xFFu) << 8) | ((p >> 8) & 0xFFu); }
inline std::uint32_t SwapPairBytes(std::uint32_t p) { return ((p & 0x00FF00FFu) << 8) | ((p >> 8) & 0x00FF00FFu); }

// x in every pixel of W.
template <class W> inline W Splat(std::uint32_t x) {
    if constexpr (std::is_same_v<W, Word>) return x & 0xFFFFu;
    else return W{} + static_cast<std::uint16_t>(x);
}
// min(a, b) of channel values (below 2^15).
inline Word Min(Word a, Word b) { return a < b ? a : b; }
// (a × b) >> 16 of 16-bit values.
inline Word MulHi(Word a, Word b) { return (a * b) >> 16; }
// Unsigned minimum, and a + b at most 2^16 − 1 (a word has room for the whole sum: SatSum below
// takes its minimum with a channel's maximum, which gives the lanes' value).
inline Word MinU(Word a, Word b) { return a < b ? a : b; }
inline Word AddSat(Word a, Word b) { return a + b; }

#if FX_VEC_BYTES > 0
constexpr std::int32_t kLanes = FX_VEC_BYTES / 2;
typedef std::uint16_t V __attribute__((vector_size(FX_VEC_BYTES))); // pixels or channels
typedef std::int16_t M __attribute__((vector_size(FX_VEC_BYTES)));  // lane masks: 0 or all ones

inline V Load(const std::uint16_t* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void Store(std::uint16_t* p, V v) { std::memcpy(p, &v, sizeof v); }
// Lanes of `m` set: b, others: a.
inline V Select(M m, V b, V a) { return m ? b : a; }

#if defined(FX_VEC_X86)
// Bits: not 0 where a lane of the mask is set (movemask); Min: signed minimum; MulHi: unsigned.
#if FX_VEC_BYTES == 64
using Raw = __m512i;
inline unsigned Bits(M m) { return static_cast<unsigned>(_mm512_movepi16_mask(__builtin_bit_cast(Raw, m))); }
inline V Min(V a, V b) { return __builtin_bit_cast(V, _mm512_min_epi16(__builtin_bit_cast(Raw, a), __builtin_bit_cast(Raw, b))); }
inline V MulHi(V a, V b) { return __builtin_bit_cast(V, _mm512_mulhi_epu16(__builtin_bit_cast(Raw, a), __builtin_bit_cast(Raw, b))); }
inline V MinU(V a, V b) { return __builtin_bit_cast(V, _mm512_min_epu16(__builtin_bit_cast(Raw, a), __builtin_bit_cast(Raw, b))); }
inline V AddSat(V a, V b) { return __builtin_bit_cast(V, _mm512_adds_epu16(__builtin_bit_cast(Raw, a), __builtin_bit_cast(Raw, b))); }
inline V MulLo(V a, V b) { return __builtin_bit_cast(V, _mm512_mullo_epi16(__builtin_bit_cast(Raw, a), __builtin_bit_cast(Raw, b))); }
inline V SwapBytes(V p) {
    const Raw order = _mm512_set4_epi32(0x0E0F0C0D, 0x0A0B0809, 0x06070405, 0x02030001);
    return __builtin_bit_cast(V, _mm512_shuffle_epi8(__builtin_bit_cast(Raw, p), order));
}
#elif FX_VEC_BYTES == 32
using Raw = __m256i;
inline unsigned Bits(M m) { return static_cast<unsigned>(_mm256_movemask_epi8(__builtin_bit_cast(Raw, m))); }
inline V Min(V a, V b) { return __builtin_bit_cast(V, _mm256_min_epi16(__builtin_bit_cast(Raw, a), __builtin_bit_cast(Raw, b))); }
inline V MulHi(V a, V b) { return __builtin_bit_cast(V, _mm256_mulhi_epu16(__builtin_bit_cast(Raw, a), __builtin_bit_cast(Raw, b))); }
inline V MinU(V a, V b) { return __builtin_bit_cast(V, _mm256_min_epu16(__builtin_bit_cast(Raw, a), __builtin_bit_cast(Raw, b))); }
inline V AddSat(V a, V b) { return __builtin_bit_cast(V, _mm256_adds_epu16(__builtin_bit_cast(Raw, a), __builtin_bit_cast(Raw, b))); }
inline V SwapBytes(V p) {
    const Raw order = _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14, 1, 0, 3, 2, 5, 4, 7, 6, 9, 8,
                                       11, 10, 13, 12, 15, 14);
    return __builtin_bit_cast(V, _mm256_shuffle_epi8(__builtin_bit_cast(Raw, p), order));
}
#else
using Raw = __m128i;
inline unsigned Bits(M m) { return static_cast<unsigned>(_mm_movemask_epi8(__builtin_bit_cast(Raw, m))); }
inline V Min(V a, V b) { return __builtin_bit_cast(V, _mm_min_epi16(__builtin_bit_cast(Raw, a), __builtin_bit_cast(Raw, b))); }
inline V MulHi(V a, V b) { return __builtin_bit_cast(V, _mm_mulhi_epu16(__builtin_bit_cast(Raw, a), __builtin_bit_cast(Raw, b))); }
// SSE2 has no unsigned 16-bit minimum: a − (a − b saturated at 0).
inline V MinU(V a, V b) { return a - __builtin_bit_cast(V, _mm_subs_epu16(__builtin_bit_cast(Raw, a), __builtin_bit_cast(Raw, b))); }
inline V AddSat(V a, V b) { return __builtin_bit_cast(V, _mm_adds_epu16(__builtin_bit_cast(Raw, a), __builtin_bit_cast(Raw, b))); }
// SSE2 has no byte shuffle: the 16-bit rotate by 8 (two shifts and an or).
inline V SwapBytes(V p) { return (p << 8) | (p >> 8); }
#endif
#elif defined(FX_VEC_NEON)
// NEON has no movemask: Bits is not 0 where a lane of the mask is set (the largest lane; 32-bit ARM
// has no across-vector maximum, so two pairwise maxima of the 32-bit halves). Min: signed minimum,
// as on x86. MulHi: the widened products of the low and high four lanes, and their high halves.
inline unsigned Bits(M m) {
#if defined(__aarch64__)
    return vmaxvq_u16(__builtin_bit_cast(uint16x8_t, m));
#else
    const uint32x4_t w = __builtin_bit_cast(uint32x4_t, m);
    const uint32x2_t p = vpmax_u32(vget_low_u32(w), vget_high_u32(w));
    return vget_lane_u32(vpmax_u32(p, p), 0);
#endif
}
inline V Min(V a, V b) {
    return __builtin_bit_cast(V, vminq_s16(__builtin_bit_cast(int16x8_t, a), __builtin_bit_cast(int16x8_t, b)));
}
inline V MulHi(V a, V b) {
    const uint16x8_t x = __builtin_bit_cast(uint16x8_t, a), y = __builtin_bit_cast(uint16x8_t, b);
    const uint32x4_t low = vmull_u16(vget_low_u16(x), vget_low_u16(y));
#if defined(__aarch64__)
    const uint32x4_t high = vmull_high_u16(x, y);
    return __builtin_bit_cast(V, vuzp2q_u16(vreinterpretq_u16_u32(low), vreinterpretq_u16_u32(high)));
#else
    const uint32x4_t high = vmull_u16(vget_high_u16(x), vget_high_u16(y));
    return __builtin_bit_cast(V, vcombine_u16(vshrn_n_u32(low, 16), vshrn_n_u32(high, 16)));
#endif
}
inline V SwapBytes(V p) { return __builtin_bit_cast(V, vrev16q_u8(__builtin_bit_cast(uint8x16_t, p))); }
inline V MinU(V a, V b) {
    return __builtin_bit_cast(V, vminq_u16(__builtin_bit_cast(uint16x8_t, a), __builtin_bit_cast(uint16x8_t, b)));
}
inline V AddSat(V a, V b) {
    return __builtin_bit_cast(V, vqaddq_u16(__builtin_bit_cast(uint16x8_t, a), __builtin_bit_cast(uint16x8_t, b)));
}
#else
// The generic forms, for a target without its own section here.
typedef std::uint32_t Wide __attribute__((vector_size(FX_VEC_BYTES * 2)));
inline unsigned Bits(M m) {
    unsigned any = 0;
    for (std::int32_t k = 0; k < kLanes; ++k) any |= m[k] != 0 ? 1u : 0u;
    return any;
}
inline V Min(V a, V b) { return a < b ? a : b; }
inline V MinU(V a, V b) { return a < b ? a : b; }
inline V AddSat(V a, V b) {
    const V sum = a + b;
    return sum < a ? ~V{} : sum;
}
inline V MulHi(V a, V b) {
    return __builtin_convertvector((__builtin_convertvector(a, Wide) * __builtin_convertvector(b, Wide)) >> 16, V);
}
inline V SwapBytes(V p) { return (p << 8) | (p >> 8); }
#endif

#endif

// v >> n and v << n (a lane keeps its low 16 bits). On AVX-512 the 512-bit shifts issue on one
// port and the multiplies on two, so there they are the high and the low half of v × 2^(16 − n)
// and v × 2^n.
template <int N> inline Word ShiftDown(Word v) { return v >> N; }
template <int N> inline Word ShiftUp(Word v) { return v << N; }
#if FX_VEC_BYTES > 0
template <int N> inline V ShiftDown(V v) {
    if constexpr (N == 0) return v;
#if defined(FX_VEC_X86) && FX_VEC_BYTES == 64
    else return MulHi(v, Splat<V>(1u << (16 - N)));
#else
    else return v >> N;
#endif
}
template <int N> inline V ShiftUp(V v) {
    if constexpr (N == 0) return v;
#if defined(FX_VEC_X86) && FX_VEC_BYTES == 64
    else {
        // The compiler turns a multiply by a known power of two back into the shift: hide the factor.
        V factor = Splat<V>(1u << N);
        __asm__("" : "+v"(factor));
        return MulLo(v, factor);
    }
#else
    else return v << N;
#endif
}
#endif

// floor(x × l / 2^N) of 16-bit x and l: a word multiplies and shifts; a vector takes the high half
// of x × (l << (16 − N)), so l << (16 − N) must stay below 2^16 (the factor is the same for every
// pixel, so the compiler makes it once, outside the loop).
template <int N> inline Word MulShift(Word x, std::uint16_t l) { return (x * l) >> N; }
#if FX_VEC_BYTES > 0
template <int N> inline V MulShift(V x, std::uint16_t l) {
    static_assert(N <= 16);
    return MulHi(x, Splat<V>(static_cast<std::uint32_t>(l) << (16 - N)));
}
#endif

// min(a + b, Max) of two channel values kept in place (a, b <= Max, the channel's mask): a channel
// whose doubled mask passes 16 bits (565's red) saturates the lane first, the others cannot wrap.
template <std::uint32_t Max, class W> inline W SatSum(W a, W b) {
    static_assert(Max <= 0xFFFFu);
    if constexpr (2 * Max <= 0xFFFFu) return MinU(a + b, Splat<W>(Max));
    else return MinU(AddSat(a, b), Splat<W>(Max));
}

// ---- byte order ------------------------------------------------------------------------------------
//
// A driver of a byte-swapped format turns every pixel it loads native before an op sees it and
// every value an op gives back before it stores it: the same step both ways. It compares source
// pixels with the key as stored (FxRowTerms::key), before the step.
template <bool Swapped, class W> inline W Order(W p) {
    if constexpr (Swapped) return SwapBytes(p);
    else return p;
}
template <bool Swapped> inline std::uint32_t OrderPair(std::uint32_t p) {
    if constexpr (Swapped) return SwapPairBytes(p);
    else return p;
}

// ---- what an op may declare --------------------------------------------------------------------

// An op whose result does not depend on d derives from FromSource: no driver reads the destination
// for it where the key rule does not force a read.
struct FromSource {};
template <class Op> constexpr bool SourceOnly() { return std::is_base_of_v<FromSource, Op>; }

// An op that gives d = s derives from MovesPixels: the stored bytes move unchanged, so its body
// for the host's byte order serves a swapped format too (the key is compared as stored).
struct MovesPixels {};
template <class Op> constexpr bool PassesPixels() { return std::is_base_of_v<MovesPixels, Op>; }

// An op whose formula holds for most pixels only names the others in Refuse(s), of the word type
// (not 0 in the pixels it refuses, so that the drivers can OR a row's together), and gives their
// value by Exact(s, d); a vector with such a pixel goes one pixel at a time.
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
    if constexpr (SourceOnly<Op>()) return op(s, Word{0});
    else return op(s, Order<Swapped>(Word{*d}));
}
// The stored pixel for the stored source s over *d.
template <bool Swapped, class Op> inline std::uint16_t Pixel(const Op& op, Word s, const std::uint16_t* d) {
    return static_cast<std::uint16_t>(Order<Swapped>(NativePixel<Swapped>(op, Order<Swapped>(s), d)));
}

// d = op(s, d) under every source pixel that is not the key; a key pixel's destination is neither
// read nor written.
template <bool Swapped, class Op>
inline void KeyedPixels(const Op& op, const std::uint16_t* s, std::uint16_t* d, std::int32_t n, std::uint16_t key) {
    for (std::int32_t i = 0; i < n; ++i) {
        const Word p = s[i];
        if (p != key) d[i] = Pixel<Swapped>(op, p, d + i);
    }
}

// The same, for a vector that the op refuses, kept scalar code (the empty asm hides the index from
// the vectorizer): inside a vector loop it then takes no vector register and makes no call, so the
// loop's constants stay in their registers.
template <bool Swapped, class Op>
inline void RefusedPixels(const Op& op, const std::uint16_t* s, std::uint16_t* d, std::int32_t n, std::uint16_t key) {
    for (std::int32_t i = 0; i < n; ++i) {
        __asm__("" : "+r"(i));
        const Word p = s[i];
        if (p != key) d[i] = Pixel<Swapped>(op, p, d + i);
    }
}

template <bool Swapped, class Op>
inline void PlainPixels(const Op& op, const std::uint16_t* s, std::uint16_t* d, std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i) d[i] = Pixel<Swapped>(op, s[i], d + i);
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

#if FX_VEC_BYTES == 0
// The scalar path: one pixel at a time.
template <class Op, bool Swapped> struct Keyed {
    static void Run(const FxRows& r, const FxRowTerms& t) {
        const Op op(t);
        ForRows(r, [&](const std::uint16_t* s, std::uint16_t* d, std::int32_t w) {
            KeyedPixels<Swapped>(op, s, d, w, t.key);
        });
    }
};
template <class Op, bool Swapped> struct Plain {
    static void Run(const FxRows& r, const FxRowTerms& t) {
        const Op op(t);
        ForRows(r, [&](const std::uint16_t* s, std::uint16_t* d, std::int32_t w) { PlainPixels<Swapped>(op, s, d, w); });
    }
};
#elif FX_VEC_BYTES == 64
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
                    const Raw no = __builtin_bit_cast(Raw, op.Refuse(Order<Swapped>(__builtin_bit_cast(V, sr))));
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
                for (; i + kLanes <= w; i += kLanes) all |= op.Refuse(Order<Swapped>(Load(s + i)));
                if (i < w) all |= op.Refuse(Order<Swapped>(__builtin_bit_cast(V, _mm512_maskz_loadu_epi16(tail, s + i))));
                any = Bits(all != 0) != 0;
            }
            if (any) row.template operator()<true>();
            else row.template operator()<false>();
        });
    }
};
#else
// Every vector reads d, selects d = (s == key) ? d : op(s, d) and stores it back, without a branch
// on the key (at the edges of key areas branches mispredict often enough to cost more than the
// destination reads they would save): every pixel keeps the value the key rule gives it. An op of
// s alone stores a vector without a key pixel as it comes, without reading d. For an op that
// refuses pixels, a first pass ORs the refusals of the row's whole vectors together; a row without
// one is drawn as any other, and in a row with one, a vector that holds one that is not the key
// goes one pixel at a time.
template <class Op, bool Swapped> struct Keyed {
    static void Run(const FxRows& r, const FxRowTerms& t) {
        const Op op(t);
        const std::uint16_t key16 = t.key; // read once: the stores could alias t
        const V key = Splat<V>(key16);
        ForRows(r, [&](const std::uint16_t* s, std::uint16_t* d, std::int32_t w) {
            const auto refused = [&](V sv) {
                if constexpr (Refusing<Op>) return Bits((op.Refuse(Order<Swapped>(sv)) != 0) & (sv != key)) != 0;
                else return false;
            };
            // Draws one vector, or returns false (drawing nothing) when Check finds a pixel the op
            // refuses.
            const auto draw = [&]<bool Check>(std::int32_t i) {
                const V sv = Load(s + i);
                if (Check && refused(sv)) return false;
                const M isKey = sv == key;
                if constexpr (SourceOnly<Op>()) {
                    if (Bits(isKey) == 0) {
                        const V native = Order<Swapped>(sv);
                        Store(d + i, Order<Swapped>(V(op(native, native))));
                        return true;
                    }
                }
                const V dv = Load(d + i);
                Store(d + i, Select(isKey, dv, Order<Swapped>(V(op(Order<Swapped>(sv), Order<Swapped>(dv))))));
                return true;
            };
            const auto row = [&]<bool Check>() {
                std::int32_t i = 0;
                for (; i + kLanes <= w; i += kLanes)
                    if (!draw.template operator()<Check>(i)) RefusedPixels<Swapped>(op, s + i, d + i, kLanes, key16);
                KeyedPixels<Swapped>(op, s + i, d + i, w - i, key16);
            };
            bool any = false;
            if constexpr (Refusing<Op>) {
                V all{};
                for (std::int32_t i = 0; i + kLanes <= w; i += kLanes) all |= op.Refuse(Order<Swapped>(Load(s + i)));
                any = Bits(all != 0) != 0;
            }
            if (any) row.template operator()<true>();
            else row.template operator()<false>();
        });
    }
};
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
            const auto s = reinterpret_cast<std::uintptr_t>(r.src), d = reinterpret_cast<std::uintptr_t>(r.dst);
            if (s + all <= d || d + all <= s) {
                std::memcpy(r.dst, r.src, all);
                return;
            }
        }
        ForRows(r, [bytes](const std::uint16_t* s, std::uint16_t* d, std::int32_t) { std::memmove(d, s, bytes); });
    }
};

// ---- the rotation's gather ----------------------------------------------------------------------

#if FX_VEC_BYTES >= 32 && defined(FX_VEC_X86)
// 32-bit gathers at the byte offsets (at offset - 2 with `high`), the pixel kept from each word and
// the words narrowed to 16 bits; the last pixels one at a time.
inline void GatherPixels(const std::uint8_t* row, const std::int32_t* offset, std::int32_t count, std::uint16_t* out,
                         bool high) {
    const std::uint8_t* base = high ? row - 2 : row;
    const int shift = high ? 16 : 0;
    std::int32_t k = 0;
#if FX_VEC_BYTES == 64
    for (; k + 16 <= count; k += 16) {
        // The zeroing forms: the plain ones start from an undefined vector that gcc 12 warns about.
        constexpr __mmask16 all = 0xFFFF;
        const __m512i at = _mm512_loadu_si512(offset + k);
        const __m512i words = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), all, at, base, 1);
        const __m512i pixels = _mm512_maskz_srli_epi32(all, words, static_cast<unsigned>(shift));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), _mm512_maskz_cvtepi32_epi16(all, pixels));
    }
#else
    const __m256i low = _mm256_set1_epi32(0xFFFF);
    for (; k + 16 <= count; k += 16) {
        const auto gather = [&](std::int32_t from) {
            const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(offset + from));
            const __m256i words = _mm256_i32gather_epi32(reinterpret_cast<const int*>(base), at, 1);
            return _mm256_and_si256(_mm256_srl_epi32(words, _mm_cvtsi32_si128(shift)), low);
        };
        // packus interleaves the 128-bit halves of its two inputs; the permutation puts them back.
        const __m256i both = _mm256_packus_epi32(gather(k), gather(k + 8));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), _mm256_permute4x64_epi64(both, 0xD8));
    }
#endif
    for (; k < count; ++k) out[k] = Load16(row + offset[k]);
}
constexpr FxGatherRun GatherRun() { return &GatherPixels; }
#else
constexpr FxGatherRun GatherRun() { return nullptr; } // the walk reads the pixels one at a time
#endif

// ---- the scalar path's pair walks (modes 20, 40, 41) ----------------------------------------------
//
// These walks are the modes' own definition: destination-aligned 32-bit pixel pairs, the left pixel
// in the low half, with the op's 16-bit mask doubled for the pair. On a pair the shift by n moves
// the right pixel's low bits into the top of the left one, and the doubled mask drops them. A
// swapped format turns both pixels of a pair native first (OrderPair).

// Mode 20: a lone first pixel aligns the pairs, an odd pixel is left at the end.
template <class Op, bool Swapped> struct PairsFromAligned {
    static void Run(const FxRows& r, const FxRowTerms& t) {
        const std::uint32_t half = t.mask[0], half2 = half * 0x10001u;
        ForRows(r, [half, half2](const std::uint16_t* s16, std::uint16_t* d16, std::int32_t w) {
            const auto* s = reinterpret_cast<const std::uint8_t*>(s16);
            auto* d = reinterpret_cast<std::uint8_t*>(d16);
            const auto one = [half](const std::uint8_t* from, std::uint8_t* to) {
                const Word v = ((Order<Swapped>(Word{Load16(from)}) >> 1) & half) +
                               ((Order<Swapped>(Word{Load16(to)}) >> 1) & half);
                Store16(to, static_cast<std::uint16_t>(Order<Swapped>(v)));
            };
            std::int32_t i = 0;
            if ((reinterpret_cast<std::uintptr_t>(d) & 3u) != 0) {
                one(s, d);
                i = 1;
            }
            for (; i + 1 < w; i += 2) {
                const std::size_t at = 2 * static_cast<std::size_t>(i);
                Store32(d + at, OrderPair<Swapped>(((OrderPair<Swapped>(Load32(s + at)) >> 1) & half2) +
                                                   ((OrderPair<Swapped>(Load32(d + at)) >> 1) & half2)));
            }
            if (i < w) one(s + 2 * static_cast<std::size_t>(i), d + 2 * static_cast<std::size_t>(i));
        });
    }
};

// Modes 40, 41, d = (s >> Op::kShift) & mask: an odd first pixel alone; then, if the destination
// is 2 past a 4-byte boundary, one pixel alone and one owed at the end; the pairs in between with
// every store 4-byte aligned.
template <class Op, bool Swapped> struct PairsOddFirst {
    static void Run(const FxRows& r, const FxRowTerms& t) {
        constexpr int shift = Op::kShift;
        const std::uint32_t mask16 = t.mask[0], mask = mask16 * 0x10001u;
        ForRows(r, [mask, mask16](const std::uint16_t* sp, std::uint16_t* dp, std::int32_t w) {
            const auto* s = reinterpret_cast<const std::uint8_t*>(sp);
            auto* d = reinterpret_cast<std::uint8_t*>(dp);
            const auto one = [mask16](const std::uint8_t* from, std::uint8_t* to) {
                const Word v = (Order<Swapped>(Word{Load16(from)}) >> shift) & mask16;
                Store16(to, static_cast<std::uint16_t>(Order<Swapped>(v)));
            };
            if (w & 1) {
                one(s, d);
                s += 2;
                d += 2;
            }
            std::int32_t pairs = w / 2;
            bool owed = false;
            if (pairs > 0 && (reinterpret_cast<std::uintptr_t>(d) & 2u) != 0) {
                one(s, d);
                s += 2;
                d += 2;
                --pairs;
                owed = true;
            }
            for (std::int32_t i = 0; i < pairs; ++i)
                Store32(d + 4 * i, OrderPair<Swapped>((OrderPair<Swapped>(Load32(s + 4 * i)) >> shift) & mask));
            if (owed) one(s + 4 * pairs, d + 4 * pairs);
        });
    }
};

// ---- level terms -----------------------------------------------------------------------------------

// share(p) = Σ (p >> k) & term_k over the terms in Set (bit k − 1: term k); the others are 0.
template <unsigned Set> struct Shares {
    std::uint16_t m[4];
    explicit Shares(const FxRowTerms& t) : m{t.mask[0], t.mask[1], t.mask[2], t.mask[3]} {}
    template <class W> W operator()(W p) const {
        W r{};
        if constexpr ((Set & 1u) != 0) r += (p >> 1) & Splat<W>(m[0]);
        if constexpr ((Set & 2u) != 0) r += (p >> 2) & Splat<W>(m[1]);
        if constexpr ((Set & 4u) != 0) r += (p >> 3) & Splat<W>(m[2]);
        if constexpr ((Set & 8u) != 0) r += (p >> 4) & Splat<W>(m[3]);
        return r;
    }
};

} // namespace
} // namespace fx::FX_PATH_NS
