// Test helpers for the demo: a fresh DemoState and headless platform per test, run in a scratch
// working directory that holds the pictures the test asks for.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "demo_state.h"
#include "platform/headless.h"

namespace demotest {

namespace fs = std::filesystem;
using namespace platform;
using namespace demo;

// Back to the state of program start: every field zero.
inline void ResetDemoState() {
    std::destroy_at(&demoState);
    std::construct_at(&demoState);
}

class DemoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        HeadlessReset();
        ResetDemoState();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        dir_ = fs::temp_directory_path() / ("lumora_demo_" + std::to_string(::getpid()) + "_" + name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        previous_ = fs::current_path();
        fs::current_path(dir_);
    }
    void TearDown() override {
        HeadlessReset(); // frees every object the state points at
        ResetDemoState();
        fs::current_path(previous_);
        fs::remove_all(dir_);
    }

    // Copies the pictures from assets/ into the working directory.
    void Pictures(bool back = true, bool ship = true) {
        const fs::path assets = LUMORA_ASSETS_DIR;
        if (back) fs::copy_file(assets / "back.bmp", dir_ / "back.bmp");
        if (ship) fs::copy_file(assets / "ship04.bmp", dir_ / "ship04.bmp");
    }

    const fs::path& dir() const { return dir_; }

  private:
    fs::path dir_;
    fs::path previous_;
};

// Message-box texts of the start-up failures.
inline std::string FailText(int code) {
    return "DirectDraw Init Failed. Error(" + std::to_string(code) + ") ";
}

} // namespace demotest
