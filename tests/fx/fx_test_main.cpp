// Test main of the effect library: `--fx-path=<name>` (a path of fx/fx_paths.h) runs every test on that
// pixel-loop path (CTest registers the suites whose names end in PerPath once per path the target
// builds, the others once, without the option); a path the processor lacks skips the run, and CTest
// reports its tests as skipped.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fx/fx.h"

namespace {

class PathEnvironment : public ::testing::Environment {
  public:
    explicit PathEnvironment(std::string name) : name_(std::move(name)) {}
    void SetUp() override {
        if (name_.empty()) return;
        const fx::FxPath* named = nullptr;
        for (const fx::FxPath& p : fx::kFxPaths)
            if (name_ == fx::FxPathName(p)) named = &p;
        if (!named) FAIL() << "unknown pixel-loop path " << name_;
        const fx::FxPath path = *named;
        // GoogleTest counts the tests of a run skipped here as passed; CTest finds this line
        // (SKIP_REGULAR_EXPRESSION in tests/fx/CMakeLists.txt) and reports them as skipped.
        if (!fx::FxPathSupported(path))
            GTEST_SKIP() << "pixel-loop path " << name_ << " is not on this processor: skipped";
        ASSERT_EQ(fx::FxSetPath(path), fx::DD_OK);
    }

  private:
    std::string name_;
};

fx::FxPath startingPath = fx::FxPath::Scalar;

} // namespace

namespace fxtest {
// The path the library chose for itself on first use, before any test or option changed it.
fx::FxPath StartingPath() {
    return startingPath;
}
} // namespace fxtest

int main(int argc, char** argv) {
    startingPath = fx::FxGetPath();
    ::testing::InitGoogleTest(&argc, argv);
    std::string path;
    constexpr const char* kFlag = "--fx-path=";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], kFlag, std::strlen(kFlag)) == 0) path = argv[i] + std::strlen(kFlag);
    ::testing::AddGlobalTestEnvironment(new PathEnvironment(path));
    return RUN_ALL_TESTS();
}
