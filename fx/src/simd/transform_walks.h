// Lumora FX — one path's walks of the transform call (transform_kernels.h): the source pixels of a
// run of destination pixels, nearest or filtered, into a buffer that the mode's body then draws.
// Included once, by simd/fx_bodies.cpp, so it is compiled once per path. Every path walks the same
// integer positions (x + i × step, 2^-32 source pixel) and gives the same pixels: a vector path
// computes the positions, addresses and filter weights of several pixels per instruction in 64-
// and 32-bit lanes and loads the pixels one at a time (the gather instruction measured slower than
// scalar loads on a processor whose gathers are microcoded); the filter's arithmetic is the scalar
// one lane by lane.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "../transform_kernels.h"
#include "fx_vec.h"
#include "ops/copy.h"

namespace fx::FX_PATH_NS {
namespace {

#if FX_VEC_BYTES > 0
// Positions in 64-bit lanes, and their whole and fraction parts in 32-bit lanes.
constexpr int kPositions = FX_VEC_BYTES / 8;
typedef std::int64_t Positions __attribute__((vector_size(FX_VEC_BYTES)));
typedef std::uint32_t PositionHalves __attribute__((vector_size(FX_VEC_BYTES)));
typedef std::int32_t Parts __attribute__((vector_size(FX_VEC_BYTES / 2)));
// Pixels in 32-bit lanes: the filter's arithmetic.
constexpr int kWide = FX_VEC_BYTES / 4;
typedef std::int32_t Wide32 __attribute__((vector_size(FX_VEC_BYTES)));
typedef std::uint32_t WideU32 __attribute__((vector_size(FX_VEC_BYTES)));
typedef std::uint16_t Narrow16 __attribute__((vector_size(FX_VEC_BYTES / 2)));

inline V LoadPixelsAt(const std::uint8_t* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline Wide32 Signed(WideU32 v) {
    return __builtin_bit_cast(Wide32, v);
}
inline WideU32 Unsigned(Wide32 v) {
    return __builtin_bit_cast(WideU32, v);
}
inline Positions Ramp(std::int64_t a, std::int64_t step) {
    Positions v{};
    for (int i = 0; i < kPositions; ++i)
        v[i] = a + i * step;
    return v;
}
// The upper (whole pixels) and lower (fraction) 32 bits of each position (little-endian lanes).
template <std::size_t... N> inline Parts Upper(Positions p, std::index_sequence<N...>) {
    const auto h = __builtin_bit_cast(PositionHalves, p);
    return __builtin_bit_cast(Parts, __builtin_shufflevector(h, h, (2 * N + 1)...));
}
template <std::size_t... N> inline Parts Lower(Positions p, std::index_sequence<N...>) {
    const auto h = __builtin_bit_cast(PositionHalves, p);
    return __builtin_bit_cast(Parts, __builtin_shufflevector(h, h, (2 * N)...));
}
inline Parts Whole(Positions p) {
    return Upper(p, std::make_index_sequence<kPositions>{});
}
// The weight of the right (lower) neighbour, 0..1023: the fraction's top bits.
inline Parts FractionWeight(Positions p) {
    return (Lower(p, std::make_index_sequence<kPositions>{}) >> (32 - kFxWeightBits)) &
           static_cast<std::int32_t>(kFxWeightOne - 1);
}
#endif

// ---- nearest ---------------------------------------------------------------------------------------

void NearestWalk(const FxWalkSource& s, const FxWalkRun& r, std::int32_t count, std::uint16_t* out) {
    std::int32_t i = 0;
#if FX_VEC_BYTES > 0
    {
        // Each pixel's address in a 64-bit lane (the source row's start plus twice the column, the
        // row by a 32 × 32-bit product: both below 2^32), then one load a pixel from it.
        Addresses px = __builtin_bit_cast(Addresses, Ramp(r.x, r.stepX)),
                  py = __builtin_bit_cast(Addresses, Ramp(r.y, r.stepY));
        const Addresses dx = Addresses{} + static_cast<std::uint64_t>(kPositions * r.stepX),
                        dy = Addresses{} + static_cast<std::uint64_t>(kPositions * r.stepY);
        const Addresses base = Addresses{} + reinterpret_cast<std::uintptr_t>(s.src),
                        pitch = Addresses{} + static_cast<std::uint64_t>(s.pitch);
        for (; i + kPositions <= count; i += kPositions, px += dx, py += dy) {
            const Addresses at = base + WideProduct(py >> 32, pitch) + ((px >> 31) & ~std::uint64_t{1});
            for (int l = 0; l < kPositions; ++l)
                out[i + l] =
                    Load16(reinterpret_cast<const std::uint8_t*>(static_cast<std::uintptr_t>(at[l])));
        }
    }
#endif
    std::int64_t px = r.x + i * r.stepX, py = r.y + i * r.stepY;
    for (; i < count; ++i, px += r.stepX, py += r.stepY)
        out[i] = Load16(s.src + (py >> 32) * s.pitch + 2 * (px >> 32));
}

// ---- bilinear --------------------------------------------------------------------------------------

// One pixel of the filter at the position (px, py) of its top-left neighbour: the four pixels
// around it with weights (1024 − fx)(1024 − fy), fx (1024 − fy), ...; pixels outside the
// rectangle, and with `keyed` key-coloured ones, take none. The weighted mean per channel rounded
// (with a full cover a shift, else by a reciprocal of the cover), in keyed walks moved one blue
// step from the key. Returns the cover; the key where it is 0.
template <class F>
inline std::uint32_t BilinearPixel(const FxWalkSource& s, std::int64_t px, std::int64_t py,
                                   std::uint16_t& out) {
    using N = typename F::Native;
    const std::int64_t i0 = px >> 32, j0 = py >> 32;
    const auto fx = static_cast<std::uint32_t>((px >> (32 - kFxWeightBits)) & (kFxWeightOne - 1));
    const auto fy = static_cast<std::uint32_t>((py >> (32 - kFxWeightBits)) & (kFxWeightOne - 1));
    const std::uint32_t wx[2] = {kFxWeightOne - fx, fx}, wy[2] = {kFxWeightOne - fy, fy};
    std::uint32_t sr = 0, sg = 0, sb = 0, w = 0;
    const auto take = [&](std::uint16_t p, std::uint32_t weight) {
        if (s.keyed && p == s.key) return;
        const std::uint32_t q = F::Stored(p);
        sr += weight * N::R(q);
        sg += weight * N::G(q);
        sb += weight * N::B(q);
        w += weight;
    };
    if (i0 >= 0 && i0 + 1 < s.width && j0 >= 0 && j0 + 1 < s.height) {
        const std::uint8_t* at = s.src + j0 * s.pitch + 2 * i0;
        take(Load16(at), wx[0] * wy[0]);
        take(Load16(at + 2), wx[1] * wy[0]);
        take(Load16(at + s.pitch), wx[0] * wy[1]);
        take(Load16(at + s.pitch + 2), wx[1] * wy[1]);
    } else {
        for (int b = 0; b < 2; ++b) {
            const std::int64_t y = j0 + b;
            if (wy[b] == 0 || y < 0 || y >= s.height) continue;
            const std::uint8_t* line = s.src + y * s.pitch;
            for (int a = 0; a < 2; ++a) {
                const std::int64_t x = i0 + a;
                if (wx[a] == 0 || x < 0 || x >= s.width) continue;
                take(Load16(line + 2 * x), wx[a] * wy[b]);
            }
        }
    }
    if (w == 0) {
        out = s.key;
        return 0;
    }
    std::uint32_t r, g, b;
    if (w == kFxCoverFull) {
        r = (sr + kFxCoverFull / 2) >> kFxCoverBits;
        g = (sg + kFxCoverFull / 2) >> kFxCoverBits;
        b = (sb + kFxCoverFull / 2) >> kFxCoverBits;
    } else {
        const std::uint64_t inv = 0xFFFFFFFFu / w;
        r = static_cast<std::uint32_t>((sr * inv + (std::uint64_t{1} << 31)) >> 32);
        g = static_cast<std::uint32_t>((sg * inv + (std::uint64_t{1} << 31)) >> 32);
        b = static_cast<std::uint32_t>((sb * inv + (std::uint64_t{1} << 31)) >> 32);
    }
    auto p = static_cast<std::uint16_t>(N::Join(r, g, b));
    if (s.keyed && p == F::Stored(s.key)) p ^= 1u; // one blue step from the key
    out = F::Stored(p);
    return w;
}

template <class F>
bool BilinearWalk(const FxWalkSource& s, const FxWalkRun& r, std::int32_t count, std::uint16_t* out,
                  std::uint32_t* cover) {
    bool partial = false;
    const auto pixels = [&](std::int32_t from, std::int32_t to) {
        for (std::int32_t i = from; i < to; ++i) {
            cover[i] = BilinearPixel<F>(s, r.x + i * r.stepX, r.y + i * r.stepY, out[i]);
            partial |= cover[i] != kFxCoverFull;
        }
    };
    std::int32_t i = 0;
#if FX_VEC_BYTES > 0
    if (s.narrow && r.innerEnd - r.innerFirst >= kWide) {
        using N = typename F::Native;
        pixels(0, r.innerFirst);
        // Inside, all four neighbours are in the rectangle: their byte offset, the weights and the
        // two pixel pairs (left and right, above and below) of each pixel, then the filter in
        // 32-bit lanes. The weighted sums factor by axis, (1024 − fx) a + fx b = 1024 a + fx (b − a),
        // to the same integers as the scalar sum; a key pixel adds 0 and no weight.
        const std::int32_t first = r.innerFirst, n = (r.innerEnd - first) / kWide * kWide;
        std::int32_t offset[kFxWalkChunk], wx[kFxWalkChunk], wy[kFxWalkChunk];
        std::uint32_t above[kFxWalkChunk], below[kFxWalkChunk];
        {
            Positions px = Ramp(r.x + first * r.stepX, r.stepX), py = Ramp(r.y + first * r.stepY, r.stepY);
            const Positions dx = Positions{} + kPositions * r.stepX, dy = Positions{} + kPositions * r.stepY;
            const Parts pitch = Parts{} + static_cast<std::int32_t>(s.pitch);
            for (std::int32_t k = 0; k < n; k += kPositions, px += dx, py += dy) {
                const Parts x = Whole(px), at = Whole(py) * pitch + x + x, fx = FractionWeight(px),
                            fy = FractionWeight(py);
                std::memcpy(offset + k, &at, sizeof at);
                std::memcpy(wx + k, &fx, sizeof fx);
                std::memcpy(wy + k, &fy, sizeof fy);
            }
        }
        for (std::int32_t k = 0; k < n; ++k) {
            __asm__("" : "+r"(k)); // one load a pair, not a gather instruction
            const std::uint8_t* at = s.src + offset[k];
            std::memcpy(above + k, at, 4);
            std::memcpy(below + k, at + s.pitch, 4);
        }
        const WideU32 key = WideU32{} + s.key, low = WideU32{} + 0xFFFFu;
        const WideU32 keyNative = WideU32{} + F::Stored(s.key);
        const Wide32 full = Wide32{} + static_cast<std::int32_t>(kFxCoverFull);
        const auto native = [](WideU32 p) {
            if constexpr (F::swapped)
                return ((p & 0xFFu) << 8) | (p >> 8);
            else
                return p;
        };
        for (std::int32_t k = 0; k < n; k += kWide) {
            WideU32 a, b;
            Wide32 fx, fy;
            std::memcpy(&a, above + k, sizeof a);
            std::memcpy(&b, below + k, sizeof b);
            std::memcpy(&fx, wx + k, sizeof fx);
            std::memcpy(&fy, wy + k, sizeof fy);
            const WideU32 p[4] = {a & low, a >> 16, b & low, b >> 16}; // as stored
            Wide32 taken[4], c[4][3];
            for (int q = 0; q < 4; ++q) {
                taken[q] = s.keyed ? Wide32(p[q] != key) : Wide32{} - 1;
                const WideU32 v = native(p[q]);
                c[q][0] = Signed(N::R(v)) & taken[q];
                c[q][1] = Signed(N::G(v)) & taken[q];
                c[q][2] = Signed(N::B(v)) & taken[q];
                taken[q] &= 1;
            }
            const auto lerp = [](Wide32 u, Wide32 v, Wide32 f) { return (u << kFxWeightBits) + f * (v - u); };
            const auto sum = [&](Wide32 tl, Wide32 tr, Wide32 bl, Wide32 br) {
                return lerp(lerp(tl, tr, fx), lerp(bl, br, fx), fy);
            };
            const Wide32 w = sum(taken[0], taken[1], taken[2], taken[3]);
            Wide32 ch[3];
            for (int q = 0; q < 3; ++q)
                ch[q] =
                    (sum(c[0][q], c[1][q], c[2][q], c[3][q]) + static_cast<std::int32_t>(kFxCoverFull / 2)) >>
                    kFxCoverBits;
            WideU32 px = N::Join(Unsigned(ch[0]), Unsigned(ch[1]), Unsigned(ch[2]));
            if (s.keyed) px ^= Unsigned(px == keyNative) & 1u;
            px = native(px);
            px = (Unsigned(w == 0) & key) | (Unsigned(w != 0) & px);
            const Narrow16 stored = __builtin_convertvector(px, Narrow16);
            std::memcpy(out + first + k, &stored, sizeof stored);
            std::memcpy(cover + first + k, &w, sizeof w);
            // A cover between 0 and full takes the reciprocal: the scalar pixel.
            const Wide32 between = (w != 0) & (w != full);
            if (Bits(__builtin_bit_cast(M, between)) != 0) {
                partial = true;
                for (int l = 0; l < kWide; ++l)
                    if (between[l] != 0) {
                        const std::int32_t at = first + k + l;
                        cover[at] = BilinearPixel<F>(s, r.x + at * r.stepX, r.y + at * r.stepY, out[at]);
                    }
            }
            if (Bits(__builtin_bit_cast(M, w == 0)) != 0) partial = true;
        }
        i = first + n;
    }
#endif
    pixels(i, count);
    return partial;
}

// ---- the cover ------------------------------------------------------------------------------------

// What a pixel of cover w (below full) leaves: d + (p − d) × w per channel, rounded, of the
// destination d before the body drew and the body's result p (native values, of W's lanes).
template <class N, class W> inline W CoverMix(W p, W d, W w) {
    const W rest = static_cast<std::uint32_t>(kFxCoverFull) - w;
    const auto mix = [&](W cp, W cd) { return (cp * w + cd * rest + kFxCoverFull / 2) >> kFxCoverBits; };
    return N::Join(mix(N::R(p), N::R(d)), mix(N::G(p), N::G(d)), mix(N::B(p), N::B(d)));
}

template <class F>
void CoverWalk(std::uint8_t* to, const std::uint16_t* before, const std::uint32_t* cover,
               std::int32_t count) {
    using N = typename F::Native;
    std::int32_t i = 0;
#if FX_VEC_BYTES > 0
    const auto native = [](WideU32 p) {
        if constexpr (F::swapped)
            return ((p & 0xFFu) << 8) | (p >> 8);
        else
            return p;
    };
    const WideU32 full = WideU32{} + kFxCoverFull;
    for (; i + kWide <= count; i += kWide) {
        WideU32 w;
        std::memcpy(&w, cover + i, sizeof w);
        const auto kept = Signed(w == full);
        if (Bits(__builtin_bit_cast(M, ~kept)) == 0) continue;
        Narrow16 d16, p16;
        std::memcpy(&d16, before + i, sizeof d16);
        std::memcpy(&p16, to + 2 * i, sizeof p16);
        const WideU32 d = native(__builtin_convertvector(d16, WideU32)),
                      p = native(__builtin_convertvector(p16, WideU32));
        const WideU32 out = (Unsigned(kept) & p) | (Unsigned(~kept) & CoverMix<N>(p, d, w));
        const Narrow16 stored = __builtin_convertvector(native(out), Narrow16);
        std::memcpy(to + 2 * i, &stored, sizeof stored);
    }
#endif
    for (; i < count; ++i) {
        if (cover[i] == kFxCoverFull) continue;
        const std::uint32_t p = F::Stored(Load16(to + 2 * i)), d = F::Stored(before[i]);
        Store16(to + 2 * i, F::Stored(static_cast<std::uint16_t>(CoverMix<N>(p, d, cover[i]))));
    }
}

// ---- whole-pixel steps ------------------------------------------------------------------------------

#if FX_VEC_BYTES > 0
// The vector's lanes in groups of eight (128 bits). Interleave<Unit, High>: in each group, the
// units (1, 2 or 4 lanes) of the low or high half of a and b taken in turn, a first (the unpack
// instructions); Reverse: the lanes in reverse order.
constexpr int InterleaveLane(int i, int unit, bool high) {
    const int group = i / 8 * 8, w = i % 8, t = w / unit;
    const int lane = group + ((high ? 4 / unit : 0) + t / 2) * unit + w % unit;
    return (t % 2 == 0) ? lane : lane + kLanes;
}
template <int Unit, bool High, std::size_t... I> inline V Interleave(V a, V b, std::index_sequence<I...>) {
    return __builtin_shufflevector(a, b, InterleaveLane(static_cast<int>(I), Unit, High)...);
}
template <int Unit, bool High> inline V Interleave(V a, V b) {
    return Interleave<Unit, High>(a, b, std::make_index_sequence<kLanes>{});
}
template <std::size_t... I> inline V Reverse(V a, std::index_sequence<I...>) {
    return __builtin_shufflevector(a, a, (kLanes - 1 - static_cast<int>(I))...);
}
inline V Reverse(V a) {
    return Reverse(a, std::make_index_sequence<kLanes>{});
}
// A vector from its groups, group g from load(g) (eight pixels), without a trip through memory.
typedef std::uint16_t Group __attribute__((vector_size(16)));
typedef std::uint16_t TwoGroups __attribute__((vector_size(32)));
template <class W, class H, std::size_t... I> inline W Concat(H a, H b, std::index_sequence<I...>) {
    return __builtin_shufflevector(a, b, static_cast<int>(I)...);
}
static_assert(kLanes == 8 || kLanes == 16 || kLanes == 32, "vectors of one, two or four groups");
template <class Load> inline V FromGroups(Load&& load) {
    if constexpr (kLanes == 8) {
        return __builtin_bit_cast(V, load(0));
    } else if constexpr (kLanes == 16) {
        return __builtin_bit_cast(V, Concat<TwoGroups>(load(0), load(1), std::make_index_sequence<16>{}));
    } else {
        const auto lo = Concat<TwoGroups>(load(0), load(1), std::make_index_sequence<16>{}),
                   hi = Concat<TwoGroups>(load(2), load(3), std::make_index_sequence<16>{});
        return Concat<V>(lo, hi, std::make_index_sequence<32>{});
    }
}
#endif

// out[i] = the pixel i to the left of p.
void ReversedWalk(const std::uint8_t* p, std::uint16_t* out, std::int32_t count) {
    std::int32_t i = 0;
#if FX_VEC_BYTES > 0
    for (; i + kLanes <= count; i += kLanes)
        Store(out + i, Reverse(LoadPixelsAt(p - 2 * (i + kLanes - 1))));
#endif
    for (; i < count; ++i)
        out[i] = Load16(p - 2 * i);
}

// The 8 × 8 tiles of a quarter turn's band (see TransposedWalk), each band row's vector at column
// k given to put(row, k, vector); k ends at the first column of the tail. Leftward, a tile's
// columns are loaded from their leftmost pixel on, so its transpose gives the band's rows bottom
// up.
template <bool Leftward, class Put>
void TransposedTiles(const std::uint8_t* start, std::ptrdiff_t step, std::int32_t& k, std::int32_t count,
                     Put&& put) {
#if FX_VEC_BYTES > 0
    for (; k + kLanes <= count; k += kLanes) {
        // Column c of the tile: eight pixels of one source row (leftward: in reverse order).
        const auto at = [&](int c, int g) {
            const std::uint8_t* p = start + (k + 8 * g + c) * step;
            return Leftward ? p - 14 : p;
        };
        const auto load = [&](int c) {
#if defined(FX_VEC_OWN_TWO_GROUPS)
            return TwoGroupsAt(at(c, 0), at(c, 1));
#else
            return FromGroups([&](int g) {
                Group eight;
                std::memcpy(&eight, at(c, g), sizeof eight);
                return eight;
            });
#endif
        };
        const auto row = [](int r) { return Leftward ? 7 - r : r; };
        const V v0 = load(0), v1 = load(1), v2 = load(2), v3 = load(3), v4 = load(4), v5 = load(5),
                v6 = load(6), v7 = load(7);
        const V a0 = Interleave<1, false>(v0, v1), a1 = Interleave<1, true>(v0, v1);
        const V a2 = Interleave<1, false>(v2, v3), a3 = Interleave<1, true>(v2, v3);
        const V a4 = Interleave<1, false>(v4, v5), a5 = Interleave<1, true>(v4, v5);
        const V a6 = Interleave<1, false>(v6, v7), a7 = Interleave<1, true>(v6, v7);
        const V b0 = Interleave<2, false>(a0, a2), b1 = Interleave<2, true>(a0, a2);
        const V b2 = Interleave<2, false>(a1, a3), b3 = Interleave<2, true>(a1, a3);
        const V b4 = Interleave<2, false>(a4, a6), b5 = Interleave<2, true>(a4, a6);
        const V b6 = Interleave<2, false>(a5, a7), b7 = Interleave<2, true>(a5, a7);
        put(row(0), k, Interleave<4, false>(b0, b4));
        put(row(1), k, Interleave<4, true>(b0, b4));
        put(row(2), k, Interleave<4, false>(b1, b5));
        put(row(3), k, Interleave<4, true>(b1, b5));
        put(row(4), k, Interleave<4, false>(b2, b6));
        put(row(5), k, Interleave<4, true>(b2, b6));
        put(row(6), k, Interleave<4, false>(b3, b7));
        put(row(7), k, Interleave<4, true>(b3, b7));
    }
#else
    (void)start, (void)step, (void)k, (void)count, (void)put;
#endif
}
template <class Put>
void TransposedTiles(const std::uint8_t* start, std::ptrdiff_t step, std::ptrdiff_t rowStep, std::int32_t& k,
                     std::int32_t count, Put&& put) {
    if (rowStep > 0)
        TransposedTiles<false>(start, step, k, count, put);
    else
        TransposedTiles<true>(start, step, k, count, put);
}

// A quarter turn's band: band[r][k] = the pixel at start + k × step + r × rowStep for the eight
// rows r and k < count, rowStep ±2 (a destination column reads along a source row). On a vector
// path 8 × 8 tiles are transposed in registers by three rounds of interleaves (a tile a group, the
// groups of one vector eight columns apart).
void TransposedWalk(const std::uint8_t* start, std::ptrdiff_t step, std::ptrdiff_t rowStep,
                    std::uint16_t (*band)[kFxWalkChunk], std::int32_t count) {
    std::int32_t k = 0;
#if FX_VEC_BYTES > 0
    TransposedTiles(start, step, rowStep, k, count,
                    [&](int r, std::int32_t at, V v) { Store(band[r] + at, v); });
#endif
    for (; k < count; ++k)
        for (int r = 0; r < 8; ++r)
            band[r][k] = Load16(start + k * step + r * rowStep);
}

#if FX_VEC_BYTES > 0 && !defined(FX_PATH_AVX512)
// The keyed copy of mirrored rows and quarter turns, drawn from the walks' registers: each vector
// goes through the keyed driver's select and store (KeyedVector) instead of a band, and the pixels
// after the last whole vector through its pixel loop. The copy passes pixels as stored, so one
// function serves every format. The vectors are selected without a branch on the key: at the
// edges of a sprite's key areas a branch per vector mispredicts often enough to cost more than
// the destination reads it saves.
void KeyedCopyReversed(const std::uint8_t* start, std::ptrdiff_t rowStep, std::uint8_t* dst,
                       std::ptrdiff_t dstPitch, std::int32_t count, std::int32_t rows, std::uint16_t key16) {
    const CopyOp op{FxRowTerms{}};
    const V key = Splat<V>(key16);
    for (std::int32_t r = 0; r < rows; ++r) {
        const std::uint8_t* p = start + r * rowStep;
        auto* d = reinterpret_cast<std::uint16_t*>(dst + r * dstPitch);
        std::int32_t i = 0;
        for (; i + kLanes <= count; i += kLanes)
            KeyedVector<false, false>(op, Reverse(LoadPixelsAt(p - 2 * (i + kLanes - 1))), key, d + i);
        std::uint16_t rest[kLanes] = {};
        for (std::int32_t l = 0; i + l < count; ++l)
            rest[l] = Load16(p - 2 * (i + l));
        KeyedPixels<false>(op, rest, d + i, count - i, key16);
    }
}

// A quarter turn, band after band.
void KeyedCopyTransposed(const std::uint8_t* start, std::ptrdiff_t step, std::ptrdiff_t rowStep,
                         std::uint8_t* dst, std::ptrdiff_t dstPitch, std::int32_t count, std::int32_t rows,
                         std::uint16_t key16) {
    const CopyOp op{FxRowTerms{}};
    const V key = Splat<V>(key16);
    for (std::int32_t r0 = 0; r0 < rows; r0 += 8, start += 8 * rowStep, dst += 8 * dstPitch) {
        const auto line = [&](int r) { return reinterpret_cast<std::uint16_t*>(dst + r * dstPitch); };
        std::int32_t k = 0;
        TransposedTiles(start, step, rowStep, k, count, [&](int r, std::int32_t at, V v) {
            KeyedVector<false, false>(op, v, key, line(r) + at);
        });
        for (int r = 0; r < 8; ++r) {
            std::uint16_t rest[kLanes] = {};
            for (std::int32_t c = k; c < count; ++c)
                rest[c - k] = Load16(start + c * step + r * rowStep);
            KeyedPixels<false>(op, rest, line(r) + k, count - k, key16);
        }
    }
}
#endif

// ---- the table -------------------------------------------------------------------------------------

template <class F> struct BilinearWalkOf { static constexpr FxBilinearWalk value = &BilinearWalk<F>; };
template <class F> struct CoverWalkOf { static constexpr FxCoverWalk value = &CoverWalk<F>; };

constexpr FxTransformWalks BuildTransformWalks() {
    FxTransformWalks t{};
    t.nearest = &NearestWalk;
    t.reversed = &ReversedWalk;
    t.transposed = &TransposedWalk;
#if FX_VEC_BYTES > 0 && !defined(FX_PATH_AVX512)
    t.keyedCopyReversed = &KeyedCopyReversed;
    t.keyedCopyTransposed = &KeyedCopyTransposed;
#endif
    const auto bilinear = FxPerFormat<BilinearWalkOf>();
    const auto blend = FxPerFormat<CoverWalkOf>();
    for (std::size_t f = 0; f < bilinear.size(); ++f) {
        t.bilinear[f] = bilinear[f];
        t.cover[f] = blend[f];
    }
    return t;
}

} // namespace

constinit const FxTransformWalks kTransformWalks = BuildTransformWalks();

} // namespace fx::FX_PATH_NS
