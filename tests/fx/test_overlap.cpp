// Source and destination in one memory. Every mode draws what it draws from a copy of the source:
// the model is the reference registry run on a copy of the source view taken before the call. On
// every path, in every set-up, through views and through the classic interface (two surfaces over
// the same pixels: one MemorySurface as both would be locked twice). A rotation whose reach shares
// memory with what it draws is refused, as are rows that no order can draw (one side upside down,
// or rows over each other), which only a surface of the caller's own can describe. Every pixel of
// the memory is compared, inside and outside both views.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "forwarding_surface.h"
#include "fx/view.h"
#include "fx_reference.h"

namespace {

using namespace fxref;

// A rectangle of one memory as a view or surface sees it, in pixels: the top-left pixel's offset,
// the size and the pitch (negative: the rows seen from the bottom; under the width: rows over
// each other).
struct Side {
    int at, width, height, pitch;
    std::ptrdiff_t Pixel(int x, int y) const { return at + static_cast<std::ptrdiff_t>(y) * pitch + x; }
    std::ptrdiff_t Lowest() const { return std::min(Pixel(0, 0), Pixel(0, height - 1)); }
    std::ptrdiff_t End() const { return std::max(Pixel(width, 0), Pixel(width, height - 1)); }
};

// What a case must do where it is not the model's picture.
enum class Expect : std::uint8_t {
    Draws,   // the model's picture
    Refused, // rows no order can draw: refused, nothing drawn
    ByReach, // rotation: refused when the model's reach shares a byte with what it draws, else drawn
};

struct Layout {
    const char* name;
    Side src, dst;
    RECT rect;
    int x, y;
    Expect expect = Expect::Draws;
};

// One view over `w` × `h` pixels of pitch `pitch` at offset 0, seen by both sides; the rectangle
// drawn (dx, dy) away from where it is read.
Layout Shifted(const char* name, int w, int h, int pitch, RECT r, int dx, int dy) {
    const Side v{0, w, h, pitch};
    return {name, v, v, r, static_cast<int>(r.left) + dx, static_cast<int>(r.top) + dy};
}

// Rows wider than a chunk of the copy aside (three chunks), narrow rows with odd widths and
// vector tails, and a framebuffer without padding scrolled in place.
const Layout kShiftedRows[] = {
    Shifted("wide, one pixel right", 1040, 5, 1043, {4, 1, 1034, 4}, 1, 0),
    Shifted("wide, one pixel left", 1040, 5, 1043, {4, 1, 1034, 4}, -1, 0),
    Shifted("wide, one row down", 1040, 5, 1043, {4, 1, 1034, 4}, 0, 1),
    Shifted("wide, one row up", 1040, 5, 1043, {4, 1, 1034, 4}, 0, -1),
    Shifted("wide, onto itself", 1040, 5, 1043, {4, 1, 1034, 4}, 0, 0),
    Shifted("narrow, one pixel right", 48, 8, 51, {5, 2, 42, 6}, 1, 0),
    Shifted("narrow, one pixel left", 48, 8, 51, {5, 2, 42, 6}, -1, 0),
    Shifted("narrow, one row down", 48, 8, 51, {5, 2, 42, 6}, 0, 1),
    Shifted("narrow, one row up", 48, 8, 51, {5, 2, 42, 6}, 0, -1),
    Shifted("narrow, onto itself", 48, 8, 51, {5, 2, 42, 6}, 0, 0),
    Shifted("narrow, a row down and a pixel right", 48, 8, 51, {5, 2, 42, 6}, 1, 1),
    Shifted("narrow, a row up and a pixel left", 48, 8, 51, {5, 2, 42, 6}, -1, -1),
    Shifted("narrow, a row down and a pixel left", 48, 8, 51, {5, 2, 42, 6}, -1, 1),
    Shifted("narrow, a row up and a pixel right", 48, 8, 51, {5, 2, 42, 6}, 1, -1),
    Shifted("framebuffer scrolled up a row", 64, 6, 64, {0, 1, 64, 6}, 0, -1),
    Shifted("framebuffer scrolled down a row", 64, 6, 64, {0, 0, 64, 5}, 0, 1),
    Shifted("framebuffer scrolled left", 64, 6, 64, {1, 0, 64, 6}, -1, 0),
    Shifted("framebuffer scrolled right", 64, 6, 64, {0, 0, 63, 6}, 1, 0),
    Shifted("framebuffer, rows ending where the next begins", 64, 6, 64, {1, 0, 64, 5}, -1, 1),
};

// Two views of one memory with other pitches: the rows' distance changes from row to row, so rows
// drawn in place, from a copy and straight meet in one call, with the distance changing sign.
const Layout kOtherPitches[] = {
    {"pitches 50 and 54, same start", {0, 46, 12, 50}, {0, 46, 12, 54}, {2, 0, 42, 12}, 2, 0},
    {"pitches 50 and 54, destination 20 before", {20, 46, 12, 50}, {0, 46, 12, 54}, {2, 0, 42, 12}, 2, 0},
    {"pitches 54 and 50, destination 20 after", {0, 46, 12, 54}, {20, 46, 12, 50}, {2, 0, 42, 12}, 2, 0},
    {"pitches 54 and 50, destination 60 after", {0, 46, 12, 54}, {60, 46, 12, 50}, {2, 0, 42, 12}, 2, 0},
};

// Surfaces of the caller's own (the classic interface only).
const Layout kBentRows[] = {
    {"both sides upside down, a row apart", {8 * 50, 46, 9, -50}, {9 * 50, 46, 9, -50}, {2, 0, 42, 9}, 3, 0},
    {"the source upside down over the destination",
     {8 * 50, 46, 9, -50},
     {0, 46, 9, 50},
     {2, 0, 42, 9},
     2,
     0,
     Expect::Refused},
    {"the source's rows over each other",
     {0, 46, 9, 30},
     {0, 46, 9, 50},
     {2, 0, 42, 9},
     2,
     0,
     Expect::Refused},
    {"the source upside down, apart from the destination",
     {8 * 50, 46, 9, -50},
     {9 * 50, 46, 9, 50},
     {2, 0, 42, 9},
     2,
     0},
};

// A 20 × 20 rectangle turned by 30 degrees reads up to about 14 pixels from its centre.
constexpr Side kTurnView{0, 110, 62, 113};
constexpr RECT kTurned{30, 20, 50, 40};
const Layout kRotations[] = {
    {"onto itself", kTurnView, kTurnView, kTurned, 30, 20, Expect::ByReach},
    {"one pixel right", kTurnView, kTurnView, kTurned, 31, 20, Expect::ByReach},
    {"one pixel left", kTurnView, kTurnView, kTurned, 29, 20, Expect::ByReach},
    {"one row down", kTurnView, kTurnView, kTurned, 30, 21, Expect::ByReach},
    {"one row up", kTurnView, kTurnView, kTurned, 30, 19, Expect::ByReach},
    {"beside, in the same rows", kTurnView, kTurnView, kTurned, 70, 20, Expect::ByReach},
    {"below, cropped by the view", kTurnView, kTurnView, kTurned, 30, 47, Expect::ByReach},
    {"corner to corner", kTurnView, kTurnView, kTurned, 52, 40, Expect::ByReach},
    // Cropped at the view's right edge: only the columns cropped off would read under what it draws.
    {"cropped where it would read its own",
     kTurnView,
     kTurnView,
     {80, 30, 100, 50},
     100,
     20,
     Expect::ByReach},
};

std::string ResultText(HRESULT hr) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%08X", static_cast<unsigned>(hr));
    return b;
}

std::uint16_t Swapped(std::uint16_t p) {
    return static_cast<std::uint16_t>(p << 8 | p >> 8);
}

// A surface over memory as a Side sees it, which no MemorySurface describes.
class SeenAs final : public fxtest::ForwardingSurface {
  public:
    SeenAs(std::unique_ptr<MemorySurface> inner, void* top, int pitchBytes)
        : ForwardingSurface(*inner), inner_(std::move(inner)), top_(top), pitch_(pitchBytes) {}
    HRESULT Lock(RECT* r, DDSURFACEDESC* d, std::uint32_t f, void* e) override {
        const HRESULT hr = ForwardingSurface::Lock(r, d, f, e);
        if (hr == DD_OK) {
            d->lpSurface = top_;
            d->lPitch = pitch_;
        }
        return hr;
    }
    HRESULT GetSurfaceDesc(DDSURFACEDESC* d) override {
        const HRESULT hr = ForwardingSurface::GetSurfaceDesc(d);
        d->lPitch = pitch_;
        return hr;
    }

  private:
    std::unique_ptr<MemorySurface> inner_;
    void* top_;
    int pitch_;
};

enum class Via : std::uint8_t { Views, Surfaces };

// The number the model draws a call of `mode` by: a view has no driver, its 0 and 4 are 5 and its
// 10 is 12 (with the context's key).
FxMode ModelledAs(FxMode mode, Via via) {
    const FxModeEntry* e = FxModeFind(mode);
    if (via == Via::Surfaces || !e->DrawnByDriver()) return mode;
    return e->Has(kFxModeKeyed) ? 12 : 5;
}

// One memory holding both sides: the models' pixels and the bytes as the call sees them.
struct Memory {
    std::ptrdiff_t origin; // index of offset 0
    std::vector<std::uint16_t> pixels;
    std::uint16_t* At(std::ptrdiff_t offset) { return &pixels[static_cast<std::size_t>(origin + offset)]; }
};

Memory MemoryFor(const Layout& l, std::uint32_t seed, int format) {
    constexpr std::ptrdiff_t kMargin = 8;
    const std::ptrdiff_t lo = std::min(l.src.Lowest(), l.dst.Lowest()) - kMargin;
    const std::ptrdiff_t hi = std::max(l.src.End(), l.dst.End()) + kMargin;
    Memory m{-lo, std::vector<std::uint16_t>(static_cast<std::size_t>(hi - lo))};
    PixelSource rng(seed);
    for (std::uint16_t& p : m.pixels)
        p = rng.Next(format);
    return m;
}

// The pixels a side sees, as a separate image.
GuardedSurface ImageOf(Memory& m, const Side& s, int format) {
    GuardedSurface g(s.width, s.height, format);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            g.at(x, y) = *m.At(s.Pixel(x, y));
    return g;
}

// The memory offsets of every byte of a side's rectangle (x, y, w, h), in bytes.
std::set<std::ptrdiff_t> BytesOf(const Side& s, std::int64_t x, std::int64_t y, std::int64_t w,
                                 std::int64_t h) {
    std::set<std::ptrdiff_t> bytes;
    for (std::int64_t j = y; j < y + h; ++j)
        for (std::int64_t i = x; i < x + w; ++i) {
            const std::ptrdiff_t at = 2 * s.Pixel(static_cast<int>(i), static_cast<int>(j));
            bytes.insert(at);
            bytes.insert(at + 1);
        }
    return bytes;
}

// Whether the smallest rectangle holding every source pixel the model's walk reads shares a byte
// with the smallest holding every pixel it draws on.
bool ReachMeetsDrawn(const Layout& l, const Expected& want) {
    std::int64_t sx0 = INT64_MAX, sy0 = INT64_MAX, sx1 = -1, sy1 = -1, dx0 = INT64_MAX, dy0 = INT64_MAX,
                 dx1 = -1, dy1 = -1;
    for (std::size_t k = 0; k < want.from.size(); ++k) {
        if (want.from[k] < 0) continue;
        const std::int64_t sx = want.from[k] % l.src.width, sy = want.from[k] / l.src.width;
        const std::int64_t dx = static_cast<std::int64_t>(k) % l.dst.width,
                           dy = static_cast<std::int64_t>(k) / l.dst.width;
        sx0 = std::min(sx0, sx), sx1 = std::max(sx1, sx), sy0 = std::min(sy0, sy), sy1 = std::max(sy1, sy);
        dx0 = std::min(dx0, dx), dx1 = std::max(dx1, dx), dy0 = std::min(dy0, dy), dy1 = std::max(dy1, dy);
    }
    if (sx1 < 0) return false;
    const std::set<std::ptrdiff_t> reach = BytesOf(l.src, sx0, sy0, sx1 - sx0 + 1, sy1 - sy0 + 1);
    for (std::ptrdiff_t b : BytesOf(l.dst, dx0, dy0, dx1 - dx0 + 1, dy1 - dy0 + 1))
        if (reach.count(b)) return true;
    return false;
}

// Runs one call of `mode` in `setUp` over the layout's memory through `via` and compares the
// result and every pixel of the memory with the model.
::testing::AssertionResult DrawsTheCopysPicture(const Layout& l, FxMode mode, int setUp, Via via) {
    Call c = CallIn(ModelledAs(mode, via), setUp);
    c.level = 20;
    c.destLevel = 12;
    c.prevLevel = 5;
    c.angle = 30;
    c.scale = 128;
    c.rect = l.rect;
    c.x = l.x;
    c.y = l.y;
    const int format = c.format;
    const std::string what = std::string(l.name) + ", " + (via == Via::Views ? "views" : "surfaces") +
                             ", mode " + std::to_string(mode) + ": " + CallText(c);

    Memory mem = MemoryFor(l, static_cast<std::uint32_t>(mode * 31 + setUp), format);
    const GuardedSurface srcImage = ImageOf(mem, l.src, format);
    const GuardedSurface dstImage = ImageOf(mem, l.dst, format);
    const ModeModel* model = FindModel(c.mode);
    if (!model) return ::testing::AssertionFailure() << what << ": no model";
    const Expected want = Predict(*model, c, srcImage, dstImage);
    if (!want.exact) return ::testing::AssertionFailure() << what << ": the model leaves pixels open";
    const bool refused = l.expect == Expect::Refused ||
                         (l.expect == Expect::ByReach && want.result == DD_OK && ReachMeetsDrawn(l, want));

    std::vector<std::uint16_t> after = mem.pixels;
    if (!refused && want.result == DD_OK)
        for (int y = 0; y < l.dst.height; ++y)
            for (int x = 0; x < l.dst.width; ++x)
                after[static_cast<std::size_t>(mem.origin + l.dst.Pixel(x, y))] =
                    want.image[static_cast<std::size_t>(y * l.dst.width + x)];

    if (c.swapped)
        for (std::uint16_t& p : mem.pixels)
            p = Swapped(p);
    const FxFormat f = c.swapped ? FxFormat::Rgb565Swapped : static_cast<FxFormat>(format);
    if (via == Via::Views) {
        auto ctx = std::make_unique<FxContext>();
        FxInit(*ctx, f, c.key);
        FxSetLevel(*ctx, c.prevLevel);
        FxParams p;
        p.level = c.level;
        p.destLevel = c.destLevel;
        p.angle = c.angle;
        p.scale = c.scale;
        const View dst(mem.At(l.dst.at), l.dst.width, l.dst.height, 2 * l.dst.pitch, f);
        const ConstView src(mem.At(l.src.at), l.src.width, l.src.height, 2 * l.src.pitch, f);
        const FxRect r{static_cast<int>(l.rect.left), static_cast<int>(l.rect.top),
                       static_cast<int>(l.rect.right - l.rect.left),
                       static_cast<int>(l.rect.bottom - l.rect.top)};
        const FxResult got = FxBlt(*ctx, src, r, dst, l.x, l.y, static_cast<Mode>(mode), p);
        const FxResult expected = refused ? FxResult::Overlap : FxResult::Ok;
        if (want.result != DD_OK)
            return ::testing::AssertionFailure() << what << ": the layout is refused by the model";
        if (got != expected)
            return ::testing::AssertionFailure()
                   << what << ": " << FxResultName(got) << ", expected " << FxResultName(expected);
    } else {
        // A surface of its own where no MemorySurface describes the side.
        const auto surface = [&](const Side& s) -> std::unique_ptr<Surface> {
            const int setUpFormat = c.swapped ? 5650 : format;
            if (s.pitch >= s.width)
                return MemorySurface::Wrap(mem.At(s.at), s.width, s.height, 2 * s.pitch, setUpFormat);
            return std::make_unique<SeenAs>(
                MemorySurface::Wrap(mem.At(s.Lowest()), s.width, s.height, 2 * s.width, setUpFormat),
                mem.At(s.at), 2 * s.pitch);
        };
        const std::unique_ptr<Surface> src = surface(l.src), dst = surface(l.dst);
        fxState.colorKey = c.key;
        DDFxSetLevel(c.prevLevel);
        fxState.lowLevel = static_cast<std::uint8_t>(c.lowLevel);
        DDFxBltArgs a = Args(src.get(), dst.get(), mode, l.rect, l.x, l.y, c.level);
        a.destLevel = c.destLevel;
        a.angle = c.angle;
        a.scale = c.scale;
        const HRESULT got = DDFxBlt(a);
        const HRESULT expected = refused ? DDERR_INVALIDPARAMS : want.result;
        if (got != expected)
            return ::testing::AssertionFailure()
                   << what << ": result " << ResultText(got) << ", expected " << ResultText(expected);
    }
    if (c.swapped)
        for (std::uint16_t& p : mem.pixels)
            p = Swapped(p);

    for (std::size_t i = 0; i < after.size(); ++i) {
        if (mem.pixels[i] == after[i]) continue;
        const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(i) - mem.origin;
        auto fail = ::testing::AssertionFailure();
        fail << what << (refused ? " (refused)" : "") << ": first difference at memory pixel " << offset;
        for (int y = 0; y < l.dst.height; ++y)
            for (int x = 0; x < l.dst.width; ++x)
                if (l.dst.Pixel(x, y) == offset) {
                    const std::int64_t from = want.from[static_cast<std::size_t>(y * l.dst.width + x)];
                    fail << ", destination (" << x << ", " << y << ")";
                    if (from >= 0)
                        fail << " from source (" << from % l.src.width << ", " << from / l.src.width << ")";
                }
        return fail << ": got " << Channels(mem.pixels[i], format) << ", expected "
                    << Channels(after[i], format);
    }
    return ::testing::AssertionSuccess();
}

// Every number that draws, in every set-up, through both interfaces where each takes it, over
// every layout: rotating numbers over `turned`, the others over `rows`. The classic interface
// hands 0, 4 and 10 to the destination's BltFast (the driver's own copy); a view takes a three-digit
// number only in a 555 set-up.
void Sweep(std::span<const Layout> rows, std::span<const Layout> turned, bool viewsToo = true) {
    for (int setUp : kSetUps) {
        ASSERT_EQ(InitSetUp(setUp), DD_OK);
        for (const FxModeEntry& e : FxModes()) {
            if (!e.Draws()) continue;
            for (Via via : {Via::Views, Via::Surfaces}) {
                if (via == Via::Views && (!viewsToo || (e.FixedFormat() && setUp != 555))) continue;
                if (via == Via::Surfaces && e.DrawnByDriver()) continue;
                for (const Layout& l : e.Rotates() ? turned : rows)
                    EXPECT_TRUE(DrawsTheCopysPicture(l, e.mode, setUp, via));
            }
        }
    }
    fxState.colorKey = 31;
}

TEST(OverlapPerPath, ShiftedRowsDrawTheCopysPicture) {
    Sweep(kShiftedRows, {});
}

TEST(OverlapPerPath, ViewsOfOtherPitchesDrawTheCopysPicture) {
    Sweep(kOtherPitches, {});
}

TEST(OverlapPerPath, RowsNoOrderCanDrawAreRefused) {
    Sweep(kBentRows, {}, false);
}

TEST(OverlapPerPath, RotationIsRefusedWhereItsReachMeetsWhatItDraws) {
    // The table must hold both outcomes, or it tests only one of them.
    std::set<bool> outcomes;
    ASSERT_EQ(InitSetUp(565), DD_OK);
    for (const Layout& l : kRotations) {
        Memory mem = MemoryFor(l, 1, 565);
        Call c = CallIn(13, 565);
        c.rect = l.rect, c.x = l.x, c.y = l.y, c.angle = 30;
        const Expected want = Predict(*FindModel(13), c, ImageOf(mem, l.src, 565), ImageOf(mem, l.dst, 565));
        ASSERT_EQ(want.result, DD_OK) << l.name;
        outcomes.insert(ReachMeetsDrawn(l, want));
    }
    EXPECT_EQ(outcomes.size(), 2u);
    Sweep({}, kRotations);
}

// A drawing mode locks the source, then the destination: one MemorySurface as both refuses the
// second Lock, and the call returns that with nothing drawn and nothing left locked.
TEST(Overlap, OneMemorySurfaceAsBothSidesIsBusy) {
    ASSERT_EQ(InitSetUp(565), DD_OK);
    GuardedSurface s(20, 10);
    PixelSource(3).Fill(s);
    const std::vector<std::uint16_t> before = s.Pixels();
    for (FxMode mode : {5, 12, 34, 13}) {
        DDFxBltArgs a = Args(s.surface(), s.surface(), mode, {2, 2, 12, 8}, 3, 2, 20);
        a.destLevel = 12;
        EXPECT_EQ(DDFxBlt(a), DDERR_SURFACEBUSY) << "mode " << mode;
        EXPECT_FALSE(s.surface()->locked()) << "mode " << mode;
    }
    EXPECT_EQ(s.Pixels(), before);
}

} // namespace
