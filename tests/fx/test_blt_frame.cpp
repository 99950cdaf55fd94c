// DDFxBlt's prologue and frame: level rules, renumbering, locking order, the result of every
// failure path, and the bounds rules for rectangles that do not fit.
#include <gtest/gtest.h>

#include "fx_internal.h"
#include "fx_test_support.h"

namespace {

using namespace fx;
using namespace fxtest;

TEST(Prologue, EffectiveLevelHalvesTowardZeroExceptFullLevelModes) {
    struct Row {
        FxMode mode;
        int level, want;
    };
    // The negative levels tell division from a right shift: -3 / 2 is -1, while -3 >> 1 would give
    // -2. Modes 36, 14, 31, 34 and 51 get their level back unhalved, so 33 stays 33 where mode 30
    // sees 16.
    const Row rows[] = {{30, 33, 16},  {30, 32, 16}, {30, 31, 15}, {5, 1, 0},    {5, -1, 0}, {5, -3, -1},
                        {140, 33, 16}, {36, 33, 33}, {14, 31, 31}, {31, -3, -3}, {34, 7, 7}, {51, 40, 40}};
    for (const Row& r : rows)
        EXPECT_EQ(FxEffectiveLevel(r.mode, r.level), r.want) << r.mode << " " << r.level;
}

TEST(Prologue, RenumbersOnlyTheFormatDependentModesIn555) {
    for (FxMode m : {14, 31, 34, 35, 36, 51, 63, 64, 70, 75, 77, 78, 79}) {
        EXPECT_EQ(FxModeRunsAs(m, FxFormat::Rgb555), m * 10) << m;
        EXPECT_EQ(FxModeRunsAs(m, FxFormat::Rgb565), m) << m;
    }
    // Numbers that are already ten times a mode, such as 140 and 700, must come back as they are;
    // multiplying again would turn 700 into 7000. Unknown and negative numbers pass through as
    // well.
    for (FxMode m : {0, 5, 12, 13, 20, 30, 32, 33, 37, 40, 41, 50, 52, 60, 61, 62, 140, 700, 1, -5})
        EXPECT_EQ(FxModeRunsAs(m, FxFormat::Rgb555), m) << m;
    EXPECT_EQ(FxModeRunsAs(14, FxFormat::None), 14); // a state not set up acts as 565
}

// Both surfaces write to one journal, so a test can compare the order of calls across the two. The
// journal is declared first because the surfaces hold its address: it is built before them and
// destroyed after them.
class FrameTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(DDFxInit(565, 31), DD_OK); }
    Journal journal;
    JournalingSurface src{"src", &journal};
    JournalingSurface dst{"dst", &journal};
    // The destination position is fixed at 2,2, so source pixel 0,0 lands on row 2, column 2. The
    // tests that expect nothing to be drawn look at that pixel.
    HRESULT Blt(FxMode mode, RECT r = {0, 0, 4, 4}, int level = 0) {
        return DDFxBlt(Args(&src, &dst, mode, r, 2, 2, level));
    }
};

TEST_F(FrameTest, LocksSourceThenDestinationAndUnlocksInReverse) {
    EXPECT_EQ(Blt(5), DD_OK);
    EXPECT_EQ(journal, (Journal{"src.GetSurfaceDesc", "src.Lock", "dst.Lock", "dst.Unlock", "src.Unlock"}));
    EXPECT_FALSE(src.inner().locked());
    EXPECT_FALSE(dst.inner().locked());
}

TEST_F(FrameTest, ReturnsTheSourceUnlockResultNotTheDestinations) {
    dst.unlockResult = DDERR_GENERIC;
    EXPECT_EQ(Blt(12), DD_OK);
    // The destination's Unlock still fails here with a different code, so the value returned shows
    // which of the two results is passed on.
    src.unlockResult = DDERR_SURFACELOST;
    EXPECT_EQ(Blt(12), DDERR_SURFACELOST);
}

TEST_F(FrameTest, SourceLockFailureIsReturnedWithNothingLeftLocked) {
    for (HRESULT fail : {DDERR_SURFACELOST, DDERR_WASSTILLDRAWING, DDERR_GENERIC, MakeResult(1)}) {
        // The journal accumulates over calls, so it is emptied before each one to make the exact
        // comparison below possible.
        journal.clear();
        src.lockResult = fail;
        EXPECT_EQ(Blt(5), fail);
        // A lock that failed is not paired with an Unlock, and the destination is not reached at
        // all.
        EXPECT_EQ(journal, (Journal{"src.GetSurfaceDesc", "src.Lock"}));
    }
}

TEST_F(FrameTest, DestinationLockFailureUnlocksTheSource) {
    // A nonzero marker where the copy would start: if anything were drawn, 0x1234 would replace
    // the 0 checked at the end.
    src.inner().row(0)[0] = 0x1234;
    dst.lockResult = DDERR_SURFACELOST;
    EXPECT_EQ(Blt(5), DDERR_SURFACELOST);
    EXPECT_EQ(journal, (Journal{"src.GetSurfaceDesc", "src.Lock", "dst.Lock", "src.Unlock"}));
    EXPECT_FALSE(src.inner().locked());
    EXPECT_EQ(dst.inner().row(2)[2], 0);
}

TEST_F(FrameTest, NullPixelPointerDrawsNothingAndUnlocksBoth) {
    src.inner().row(0)[0] = 0x1234;
    // Each surface in turn reports a successful Lock without pixels. The journal is the same for
    // both, so the pointers are tested only once both locks are held, and both must then be
    // released.
    for (JournalingSurface* s : {&src, &dst}) {
        journal.clear();
        s->nullPixels = true;
        src.unlockResult = DDERR_GENERIC;
        EXPECT_EQ(Blt(5), DDERR_GENERIC) << "the source's Unlock result";
        EXPECT_EQ(journal,
                  (Journal{"src.GetSurfaceDesc", "src.Lock", "dst.Lock", "dst.Unlock", "src.Unlock"}));
        EXPECT_EQ(dst.inner().row(2)[2], 0);
        s->nullPixels = false;
        src.unlockResult = DD_OK;
    }
}

TEST_F(FrameTest, GetSurfaceDescFailureIsReturnedForEveryMode) {
    src.descResult = DDERR_SURFACELOST;
    // Drawing, driver and unknown numbers are mixed: the description is requested before the mode
    // decides anything, so its failure wins even for 999 and -4.
    for (FxMode m : {0, 1, 5, 12, 15, 78, 79, 999, -4}) {
        journal.clear();
        EXPECT_EQ(Blt(m), DDERR_SURFACELOST) << m;
        EXPECT_EQ(journal, (Journal{"src.GetSurfaceDesc"})) << m;
    }
}

TEST_F(FrameTest, ModesWithoutHandlerDrawNothingAfterTheDescription) {
    src.inner().row(0)[0] = 0x1234;
    // 78 and 79 take part in the 555 renumbering but have no handler, so they end like the unknown
    // numbers: DD_OK and no lock.
    for (FxMode m : {1, 2, 15, 78, 79, 780, -1, 1000}) {
        journal.clear();
        EXPECT_EQ(Blt(m), DD_OK) << m;
        EXPECT_EQ(journal, (Journal{"src.GetSurfaceDesc"})) << m;
    }
    EXPECT_EQ(dst.inner().row(2)[2], 0);
}

TEST_F(FrameTest, Mode30AtEffectiveLevel16TouchesNothing) {
    // Both levels halve to 16, which returns before even the description is requested. 31 halves
    // to 15 and goes on, which is the boundary the second part checks.
    for (int level : {32, 33}) {
        journal.clear();
        EXPECT_EQ(Blt(30, {0, 0, 4, 4}, level), DD_OK);
        EXPECT_TRUE(journal.empty()) << level;
    }
    journal.clear();
    Blt(30, {0, 0, 4, 4}, 31);
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(journal.front(), "src.GetSurfaceDesc");
}

TEST_F(FrameTest, DriverModesNeverLockAndReturnBltFastsResult) {
    struct Row {
        FxMode mode;
        std::uint32_t flags;
    };
    for (Row r :
         {Row{0, DDBLTFAST_WAIT}, Row{4, DDBLTFAST_WAIT}, Row{10, DDBLTFAST_WAIT | DDBLTFAST_SRCCOLORKEY}}) {
        journal.clear();
        dst.bltFlags.clear();
        // A failing result makes it certain that the value returned came from BltFast and is not a
        // fixed DD_OK.
        dst.bltResult = DDERR_SURFACELOST;
        EXPECT_EQ(Blt(r.mode), DDERR_SURFACELOST) << r.mode;
        EXPECT_EQ(journal, (Journal{"src.GetSurfaceDesc", "dst.BltFast"})) << r.mode;
        EXPECT_EQ(dst.bltFlags, std::vector<std::uint32_t>{r.flags}) << r.mode;
        EXPECT_EQ(src.locks + dst.locks, 0);
    }
}

TEST_F(FrameTest, LowLevelFollowsTheEffectiveLevelOfModes70To79Only) {
    struct Row {
        FxMode mode;
        int level;
        std::uint8_t want;
    };
    // The wanted flag alternates 1, 0, 1, 0, 1, so a value left over from the row before would
    // fail. 79 draws nothing yet still updates the flag, so the flag is set independently of a
    // handler.
    const Row rows[] = {{70, 15, 1}, {70, 16, 0}, {77, -1, 1}, {79, 40, 0}, {75, 0, 1}};
    for (const Row& r : rows) {
        Blt(r.mode, {0, 0, 4, 4}, r.level);
        EXPECT_EQ(fxState.lowLevel, r.want) << r.mode << " " << r.level;
    }
    Blt(700, {0, 0, 4, 4}, 0); // a directly named 555 variant keeps the flag of the last call
    Blt(5, {0, 0, 4, 4}, 0);
    EXPECT_EQ(fxState.lowLevel, 1);
}

TEST_F(FrameTest, PerCallFieldsHoldTheSourceRectangle) {
    // Right and bottom are exclusive: 7 - 1 gives a width of 6 and 5 - 2 a height of 3.
    Blt(5, {1, 2, 7, 5});
    EXPECT_EQ(fxState.srcLeft, 1);
    EXPECT_EQ(fxState.srcTop, 2);
    EXPECT_EQ(fxState.blitWidth, 6);
    EXPECT_EQ(fxState.blitHeight, 3);
}

TEST_F(FrameTest, EmptyOrInvertedRectangleIsNotWalked) {
    // Zero width, zero height, then left beyond right and top beyond bottom. All count as nothing
    // to draw and return DD_OK before any lock, unlike a rectangle outside the source, which is an
    // error.
    for (RECT r : {RECT{3, 3, 3, 6}, RECT{3, 3, 6, 3}, RECT{5, 0, 2, 4}, RECT{0, 5, 4, 1}}) {
        journal.clear();
        EXPECT_EQ(Blt(5, r), DD_OK);
        EXPECT_EQ(journal, (Journal{"src.GetSurfaceDesc"}));
    }
}

TEST_F(FrameTest, NullSurfacesAreRefused) {
    EXPECT_EQ(DDFxBlt(Args(nullptr, &dst, 5, {0, 0, 4, 4})), DDERR_INVALIDPARAMS);
    EXPECT_EQ(DDFxBlt(Args(&src, nullptr, 5, {0, 0, 4, 4})), DDERR_INVALIDPARAMS);
}

// Rectangles that do not fit: a source rectangle outside its surface is refused; the
// destination is clipped, moving the source start along.
class BoundsTest : public ::testing::TestWithParam<FxMode> {
  protected:
    // Each source pixel encodes its position: 2,3 holds 0x403. None equals the key 31 or the
    // filler 0x7777, so the keyed mode 12 must copy as much as mode 5, and untouched destination
    // pixels stay recognisable.
    void SetUp() override {
        ASSERT_EQ(DDFxInit(565, 31), DD_OK);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x)
                src.at(x, y) = static_cast<std::uint16_t>(0x100 * (y + 1) + x + 1);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x)
                dst.at(x, y) = 0x7777;
    }
    GuardedSurface src{6, 6};
    GuardedSurface dst{5, 5};
};

TEST_P(BoundsTest, SourceOutsideItsSurfaceIsRefusedUnchanged) {
    // In the last rectangle the true width is 3506438143, which wraps to -788529153 in 32 bits.
    // Taken as that, it would pass for an inverted rectangle and return DD_OK instead of the
    // error.
    for (RECT r :
         {RECT{-1, 0, 3, 3}, RECT{0, -2, 3, 3}, RECT{4, 0, 7, 3}, RECT{0, 4, 3, 7}, RECT{0, 0, 1 << 30, 2},
          RECT{-1886416961, 0, 1620021182, 2}}) { // the width overflows 32 bits
        const auto before = dst.Pixels();
        EXPECT_EQ(DDFxBlt(Args(src.surface(), dst.surface(), GetParam(), r, 1, 1)), DDERR_INVALIDRECT);
        EXPECT_EQ(dst.Pixels(), before);
        EXPECT_FALSE(src.surface()->locked());
        EXPECT_FALSE(dst.surface()->locked());
    }
    EXPECT_TRUE(src.GuardsIntact());
    EXPECT_TRUE(dst.GuardsIntact());
}

TEST_P(BoundsTest, DestinationIsClippedAndSourceStartMovesAlong) {
    struct Row {
        int x, y;
    };
    // The 4 by 4 block is cut at the top left, cut at the bottom right, then placed just outside
    // on the left and just past the corner. The last row uses the extreme coordinates; the minimum
    // is written as a subtraction because 2147483648 does not fit an int.
    for (Row pos : {Row{-2, -3}, Row{3, 4}, Row{-5, 0}, Row{5, 5}, Row{-2147483647 - 1, 2147483647}}) {
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x)
                dst.at(x, y) = 0x7777;
        EXPECT_EQ(DDFxBlt(Args(src.surface(), dst.surface(), GetParam(), {1, 1, 5, 5}, pos.x, pos.y)), DD_OK);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x) {
                // Maps a destination pixel back to its source: placed at -2,-3, pixel 0,0 comes
                // from 3,4 and must hold 0x504. The sum is done in 64 bits because subtracting the
                // smallest int would overflow 32.
                const std::int64_t sx = std::int64_t{x} - pos.x + 1, sy = std::int64_t{y} - pos.y + 1;
                const bool covered = sx >= 1 && sx < 5 && sy >= 1 && sy < 5;
                const std::uint16_t want =
                    covered ? src.at(static_cast<int>(sx), static_cast<int>(sy)) : 0x7777;
                ASSERT_EQ(dst.at(x, y), want)
                    << "at " << x << "," << y << " placed at " << pos.x << "," << pos.y;
            }
        EXPECT_TRUE(dst.GuardsIntact());
    }
}

INSTANTIATE_TEST_SUITE_P(SoftwareCopies, BoundsTest, ::testing::Values(5, 12));

} // namespace
