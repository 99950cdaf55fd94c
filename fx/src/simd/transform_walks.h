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
#include "ops/alpha.h"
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
// a, a + step, a + 2 step, ... built as one vector: gcc 12 for Helium sets a 64-bit lane other than
// the first from the wrong core registers (v[1] = x takes the pair after x's), which a lane-by-lane
// fill would hit. Nor may `a` be a constant: with a constant first lane (Ramp(0, step)) gcc loads
// the constant vector and then sets the other lanes one at a time, from the same wrong registers.
template <std::size_t... I>
inline Positions Ramp(std::int64_t a, std::int64_t step, std::index_sequence<I...>) {
    return Positions{(a + static_cast<std::int64_t>(I) * step)...};
}
inline Positions Ramp(std::int64_t a, std::int64_t step) {
    return Ramp(a, step, std::make_index_sequence<kPositions>{});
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
    // The neighbours read (all four inside the rectangle, else those inside it with a weight),
    // then summed.
    std::uint16_t pixel[4];
    std::uint32_t weight[4];
    int n = 0;
    if (i0 >= 0 && i0 + 1 < s.width && j0 >= 0 && j0 + 1 < s.height) {
        const std::uint8_t* at = s.src + j0 * s.pitch + 2 * i0;
        pixel[0] = Load16(at), weight[0] = wx[0] * wy[0];
        pixel[1] = Load16(at + 2), weight[1] = wx[1] * wy[0];
        pixel[2] = Load16(at + s.pitch), weight[2] = wx[0] * wy[1];
        pixel[3] = Load16(at + s.pitch + 2), weight[3] = wx[1] * wy[1];
        n = 4;
    } else {
        for (int b = 0; b < 2; ++b) {
            const std::int64_t y = j0 + b;
            if (wy[b] == 0 || y < 0 || y >= s.height) continue;
            const std::uint8_t* line = s.src + y * s.pitch;
            for (int a = 0; a < 2; ++a) {
                const std::int64_t x = i0 + a;
                if (wx[a] == 0 || x < 0 || x >= s.width) continue;
                pixel[n] = Load16(line + 2 * x), weight[n] = wx[a] * wy[b];
                ++n;
            }
        }
    }
    std::uint32_t sr = 0, sg = 0, sb = 0, w = 0;
    for (int q = 0; q < n; ++q) {
        if (s.keyed && pixel[q] == s.key) continue;
        const std::uint32_t v = F::Stored(pixel[q]);
        sr += weight[q] * N::R(v);
        sg += weight[q] * N::G(v);
        sb += weight[q] * N::B(v);
        w += weight[q];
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

#if FX_VEC_BYTES > 0
typedef double Doubles __attribute__((vector_size(FX_VEC_BYTES)));           // kPositions lanes
typedef std::uint32_t PartsU __attribute__((vector_size(FX_VEC_BYTES / 2))); // kPositions lanes

// Two vectors of 32-bit parts (kPositions lanes each) as one of kWide lanes, and its halves.
template <std::size_t... I> inline Wide32 JoinParts(Parts a, Parts b, std::index_sequence<I...>) {
    return __builtin_shufflevector(a, b, static_cast<int>(I)...);
}
inline Wide32 JoinParts(Parts a, Parts b) {
    return JoinParts(a, b, std::make_index_sequence<kWide>{});
}
template <std::size_t Half, std::size_t... I> inline Parts HalfOf(Wide32 v, std::index_sequence<I...>) {
    return __builtin_shufflevector(v, v, static_cast<int>(Half * kPositions + I)...);
}
template <std::size_t Half> inline Parts HalfOf(Wide32 v) {
    return HalfOf<Half>(v, std::make_index_sequence<kPositions>{});
}

// floor((2^32 − 1) / w) for 0 < w <= 2^20 in the low 32 bits of 64-bit lanes (the high ones 0): the
// quotient in doubles, correctly rounded, lies within 2^-22 of the exact one, which is a whole
// number or at least 1/w > 2^-20 from one, so its floor is the exact floor; q + 2^52 rounds it to
// a whole number in the low bits, less one where that rounded up.
inline Addresses Reciprocal(Parts w) {
    const Doubles q = 4294967295.0 / __builtin_convertvector(w, Doubles);
    const Doubles t = q + 0x1p52;
    const Addresses rounded =
        __builtin_bit_cast(Addresses, t) + __builtin_bit_cast(Addresses, (t - 0x1p52) > q);
    return rounded & 0xFFFFFFFFu;
}
// (s × inv + 2^31) >> 32 per lane, s < 2^32, inv from Reciprocal: the scalar filter's division.
inline Parts TimesReciprocal(Parts s, Addresses inv) {
    const Addresses wide = __builtin_convertvector(__builtin_bit_cast(PartsU, s), Addresses);
    return __builtin_convertvector((WideProduct(wide, inv) + (std::uint64_t{1} << 31)) >> 32, Parts);
}

#if !defined(FX_VEC_OWN_PAIR_DOT)
// The dot products of the lanes' 16-bit halves, low × low + high × high, every half below 2^15.
inline WideU32 PairDot(WideU32 p, WideU32 w) {
    return (p & 0xFFFFu) * (w & 0xFFFFu) + (p >> 16) * (w >> 16);
}
#endif
#endif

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
        const WideU32 key = WideU32{} + s.key, keyPair = WideU32{} + s.key * 0x10001u;
        const WideU32 keyNative = WideU32{} + F::Stored(s.key);
        const Wide32 full = Wide32{} + static_cast<std::int32_t>(kFxCoverFull);
        const auto native = [](WideU32 p) {
            if constexpr (F::swapped)
                return ((p & 0xFFu) << 8) | (p >> 8);
            else
                return p;
        };
        const auto nativePair = [](WideU32 p) {
            if constexpr (F::swapped)
                return ((p & 0x00FF00FFu) << 8) | ((p >> 8) & 0x00FF00FFu);
            else
                return p;
        };
        for (std::int32_t k = 0; k < n; k += kWide) {
            WideU32 a, b, fx;
            Wide32 fy;
            std::memcpy(&a, above + k, sizeof a);
            std::memcpy(&b, below + k, sizeof b);
            std::memcpy(&fx, wx + k, sizeof fx);
            std::memcpy(&fy, wy + k, sizeof fy);
            // A row's sums across, (1024 − fx) left + fx right, of its pair as it is (the left pixel
            // in the low half): the weights, the channels (key pixels' 0) and the taken weights
            // as the halves of pairs, each sum the pairs' dot product.
            const WideU32 weights = (kFxWeightOne - fx) | (fx << 16);
            const auto across = [&](WideU32 pair, Wide32 sums[4]) {
                const WideU32 taken = s.keyed
                                          ? ~__builtin_bit_cast(WideU32, __builtin_bit_cast(V, pair) ==
                                                                             __builtin_bit_cast(V, keyPair))
                                          : WideU32{} - 1;
                const WideU32 v = nativePair(pair) & taken;
                sums[0] = Signed(PairDot((v >> N::redShift) & 0x001F001Fu, weights));
                sums[1] = Signed(PairDot((v >> 5) & (N::greenValueMax * 0x10001u), weights));
                sums[2] = Signed(PairDot(v & 0x001F001Fu, weights));
                sums[3] = Signed(PairDot(taken & 0x00010001u, weights));
            };
            Wide32 top[4], bottom[4];
            across(a, top);
            across(b, bottom);
            const auto down = [&](int q) { return (top[q] << kFxWeightBits) + fy * (bottom[q] - top[q]); };
            const Wide32 w = down(3);
            Wide32 ch[3];
            for (int q = 0; q < 3; ++q)
                ch[q] = down(q);
            // A cover between 0 and full divides by the reciprocal of the cover, as the scalar pixel.
            const Wide32 between = (w != 0) & (w != full);
            if (Bits(__builtin_bit_cast(M, between)) != 0) {
                partial = true;
                const Wide32 d = w | ((w == 0) & 1);
                const Addresses inv0 = Reciprocal(HalfOf<0>(d)), inv1 = Reciprocal(HalfOf<1>(d));
                for (int q = 0; q < 3; ++q) {
                    const Wide32 divided = JoinParts(TimesReciprocal(HalfOf<0>(ch[q]), inv0),
                                                     TimesReciprocal(HalfOf<1>(ch[q]), inv1));
                    const Wide32 shifted =
                        (ch[q] + static_cast<std::int32_t>(kFxCoverFull / 2)) >> kFxCoverBits;
                    ch[q] = between ? divided : shifted;
                }
            } else {
                for (int q = 0; q < 3; ++q)
                    ch[q] = (ch[q] + static_cast<std::int32_t>(kFxCoverFull / 2)) >> kFxCoverBits;
            }
            WideU32 px = N::Join(Unsigned(ch[0]), Unsigned(ch[1]), Unsigned(ch[2]));
            if (s.keyed) px ^= Unsigned(px == keyNative) & 1u;
            px = native(px);
            px = (Unsigned(w == 0) & key) | (Unsigned(w != 0) & px);
            const Narrow16 stored = __builtin_convertvector(px, Narrow16);
            std::memcpy(out + first + k, &stored, sizeof stored);
            std::memcpy(cover + first + k, &w, sizeof w);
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

#if FX_VEC_BYTES > 0
// One column of 8 × 8 tiles of a quarter turn's band (see TransposedWalk): the band's eight rows
// at the tile's columns, row r's vector given to put(r, vector), `tile` the band's first pixel at
// the tile's first column. Leftward, a tile's columns are loaded from their leftmost pixel on, so
// its transpose gives the band's rows bottom up.
template <bool Leftward, class Put>
inline void TransposedTile(const std::uint8_t* tile, std::ptrdiff_t step, Put&& put) {
    // Column c of the tile: eight pixels of one source row (leftward: in reverse order).
    const auto at = [&](int c, int g) {
        const std::uint8_t* p = tile + (8 * g + c) * step;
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
    const V v0 = load(0), v1 = load(1), v2 = load(2), v3 = load(3), v4 = load(4), v5 = load(5), v6 = load(6),
            v7 = load(7);
    const V a0 = Interleave<1, false>(v0, v1), a1 = Interleave<1, true>(v0, v1);
    const V a2 = Interleave<1, false>(v2, v3), a3 = Interleave<1, true>(v2, v3);
    const V a4 = Interleave<1, false>(v4, v5), a5 = Interleave<1, true>(v4, v5);
    const V a6 = Interleave<1, false>(v6, v7), a7 = Interleave<1, true>(v6, v7);
    const V b0 = Interleave<2, false>(a0, a2), b1 = Interleave<2, true>(a0, a2);
    const V b2 = Interleave<2, false>(a1, a3), b3 = Interleave<2, true>(a1, a3);
    const V b4 = Interleave<2, false>(a4, a6), b5 = Interleave<2, true>(a4, a6);
    const V b6 = Interleave<2, false>(a5, a7), b7 = Interleave<2, true>(a5, a7);
    put(row(0), Interleave<4, false>(b0, b4));
    put(row(1), Interleave<4, true>(b0, b4));
    put(row(2), Interleave<4, false>(b1, b5));
    put(row(3), Interleave<4, true>(b1, b5));
    put(row(4), Interleave<4, false>(b2, b6));
    put(row(5), Interleave<4, true>(b2, b6));
    put(row(6), Interleave<4, false>(b3, b7));
    put(row(7), Interleave<4, true>(b3, b7));
}
#endif

// A quarter turn's band: band[r][k] = the pixel at start + k × step + r × rowStep for the eight
// rows r and k < count, rowStep ±2 (a destination column reads along a source row). On a vector
// path 8 × 8 tiles are transposed in registers by three rounds of interleaves (a tile a group, the
// groups of one vector eight columns apart).
void TransposedWalk(const std::uint8_t* start, std::ptrdiff_t step, std::ptrdiff_t rowStep,
                    std::uint16_t (*band)[kFxWalkChunk], std::int32_t count) {
    std::int32_t k = 0;
#if FX_VEC_BYTES > 0
    const auto tiles = [&]<bool Leftward>() {
        for (; k + kLanes <= count; k += kLanes)
            TransposedTile<Leftward>(start + k * step, step, [&](int r, V v) { Store(band[r] + k, v); });
    };
    if (rowStep > 0)
        tiles.template operator()<false>();
    else
        tiles.template operator()<true>();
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
        const auto vector = [&](std::int32_t i) {
            KeyedVector<false>(op, Reverse(LoadPixelsAt(p - 2 * (i + kLanes - 1))), key, d + i);
        };
        if (count >= kLanes) {
            // Whole vectors, the last one ending at the row's last pixel: where it overlaps the
            // one before, it draws the same pixels again (the keyed copy of the same source).
            std::int32_t i = 0;
            for (; i + kLanes < count; i += kLanes)
                vector(i);
            vector(count - kLanes);
            continue;
        }
        std::uint16_t rest[kLanes] = {};
        for (std::int32_t l = 0; l < count; ++l)
            rest[l] = Load16(p - 2 * l);
        KeyedPixels<false>(op, rest, d, count, key16);
    }
}

// A quarter turn: its bands in groups of kGroupBands (48 destination rows), each group tile column
// after tile column, so that the source lines a tile column reads are used up by the group's bands
// before the walk moves on and the group's destination rows are written from left to right (band
// after band over a strip, a source line was read again for every band, and at a pitch of 1280
// bytes the lines of a strip share a quarter of the first-level cache's sets: 640 × 480 ran 1.2
// times as long). The bands left over go one at a time.
constexpr int kGroupBands = 6;
template <bool Leftward, int Bands>
void KeyedCopyBands(const CopyOp& op, V key, const std::uint8_t* start, std::ptrdiff_t step,
                    std::uint8_t* dst, std::ptrdiff_t dstPitch, std::int32_t count, std::uint16_t key16) {
    constexpr std::ptrdiff_t rowStep = Leftward ? -2 : 2, bandStep = 8 * rowStep;
    std::int32_t k = 0;
    for (; k + kLanes <= count; k += kLanes)
        for (int b = 0; b < Bands; ++b)
            TransposedTile<Leftward>(start + k * step + b * bandStep, step, [&](int r, V v) {
                KeyedVector<false>(op, v, key,
                                   reinterpret_cast<std::uint16_t*>(dst + (8 * b + r) * dstPitch) + k);
            });
    for (int r = 0; r < 8 * Bands; ++r) {
        std::uint16_t rest[kLanes] = {};
        for (std::int32_t c = k; c < count; ++c)
            rest[c - k] = Load16(start + c * step + r * rowStep);
        KeyedPixels<false>(op, rest, reinterpret_cast<std::uint16_t*>(dst + r * dstPitch) + k, count - k,
                           key16);
    }
}
template <bool Leftward>
void KeyedCopyTransposedOf(const std::uint8_t* start, std::ptrdiff_t step, std::uint8_t* dst,
                           std::ptrdiff_t dstPitch, std::int32_t count, std::int32_t rows,
                           std::uint16_t key16) {
    const CopyOp op{FxRowTerms{}};
    const V key = Splat<V>(key16);
    constexpr std::ptrdiff_t rowStep = Leftward ? -2 : 2;
    std::int32_t r0 = 0;
    for (; r0 + 8 * kGroupBands <= rows; r0 += 8 * kGroupBands)
        KeyedCopyBands<Leftward, kGroupBands>(op, key, start + r0 * rowStep, step, dst + r0 * dstPitch,
                                              dstPitch, count, key16);
    for (; r0 < rows; r0 += 8)
        KeyedCopyBands<Leftward, 1>(op, key, start + r0 * rowStep, step, dst + r0 * dstPitch, dstPitch, count,
                                    key16);
}
void KeyedCopyTransposed(const std::uint8_t* start, std::ptrdiff_t step, std::ptrdiff_t rowStep,
                         std::uint8_t* dst, std::ptrdiff_t dstPitch, std::int32_t count, std::int32_t rows,
                         std::uint16_t key16) {
    if (rowStep > 0)
        KeyedCopyTransposedOf<false>(start, step, dst, dstPitch, count, rows, key16);
    else
        KeyedCopyTransposedOf<true>(start, step, dst, dstPitch, count, rows, key16);
}
#endif

// ---- the premultiplied filter of the pictures with alpha --------------------------------------------

// The filter (fx/alpha.h) sums w × a and w × a × c8 over the four neighbours (top-left, top-right,
// bottom-left, bottom-right; a neighbour outside the rectangle has alpha 0, which gives it no
// weight), w = (1024 − fx or fx) × (1024 − fy or fy). The sums factor by axis,
// (1024 − f) u + f v = 1024 u + f (v − u), to the same integers: Across(Across(tl, tr, fx),
// Across(bl, br, fx), fy). T: a 64-bit word (one pixel) or 32-bit lanes, in which the inner sums
// (below 2^26) are exact and the outer one of a colour is its value modulo 2^32.
template <class T> inline T Across(T u, T v, T f) {
    return (u << kFxWeightBits) + f * (v - u);
}

// floor(n / d) for n < 2^40 and 0 < d < 2^40 with n / d at most 256, without a division: n times
// the reciprocal of d's top ten bits is at most half a unit above the quotient (d's lower bits make
// d up to 1/512 larger) and a trifle below it (the reciprocal's rounding), so the remainder
// corrects it by one step at most.
inline std::uint64_t Quotient(std::uint64_t n, std::uint64_t d) {
    if (d < 512) return n / d;
    const int shift = 63 - __builtin_clzll(d) - 9; // d >> shift in [512, 1024)
    std::uint64_t q = (n * kFxReciprocals[static_cast<std::size_t>((d >> shift) - 512)]) >> (32 + shift);
    // Without branches: which way the correction goes is as good as random.
    q -= static_cast<std::uint64_t>(q * d > n);
    q += static_cast<std::uint64_t>((q + 1) * d <= n);
    return q;
}

// One pixel's neighbours: their alpha and 8-bit channels (red, green, blue).
struct AlphaNeighbours {
    std::uint64_t a[4] = {}, c[4][3] = {};
};

// The filtered pixel as an Argb8888 word (Color) or its alpha at bit 24: alpha = round(P / 2^20),
// each channel round(S / P) = floor((2S + P) / 2P), 0 where P = 0.
template <bool Color>
inline std::uint32_t FilterPixel(const AlphaNeighbours& n, std::uint64_t fx, std::uint64_t fy) {
    const std::uint64_t p = Across(Across(n.a[0], n.a[1], fx), Across(n.a[2], n.a[3], fx), fy);
    if (p == 0) return 0;
    std::uint32_t out = static_cast<std::uint32_t>((p + kFxCoverFull / 2) >> kFxCoverBits) << 24;
    if constexpr (Color)
        for (int k = 0; k < 3; ++k) {
            const auto ac = [&](int q) { return n.a[q] * n.c[q][k]; };
            const std::uint64_t s = Across(Across(ac(0), ac(1), fx), Across(ac(2), ac(3), fx), fy);
            out |= static_cast<std::uint32_t>(Quotient(2 * s + p, 2 * p)) << (16 - 8 * k);
        }
    return out;
}

// The source kinds: how a neighbour is read (One: at (u, v), inside the rectangle), and how the
// filtered pixels are stored (Put).
struct ArgbTexels {
    static constexpr bool color = true;
    static void One(const FxAlphaWalkSource& s, std::int64_t u, std::int64_t v, AlphaNeighbours& n, int q) {
        const std::uint32_t w = Load32(s.color + v * s.colorPitch + 4 * u);
        n.a[q] = w >> 24;
        for (int k = 0; k < 3; ++k)
            n.c[q][k] = (w >> (16 - 8 * k)) & 0xFFu;
    }
    static void Put(void* out, std::int32_t i, std::uint32_t p) { static_cast<std::uint32_t*>(out)[i] = p; }
};
struct MaskTexels {
    static constexpr bool color = false; // the mask's one colour is every pixel's mean
    static void One(const FxAlphaWalkSource& s, std::int64_t u, std::int64_t v, AlphaNeighbours& n, int q) {
        n.a[q] = s.color[v * s.colorPitch + u];
    }
    static void Put(void* out, std::int32_t i, std::uint32_t p) {
        static_cast<std::uint8_t*>(out)[i] = static_cast<std::uint8_t>(p >> 24);
    }
};
// A 16-bit colour plane of F (its channels widened to 8 bits) beside its A8 plane.
template <class F> struct PlaneTexels {
    using N = typename F::Native;
    static constexpr bool color = true;
    template <class W> static void Channels(W p, W c[3]) {
        c[0] = WidenChannel<5>(N::R(p));
        c[1] = WidenChannel<N::greenBits>(N::G(p));
        c[2] = WidenChannel<5>(N::B(p));
    }
    static void One(const FxAlphaWalkSource& s, std::int64_t u, std::int64_t v, AlphaNeighbours& n, int q) {
        Channels<std::uint64_t>(F::Stored(Load16(s.color + v * s.colorPitch + 2 * u)), n.c[q]);
        n.a[q] = s.alpha[v * s.alphaPitch + u];
    }
    static void Put(void* out, std::int32_t i, std::uint32_t p) { ArgbTexels::Put(out, i, p); }
};

// Pixels [from, to) of the run one at a time.
template <class K>
void AlphaFilterPixels(const FxAlphaWalkSource& s, const FxWalkRun& r, std::int32_t from, std::int32_t to,
                       void* out) {
    for (std::int32_t i = from; i < to; ++i) {
        const std::int64_t x = r.x + i * r.stepX, y = r.y + i * r.stepY, i0 = x >> 32, j0 = y >> 32;
        AlphaNeighbours n;
        for (int q = 0; q < 4; ++q) {
            const std::int64_t u = i0 + (q & 1), v = j0 + (q >> 1);
            if (u >= 0 && v >= 0 && u < s.width && v < s.height) K::One(s, u, v, n, q);
        }
        const auto weight = [](std::int64_t p) {
            return static_cast<std::uint64_t>((p >> (32 - kFxWeightBits)) & (kFxWeightOne - 1));
        };
        K::Put(out, i, FilterPixel<K::color>(n, weight(x), weight(y)));
    }
}

#if FX_VEC_BYTES > 0
typedef float Floats __attribute__((vector_size(FX_VEC_BYTES)));
typedef std::uint8_t WideBytes __attribute__((vector_size(kWide)));

// kWide pixels' neighbours, all inside the rectangle: alpha and channels in 32-bit lanes.
struct AlphaLanes {
    WideU32 a[4], c[4][3];
};

// The filter of kWide pixels, the same integers as FilterPixel: the neighbours' alpha weighted
// across first, (1024 − fx) a and fx a, so that a row's sums are a colour's two products with
// them; P exact in 32-bit lanes. Each channel's quotient estimated in floats (within a thousandth
// of S / P) and raised by 1/256, so that its floor is the quotient or one above, and made exact by
// the remainder S − q P, which is small and therefore exact from the sums modulo 2^32: one step
// down where 2 (S − q P) + P < 0.
template <bool Color>
[[gnu::always_inline]] inline WideU32 FilterLanes(const AlphaLanes& n, WideU32 fx, WideU32 fy) {
    const WideU32 gx = kFxWeightOne - fx;
    const WideU32 wa[4] = {gx * n.a[0], fx * n.a[1], gx * n.a[2], fx * n.a[3]};
    const WideU32 p = Across(wa[0] + wa[1], wa[2] + wa[3], fy);
    WideU32 out = ((p + kFxCoverFull / 2) >> kFxCoverBits) << 24;
    if constexpr (Color) {
        const WideU32 d = p | (Unsigned(p == 0) & 1u); // P, or 1 where P = 0 (everything 0)
        const Floats inv = (Floats{} + 1.0f) / __builtin_convertvector(Signed(d), Floats);
        const Floats below = __builtin_convertvector(Signed(fy), Floats),
                     above = (Floats{} + static_cast<float>(kFxWeightOne)) - below;
        for (int k = 0; k < 3; ++k) {
            const WideU32 top = wa[0] * n.c[0][k] + wa[1] * n.c[1][k],
                          bottom = wa[2] * n.c[2][k] + wa[3] * n.c[3][k];
            const WideU32 s = Across(top, bottom, fy);
            const Floats estimate = (__builtin_convertvector(Signed(top), Floats) * above +
                                     __builtin_convertvector(Signed(bottom), Floats) * below) *
                                        inv +
                                    (0.5f + 1.0f / 256);
            const WideU32 q = Unsigned(__builtin_convertvector(estimate, Wide32));
            const Wide32 t = Signed(2 * (s - q * d) + d);
            out |= (q + Unsigned(t < 0)) << (16 - 8 * k);
        }
        out &= Unsigned(p != 0);
    }
    return out;
}

// The offsets of the kWide pixels' top-left neighbours from the whole parts x, y (32-bit lanes:
// s.narrow).
inline Wide32 OffsetsOf(Wide32 x, Wide32 y, std::ptrdiff_t pitch, int bytes) {
    return y * static_cast<std::int32_t>(pitch) + x * bytes;
}
// The lanes' loads load(l) as one vector, built in registers (through memory the vector load would
// wait for the lanes' stores).
template <class Load, std::size_t... L> inline WideU32 LanesOf(Load&& load, std::index_sequence<L...>) {
    return WideU32{load(static_cast<int>(L))...};
}
// Two pixels (of `Bytes` each, 1 or 2) a word from each offset and the row below it, one load a
// pair (not a gather instruction).
template <int Bytes>
inline void PairsAt(const std::uint8_t* base, Wide32 at, std::ptrdiff_t pitch, WideU32& above,
                    WideU32& below) {
    constexpr auto lanes = std::make_index_sequence<kWide>{};
    const auto load = [&](std::ptrdiff_t o) {
        return [&, o](int l) -> std::uint32_t {
            const std::uint8_t* p = base + at[l] + o;
            if constexpr (Bytes == 1)
                return Load16(p);
            else
                return Load32(p);
        };
    };
    above = LanesOf(load(0), lanes);
    below = LanesOf(load(pitch), lanes);
}

// The two 32-bit words at base + at[l] of every lane l (first: the word there, second: the one
// after it), one 64-bit load a lane (not a gather instruction), the lanes' pairs then sorted into
// even and odd words.
template <std::size_t... L>
inline void WordPairsOf(const std::uint8_t* base, Wide32 at, WideU32& first, WideU32& second,
                        std::index_sequence<L...>) {
    const auto pair = [&](std::size_t l) {
        std::uint64_t v;
        std::memcpy(&v, base + at[l], sizeof v);
        return v;
    };
    const auto low = __builtin_bit_cast(WideU32, Addresses{pair(L)...}),
               high = __builtin_bit_cast(WideU32, Addresses{pair(L + kPositions)...});
    first = __builtin_shufflevector(low, high, static_cast<int>(2 * L)...,
                                    static_cast<int>(2 * (L + kPositions))...);
    second = __builtin_shufflevector(low, high, static_cast<int>(2 * L + 1)...,
                                     static_cast<int>(2 * (L + kPositions) + 1)...);
}

inline void Lanes(const ArgbTexels*, const FxAlphaWalkSource& s, Wide32 x, Wide32 y, AlphaLanes& n) {
    WideU32 w[4];
    const Wide32 at = OffsetsOf(x, y, s.colorPitch, 4);
    WordPairsOf(s.color, at, w[0], w[1], std::make_index_sequence<kPositions>{});
    WordPairsOf(s.color + s.colorPitch, at, w[2], w[3], std::make_index_sequence<kPositions>{});
    for (int q = 0; q < 4; ++q) {
        n.a[q] = w[q] >> 24;
        for (int k = 0; k < 3; ++k)
            n.c[q][k] = (w[q] >> (16 - 8 * k)) & 0xFFu;
    }
}
inline void Lanes(const MaskTexels*, const FxAlphaWalkSource& s, Wide32 x, Wide32 y, AlphaLanes& n) {
    WideU32 above, below;
    PairsAt<1>(s.color, OffsetsOf(x, y, s.colorPitch, 1), s.colorPitch, above, below);
    n.a[0] = above & 0xFFu, n.a[1] = (above >> 8) & 0xFFu;
    n.a[2] = below & 0xFFu, n.a[3] = (below >> 8) & 0xFFu;
}
template <class F>
inline void Lanes(const PlaneTexels<F>*, const FxAlphaWalkSource& s, Wide32 x, Wide32 y, AlphaLanes& n) {
    WideU32 above, below, alphaAbove, alphaBelow;
    PairsAt<2>(s.color, OffsetsOf(x, y, s.colorPitch, 2), s.colorPitch, above, below);
    PairsAt<1>(s.alpha, OffsetsOf(x, y, s.alphaPitch, 1), s.alphaPitch, alphaAbove, alphaBelow);
    const auto native = [](WideU32 p) {
        if constexpr (F::swapped)
            return ((p & 0xFFu) << 8) | ((p >> 8) & 0xFFu);
        else
            return p & 0xFFFFu;
    };
    const WideU32 px[4] = {native(above), native(above >> 16), native(below), native(below >> 16)};
    for (int q = 0; q < 4; ++q)
        PlaneTexels<F>::Channels(px[q], n.c[q]);
    n.a[0] = alphaAbove & 0xFFu, n.a[1] = (alphaAbove >> 8) & 0xFFu;
    n.a[2] = alphaBelow & 0xFFu, n.a[3] = (alphaBelow >> 8) & 0xFFu;
}

inline void PutLanes(const MaskTexels*, void* out, std::int32_t i, WideU32 p) {
    const WideBytes b = __builtin_convertvector(p >> 24, WideBytes);
    std::memcpy(static_cast<std::uint8_t*>(out) + i, &b, sizeof b);
}
template <class K> inline void PutLanes(const K*, void* out, std::int32_t i, WideU32 p) {
    std::memcpy(static_cast<std::uint32_t*>(out) + i, &p, sizeof p);
}

// The n >= kWide pixels from `first`, all four neighbours of each inside the rectangle: whole
// vectors, the last one ending at the n-th pixel (it computes again some pixels of the one before,
// the same values).
template <class K>
void AlphaFilterVectors(const FxAlphaWalkSource& s, const FxWalkRun& r, std::int32_t first, std::int32_t n,
                        void* out) {
    static_assert(kWide == 2 * kPositions);
    const auto vector = [&](std::int32_t i) {
        const Positions px = Ramp(r.x + i * r.stepX, r.stepX), py = Ramp(r.y + i * r.stepY, r.stepY);
        const Positions px1 = px + kPositions * r.stepX, py1 = py + kPositions * r.stepY;
        const Wide32 x = JoinParts(Whole(px), Whole(px1)), y = JoinParts(Whole(py), Whole(py1));
        const WideU32 fx = Unsigned(JoinParts(FractionWeight(px), FractionWeight(px1))),
                      fy = Unsigned(JoinParts(FractionWeight(py), FractionWeight(py1)));
        AlphaLanes lanes;
        Lanes(static_cast<const K*>(nullptr), s, x, y, lanes);
        PutLanes(static_cast<const K*>(nullptr), out, i, FilterLanes<K::color>(lanes, fx, fy));
    };
    std::int32_t k = 0;
    for (; k + kWide <= n; k += kWide)
        vector(first + k);
    if (k < n) vector(first + n - kWide);
}
#endif

template <class K>
void AlphaFilterWalk(const FxAlphaWalkSource& s, const FxWalkRun& r, std::int32_t count, void* out) {
    std::int32_t i = 0;
#if FX_VEC_BYTES > 0
    if (s.narrow && r.innerEnd - r.innerFirst >= kWide) {
        AlphaFilterPixels<K>(s, r, 0, r.innerFirst, out);
        AlphaFilterVectors<K>(s, r, r.innerFirst, r.innerEnd - r.innerFirst, out);
        i = r.innerEnd;
    }
#endif
    AlphaFilterPixels<K>(s, r, i, count, out);
}

// ---- the table -------------------------------------------------------------------------------------

template <class F> struct BilinearWalkOf { static constexpr FxBilinearWalk value = &BilinearWalk<F>; };
template <class F> struct CoverWalkOf { static constexpr FxCoverWalk value = &CoverWalk<F>; };
template <class F> struct PlaneFilterOf {
    static constexpr FxAlphaFilterWalk value = &AlphaFilterWalk<PlaneTexels<F>>;
};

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
    const auto plane = FxPerFormat<PlaneFilterOf>();
    for (std::size_t f = 0; f < bilinear.size(); ++f) {
        t.bilinear[f] = bilinear[f];
        t.cover[f] = blend[f];
        t.planeFilter[f] = plane[f];
    }
    t.argbFilter = &AlphaFilterWalk<ArgbTexels>;
    t.maskFilter = &AlphaFilterWalk<MaskTexels>;
    return t;
}

} // namespace

constinit const FxTransformWalks kTransformWalks = BuildTransformWalks();

} // namespace fx::FX_PATH_NS
