// The five copy methods: lock retries, failures, rectangle checks, placement and stretching.
#include <gtest/gtest.h>

#include <random>

#include "bench_test_support.h"

namespace {

using namespace benchtest;

struct Method {
    const char* name;
    DDBltRectsFn fn;
    // Picks the tests a method takes part in. Locking methods refuse the whole list over one bad
    // rectangle, while driver methods make a call for each rectangle and go on after a failure.
    bool locks; // a locking method (else a driver method)
};
const Method kMethods[] = {
    {"DDBltRects_memcpy", DDBltRects_memcpy, true},    {"DDBltRects_fpucpy", DDBltRects_fpucpy, true},
    {"DDBltRects_mmxcpy", DDBltRects_mmxcpy, true},    {"DDBltRects_blt", DDBltRects_blt, false},
    {"DDBltRects_bltfast", DDBltRects_bltfast, false},
};

// The generator's output is fixed by the C++ standard, so a seed gives the same pixels in every
// run. Each value keeps its low 16 bits, one pixel.
void Fill(MemorySurface& s, std::uint32_t seed) {
    std::mt19937 rng(seed);
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            s.row(y)[x] = static_cast<std::uint16_t>(rng());
}

// Each case scripts what successive Lock and Restore calls return, then compares the result and
// the exact order of calls. The cases pin down three attempts per surface. An attempt is one Lock
// and, if the surface is lost, a Restore followed by a second Lock when the Restore succeeds.
TEST(DDBltRectsLocked, LockRetriesAndFailures) {
    const HRESULT LOST = DDERR_SURFACELOST, BUSY = DDERR_WASSTILLDRAWING, FAIL = DDERR_GENERIC;
    struct Case {
        const char* name;
        // Results are taken in call order; once a script runs out, calls succeed, as the plain
        // case with empty scripts shows.
        std::deque<HRESULT> dstLocks, dstRestores, srcLocks;
        // Makes the source Lock succeed but hand out no pixel pointer, so the method must still
        // unlock both surfaces before it fails.
        bool srcNullPixels;
        HRESULT expected;
        bool copied;
        Journal journal;
    };
    // The calls that follow a successful destination lock: the source is locked second and
    // released first.
    const Journal copy = {"src.Lock", "src.Unlock", "dst.Unlock"};
    // Takes head by value, so the shared tail can be appended to a copy and returned.
    auto with = [](Journal head, const Journal& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    // Attempts traced for two losses: Lock is lost, Restore works, Lock is lost again, which ends
    // attempt one; attempt two locks at once, giving Lock, Restore, Lock, Lock. When Restore
    // fails, no second Lock follows, and after three attempts the Restore's own error is returned,
    // not the loss. When the source cannot be locked, the destination must still be unlocked.
    const Case cases[] = {
        {"plain", {}, {}, {}, false, DD_OK, true, with({"dst.Lock"}, copy)},
        {"lost destination restored",
         {LOST},
         {},
         {},
         false,
         DD_OK,
         true,
         with({"dst.Lock", "dst.Restore", "dst.Lock"}, copy)},
        {"lost twice in one attempt, locked in the second",
         {LOST, LOST},
         {},
         {},
         false,
         DD_OK,
         true,
         with({"dst.Lock", "dst.Restore", "dst.Lock", "dst.Lock"}, copy)},
        {"busy twice, locked on the third attempt",
         {BUSY, BUSY},
         {},
         {},
         false,
         DD_OK,
         true,
         with({"dst.Lock", "dst.Lock", "dst.Lock"}, copy)},
        {"destination busy three times",
         {BUSY, BUSY, BUSY},
         {},
         {},
         false,
         BUSY,
         false,
         {"dst.Lock", "dst.Lock", "dst.Lock"}},
        {"destination lost and not restorable",
         {LOST, LOST, LOST},
         {FAIL, FAIL, FAIL},
         {},
         false,
         FAIL,
         false,
         {"dst.Lock", "dst.Restore", "dst.Lock", "dst.Restore", "dst.Lock", "dst.Restore"}},
        {"source lost, restored",
         {},
         {},
         {LOST},
         false,
         DD_OK,
         true,
         {"dst.Lock", "src.Lock", "src.Restore", "src.Lock", "src.Unlock", "dst.Unlock"}},
        {"source busy three times",
         {},
         {},
         {BUSY, BUSY, BUSY},
         false,
         BUSY,
         false,
         {"dst.Lock", "src.Lock", "src.Lock", "src.Lock", "dst.Unlock"}},
        {"source locked without memory",
         {},
         {},
         {},
         true,
         DDERR_GENERIC,
         false,
         {"dst.Lock", "src.Lock", "src.Unlock", "dst.Unlock"}},
    };
    for (const Case& c : cases) {
        Journal journal;
        // New surfaces and a new journal for each case keep pixels, scripts and calls of one case
        // out of the next.
        JournalingSurface src("src", &journal, 16, 16), dst("dst", &journal, 16, 16);
        Fill(src.inner(), 1);
        src.nullPixels = c.srcNullPixels;
        dst.lockScript = c.dstLocks;
        dst.restoreScript = c.dstRestores;
        src.lockScript = c.srcLocks;
        // Serves as source and destination, so pixels keep their coordinates and the first one
        // copied is column 2 of row 3.
        const RECT r{2, 3, 10, 9};
        EXPECT_EQ(DDBltRectsLocked(&src, &dst, 1, &r, &r, RowCopy_memcpy), c.expected) << c.name;
        EXPECT_EQ(journal, c.journal) << c.name;
        EXPECT_FALSE(src.inner().locked() || dst.inner().locked()) << c.name;
        // An untouched destination pixel reads 0, so the failing cases must leave it 0.
        EXPECT_EQ(dst.inner().row(3)[2], c.copied ? src.inner().row(3)[2] : 0) << c.name;
    }
}

// Rectangles that do not fit are refused before any row is copied; both surfaces end unlocked.
TEST(DDBltRectsLocked, RefusesRectanglesOutsideTheSurfaces) {
    struct Case {
        const char* name;
        RECT s, d;
    };
    // Only left and top of a destination count, so right and bottom stay 0; the size comes from
    // the source. With a 16 x 16 surface, left 9 plus width 8 ends at 17, one column too far, and
    // top 13 plus height 4 ends at 17 as well.
    const Case cases[] = {
        {"source beyond the right edge", {10, 0, 17, 4}, {0, 0, 0, 0}},
        {"source beyond the bottom", {0, 10, 4, 17}, {0, 0, 0, 0}},
        {"negative source left", {-1, 0, 4, 4}, {0, 0, 0, 0}},
        {"inverted source", {6, 0, 4, 4}, {0, 0, 0, 0}},
        {"destination without room to the right", {0, 0, 8, 4}, {9, 0, 0, 0}},
        {"destination without room below", {0, 0, 8, 4}, {0, 13, 0, 0}},
        {"negative destination top", {0, 0, 8, 4}, {0, -1, 0, 0}},
    };
    for (const Method& m : kMethods) {
        // Driver methods would copy the good rectangle and carry on, so the check for an untouched
        // destination does not apply to them.
        if (!m.locks) continue;
        for (const Case& c : cases) {
            Journal journal;
            JournalingSurface src("src", &journal), dst("dst", &journal);
            Fill(src.inner(), 2);
            const RECT good{0, 0, 4, 4};
            // The good rectangle comes first on purpose: a method that checked each rectangle just
            // before copying it would already have written pixels when it met the bad one.
            const RECT s[2] = {good, c.s}, d[2] = {good, c.d};
            EXPECT_EQ(m.fn(&src, &dst, 2, s, d), DDERR_INVALIDRECT) << m.name << ": " << c.name;
            EXPECT_FALSE(src.inner().locked() || dst.inner().locked()) << m.name << ": " << c.name;
            EXPECT_EQ(dst.inner().row(0)[0], 0) << m.name << ": " << c.name << " copied the first rectangle";
        }
    }
}

// Null rectangle arrays must not be read when the count is 0. Locking methods still lock and
// unlock both surfaces, while driver methods make no surface call.
TEST(CopyMethods, CountZero) {
    for (const Method& m : kMethods) {
        Journal journal;
        JournalingSurface src("src", &journal), dst("dst", &journal);
        EXPECT_EQ(m.fn(&src, &dst, 0, nullptr, nullptr), DD_OK) << m.name;
        const Journal expected =
            m.locks ? Journal{"dst.Lock", "src.Lock", "src.Unlock", "dst.Unlock"} : Journal{};
        EXPECT_EQ(journal, expected) << m.name;
    }
}

// A 64 x 64 source rectangle to (100, 100, 300, 300): unscaled at (100, 100), except Blt, which
// stretches it to 200 x 200 (nearest neighbour: destination offset i takes source i x 64 / 200).
TEST(CopyMethods, PlaceOrStretchTheSourceRectangle) {
    auto src = MemorySurface::Create(96, 80);
    Fill(*src, 3);
    // The source rectangle starts away from the corner, so a method that ignored its left or top
    // would copy the wrong pixels.
    const RECT s{16, 8, 80, 72}, d{100, 100, 300, 300};
    for (const Method& m : kMethods) {
        auto dst = MemorySurface::Create(640, 480);
        ASSERT_EQ(m.fn(src.get(), dst.get(), 1, &s, &d), DD_OK) << m.name;
        const bool stretched = m.fn == DDBltRects_blt;
        const int size = stretched ? 200 : 64;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                // Pixels outside the square must still be 0, which catches a copy that is too
                // large or misplaced.
                const bool inside = x >= 100 && x < 100 + size && y >= 100 && y < 100 + size;
                std::uint16_t expected = 0;
                if (inside) {
                    // Integer division rounds down: offset 3 gives 192 / 200 = 0, offset 4 gives
                    // 256 / 200 = 1, and the last offset, 199, gives 63, the last source column.
                    const int sx = stretched ? (x - 100) * 64 / 200 : x - 100;
                    const int sy = stretched ? (y - 100) * 64 / 200 : y - 100;
                    expected = src->row(s.top + sy)[s.left + sx];
                }
                // ASSERT ends the test at the first wrong pixel, where EXPECT could report up to
                // 307,200 of them for one method.
                ASSERT_EQ(dst->row(y)[x], expected) << m.name << " at (" << x << ", " << y << ")";
            }
    }
}

TEST(DriverMethods, FlagsAndBltFx) {
    Journal journal;
    JournalingSurface src("src", &journal), dst("dst", &journal);
    const RECT r[2] = {{0, 0, 4, 4}, {4, 4, 8, 8}};
    ASSERT_EQ(DDBltRects_blt(&src, &dst, 2, r, r), DD_OK);
    // Stops here if the count is off, since the next lines index into the list.
    ASSERT_EQ(dst.bltFxs.size(), 2u);
    EXPECT_EQ(dst.bltFxs[0].dwSize, kBltFxSize);
    EXPECT_EQ(dst.bltFxs[0].dwROP, SRCCOPY);
    ASSERT_EQ(DDBltRects_bltfast(&src, &dst, 2, r, r), DD_OK);
    // Both methods add to the same list in call order: two entries from Blt, then two from
    // BltFast, one per rectangle.
    EXPECT_EQ(dst.bltFlags,
              (std::vector<std::uint32_t>{0x00020200u, 0x00020200u, DDBLTFAST_WAIT, DDBLTFAST_WAIT}));
}

// A failure early in the list goes on to the later rectangles and is what the method returns,
// also when the last call succeeds.
TEST(DriverMethods, AnEarlierFailureIsNotHiddenByALaterSuccess) {
    for (const Method& m : kMethods) {
        if (m.locks) continue;
        auto src = MemorySurface::Create(16, 16);
        auto dst = MemorySurface::Create(16, 16);
        Fill(*src, 4);
        const RECT s[2] = {{0, 0, 20, 4}, {0, 0, 4, 4}}; // the first is wider than the source
        // The second pair is 4 x 4 on both sides, so the stretching method and the unscaled one
        // must give the same pixels.
        const RECT d[2] = {{0, 0, 20, 4}, {8, 8, 12, 12}};
        EXPECT_EQ(m.fn(src.get(), dst.get(), 2, s, d), DDERR_INVALIDRECT) << m.name;
        // Destination (9, 9) lies one pixel right and down from the corner (8, 8), so it must hold
        // source pixel (1, 1) if the second rectangle was still copied.
        EXPECT_EQ(dst->row(9)[9], src->row(1)[1]) << m.name << " stopped at the failure";
    }
}

} // namespace
