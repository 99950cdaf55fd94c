// The BMP reader on its own: bit fields in any contiguous masks, what hostile files cost (nothing
// allocated or decoded before a refusal, a run-length picture held at one byte a pixel), and the
// same 16-bit pixels as SDL's BMP loader on every file both read (the committed corpus and
// mutations of it).
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "bmp/bmp.h"

namespace {

void Put16(std::vector<std::uint8_t>& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    Put16(b, v & 0xFFFFu);
    Put16(b, v >> 16);
}

// A bottom-up BI_BITFIELDS file of `words` (top row first), with a 40-byte header and the three
// masks after it.
std::vector<std::uint8_t> BitFieldsFile(int bits, int width, int height,
                                        const std::vector<std::uint32_t>& words, std::uint32_t red,
                                        std::uint32_t green, std::uint32_t blue) {
    const std::uint32_t stride = static_cast<std::uint32_t>((width * bits + 31) / 32 * 4);
    std::vector<std::uint8_t> b{'B', 'M'};
    Put32(b, 66 + stride * static_cast<std::uint32_t>(height));
    Put32(b, 0);
    Put32(b, 66);
    Put32(b, 40);
    Put32(b, static_cast<std::uint32_t>(width));
    Put32(b, static_cast<std::uint32_t>(height));
    Put16(b, 1);
    Put16(b, static_cast<std::uint32_t>(bits));
    Put32(b, 3);
    for (int i = 0; i < 5; ++i)
        Put32(b, 0);
    Put32(b, red);
    Put32(b, green);
    Put32(b, blue);
    for (int y = height - 1; y >= 0; --y) {
        const std::size_t start = b.size();
        for (int x = 0; x < width; ++x) {
            const std::uint32_t w = words[static_cast<std::size_t>(y * width + x)];
            if (bits == 16)
                Put16(b, w);
            else
                Put32(b, w);
        }
        while (b.size() - start < stride)
            b.push_back(0);
    }
    return b;
}

std::vector<std::uint8_t> ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A channel of `bits` bits holding v, as 8 bits: scaled to 0..255 and rounded down.
std::uint32_t Scaled(std::uint32_t v, int bits) {
    return v * 255u / ((1u << bits) - 1u);
}

// Masks of contiguous bits in any place and order decode, each channel scaled from its width
// (a channel over 8 bits keeps its top 8); empty, broken, overlapping masks or masks outside the
// pixel are no layout.
TEST(BmpBitFields, ContiguousMasksOfAnyWidthDecode) {
    struct Case {
        const char* what;
        int bits;
        std::uint32_t red, green, blue;
        std::uint32_t word;     // one pixel
        std::uint32_t expected; // 0x00RRGGBB
    } cases[] = {
        // g/rgb32bf.bmp's masks: red the top byte, green bits 4-11, blue bits 16-23.
        {"rgb32bf", 32, 0xFF000000, 0x00000FF0, 0x00FF0000, 0x12345670, 0x126734},
        {"5-6-5", 16, 0xF800, 0x07E0, 0x001F, 0x8410,
         Scaled(16, 5) << 16 | Scaled(32, 6) << 8 | Scaled(16, 5)},
        {"4-4-4 low", 16, 0x0F00, 0x00F0, 0x000F, 0x0A5F, 0xAA55FF},
        {"3-3-2", 16, 0xE0, 0x1C, 0x03, 0xB6, Scaled(5, 3) << 16 | Scaled(5, 3) << 8 | Scaled(2, 2)},
        {"1-bit channels", 32, 0x4, 0x2, 0x1, 0x5, 0xFF00FF},
        {"10-10-10 keeps the top 8", 32, 0x3FF00000, 0xFFC00, 0x3FF, 0x3FF << 20 | 0x201 << 10 | 0x003,
         0xFF8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bmp::Picture p;
        bmp::DecodeCost cost;
        ASSERT_EQ(bmp::Decode(BitFieldsFile(c.bits, 1, 1, {c.word}, c.red, c.green, c.blue), 1, p, &cost),
                  bmp::Refusal::None);
        EXPECT_EQ(p.At(0, 0), c.expected);
        EXPECT_EQ(cost.bytesAllocated, 0u); // direct colours stay in the file's bytes
    }
    const struct Bad {
        const char* what;
        int bits;
        std::uint32_t red, green, blue;
    } bad[] = {
        {"a zero mask", 16, 0xF800, 0, 0x1F},
        {"not contiguous", 16, 0xF801, 0x07C0, 0x001E},
        {"overlapping", 32, 0xFF0000, 0xFFFF00, 0xFF},
        {"outside the 16-bit pixel", 16, 0x3E0000, 0x07E0, 0x001F},
    };
    for (const Bad& c : bad) {
        SCOPED_TRACE(c.what);
        bmp::Picture p;
        EXPECT_EQ(bmp::Decode(BitFieldsFile(c.bits, 1, 1, {0}, c.red, c.green, c.blue), 1, p),
                  bmp::Refusal::UnknownLayout);
        EXPECT_TRUE(p.empty());
    }
}

// Files of a few bytes that claim pictures far over the limit, or whose run-length codes name
// half a billion pixels, are refused from their headers and codes, for the reason they have, with
// nothing allocated and no pixel decoded.
TEST(BmpLimits, HostileFilesAreRefusedBeforeAnythingIsAllocated) {
    const std::filesystem::path seeds = LUMORA_BMP_SEEDS_DIR;
    std::vector<std::uint8_t> longRuns;
    {
        // A 5 x 3 8-bit picture whose codes are 2 million runs of 255 pixels, then the end.
        const std::uint32_t offset = 14 + 40 + 8;
        longRuns = {'B', 'M'};
        Put32(longRuns, 0);
        Put32(longRuns, 0);
        Put32(longRuns, offset);
        Put32(longRuns, 40);
        Put32(longRuns, 5);
        Put32(longRuns, 3);
        Put16(longRuns, 1);
        Put16(longRuns, 8);
        Put32(longRuns, 1);
        for (int i = 0; i < 3; ++i)
            Put32(longRuns, 0);
        Put32(longRuns, 2);
        Put32(longRuns, 0);
        Put32(longRuns, 0x0000FF);
        Put32(longRuns, 0x00FF00);
        for (int i = 0; i < (1 << 21); ++i) {
            longRuns.push_back(255);
            longRuns.push_back(1);
        }
        longRuns.push_back(0);
        longRuns.push_back(1);
    }
    const struct Case {
        std::vector<std::uint8_t> file;
        std::int64_t limit;
        bmp::Refusal reason;
    } cases[] = {
        {ReadAll(seeds / "bad_regress_rle4_4096x4096.bmp"), 640 * 480, bmp::Refusal::OverLimit},
        {ReadAll(seeds / "bad_regress_rle8_32768x512.bmp"), 256 * 256, bmp::Refusal::OverLimit},
        {ReadAll(seeds / "bad_enormous_rle4.bmp"), std::int64_t{1} << 24, bmp::Refusal::OverLimit},
        {ReadAll(seeds / "bad_enormous_width.bmp"), std::int64_t{1} << 24, bmp::Refusal::BadSize},
        {ReadAll(seeds / "bad_enormous_32bpp.bmp"), std::int64_t{1} << 30, bmp::Refusal::PixelsPastEnd},
        {ReadAll(seeds / "bad_rle8_without_end.bmp"), std::int64_t{1} << 24, bmp::Refusal::RunsWithoutEnd},
        {longRuns, std::int64_t{1} << 24, bmp::Refusal::RunsPastPicture},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(bmp::RefusalText(c.reason));
        ASSERT_FALSE(c.file.empty());
        bmp::Picture p;
        bmp::DecodeCost cost{1, 1};
        EXPECT_EQ(bmp::Decode(c.file, c.limit, p, &cost), c.reason);
        EXPECT_EQ(cost.bytesAllocated, 0u);
        EXPECT_EQ(cost.pixelsDecoded, 0);
        EXPECT_TRUE(p.empty());
    }
}

// 120 bytes of RLE4 claiming 4096 x 4096 at the default limit: held at one byte a pixel (its
// indices), half of what the picture's own 16-bit surface takes; the codes' pixels only are
// decoded, and drawing it into a 16-bit surface decodes one row at a time.
TEST(BmpLimits, ARunLengthPictureIsHeldAtOneBytePerPixel) {
    const std::vector<std::uint8_t> file =
        ReadAll(std::filesystem::path(LUMORA_BMP_SEEDS_DIR) / "bad_regress_rle4_4096x4096.bmp");
    ASSERT_LT(file.size(), 200u);
    bmp::Picture p;
    bmp::DecodeCost cost;
    ASSERT_EQ(bmp::Decode(file, std::int64_t{1} << 24, p, &cost), bmp::Refusal::None);
    ASSERT_EQ(p.width(), 4096);
    ASSERT_EQ(p.height(), 4096);
    EXPECT_EQ(cost.bytesAllocated, std::size_t{4096} * 4096);
    EXPECT_LT(cost.pixelsDecoded, std::int64_t{4096 + bmp::kRleSlackPerRow} * 4096);
    EXPECT_EQ(p.StorageBytes(), cost.bytesAllocated); // the codes are not kept
}

// Every file SDL's loader and this reader both read gives the same 16-bit pixels in 565 and 555
// (the committed corpus, then mutations of it: up to four bytes changed; pictures of up to 256 x 256
// pixels, as the loader's fuzzer takes them). SDL widens some
// channels otherwise in their low bits, which no 16-bit pixel keeps.
TEST(BmpAgainstSdl, FilesBothReadGiveTheSameDisplayPixels) {
    std::vector<std::vector<std::uint8_t>> files;
    for (const auto& e : std::filesystem::directory_iterator(LUMORA_BMP_SEEDS_DIR))
        files.push_back(ReadAll(e.path()));
    ASSERT_GT(files.size(), 100u);
    std::mt19937 random(21);
    int both = 0;
    for (int i = 0; i < static_cast<int>(files.size()) + 20000; ++i) {
        std::vector<std::uint8_t> file = files[static_cast<std::size_t>(i) % files.size()];
        if (i >= static_cast<int>(files.size()) && !file.empty())
            for (std::uint32_t k = 0, n = 1 + random() % 4; k < n; ++k)
                file[random() % file.size()] = static_cast<std::uint8_t>(random());
        bmp::Picture p;
        if (bmp::Decode(file, 256 * 256, p) != bmp::Refusal::None) continue;
        SDL_Surface* loaded =
            SDL_LoadBMP_RW(SDL_RWFromConstMem(file.data(), static_cast<int>(file.size())), 1);
        SDL_Surface* rgb = loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB888, 0) : nullptr;
        if (loaded) SDL_FreeSurface(loaded);
        if (!rgb) continue; // masks SDL does not read
        ++both;
        ASSERT_EQ(rgb->w, p.width()) << "file " << i;
        ASSERT_EQ(rgb->h, p.height()) << "file " << i;
        std::vector<std::uint32_t> row(static_cast<std::size_t>(p.width()));
        for (int y = 0; y < rgb->h; ++y) {
            p.Row(y, row.data());
            const auto* theirs = reinterpret_cast<const std::uint32_t*>(
                static_cast<const std::uint8_t*>(rgb->pixels) + static_cast<std::ptrdiff_t>(y) * rgb->pitch);
            for (int x = 0; x < rgb->w; ++x)
                for (int format : {565, 555})
                    ASSERT_EQ(bmp::Pack16(theirs[x] & 0xFFFFFFu, format),
                              bmp::Pack16(row[static_cast<std::size_t>(x)], format))
                        << "file " << i << " at (" << x << ", " << y << ") in " << format;
        }
        SDL_FreeSurface(rgb);
    }
    EXPECT_GT(both, 1000);
}

} // namespace
