// Test main of the effect library: `--fx-path=scalar|sse2|avx2|avx512` runs every test on that pixel-loop
// path (CTest registers the suites whose names end in PerPath once per path, the others once, without
// the option); a path the processor lacks skips the run.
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
        if (!fx::FxPathSupported(path)) GTEST_SKIP() << "path " << name_ << " not supported on this machine";
        ASSERT_EQ(fx::FxSetPath(path), fx::DD_OK);
    }

private:
    std::string name_;
};

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    std::string path;
    constexpr const char* kFlag = "--fx-path=";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], kFlag, std::strlen(kFlag)) == 0) path = argv[i] + std::strlen(kFlag);
    ::testing::AddGlobalTestEnvironment(new PathEnvironment(path));
    return RUN_ALL_TESTS();
}
