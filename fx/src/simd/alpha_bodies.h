// Lumora FX — one path's bodies of the alpha sources and the conversions: the readers that take a
// source row apart into 8-bit channels and alpha (a 32-bit plane, a 24-bit plane, a 16-bit colour
// plane with its A8 plane, an A8 mask with one colour), the drivers that run an op of ops/alpha.h
// over a rectangle, and the path's table of them. Included once, by simd/fx_bodies.cpp, so it is
// compiled once per path; the vector lanes are the 16-bit lanes of fx_vec.h, one pixel each, and a
// row's last pixels after its whole vectors run one at a time with the same op.
#pragma once

#include <cstddef>
#include <utility>

#include "../alpha_kernels.h"
#include "fx/alpha.h"
#include "fx_vec.h"
#include "ops/alpha.h"

#if FX_VEC_BYTES > 0 && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the 32-bit readers take 0xAARRGGBB as the bytes B, G, R, A in memory (little-endian)"
#endif

namespace fx::FX_PATH_NS {
namespace {

// ---- loads ----------------------------------------------------------------------------------------

#if FX_VEC_BYTES > 0
inline V LoadAt(const std::uint8_t* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void StoreAt(std::uint8_t* p, V v) {
    std::memcpy(p, &v, sizeof v);
}

// a and b interleaved (a0 b0 a1 b1 ...: the first half, then the second).
template <std::size_t Half, std::size_t... I> inline V Interleaved(V a, V b, std::index_sequence<I...>) {
    return __builtin_shufflevector(a, b, (Half * kLanes / 2 + I / 2 + (I % 2) * kLanes)...);
}
using LaneIndex = std::make_index_sequence<kLanes>;
#endif

// ---- readers: one source row as 8-bit channels and alpha ----------------------------------------

// Argb8888: the word 0xAARRGGBB (in memory the bytes B, G, R, A).
struct ArgbReader {
    const std::uint8_t* row;
    ArgbReader(const FxAlphaRows& r, const FxAlphaTerms&, std::int32_t j) : row(r.src + j * r.srcPitch) {}
    Rgba<Word> One(std::int32_t i) const {
        const std::uint32_t p = Load32(row + 4 * static_cast<std::ptrdiff_t>(i));
        return {(p >> 16) & 0xFFu, (p >> 8) & 0xFFu, p & 0xFFu, p >> 24};
    }
#if FX_VEC_BYTES > 0
    const std::uint8_t* Bytes(std::int32_t i) const {
        return row + 4 * static_cast<std::ptrdiff_t>(i);
    }
    Rgba<V> Vec(std::int32_t i) const {
        Rgba<V> c;
        SplitBytes4(Bytes(i), c.b, c.g, c.r, c.a); // memory B, G, R, A
        return c;
    }
#endif
};

// Rgb888: the bytes R, G, B.
struct Rgb888Reader {
    const std::uint8_t* row;
    Rgb888Reader(const FxAlphaRows& r, const FxAlphaTerms&, std::int32_t j) : row(r.src + j * r.srcPitch) {}
    Rgba<Word> One(std::int32_t i) const {
        const std::uint8_t* p = row + 3 * static_cast<std::ptrdiff_t>(i);
        return {p[0], p[1], p[2], 255u};
    }
#if FX_VEC_BYTES > 0
    Rgba<V> Vec(std::int32_t i) const {
        Rgba<V> c;
        SplitBytes3(row + 3 * static_cast<std::ptrdiff_t>(i), c.r, c.g, c.b);
        c.a = Splat<V>(255);
        return c;
    }
#endif
};

// A 16-bit colour plane of S (its channels widened to 8 bits) beside its A8 plane.
template <class S> struct PlaneReader {
    using F = typename S::Native;
    const std::uint8_t* row;
    const std::uint8_t* alpha;
    PlaneReader(const FxAlphaRows& r, const FxAlphaTerms&, std::int32_t j)
        : row(r.src + j * r.srcPitch), alpha(r.alpha + j * r.alphaPitch) {}
    template <class W> static Rgba<W> Split(W p, W a) {
        return {WidenChannel<5>(F::R(p)), WidenChannel<F::greenBits>(F::G(p)), WidenChannel<5>(F::B(p)), a};
    }
    Rgba<Word> One(std::int32_t i) const {
        return Split(Order<S::swapped>(Word{Load16(row + 2 * static_cast<std::ptrdiff_t>(i))}),
                     Word{alpha[i]});
    }
#if FX_VEC_BYTES > 0
    Rgba<V> Vec(std::int32_t i) const {
        return Split(Order<S::swapped>(LoadAt(row + 2 * static_cast<std::ptrdiff_t>(i))),
                     LoadByteLanes(alpha + i));
    }
#endif
};

// An A8 mask with one colour.
struct MaskReader {
    const std::uint8_t* row;
    std::uint16_t r, g, b;
    MaskReader(const FxAlphaRows& rows, const FxAlphaTerms& t, std::int32_t j)
        : row(rows.src + j * rows.srcPitch), r(t.red), g(t.green), b(t.blue) {}
    Rgba<Word> One(std::int32_t i) const { return {r, g, b, row[i]}; }
#if FX_VEC_BYTES > 0
    Rgba<V> Vec(std::int32_t i) const {
        return {Splat<V>(r), Splat<V>(g), Splat<V>(b), LoadByteLanes(row + i)};
    }
#endif
};

// ---- drivers ----------------------------------------------------------------------------------------

// d = op(source, d) over the rectangle: every destination pixel read and written once.
template <class Reader, class Op, bool Swapped> struct OverRows {
    static void Run(const FxAlphaRows& r, const FxAlphaTerms& t) {
        const Op op(t);
        const std::int32_t width = r.width, height = r.height;
        for (std::int32_t j = 0; j < height; ++j) {
            const Reader src(r, t, j);
            std::uint8_t* d = r.dst + j * r.dstPitch;
            std::int32_t i = 0;
#if FX_VEC_BYTES > 0
            for (; i + kLanes <= width; i += kLanes) {
                std::uint8_t* at = d + 2 * static_cast<std::ptrdiff_t>(i);
                StoreAt(at, Order<Swapped>(op(src.Vec(i), Order<Swapped>(LoadAt(at)))));
            }
#endif
            for (; i < width; ++i) {
                std::uint8_t* at = d + 2 * static_cast<std::ptrdiff_t>(i);
                const Word out = op(src.One(i), Order<Swapped>(Word{Load16(at)}));
                Store16(at, static_cast<std::uint16_t>(Order<Swapped>(out)));
            }
        }
    }
};

// The biases B(t) of the conversion How for the destination rows y ≡ j (mod 8), at[j][m] the bias
// of the columns x ≡ m (mod 8), repeated past 8 so that a vector whose first pixel is at column x
// loads its lanes' biases in one piece from at[j] + x % 8.
#if FX_VEC_BYTES > 0
constexpr std::int32_t kBiasRun = 8 + kLanes;
static_assert(kLanes % 8 == 0, "a row's vectors after its first take the first one's biases");
#else
constexpr std::int32_t kBiasRun = 8;
#endif
// Bits 0: t + 1 itself (what a form that divides by 255 directly adds).
template <int How, int Bits> struct BiasPattern { std::uint16_t at[8][kBiasRun]; };
template <int How, int Bits>
constexpr BiasPattern<How, Bits> kBiasPattern = [] {
    constexpr bool dither = How == static_cast<int>(FxConversion::Dither);
    BiasPattern<How, Bits> p{};
    for (unsigned j = 0; j < 8; ++j)
        for (unsigned m = 0; m < static_cast<unsigned>(kBiasRun); ++m) {
            const unsigned b = kFxDither[j][m & 7u];
            if constexpr (Bits == 0)
                p.at[j][m] = static_cast<std::uint16_t>((dither ? DitherBias(b) : kRoundBias) + 1u);
            else
                p.at[j][m] = dither ? kDitherBiases<Bits>[b] : kRoundingBias<Bits>;
        }
    return p;
}();

// d = op(source, B5, B6) over the rectangle, the destination not read: B the 5- and 6-bit biases
// of the rounding t = 127 (Round), of the dither t of the pixel's place in its view (Dither), or
// unused (Truncate). A row of at least one vector is written by whole vectors only, the last one
// ending at the row's end (it writes again some pixels of the one before, the same values).
template <class Reader, class Op, int How, bool Swapped> struct NarrowRows {
    static void Run(const FxAlphaRows& r, const FxAlphaTerms& t) {
        const Op op(t);
        const std::int32_t width = r.width, height = r.height;
        const unsigned x = static_cast<unsigned>(r.x);
        for (std::int32_t j = 0; j < height; ++j) {
            const Reader src(r, t, j);
            std::uint8_t* d = r.dst + j * r.dstPitch;
            const unsigned p = (static_cast<unsigned>(r.y) + static_cast<unsigned>(j)) & 7u;
            const std::uint16_t* bias5 = kBiasPattern<How, 5>.at[p];
            const std::uint16_t* bias6 = kBiasPattern<How, 6>.at[p];
            const auto at = [x](std::int32_t i) { return (x + static_cast<unsigned>(i)) & 7u; };
#if FX_VEC_BYTES > 0
            if (width >= kLanes) {
                const std::uint16_t* above = kBiasPattern<How, 0>.at[p];
                const auto biases = [&](std::int32_t i, V& b5, V& b6, V& b0) {
                    b5 = LoadAt(reinterpret_cast<const std::uint8_t*>(bias5 + at(i)));
                    b6 = LoadAt(reinterpret_cast<const std::uint8_t*>(bias6 + at(i)));
                    b0 = LoadAt(reinterpret_cast<const std::uint8_t*>(above + at(i)));
                };
                const auto vec = [&](std::int32_t i, V b5, V b6, V b0) {
                    V out; // whole pixels, as stored, where the op has a form for them
                    if constexpr (requires { Op::template Pixels<Swapped>(src.Bytes(i)); })
                        out = Op::template Pixels<Swapped>(src.Bytes(i));
                    else if constexpr (requires { op.template Pixels<Swapped>(src.Bytes(i), b5, b6, b0); })
                        out = op.template Pixels<Swapped>(src.Bytes(i), b5, b6, b0);
                    else
                        out = Order<Swapped>(op(src.Vec(i), b5, b6));
                    StoreAt(d + 2 * static_cast<std::ptrdiff_t>(i), out);
                };
                V b5, b6, b0;
                biases(0, b5, b6, b0); // the same for every vector from 0: kLanes is a multiple of 8
                std::int32_t i = 0;
                for (; i + kLanes <= width; i += kLanes)
                    vec(i, b5, b6, b0);
                if (i < width) {
                    biases(width - kLanes, b5, b6, b0);
                    vec(width - kLanes, b5, b6, b0);
                }
                continue;
            }
#endif
            for (std::int32_t i = 0; i < width; ++i)
                Store16(d + 2 * static_cast<std::ptrdiff_t>(i),
                        static_cast<std::uint16_t>(
                            Order<Swapped>(op(src.One(i), Word{bias5[at(i)]}, Word{bias6[at(i)]}))));
        }
    }
};

// A 16-bit source of S onto Argb8888, every word 0xFFRRGGBB.
template <class S> struct WidenRows {
    static void Run(const FxAlphaRows& r, const FxAlphaTerms&) {
        const WidenOp<typename S::Native> op{};
        const std::int32_t width = r.width, height = r.height;
        for (std::int32_t j = 0; j < height; ++j) {
            const std::uint8_t* s = r.src + j * r.srcPitch;
            std::uint8_t* d = r.dst + j * r.dstPitch;
            std::int32_t i = 0;
#if FX_VEC_BYTES > 0
            for (; i + kLanes <= width; i += kLanes) {
                V low, high;
                op(Order<S::swapped>(LoadAt(s + 2 * static_cast<std::ptrdiff_t>(i))), low, high);
                std::uint8_t* at = d + 4 * static_cast<std::ptrdiff_t>(i);
                StoreAt(at, Interleaved<0>(low, high, std::make_index_sequence<kLanes>{}));
                StoreAt(at + FX_VEC_BYTES, Interleaved<1>(low, high, std::make_index_sequence<kLanes>{}));
            }
#endif
            for (; i < width; ++i) {
                Word low, high;
                op(Order<S::swapped>(Word{Load16(s + 2 * static_cast<std::ptrdiff_t>(i))}), low, high);
                Store32(d + 4 * static_cast<std::ptrdiff_t>(i), (high << 16) | low);
            }
        }
    }
};

// ---- the table --------------------------------------------------------------------------------------

template <class D, class... S>
constexpr void PutPlanes(FxAlphaBodyTable& t, std::size_t di, FxFormatList<S...>) {
    using F = typename D::Native;
    std::size_t si = 0;
    ((t.plane[si][di][0] = &OverRows<PlaneReader<S>, OverOp<F, false>, D::swapped>::Run,
      t.plane[si][di][1] = &OverRows<PlaneReader<S>, OverOp<F, true>, D::swapped>::Run, ++si),
     ...);
}

template <class D> constexpr void PutDestination(FxAlphaBodyTable& t, std::size_t di) {
    using F = typename D::Native;
    constexpr bool sw = D::swapped;
    t.argb[di][0] = &OverRows<ArgbReader, OverOp<F, false>, sw>::Run;
    t.argb[di][1] = &OverRows<ArgbReader, OverOp<F, true>, sw>::Run;
    t.mask[di][0] = &OverRows<MaskReader, OverOp<F, false>, sw>::Run;
    t.mask[di][1] = &OverRows<MaskReader, OverOp<F, true>, sw>::Run;
    PutPlanes<D>(t, di, FxFormats{});
    constexpr std::size_t argb = static_cast<std::size_t>(FxWideSource::Argb8888);
    constexpr std::size_t rgb = static_cast<std::size_t>(FxWideSource::Rgb888);
    t.narrow[argb][0][di] = &NarrowRows<ArgbReader, TruncateOp<F>, 0, sw>::Run;
    t.narrow[argb][1][di] = &NarrowRows<ArgbReader, NarrowOp<F>, 1, sw>::Run;
    t.narrow[argb][2][di] = &NarrowRows<ArgbReader, NarrowOp<F>, 2, sw>::Run;
    t.narrow[rgb][0][di] = &NarrowRows<Rgb888Reader, TruncateOp<F>, 0, sw>::Run;
    t.narrow[rgb][1][di] = &NarrowRows<Rgb888Reader, NarrowOp<F>, 1, sw>::Run;
    t.narrow[rgb][2][di] = &NarrowRows<Rgb888Reader, NarrowOp<F>, 2, sw>::Run;
    t.widen[di] = &WidenRows<D>::Run;
}

template <class... D> constexpr FxAlphaBodyTable BuildAlpha(FxFormatList<D...>) {
    FxAlphaBodyTable t{};
    std::size_t di = 0;
    (PutDestination<D>(t, di++), ...);
    return t;
}

} // namespace

constinit const FxAlphaBodyTable kAlphaBodies = BuildAlpha(FxFormats{});

} // namespace fx::FX_PATH_NS
