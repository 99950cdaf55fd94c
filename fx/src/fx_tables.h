// Lumora FX — the constant tables: blendLut and the 32-bit sine and cosine tables the classic state
// points at, and the 16-bit angle tables every rotation reads (the same values: no entry leaves
// -128..128). The compiler makes them (constexpr code below); they are read-only data (flash on a
// microcontroller), shared by every state and never written, so FxInit allocates nothing and no
// program pays RAM for them. The pixel loops read none of them (modes 31 / 310 compute blendLut's
// entries), and a program that draws through contexts links only the 16-bit angle tables.
#pragma once

#include <array>
#include <cstdint>

#include "fx/fx.h"

namespace fx {

// 3.1415 / 180 in double precision: a little less than one degree in radians. Entry k of the angle
// tables is taken at k × kFxDegree, the product rounded to double as the rotation computes it.
constexpr double kFxDegree = 0.01745277777777778;

using FxBlendLut = std::array<std::uint16_t, kBlendLevels * kBlendLevelSize>;
using FxAngleTable = std::array<std::int32_t, kAngleTableSize>;
using FxAngleTable16 = std::array<std::int16_t, kAngleTableSize>;

// blendLut[L × 1024 + s × 32 + d] = floor((32 − L) × s / 32) + floor(L × d / 32).
extern const FxBlendLut kFxBlendLut;
// trunc(sin(k × kFxDegree) × 128) and trunc(cos(k × kFxDegree) × 128), k = 0..719.
extern const FxAngleTable kFxSinTable;
extern const FxAngleTable kFxCosTable;
// The same values in 16 bits (fx_tables.cpp checks every entry against the 32-bit tables).
extern const FxAngleTable16 kFxSines;
extern const FxAngleTable16 kFxCosines;

namespace tables {

// Sine or cosine of x >= 0 at compile time, within a few units in the last place of double for the
// table's range (x below 13). The argument is reduced by multiples of pi / 2, split Cody-Waite
// style in three parts so that n × the first part is exact and the reduced r keeps about 100 bits;
// then the Taylor series on |r| <= pi / 4 + a little, to the term below 1e-22. The tables need far
// less: the closest a table value 128 × sin comes to a whole number (except the exact 0 and 128 at
// k = 0) is 1.4e-7 (sin at k = 90: 127.99999986), so any error under 1e-9 truncates the same.
constexpr double SinCos(double x, bool cosine) {
    constexpr double kTwoOverPi = 6.36619772367581382433e-01;
    constexpr double kPio2Part1 = 1.57079632673412561417e+00; // first 33 bits of pi / 2
    constexpr double kPio2Part2 = 6.07710050630396597660e-11; // next 33 bits
    constexpr double kPio2Part3 = 2.02226624879595063154e-21; // the rest
    const auto n = static_cast<std::int64_t>(x * kTwoOverPi + 0.5);
    const auto dn = static_cast<double>(n);
    const double r = ((x - dn * kPio2Part1) - dn * kPio2Part2) - dn * kPio2Part3;
    const double r2 = r * r;
    // sin r = r − r³/3! + r⁵/5! − …, cos r = 1 − r²/2! + r⁴/4! − …; term m+1 = −term m × r² / (k (k+1)).
    double sinR = r, term = r;
    for (int k = 2; k < 26; k += 2) {
        term = -term * r2 / (k * (k + 1));
        sinR += term;
    }
    double cosR = 1.0;
    term = 1.0;
    for (int k = 1; k < 25; k += 2) {
        term = -term * r2 / (k * (k + 1));
        cosR += term;
    }
    // x = n × pi / 2 + r: the quadrant n mod 4 swaps and negates the two.
    const int q = static_cast<int>((n + (cosine ? 1 : 0)) & 3);
    return q == 0 ? sinR : q == 1 ? cosR : q == 2 ? -sinR : -cosR;
}

// trunc(f(k × kFxDegree) × 128) for every k: the value the run-time formula gives.
constexpr FxAngleTable MakeAngleTable(bool cosine) {
    FxAngleTable t{};
    for (int k = 0; k < kAngleTableSize; ++k)
        t[static_cast<std::size_t>(k)] = static_cast<std::int32_t>(SinCos(k * kFxDegree, cosine) * 128);
    return t;
}

constexpr FxBlendLut MakeBlendLut() {
    FxBlendLut lut{};
    for (int L = 0; L < kBlendLevels; ++L)
        for (int s = 0; s < 32; ++s)
            for (int d = 0; d < 32; ++d)
                lut[static_cast<std::size_t>(L * kBlendLevelSize + s * 32 + d)] =
                    static_cast<std::uint16_t>((32 - L) * s / 32 + L * d / 32);
    return lut;
}

} // namespace tables

} // namespace fx
