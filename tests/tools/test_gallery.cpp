// The gallery program: the sheet it writes (a whole PNG of the promised size, every named mode
// drawn) and its refusals (no file left behind).
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fx/fx.h"
#include "gallery_layout.h"

namespace fs = std::filesystem;

namespace {

class GalleryTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("lumora_gallery_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Runs the program with `args` (each quoted); its exit status, -1 when it did not exit.
    static int Run(const std::vector<std::string>& args) {
        std::string command = std::string("'") + LUMORA_GALLERY + "'";
        for (const std::string& a : args) command += " '" + a + "'";
        command += " >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    fs::path dir_;
};

std::uint32_t BigEndian32(const unsigned char* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

TEST_F(GalleryTest, WritesAWholeSheetWithARowForEveryMode) {
    const fs::path out = dir_ / "gallery.png";
    ASSERT_EQ(Run({LUMORA_ASSETS_DIR, out.string()}), 0);

    // Signature, then the IHDR chunk: length 13, type, width, height, bit depth 8, colour type 2.
    std::ifstream in(out, std::ios::binary);
    std::vector<unsigned char> head(33);
    ASSERT_TRUE(in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size())));
    const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    ASSERT_TRUE(std::equal(signature, signature + 8, head.begin()));
    EXPECT_EQ(BigEndian32(&head[8]), 13u);
    EXPECT_EQ(std::string(head.begin() + 12, head.begin() + 16), "IHDR");
    const auto width = static_cast<int>(BigEndian32(&head[16]));
    const auto height = static_cast<int>(BigEndian32(&head[20]));
    EXPECT_EQ(head[24], 8);
    EXPECT_EQ(head[25], 2);

    EXPECT_EQ(width, gallery::kSheetWidth);
    // Whole rows only; at least two tiles (565, 555) for each named mode that draws, at most a row
    // each, plus one row per rotating mode (13, 14).
    int named = 0, rotationRows = 0;
    for (const fx::FxModeEntry& e : fx::FxModes()) {
        named += e.name && e.draws ? 1 : 0;
        rotationRows += e.name && e.draws && e.Has(fx::kFxModeRotates) ? 1 : 0;
    }
    const int rows = (height - gallery::SheetHeight(0)) / gallery::kCellHeight;
    EXPECT_EQ(gallery::SheetHeight(rows), height);
    EXPECT_GE(rows, (2 * named + gallery::kColumns - 1) / gallery::kColumns + rotationRows);
    EXPECT_LE(rows, named + rotationRows);

    // The file decodes completely to the size its header promises.
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = stbi_load(out.string().c_str(), &w, &h, &channels, 3);
    ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    // The first tile (mode 0, a plain copy) shows the sprite's colour-key blue at its centre-left
    // edge (the hull is narrow there), widened to full 255.
    const int x = gallery::kMargin + 40, y = gallery::kMargin + gallery::kHeaderHeight + gallery::kTile / 2 - 40;
    const stbi_uc* p = pixels + (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 3;
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[2], 255);
    stbi_image_free(pixels);
}

// Refusals: a usage error, a missing or incomplete assets folder, an output folder that does not
// exist. Each ends with a failure status and leaves no file.
TEST_F(GalleryTest, RefusesBadArgumentsAndLeavesNoFile) {
    const fs::path out = dir_ / "gallery.png";
    const fs::path onlyBack = dir_ / "only_back";
    fs::create_directories(onlyBack);
    fs::copy_file(fs::path(LUMORA_ASSETS_DIR) / "back.bmp", onlyBack / "back.bmp");
    const fs::path notAPicture = dir_ / "not_a_picture";
    fs::create_directories(notAPicture);
    fs::copy_file(fs::path(LUMORA_ASSETS_DIR) / "back.bmp", notAPicture / "back.bmp");
    std::ofstream(notAPicture / "ship04.bmp") << "BM but not a bitmap";

    struct Case {
        const char* what;
        std::vector<std::string> args;
        fs::path file;
    };
    const Case cases[] = {
        {"no arguments", {}, out},
        {"one argument", {LUMORA_ASSETS_DIR}, out},
        {"missing assets folder", {(dir_ / "nowhere").string(), out.string()}, out},
        {"sprite missing", {onlyBack.string(), out.string()}, out},
        {"sprite not a picture", {notAPicture.string(), out.string()}, out},
        {"output folder missing", {LUMORA_ASSETS_DIR, (dir_ / "no" / "gallery.png").string()}, dir_ / "no" / "gallery.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NE(Run(c.args), 0);
        EXPECT_FALSE(fs::exists(c.file));
    }
}

} // namespace
