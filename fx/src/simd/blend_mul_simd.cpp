// Lumora FX — vector bodies of the blends that take the pixel apart, channel by channel in 16-bit
// lanes (c one channel of s, e the same channel of d, L the level, D the destLevel, max the
// channel maximum); every lane sum stays below 2^16:
//   31   plane[c5(s) × 32 + c5(d)] per channel, read from blendLut (c5: the channel's top 5 bits)
//   34   red: (L c >> 5) + ((32 − L) e >> 5); green, blue: (L c + (32 − L) e) >> 5
//   35   min(c + e, max)
//   36   min((L c >> 5) + (D e >> 5), max); also 14 / 140 when both weights are 0..32
// These are the per-channel values of the scalar kernels' spread-layout arithmetic.
#include "fx_vec.h"

namespace fx::FX_SIMD_NS {

namespace {

// Channel products without moving the channels first (c × L for L <= 32 stays below 2^16):
//   floor(red × L / 32)      = mulhi(p & redMask, L << (11 − redShift))   (the value, at bit 0)
//   green × L × 32           = (p & greenMask) × L                        (green is at bit 5)
//   blue × L                 = (p & 31) × L
template <class C> constexpr std::uint32_t kRedScale = 1u << (11 - C::redShift);

// Mode 34: green and blue sum their two products before the one division, which lands green at
// its own place: ((Gs L + Gd (32 − L)) × 32 >> 10) << 5 = (sum >> 5) & greenMask.
template <class C> struct MulOp {
    V ls, ld, lsRed, ldRed;
    explicit MulOp(const FxRowTerms& t)
        : ls(Splat(t.level)), ld(Splat(32u - t.level)), lsRed(Splat(t.level * kRedScale<C>)),
          ldRed(Splat((32u - t.level) * kRedScale<C>)) {}
    V operator()(V s, V d) const {
        const V r = MulHi(s & C::redMask, lsRed) + MulHi(d & C::redMask, ldRed);
        const V g = (((s & C::greenMask) * ls + (d & C::greenMask) * ld) >> 5) & C::greenMask;
        const V b = ((s & 31) * ls + (d & 31) * ld) >> 5;
        return (r << C::redShift) | g | b;
    }
};

template <class C> struct AddSatOp {
    explicit AddSatOp(const FxRowTerms&) {}
    V operator()(V s, V d) const {
        return C::Pack(MinS(C::R(s) + C::R(d), Splat(31)), MinS(C::G(s) + C::G(d), Splat(C::greenMax)),
                       MinS(C::B(s) + C::B(d), Splat(31)));
    }
};

// Mode 36: each product rounded down on its own, the sums saturated at the channel maxima.
template <class C> struct TwoWeightsOp {
    V ls, ld, lsRed, ldRed;
    explicit TwoWeightsOp(const FxRowTerms& t)
        : ls(Splat(t.level)), ld(Splat(t.destLevel)), lsRed(Splat(t.level * kRedScale<C>)),
          ldRed(Splat(t.destLevel * kRedScale<C>)) {}
    V operator()(V s, V d) const {
        const V r = MulHi(s & C::redMask, lsRed) + MulHi(d & C::redMask, ldRed);
        const V g = (((s & C::greenMask) * ls) >> 10) + (((d & C::greenMask) * ld) >> 10);
        const V b = (((s & 31) * ls) >> 5) + (((d & 31) * ld) >> 5);
        return (MinS(r, Splat(31)) << C::redShift) | (MinS(g, Splat(C::greenMax)) << 5) | MinS(b, Splat(31));
    }
};

// blendLut's channels: red and blue as they are, green at its top five bits (565: G >> 1, written
// back << 1).
template <class C> constexpr int kGreenDrop = C::greenMax == 63 ? 1 : 0;

// Mode 31 / 310: the indices of the three lookups come from whole vectors; the lookups themselves
// are plain loads lane by lane (a vector gather is slower than that on our processors), each result
// merged with the old pixel by the key mask and stored straight into its destination pixel.
template <class C> std::int32_t LutBody(const std::uint16_t* s, std::uint16_t* d, std::int32_t w, const FxRowTerms& t) {
    constexpr int drop = kGreenDrop<C>;
    constexpr int redShift = C::greenMax == 63 ? 11 : 10;
    const V key = Splat(t.key);
    const std::uint16_t* const plane = t.plane;
    std::int32_t i = 0;
    for (; i + kLanes <= w; i += kLanes) {
        const V sv = Load(s + i);
        const V dv = Load(d + i);
        const M isKey = sv == key;
        std::uint16_t ir[kLanes], ig[kLanes], ib[kLanes], old[kLanes], keep[kLanes];
        Store(ir, (C::R(sv) << 5) | C::R(dv));
        Store(ig, ((C::G(sv) >> drop) << 5) | (C::G(dv) >> drop));
        Store(ib, (C::B(sv) << 5) | C::B(dv));
        Store(old, dv & __builtin_bit_cast(V, isKey));
        Store(keep, __builtin_bit_cast(V, ~isKey));
        for (std::int32_t k = 0; k < kLanes; ++k) {
            const auto v = static_cast<std::uint16_t>((plane[ir[k]] << redShift) | (plane[ig[k]] << (5 + drop)) | plane[ib[k]]);
            d[i + k] = static_cast<std::uint16_t>(old[k] | (v & keep[k]));
        }
    }
    return i;
}

} // namespace

const FxMulBodies kMulBodies{
    .lut565 = LutBody<Ch565>,
    .lut555 = LutBody<Ch555>,
    .mul565 = Keyed<MulOp<Ch565>>,
    .mul555 = Keyed<MulOp<Ch555>>,
    .addSat565 = Keyed<AddSatOp<Ch565>>,
    .addSat555 = Keyed<AddSatOp<Ch555>>,
    .two565 = Keyed<TwoWeightsOp<Ch565>>,
    .two555 = Keyed<TwoWeightsOp<Ch555>>,
};

} // namespace fx::FX_SIMD_NS
