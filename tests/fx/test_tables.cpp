// The constant tables (fx/src/fx_tables.cpp): the compiler's sine and cosine tables against the
// run-time formula for every entry, and a set-up that points every state at them and takes nothing
// from the heap.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

// The C library's count of heap bytes in use: glibc's mallinfo2, newlib's mallinfo (bare metal).
#if defined(__GLIBC__) || defined(__NEWLIB__)
#include <malloc.h>
#define FX_TEST_HEAP_COUNT 1
#endif

#include "fx_tables.h"

namespace {

using namespace fx;

// The run-time formula, as the earlier library computed its tables at set-up: k × 0.01745277777777778
// in double, std::sin / std::cos, × 128, truncated toward zero. The step is read through a volatile
// so that the compiler cannot fold the calls; these are the C library's results.
volatile double runtimeDegree = 0.01745277777777778;
std::int32_t RuntimeSin(int k) {
    return static_cast<std::int32_t>(std::sin(k * runtimeDegree) * 128);
}
std::int32_t RuntimeCos(int k) {
    return static_cast<std::int32_t>(std::cos(k * runtimeDegree) * 128);
}

TEST(FxTables, SineAndCosineEqualTheRuntimeFormulaForEveryEntry) {
    ASSERT_EQ(kFxDegree, static_cast<double>(runtimeDegree));
    for (int k = 0; k < kAngleTableSize; ++k) {
        const auto i = static_cast<std::size_t>(k);
        EXPECT_EQ(kFxSinTable[i], RuntimeSin(k)) << "sine, k = " << k;
        EXPECT_EQ(kFxCosTable[i], RuntimeCos(k)) << "cosine, k = " << k;
    }
}

// The compile-time sine itself, before truncation, is close to the C library's over the whole table
// range: the margin the truncation relies on (1.4e-7 / 128 at sine 90) is many orders above this.
TEST(FxTables, CompileTimeSineAndCosineFollowTheLibraryFunctions) {
    for (int k = 0; k < kAngleTableSize; ++k) {
        const double a = k * runtimeDegree;
        EXPECT_NEAR(tables::SinCos(a, false), std::sin(a), 1e-14) << k;
        EXPECT_NEAR(tables::SinCos(a, true), std::cos(a), 1e-14) << k;
    }
    EXPECT_EQ(tables::SinCos(0.0, false), 0.0);
    EXPECT_EQ(tables::SinCos(0.0, true), 1.0);
}

// Entries next to a whole number: the quarter turns fall just short of ±128 and must truncate to
// ±127, never round to ±128 (only cosine 0 is exactly 128).
TEST(FxTables, QuarterTurnsTruncateBelow128) {
    for (int k : {90, 270, 450, 630})
        EXPECT_EQ(std::abs(kFxSinTable[static_cast<std::size_t>(k)]), 127) << k;
    for (int k : {180, 360, 540})
        EXPECT_EQ(std::abs(kFxCosTable[static_cast<std::size_t>(k)]), 127) << k;
    EXPECT_EQ(kFxCosTable[0], 128);
    EXPECT_EQ(kFxSinTable[0], 0);
}

TEST(FxTables, BlendLutFollowsItsFormula) {
    for (int L = 0; L < kBlendLevels; ++L)
        for (int s = 0; s < 32; ++s)
            for (int d = 0; d < 32; ++d)
                ASSERT_EQ(kFxBlendLut[static_cast<std::size_t>(L * kBlendLevelSize + s * 32 + d)],
                          (32 - L) * s / 32 + L * d / 32)
                    << L << " " << s << " " << d;
}

// The 16-bit angle tables that rotations on contexts read hold the 32-bit tables' values.
TEST(FxTables, SixteenBitAngleTablesHoldTheSameValues) {
    for (std::size_t k = 0; k < kFxSinTable.size(); ++k) {
        EXPECT_EQ(kFxSines[k], kFxSinTable[k]) << "sine, k = " << k;
        EXPECT_EQ(kFxCosines[k], kFxCosTable[k]) << "cosine, k = " << k;
    }
}

// Every classic state, fxState or another, in either format, leads to the same constant tables:
// nothing is copied per state. A context has no table pointers at all.
TEST(FxTables, EveryStatePointsAtTheSameConstantTables) {
    auto a = std::make_unique<FxState>();
    auto b = std::make_unique<FxState>();
    ASSERT_EQ(FxInit(*a, FxFormat::Rgb565, 0x1F), DD_OK);
    ASSERT_EQ(FxInit(*b, FxFormat::Rgb555, 0x1F), DD_OK);
    ASSERT_EQ(DDFxInit(565, 0x1F), DD_OK);
    for (const FxState* s : {a.get(), b.get(), &fxState}) {
        EXPECT_EQ(s->blendLut, kFxBlendLut.data());
        EXPECT_EQ(s->sinTable, kFxSinTable.data());
        EXPECT_EQ(s->cosTable, kFxCosTable.data());
    }
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define FX_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define FX_TEST_SANITIZED 1
#endif
#endif

// The set-up takes nothing from the heap, the first time or again, in any format (the C library's
// count of bytes in use does not move). A sanitizer's allocator keeps its own count, so there the
// test has nothing to read.
TEST(FxTables, SetUpAllocatesNothing) {
#if !defined(FX_TEST_HEAP_COUNT) || defined(FX_TEST_SANITIZED)
    GTEST_SKIP() << "no C library heap count to read here";
#else
#if defined(__GLIBC__)
    const auto inUse = [] { return static_cast<std::size_t>(mallinfo2().uordblks); };
#else
    const auto inUse = [] { return static_cast<std::size_t>(mallinfo().uordblks); };
#endif
    auto ctx = std::make_unique<FxContext>();
    const std::size_t before = inUse();
    FxInit(*ctx, FxFormat::Rgb565, 0x1F);
    FxInit(*ctx, FxFormat::Rgb555, 0x1F);
    DDFxInit(555, 0x1F);
    DDFxInit(565, 0x1F);
    const std::size_t after = inUse();
    EXPECT_EQ(after, before);
#endif
}

} // namespace
