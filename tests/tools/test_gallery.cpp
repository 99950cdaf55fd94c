// The gallery program: the sheet it writes (a whole PNG of the promised size, every named mode
// drawn), its refusals (no file left behind), and outputs it cannot complete (a previous file
// stays as it was, no temporary file is left).
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fx/fx.h"
#include "gallery_layout.h"

namespace fs = std::filesystem;

namespace {

class GalleryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("lumora_gallery_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    struct Outcome {
        int status;        // the exit status, -1 when the program did not exit
        std::string error; // what it wrote to stderr
    };
    // Runs the program with `args`, its standard output thrown away. With `fileLimit` its file
    // size limit is that many bytes: a write past it fails (EFBIG) for every user, root included,
    // and raises SIGXFSZ, left at its default (ending the process) for the program to deal with.
    static Outcome Launch(const std::vector<std::string>& args, rlim_t fileLimit = RLIM_INFINITY) {
        std::vector<std::string> words{LUMORA_GALLERY};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        int errorPipe[2];
        if (::pipe(errorPipe) != 0) return {-1, "no pipe"};
        const pid_t child = ::fork();
        if (child == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(errorPipe[1], 2);
            ::close(errorPipe[0]);
            ::close(errorPipe[1]);
            if (fileLimit != RLIM_INFINITY) {
                rlimit limit{};
                ::getrlimit(RLIMIT_FSIZE, &limit);
                limit.rlim_cur = fileLimit;
                ::setrlimit(RLIMIT_FSIZE, &limit);
                std::signal(SIGXFSZ, SIG_DFL);
            }
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(errorPipe[1]);
        Outcome outcome{-1, {}};
        char buffer[512];
        for (ssize_t n; (n = ::read(errorPipe[0], buffer, sizeof buffer)) > 0;)
            outcome.error.append(buffer, static_cast<std::size_t>(n));
        ::close(errorPipe[0]);
        int status = 0;
        if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status))
            outcome.status = WEXITSTATUS(status);
        return outcome;
    }
    // Runs the program with `args`; its exit status, -1 when it did not exit.
    static int Run(const std::vector<std::string>& args) { return Launch(args).status; }
    fs::path dir_;
};

std::string Contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Everything under `folder`: each file's path (relative) with its bytes, each folder's with "/".
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder))
        entries[fs::relative(e.path(), folder).string()] = e.is_directory() ? "/" : Contents(e.path());
    return entries;
}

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
        named += e.name && e.Draws() ? 1 : 0;
        rotationRows += e.name && e.Draws() && e.Rotates() ? 1 : 0;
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
    const int x = gallery::kMargin + 40,
              y = gallery::kMargin + gallery::kHeaderHeight + gallery::kTile / 2 - 40;
    const stbi_uc* p =
        pixels +
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 3;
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
        {"output folder missing",
         {LUMORA_ASSETS_DIR, (dir_ / "no" / "gallery.png").string()},
         dir_ / "no" / "gallery.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NE(Run(c.args), 0);
        EXPECT_FALSE(fs::exists(c.file));
    }
}

// A previous file at the output is replaced by the whole new sheet; nothing else is left beside it.
TEST_F(GalleryTest, ReplacesAPreviousFileWithTheWholeSheet) {
    const fs::path out = dir_ / "gallery.png";
    std::ofstream(out, std::ios::binary) << "an older sheet";
    ASSERT_EQ(Run({LUMORA_ASSETS_DIR, out.string()}), 0);
    EXPECT_EQ(Snapshot(dir_).size(), 1u);
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = stbi_load(out.string().c_str(), &w, &h, &channels, 3);
    ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
    EXPECT_EQ(w, gallery::kSheetWidth);
    stbi_image_free(pixels);
}

// Outputs that cannot be completed, each refusing every user, root included: the write stops at
// the file size limit part of the way through the sheet (over a previous PNG, or where there was
// none), a regular file where the output folder should be, a folder in the place of the output
// (the rename onto it fails). Each ends with status 1 and its message, and leaves the output's
// folder exactly as it was: a previous file byte for byte, no temporary file.
TEST_F(GalleryTest, AnOutputThatCannotBeCompletedLeavesWhatWasThere) {
    enum class Before { Nothing, PreviousSheet, FileAsFolder, FolderAsOutput };
    struct Case {
        const char* what;
        Before before;
        rlim_t fileLimit;
        const char* message; // followed by the output's path
        const char* reason;  // after the path, when the message gives one
    };
    const Case cases[] = {
        {"the write stops at the file size limit, over a previous sheet", Before::PreviousSheet, 64 * 1024,
         "cannot write ", std::strerror(EFBIG)},
        {"the write stops at the file size limit, nothing before", Before::Nothing, 64 * 1024,
         "cannot write ", std::strerror(EFBIG)},
        {"a regular file where the folder should be", Before::FileAsFolder, RLIM_INFINITY, "cannot create ",
         nullptr},
        {"a folder in the place of the output", Before::FolderAsOutput, RLIM_INFINITY, "cannot create ",
         nullptr},
    };
    // An older sheet: a PNG signature and different bytes from anything the program draws.
    const std::string previous = std::string("\x89PNG\r\n\x1A\n", 8) + std::string(100000, 'o');
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = dir_ / std::to_string(n++);
        fs::create_directories(folder);
        fs::path out = folder / "gallery.png";
        switch (c.before) {
        case Before::Nothing:
            break;
        case Before::PreviousSheet:
            std::ofstream(out, std::ios::binary) << previous;
            break;
        case Before::FileAsFolder:
            std::ofstream(folder / "a file") << "not a folder";
            out = folder / "a file" / "gallery.png";
            break;
        case Before::FolderAsOutput:
            fs::create_directories(out);
            std::ofstream(out / "kept") << "kept";
            break;
        }
        const auto before = Snapshot(folder);
        const Outcome outcome = Launch({LUMORA_ASSETS_DIR, out.string()}, c.fileLimit);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.error, "lumora_gallery: " + std::string(c.message) + out.string() +
                                     (c.reason ? std::string(": ") + c.reason : std::string()) + "\n");
        EXPECT_EQ(Snapshot(folder), before);
    }
}

} // namespace
