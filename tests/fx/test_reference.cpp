// Every mode number the mode table says draws, passed in a 565, a 555 and a byte-swapped 565
// set-up (the 555 numbers too, named directly), against its model in the reference registry:
// random surfaces (and rows one vector wide) or random rotation calls, and the all-pixel calls the model
// lists; in the byte-swapped set-up against the 565 model's result with the bytes swapped. A number that
// draws without a model fails here, so no mode joins the table untested.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fx_reference.h"

namespace {

using namespace fxref;

struct ModeFormat {
    FxMode mode;
    int format; // a set-up of kSetUps
};

std::string Name(const ::testing::TestParamInfo<ModeFormat>& p) {
    return "mode" + std::to_string(p.param.mode) + "_" + std::to_string(p.param.format);
}

// Each number of `rows` that `keep` takes, in their order, in every set-up.
template <class Rows, class Keep> std::vector<ModeFormat> InEverySetUp(const Rows& rows, Keep keep) {
    std::vector<ModeFormat> v;
    for (const auto& row : rows)
        if (keep(row))
            for (int setUp : kSetUps)
                v.push_back({row.mode, setUp});
    return v;
}

// Every number that draws, in table order.
std::vector<ModeFormat> DrawingNumbers() {
    return InEverySetUp(FxModes(), [](const FxModeEntry& e) { return e.Draws(); });
}

// The numbers whose model lists all-pixel calls.
std::vector<ModeFormat> AllPixelNumbers() {
    return InEverySetUp(Models(), [](const ModeModel& m) { return m.allPixels; });
}

class ReferencePerPath : public ::testing::TestWithParam<ModeFormat> {};

TEST_P(ReferencePerPath, RandomCalls) {
    const auto [mode, format] = GetParam();
    const ModeModel* m = FindModel(mode);
    ASSERT_NE(m, nullptr) << "mode " << mode << " draws but has no model in the reference registry";
    const bool rotates = FxModeFind(mode)->Rotates();
    ASSERT_EQ(m->walk == Walk::Rotated, rotates)
        << "mode " << mode << ": the model's walk and the table disagree";
    if (rotates)
        RandomRotations(*m, format);
    else {
        RandomSurfaces(*m, format);
        OneVectorRows(*m, format);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, ReferencePerPath, ::testing::ValuesIn(DrawingNumbers()), Name);

class ReferenceAllPixelsPerPath : public ::testing::TestWithParam<ModeFormat> {};

TEST_P(ReferenceAllPixelsPerPath, EveryPixelValue) {
    const auto [mode, format] = GetParam();
    EveryPixel(*FindModel(mode), format);
}

INSTANTIATE_TEST_SUITE_P(Modes, ReferenceAllPixelsPerPath, ::testing::ValuesIn(AllPixelNumbers()), Name);

// The registry names only numbers that draw, and rotates where the table does.
TEST(ReferenceRegistry, EveryModelIsADrawingNumberOfTheTable) {
    FxMode last = -1;
    for (const ModeModel& m : Models()) {
        EXPECT_GT(m.mode, last) << "the registry is in ascending order";
        last = m.mode;
        const FxModeEntry* e = FxModeFind(m.mode);
        ASSERT_NE(e, nullptr) << "model of mode " << m.mode << ", a number outside the mode table";
        EXPECT_TRUE(e->Draws()) << "model of mode " << m.mode << ", which draws nothing";
        EXPECT_EQ(m.walk == Walk::Rotated, e->Rotates()) << "mode " << m.mode;
    }
}

// The rules the models are written with, as the tests state them.
TEST(ReferenceRegistry, LevelNumberingAndTermsRules) {
    struct Row {
        FxMode mode;
        int level, effective;
    };
    for (const Row& r :
         {Row{14, 31, 31}, Row{31, -3, -3}, Row{34, 7, 7}, Row{36, 33, 33}, Row{51, 40, 40}, Row{30, 33, 16},
          Row{5, -3, -1}, Row{140, 33, 16}, Row{310, 65, 32}, Row{510, -1, 0}})
        EXPECT_EQ(EffectiveLevel(r.mode, r.level), r.effective) << r.mode << " " << r.level;
    for (FxMode m : {14, 31, 34, 35, 36, 51, 63, 64, 70, 77, 78, 79}) {
        EXPECT_EQ(RunsAs(m, 555), m * 10) << m;
        EXPECT_EQ(RunsAs(m, 565), m) << m;
        EXPECT_EQ(ArithmeticFormat(m, 565), 565) << m;
        EXPECT_EQ(ArithmeticFormat(m * 10, 565), 555) << m;
    }
    for (FxMode m : {0, 5, 12, 13, 20, 30, 32, 33, 37, 40, 50, 52, 60, 62, 140, 700})
        EXPECT_EQ(RunsAs(m, 555), m) << m;
    EXPECT_EQ(TermsLevel(5, 9), 5);
    EXPECT_EQ(TermsLevel(16, 9), 15);
    EXPECT_EQ(TermsLevel(17, 9), 9);
    EXPECT_EQ(TermsLevel(-1, 16), 15);
}

// The guards the sweeps rely on notice a changed pixel anywhere around the surface, and only there.
TEST(TestSupport, GuardsNoticeEveryPixelChangedOutsideTheSurface) {
    GuardedSurface s(3, 2, 565, 2);
    EXPECT_TRUE(s.GuardsIntact());
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            s.at(x, y) = GuardedSurface::kSentinel ^ 0xFFFF;
    EXPECT_TRUE(s.GuardsIntact());
    const int stride = 3 + 2 * GuardedSurface::kBorder + 2;
    for (int y = -GuardedSurface::kBorder; y < 2 + GuardedSurface::kBorder; ++y)
        for (int x = -GuardedSurface::kBorder; x < stride - GuardedSurface::kBorder; ++x) {
            if (x >= 0 && x < 3 && y >= 0 && y < 2) continue;
            std::uint16_t& p = (&s.at(0, 0))[y * stride + x];
            p ^= 1;
            EXPECT_FALSE(s.GuardsIntact()) << x << ", " << y;
            p ^= 1;
        }
    EXPECT_TRUE(s.GuardsIntact());
}

} // namespace
