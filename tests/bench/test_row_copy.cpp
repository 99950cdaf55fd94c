// The three row copiers: byte-exact against a plain copy, the row split, the bottom-up walk, EMMS.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "bench/copy_methods.h"

namespace {

using bench::RECT;
using bench::RowCopier;

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define TEST_X86 1
#else
#define TEST_X86 0
#endif

struct Copier {
    const char* name;
    RowCopier copy;
};
const Copier kCopiers[] = {
    {"RowCopy_memcpy", bench::RowCopy_memcpy},
    {"RowCopy_fpucpy", bench::RowCopy_fpucpy},
    {"RowCopy_mmxcpy", bench::RowCopy_mmxcpy},
};

constexpr std::uint8_t kSentinel = 0xA5;

// 64-bit words that an inexact x87 round trip would change: the most negative integer, -1, the
// largest, values beyond 2^53, one, zero.
const std::uint64_t kHardWords[] = {0x8000000000000000u,
                                    0xFFFFFFFFFFFFFFFFu,
                                    0x7FFFFFFFFFFFFFFFu,
                                    0x0020000000000001u,
                                    0x7FF8000000000001u,
                                    1u,
                                    0u};

// Rows of 1..80 bytes (1 byte per pixel), destinations at all 16 alignments, three rows, with
// pitches that keep the upper rows aligned like the bottom one (112) or not (102). The
// destination starts 16 sentinel bytes into its buffer and is surrounded by sentinels.
TEST(RowCopiers, MatchAPlainCopyForEveryLengthAndAlignment) {
    constexpr int kRows = 3;
    std::mt19937 rng(7);
    for (const int pitch : {112, 102}) {
        const std::size_t size = static_cast<std::size_t>(pitch * kRows + 32);
        std::vector<std::uint8_t> source(size);
        for (auto& b : source)
            b = static_cast<std::uint8_t>(rng());
        std::memcpy(source.data() + 3, kHardWords, sizeof kHardWords); // hard words in the top row
        std::memcpy(source.data() + pitch * (kRows - 1) + 1, kHardWords, sizeof kHardWords);
        alignas(16) static std::uint8_t buffer[4096];
        for (const Copier& c : kCopiers)
            for (int length = 1; length <= 80; ++length)
                for (int align = 0; align < 16; ++align) {
                    std::fill(buffer, buffer + sizeof buffer, kSentinel);
                    std::uint8_t* dst = buffer + 16;
                    const int srcLeft = (align * 5 + 3) % 16;
                    const RECT s{srcLeft, 0, srcLeft + length, kRows};
                    const RECT d{align, 0, align + length, kRows};
                    c.copy(source.data(), pitch, dst, pitch, 1, 1, &s, &d);
                    std::vector<std::uint8_t> expected(buffer, buffer + sizeof buffer);
                    for (int y = 0; y < kRows; ++y)
                        std::memcpy(&expected[static_cast<std::size_t>(16 + y * pitch + align)],
                                    &source[static_cast<std::size_t>(y * pitch + srcLeft)],
                                    static_cast<std::size_t>(length));
                    for (std::size_t i = 0; i < sizeof buffer; ++i)
                        if (buffer[i] != expected[i]) {
                            ADD_FAILURE() << c.name << " pitch " << pitch << " length " << length
                                          << " alignment " << align << ": byte " << static_cast<long>(i) - 16
                                          << " from the destination start is 0x" << std::hex << int{buffer[i]}
                                          << ", expected 0x" << int{expected[i]};
                            return;
                        }
                }
    }
}

// 16-bit pixels through the two-byte path and two rectangles in one list.
TEST(RowCopiers, CopyEveryRectangleOfAList) {
    std::vector<std::uint16_t> src(40 * 8), dst(50 * 10, 0xEEEE);
    for (std::size_t i = 0; i < src.size(); ++i)
        src[i] = static_cast<std::uint16_t>(i * 2654435761u >> 7);
    const RECT s[2] = {{1, 2, 31, 6}, {0, 0, 5, 8}};
    const RECT d[2] = {{3, 1, 0, 0}, {44, 2, 0, 0}};
    for (const Copier& c : kCopiers) {
        std::fill(dst.begin(), dst.end(), 0xEEEE);
        c.copy(src.data(), 80, dst.data(), 100, 2, 2, s, d);
        std::vector<std::uint16_t> expected(dst.size(), 0xEEEE);
        for (int i = 0; i < 2; ++i)
            for (int y = 0; y < s[i].bottom - s[i].top; ++y)
                for (int x = 0; x < s[i].right - s[i].left; ++x)
                    expected[static_cast<std::size_t>((d[i].top + y) * 50 + d[i].left + x)] =
                        src[static_cast<std::size_t>((s[i].top + y) * 40 + s[i].left + x)];
        EXPECT_EQ(dst, expected) << c.name;
    }
}

TEST(RowCopySplit, ThresholdHeadBlocksAndTail) {
    struct Case {
        std::uintptr_t address;
        std::size_t rowBytes, blockBytes;
        bench::RowSplit expected;
    };
    const Case cases[] = {
        {16 * 40 + 6, 1280, 16, {true, 10, 79, 6}},
        {16 * 40 + 6, 1280, 8, {true, 10, 158, 6}},
        {16 * 40, 1280, 16, {true, 0, 80, 0}},
        {16 * 40 + 15, 46, 16, {true, 1, 2, 13}}, // 23 pixels of 2 bytes: wide
        {16 * 40 + 1, 46, 8, {true, 15, 3, 7}},
        {16 * 40 + 6, 44, 16, {false, 0, 0, 0}}, // 22 pixels: plain
        {16 * 40 + 6, 45, 8, {false, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const bench::RowSplit got = bench::RowCopySplit(c.address, c.rowBytes, c.blockBytes);
        EXPECT_EQ(got.wide, c.expected.wide) << c.address << " " << c.rowBytes;
        EXPECT_EQ(got.head, c.expected.head) << c.address << " " << c.rowBytes;
        EXPECT_EQ(got.blocks, c.expected.blocks) << c.address << " " << c.rowBytes;
        EXPECT_EQ(got.tail, c.expected.tail) << c.address << " " << c.rowBytes;
    }
}

// Copying a rectangle one row down within the same memory shows the row order: bottom row first
// moves the picture down intact, top row first would repeat the top row all the way down.
TEST(RowCopiers, WriteTheBottomRowFirst) {
    for (const int width : {30, 10}) { // 60-byte rows take the wide path, 20-byte rows the plain one
        for (const Copier& c : kCopiers) {
            std::vector<std::uint16_t> image(32 * 12);
            for (std::size_t i = 0; i < image.size(); ++i)
                image[i] = static_cast<std::uint16_t>(i);
            const std::vector<std::uint16_t> before = image;
            const RECT s{0, 0, width, 10};
            const RECT d{0, 1, width, 11};
            c.copy(image.data(), 64, image.data(), 64, 2, 1, &s, &d);
            for (int y = 1; y <= 10; ++y)
                for (int x = 0; x < width; ++x)
                    ASSERT_EQ(image[static_cast<std::size_t>(y * 32 + x)],
                              before[static_cast<std::size_t>((y - 1) * 32 + x)])
                        << c.name << " width " << width << " at (" << x << ", " << y << ")";
        }
    }
}

TEST(RowCopiers, EmptyRectanglesCopyNothing) {
    std::vector<std::uint8_t> src(64, 1), dst(64, 0);
    const RECT s[3] = {{0, 0, 4, 0}, {0, 0, 0, 4}, {2, 2, 2, 2}};
    const RECT d[3] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    for (const Copier& c : kCopiers) {
        c.copy(src.data(), 8, dst.data(), 8, 1, 3, s, d);
        EXPECT_EQ(dst, std::vector<std::uint8_t>(64, 0)) << c.name;
    }
}

#if TEST_X86
// After MMX instructions the x87 register stack is marked full until EMMS; a long double
// calculation then yields the invalid-operation NaN instead of its value.
long double X87Arithmetic() {
    volatile long double a = 1.25L;
    volatile long double b = a * 3.0L + 0.5L;
    return b;
}

TEST(RowCopyMmx, LeavesTheFloatingPointUnitUsable) {
    std::vector<std::uint8_t> src(256, 3), dst(256, 0);
    const RECT wide{0, 0, 100, 2};
    bench::RowCopy_mmxcpy(src.data(), 128, dst.data(), 128, 1, 1, &wide, &wide);
    EXPECT_EQ(X87Arithmetic(), 4.25L) << "after a wide row";

    // With no rectangle EMMS still runs: put the unit in MMX state first.
    __asm__ volatile("pxor %%mm0, %%mm0" ::: "mm0");
    bench::RowCopy_mmxcpy(src.data(), 128, dst.data(), 128, 1, 0, nullptr, nullptr);
    EXPECT_EQ(X87Arithmetic(), 4.25L) << "after count 0";
}
#endif

} // namespace
