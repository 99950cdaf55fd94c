// Lumora FX — the constant tables, made by the compiler (fx_tables.h): read-only data with
// constant initialisation, so no code runs and no memory is taken for them when a program starts.
#include "fx_tables.h"

namespace fx {

namespace {

constexpr FxAngleTable kSin = tables::MakeAngleTable(false);
constexpr FxAngleTable kCos = tables::MakeAngleTable(true);

// Entries whose exact value lies close to a whole number, checked by every compiler that builds the
// library (the test suite compares all of them with the run-time formula on the host): the exact
// ends and the near misses of the quarter turns, 127.99999986 at sine 90 and -127.99999945 at
// cosine 180 among them.
static_assert(kSin[0] == 0 && kCos[0] == 128);
static_assert(kSin[90] == 127 && kCos[180] == -127 && kSin[270] == -127 && kCos[360] == 127);
static_assert(kSin[450] == 127 && kCos[540] == -127 && kSin[630] == -127);
static_assert(kSin[30] == 63 && kCos[60] == 64 && kSin[45] == 90 && kCos[45] == 90);
static_assert(kSin[180] == 0 && kCos[90] == 0 && kSin[360] == 0 && kSin[719] == -2 && kCos[719] == 127);

// The 16-bit tables: each entry the 32-bit one, which lies in -128..128.
constexpr FxAngleTable16 Narrow(const FxAngleTable& t) {
    FxAngleTable16 n{};
    for (std::size_t k = 0; k < t.size(); ++k)
        n[k] = static_cast<std::int16_t>(t[k]);
    return n;
}
constexpr bool SameValues(const FxAngleTable16& n, const FxAngleTable& t) {
    for (std::size_t k = 0; k < t.size(); ++k)
        if (t[k] < -128 || t[k] > 128 || n[k] != t[k]) return false;
    return true;
}
constexpr FxAngleTable16 kSin16 = Narrow(kSin);
constexpr FxAngleTable16 kCos16 = Narrow(kCos);
static_assert(SameValues(kSin16, kSin) && SameValues(kCos16, kCos),
              "every angle entry fits 16 bits unchanged");

} // namespace

constinit const FxAngleTable16 kFxSines = kSin16;
constinit const FxAngleTable16 kFxCosines = kCos16;
constinit const FxBlendLut kFxBlendLut = tables::MakeBlendLut();
constinit const FxAngleTable kFxSinTable = kSin;
constinit const FxAngleTable kFxCosTable = kCos;

} // namespace fx
