// The view blit and the C interface: every mode draws on views exactly what DDFxBlt draws on
// surfaces over the same memory (the reference suite proves DDFxBlt), bad input is refused with
// its own result and leaves both views and the memory around them as they were, the mode names
// cover the mode table, and the C calls reach the same blit.
#include <algorithm>
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <new>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "fx/fx_c.h"
#include "fx/view.h"
#include "fx_test_support.h"

namespace {

using namespace fx;
using namespace fxtest;

constexpr std::uint16_t kKey = 0x1F;

// A view over a guarded surface's pixels (the guards stay outside it).
View ViewOf(GuardedSurface& g) {
    std::uint16_t* p = &g.at(0, 0);
    const auto pitch = static_cast<std::int32_t>((&g.at(0, 1) - p) * 2);
    return View(p, g.width(), g.height(), pitch, static_cast<FxFormat>(g.format()));
}

FxContext& Ready(FxContext& ctx, int format) {
    ctx = FxContext{};
    FxInit(ctx, static_cast<FxFormat>(format), kKey);
    return ctx;
}

// ---- names ----------------------------------------------------------------------------------------

TEST(FxViewNames, EveryResultHasATextOfItsOwnInCAndCpp) {
    std::set<std::string> texts;
#define FX_TEST_RESULT(name, cname, number, text)                                                            \
    EXPECT_STREQ(FxResultName(FxResult::name), text);                                                        \
    EXPECT_STREQ(fx_result_text(FX_##cname), FxResultName(FxResult::name));                                  \
    EXPECT_TRUE(texts.insert(FxResultName(FxResult::name)).second) << "a text twice: " << text;
    FX_RESULT_LIST(FX_TEST_RESULT)
#undef FX_TEST_RESULT
    EXPECT_STREQ(FxResultName(static_cast<FxResult>(-1)), "unknown result");
    for (int32_t outside : std::initializer_list<int32_t>{-1, 18, 1000, INT32_MIN})
        EXPECT_STREQ(fx_result_text(outside), "unknown result") << outside;
}

// ---- views draw what the surfaces draw --------------------------------------------------------------

// One mode over the same memory both ways, seeded cases: rectangles inside the source, positions
// off every edge (inside the destination for the driver copies, which do not clip), levels inside
// every mode's range, turns and scales for the rotating modes. Two contexts set up alike see the
// same sequence of calls, so state a call leaves (level terms, lowLevel) stays alike too.
void SameAsSurfaces(int format) {
    FxContext classic, viewed;
    Ready(classic, format);
    Ready(viewed, format);
    const FxFormat f = static_cast<FxFormat>(format);
    for (const FxModeEntry& e : FxModes()) {
        const FxModeEntry* runs = FxModeFind(e.RunsAs(f));
        int drawn = 0, compared = 0;
        for (std::uint32_t seed = 0; seed < 12; ++seed) {
            PixelSource px(seed * 977u + static_cast<std::uint32_t>(e.mode));
            GuardedSurface src(40, 30, format), dstA(37, 23, format, 1), dstB(37, 23, format, 1);
            px.Fill(src, kKey);
            px.Fill(dstA, kKey);
            for (int y = 0; y < dstA.height(); ++y)
                for (int x = 0; x < dstA.width(); ++x)
                    dstB.at(x, y) = dstA.at(x, y);
            // A surface's own key is in its pixel format (stored bytes); the context's is a 565 value.
            const std::uint16_t stored =
                format == 5650 ? static_cast<std::uint16_t>(kKey << 8 | kKey >> 8) : kKey;
            const DDCOLORKEY surfaceKey{stored, stored};
            src.surface()->SetColorKey(DDCKEY_SRCBLT, &surfaceKey);

            const bool driver = e.DrawnByDriver(), rotates = e.Rotates();
            const int w = 1 + static_cast<int>(px.Uniform(driver ? 30 : rotates ? 14 : 40));
            const int h = 1 + static_cast<int>(px.Uniform(driver ? 20 : rotates ? 10 : 30));
            // A turned rectangle reads around itself: away from the source's edges it mostly fits.
            const FxRect r =
                rotates
                    ? FxRect{12 + static_cast<int>(px.Uniform(12)), 9 + static_cast<int>(px.Uniform(8)), w, h}
                    : FxRect{static_cast<int>(px.Uniform(static_cast<std::uint32_t>(41 - w))),
                             static_cast<int>(px.Uniform(static_cast<std::uint32_t>(31 - h))), w, h};
            const int x = driver ? static_cast<int>(px.Uniform(static_cast<std::uint32_t>(38 - w)))
                                 : static_cast<int>(px.Uniform(60)) - 12;
            const int y = driver ? static_cast<int>(px.Uniform(static_cast<std::uint32_t>(24 - h)))
                                 : static_cast<int>(px.Uniform(40)) - 8;
            FxParams p;
            p.level = std::vector<int>{0, 8, 16, 31}[seed % 4];
            p.destLevel = std::vector<int>{0, 20, 32}[seed % 3];
            if (rotates) {
                p.angle = static_cast<int>(px.Uniform(720)) - 360;
                p.scale = std::vector<int>{64, 128, 200}[seed % 3];
            }

            DDFxBltArgs a = Args(src.surface(), dstA.surface(), e.mode,
                                 {r.x, r.y, r.x + r.width, r.y + r.height}, x, y, p.level);
            a.destLevel = p.destLevel;
            a.angle = p.angle;
            a.scale = p.scale;
            const std::string what = "mode " + std::to_string(e.mode) + " format " + std::to_string(format) +
                                     " seed " + std::to_string(seed);
            const std::vector<std::uint16_t> before = dstB.Pixels();
            const FxResult got =
                FxBlt(viewed, ViewOf(src), r, ViewOf(dstB), x, y, static_cast<Mode>(e.mode), p);
            if (!runs || !runs->Draws() || (runs->FixedFormat() && runs->format != f)) {
                // A number that draws nothing, or the 555 arithmetic on other views: refused.
                EXPECT_EQ(got, runs && runs->Draws() ? FxResult::ModeFormat : FxResult::Mode) << what;
                EXPECT_EQ(dstB.Pixels(), before) << what;
                continue;
            }
            const HRESULT want = FxBlt(classic, a);
            ++compared;
            drawn += got == FxResult::Ok ? 1 : 0;
            EXPECT_EQ(got == FxResult::Ok, want == DD_OK)
                << what << ": view " << FxResultName(got) << ", surface " << want;
            if (want == DDERR_INVALIDRECT) {
                EXPECT_EQ(got, FxResult::Rect) << what;
            }
            ASSERT_TRUE(SamePixels(dstA.Pixels(), dstB.Pixels(), dstA.width(), format, what));
            ASSERT_TRUE(dstB.GuardsIntact()) << what;
        }
        EXPECT_TRUE(compared == 0 || drawn >= compared / 2)
            << "mode " << e.mode << " drew in " << drawn << " of " << compared << " cases";
    }
}

TEST(FxViewPerPath, EveryModeDrawsOnViewsWhatItDrawsOnSurfaces565) {
    SameAsSurfaces(565);
}
TEST(FxViewPerPath, EveryModeDrawsOnViewsWhatItDrawsOnSurfaces555) {
    SameAsSurfaces(555);
}
TEST(FxViewPerPath, EveryModeDrawsOnViewsWhatItDrawsOnSurfaces565Swapped) {
    SameAsSurfaces(5650);
}

TEST(FxViewPerPath, AConstSpriteDrawsFromReadOnlyMemory) {
    static constexpr std::uint16_t kSprite[2 * 3] = {0x001F, 0xFFFF, 0x001F, 0x8410, 0x001F, 0xF800};
    FxContext ctx;
    Ready(ctx, 565);
    GuardedSurface dst(4, 3);
    const ConstView sprite(kSprite, 3, 2, 6);
    ASSERT_EQ(FxBlt(ctx, sprite, sprite.bounds(), ViewOf(dst), 1, 1, Mode::KeyedCopy), FxResult::Ok);
    EXPECT_EQ(dst.Pixels(), (std::vector<std::uint16_t>{0, 0, 0, 0, 0, 0, 0xFFFF, 0, 0, 0x8410, 0, 0xF800}));
    EXPECT_TRUE(dst.GuardsIntact());
}

// ---- bad input --------------------------------------------------------------------------------------

// One call of the view blit, changed by a case from a call that draws.
struct ViewCall {
    int contextFormat = 565;
    ConstView src;
    FxRect rect{0, 0, 8, 6};
    View dst;
    int x = 2, y = 1;
    FxMode mode = 36;
    FxParams params{16, 16, 0, 128};
};

struct BadCase {
    const char* what;
    std::function<void(ViewCall&)> change;
    FxResult result;
};

// Both views in another format (the pixels stay what they are: nothing reads them).
void InFormat(ViewCall& c, FxFormat f) {
    c.src.format = c.dst.format = f;
}
template <class V> void OddAddress(V& v) {
    using Byte = std::conditional_t<std::is_const_v<std::remove_pointer_t<decltype(v.pixels)>>,
                                    const std::uint8_t, std::uint8_t>;
    v.pixels = static_cast<Byte*>(v.pixels) + 1;
}

// The context's bytes, to compare after a call that must not change it.
std::vector<unsigned char> Bytes(const FxContext& ctx) {
    std::vector<unsigned char> b(sizeof ctx);
    std::memcpy(b.data(), &ctx, sizeof ctx);
    return b;
}

// A context that earlier calls left with level terms, lowLevel, rotation tables of their own, so a
// refused call that writes any of them shows.
void UsedContext(FxContext& ctx, int format) {
    Ready(ctx, format);
    const FxFormat f = static_cast<FxFormat>(format);
    GuardedSurface src(40, 30, format), dst(40, 30, format);
    PixelSource(11).Fill(src, kKey);
    ASSERT_EQ(FxBlt(ctx, ViewOf(src), {4, 4, 20, 20}, ViewOf(dst), 0, 0, Mode::RotateKeyed, {0, 0, 30, 100}),
              FxResult::Ok);
    ASSERT_EQ(FxBlt(ctx, ViewOf(src), {0, 0, 8, 8}, ViewOf(dst), 0, 0, Mode::BlendLevels16, {22, 0, 0, 128}),
              FxResult::Ok);
    ASSERT_EQ(FxBlt(ctx, ViewOf(src), {0, 0, 8, 8}, ViewOf(dst), 0, 0, Mode::ReplaceBlue, {20, 0, 0, 128}),
              FxResult::Ok); // lowLevel 0
    (void)f;
}

TEST(FxViewBadInput, EachIsRefusedWithItsOwnResultAndNothingIsTouched) {
    const BadCase cases[] = {
        {"null source pixels", [](ViewCall& c) { c.src.pixels = nullptr; }, FxResult::NullView},
        {"null destination pixels", [](ViewCall& c) { c.dst.pixels = nullptr; }, FxResult::NullView},
        {"negative source width", [](ViewCall& c) { c.src.width = -1; }, FxResult::ViewSize},
        {"negative destination height", [](ViewCall& c) { c.dst.height = -4; }, FxResult::ViewSize},
        {"source pitch one pixel short", [](ViewCall& c) { c.src.pitch = 2 * c.src.width - 2; },
         FxResult::Pitch},
        {"destination pitch one byte short", [](ViewCall& c) { c.dst.pitch = 2 * c.dst.width - 1; },
         FxResult::Pitch},
        {"negative pitch", [](ViewCall& c) { c.dst.pitch = -c.dst.pitch; }, FxResult::Pitch},
        {"odd source pitch", [](ViewCall& c) { c.src.pitch += 1; }, FxResult::Alignment},
        {"odd destination pitch", [](ViewCall& c) { c.dst.pitch += 1; }, FxResult::Alignment},
        {"source pixels at an odd address", [](ViewCall& c) { OddAddress(c.src); }, FxResult::Alignment},
        {"destination pixels at an odd address", [](ViewCall& c) { OddAddress(c.dst); }, FxResult::Alignment},
        {"odd address, plain copy", [](ViewCall& c) { OddAddress(c.dst), c.mode = 5; }, FxResult::Alignment},
        {"source view format 0", [](ViewCall& c) { c.src.format = FxFormat::None; }, FxResult::ViewFormat},
        {"destination view format 0", [](ViewCall& c) { c.dst.format = FxFormat::None; },
         FxResult::ViewFormat},
        {"views in a format the library does not draw",
         [](ViewCall& c) { InFormat(c, static_cast<FxFormat>(123)); }, FxResult::ViewFormat},
        {"source in another format", [](ViewCall& c) { c.src.format = FxFormat::Rgb555; },
         FxResult::FormatMismatch},
        {"both views in another format than the context", [](ViewCall& c) { InFormat(c, FxFormat::Rgb555); },
         FxResult::FormatMismatch},
        {"the 555 arithmetic on 565 views", [](ViewCall& c) { c.mode = 340; }, FxResult::ModeFormat},
        {"the 555 arithmetic on swapped views",
         [](ViewCall& c) { c.contextFormat = 5650, InFormat(c, FxFormat::Rgb565Swapped), c.mode = 360; },
         FxResult::ModeFormat},
        {"a number outside the table", [](ViewCall& c) { c.mode = 99; }, FxResult::Mode},
        {"a negative number", [](ViewCall& c) { c.mode = -36; }, FxResult::Mode},
        {"a named number without a loop", [](ViewCall& c) { c.mode = 1; }, FxResult::Mode},
        {"a number that only records lowLevel", [](ViewCall& c) { c.mode = 78; }, FxResult::Mode},
        {"level above 32", [](ViewCall& c) { c.params.level = 33; }, FxResult::Level},
        {"negative level", [](ViewCall& c) { c.params.level = -1; }, FxResult::Level},
        {"level terms: level/2 above 16", [](ViewCall& c) { c.mode = 30, c.params.level = 34; },
         FxResult::Level},
        {"level terms: negative level", [](ViewCall& c) { c.mode = 60, c.params.level = -2; },
         FxResult::Level},
        {"lookup table level above 32", [](ViewCall& c) { c.mode = 31, c.params.level = 40; },
         FxResult::Level},
        {"darkening level above 32", [](ViewCall& c) { c.mode = 51, c.params.level = 1000; },
         FxResult::Level},
        {"rotation weight above 32", [](ViewCall& c) { c.mode = 14, c.params.level = 33; }, FxResult::Level},
        {"destination level above 32", [](ViewCall& c) { c.params.destLevel = 33; }, FxResult::DestLevel},
        {"rotation destination level negative", [](ViewCall& c) { c.mode = 14, c.params.destLevel = -1; },
         FxResult::DestLevel},
        {"negative scale", [](ViewCall& c) { c.mode = 14, c.params.scale = -128; }, FxResult::Scale},
        {"scaled size above 999", [](ViewCall& c) { c.mode = 13, c.params.scale = 128 * 200; },
         FxResult::Scale},
        {"rectangle past the source's right edge", [](ViewCall& c) { c.rect.x = 5; }, FxResult::Rect},
        {"rectangle past the source's bottom edge", [](ViewCall& c) { c.rect.y = 3; }, FxResult::Rect},
        {"rectangle above the source", [](ViewCall& c) { c.rect.y = -1; }, FxResult::Rect},
        {"negative rectangle width", [](ViewCall& c) { c.rect.width = -3; }, FxResult::Rect},
        {"rectangle end past the int range",
         [](ViewCall& c) {
             c.rect = {0x7FFFFFF0, 0, 0x20, 6};
         },
         FxResult::Rect},
        {"empty rectangle whose end is past the int range",
         [](ViewCall& c) {
             c.rect = {0x7FFFFFF0, 0, 0x20, 0};
         },
         FxResult::Rect},
        // The same for a keyed copy, whose call checks its rectangle on a shorter way.
        {"keyed copy: rectangle end past the int range",
         [](ViewCall& c) {
             c.mode = 12, c.rect = {0x7FFFFFF0, 0, 0x20, 6};
         },
         FxResult::Rect},
        {"keyed copy: empty rectangle whose end is past the int range",
         [](ViewCall& c) {
             c.mode = 12, c.rect = {0, 0x7FFFFFF0, 0, 0x20};
         },
         FxResult::Rect},
        {"keyed copy: rectangle left of the source", [](ViewCall& c) { c.mode = 12, c.rect.x = -1; },
         FxResult::Rect},
        {"a turn that reads outside the source", [](ViewCall& c) { c.mode = 13, c.params.angle = 45; },
         FxResult::Rect},
        // Refusals after the numbering has found what the call would record in the state.
        {"replacement in 555 outside the source (would record lowLevel)",
         [](ViewCall& c) {
             c.contextFormat = 555, InFormat(c, FxFormat::Rgb555), c.mode = 70, c.params.level = 0,
             c.rect.x = 6;
         },
         FxResult::Rect},
        {"level terms outside the source (would set the terms)",
         [](ViewCall& c) { c.mode = 30, c.params.level = 6, c.rect.y = 4; }, FxResult::Rect},
        {"a turn outside the source (would fill the step tables)",
         [](ViewCall& c) {
             c.mode = 14, c.params = {16, 16, 200, 90}, c.rect = {2, 2, 8, 6};
         },
         FxResult::Rect},
        {"context not set up", [](ViewCall& c) { c.contextFormat = 0; }, FxResult::Context},
    };
    for (const BadCase& bad : cases) {
        GuardedSurface src(12, 8), dst(10, 7);
        PixelSource px(7);
        px.Fill(src, kKey);
        px.Fill(dst, kKey);
        ViewCall call;
        call.src = ViewOf(src);
        call.dst = ViewOf(dst);
        bad.change(call);
        // In zeroed memory, so that the padding between its fields compares too.
        alignas(FxContext) unsigned char memory[sizeof(FxContext)] = {};
        FxContext& ctx = *new (memory) FxContext;
        if (call.contextFormat) UsedContext(ctx, call.contextFormat);
        const std::vector<unsigned char> ctxBefore = Bytes(ctx);
        const std::vector<std::uint16_t> srcBefore = src.Pixels(), dstBefore = dst.Pixels();
        EXPECT_EQ(FxBlt(ctx, call.src, call.rect, call.dst, call.x, call.y, static_cast<Mode>(call.mode),
                        call.params),
                  bad.result)
            << bad.what;
        EXPECT_EQ(dst.Pixels(), dstBefore) << bad.what;
        EXPECT_EQ(src.Pixels(), srcBefore) << bad.what;
        EXPECT_TRUE(dst.GuardsIntact()) << bad.what;
        EXPECT_TRUE(src.GuardsIntact()) << bad.what;
        EXPECT_TRUE(Bytes(ctx) == ctxBefore) << bad.what << ": the refused call changed the context";
    }

    // The unchanged call draws (so each case above fails by its change alone).
    GuardedSurface src(12, 8), dst(10, 7);
    PixelSource(7).Fill(src, kKey);
    FxContext ctx;
    Ready(ctx, 565);
    const ViewCall call;
    EXPECT_EQ(FxBlt(ctx, ViewOf(src), call.rect, ViewOf(dst), call.x, call.y, static_cast<Mode>(call.mode),
                    call.params),
              FxResult::Ok);
    EXPECT_NE(dst.Pixels(), std::vector<std::uint16_t>(70, 0));
}

// The trap of a refused call that recorded lowLevel: the next 700 call drew at half brightness.
TEST(FxViewBadInput, ARefusedReplacementLeavesTheNextOneAsItWas) {
    GuardedSurface src(12, 8, 555), scratch(10, 7, 555), dstA(10, 7, 555), dstB(10, 7, 555);
    PixelSource(9).Fill(src, kKey);
    FxContext refused, clean;
    Ready(refused, 555);
    Ready(clean, 555);
    for (FxContext* ctx : {&refused, &clean})
        ASSERT_EQ(
            FxBlt(*ctx, ViewOf(src), {0, 0, 4, 4}, ViewOf(scratch), 0, 0, Mode::ReplaceBlue, {20, 0, 0, 128}),
            FxResult::Ok);
    EXPECT_EQ(
        FxBlt(refused, ViewOf(src), {6, 0, 8, 6}, ViewOf(scratch), 0, 0, Mode::ReplaceBlue, {0, 0, 0, 128}),
        FxResult::Rect);
    const FxRect r{0, 0, 8, 6};
    ASSERT_EQ(FxBlt(refused, ViewOf(src), r, ViewOf(dstA), 1, 1, Mode::ReplaceBlue555), FxResult::Ok);
    ASSERT_EQ(FxBlt(clean, ViewOf(src), r, ViewOf(dstB), 1, 1, Mode::ReplaceBlue555), FxResult::Ok);
    EXPECT_EQ(dstA.Pixels(), dstB.Pixels());
}

// Scale 0 is the natural size, as a zeroed FxParams / fx_params gives it.
TEST(FxViewPerPath, ScaleZeroIsNaturalSize) {
    GuardedSurface src(40, 30), zero(40, 30), natural(40, 30);
    PixelSource(4).Fill(src, kKey);
    FxContext ctx;
    Ready(ctx, 565);
    for (Mode m : {Mode::RotateKeyed, Mode::RotateBlend}) {
        EXPECT_EQ(FxBlt(ctx, ViewOf(src), {10, 8, 16, 12}, ViewOf(zero), 2, 3, m, {20, 12, 30, 0}),
                  FxResult::Ok);
        EXPECT_EQ(FxBlt(ctx, ViewOf(src), {10, 8, 16, 12}, ViewOf(natural), 2, 3, m, {20, 12, 30, 128}),
                  FxResult::Ok);
        EXPECT_EQ(zero.Pixels(), natural.Pixels());
        EXPECT_NE(zero.Pixels(), std::vector<std::uint16_t>(40 * 30, 0));
    }
    const View s = ViewOf(src), d = ViewOf(zero);
    const fx_const_view cs{s.pixels, s.width, s.height, s.pitch, FX_FORMAT_RGB565};
    const fx_view cd{d.pixels, d.width, d.height, d.pitch, FX_FORMAT_RGB565};
    fx_context* c = fx_context_create();
    ASSERT_EQ(fx_context_init(c, FX_FORMAT_RGB565, kKey), FX_OK);
    fx_params p = {0, 0, 0, 0};
    const fx_rect r{10, 8, 16, 12};
    EXPECT_EQ(fx_blit(c, &cs, &r, &cd, 2, 3, FX_MODE_ROTATE_KEYED, &p), FX_OK);
    EXPECT_EQ(fx_blit(c, &cs, &r, &cd, 2, 3, FX_MODE_ROTATE_KEYED, nullptr), FX_OK);
    fx_context_free(c);
}

// ---- the C interface -----------------------------------------------------------------------------------

TEST(FxCInterface, ContextsInCallerMemoryAndOnTheHeap) {
    static fx_context_memory memory;
    EXPECT_EQ(fx_context_place(&memory, sizeof(FxContext) - 1), nullptr);
    // Less than the documented size is refused even where this version's context would fit.
    ASSERT_LT(sizeof(FxContext), static_cast<std::size_t>(FX_CONTEXT_SIZE));
    EXPECT_EQ(fx_context_place(&memory, sizeof(FxContext)), nullptr);
    EXPECT_EQ(fx_context_place(&memory, FX_CONTEXT_SIZE - 1), nullptr);
    EXPECT_EQ(fx_context_place(memory.bytes + 1, sizeof memory - 1), nullptr) << "misaligned";
    EXPECT_EQ(fx_context_place(nullptr, sizeof memory), nullptr);
    fx_context* placed = fx_context_place(&memory, sizeof memory);
    ASSERT_NE(placed, nullptr);
    fx_context* heap = fx_context_create();
    ASSERT_NE(heap, nullptr);
    for (fx_context* ctx : {placed, heap}) {
        EXPECT_EQ(fx_context_init(ctx, FX_FORMAT_RGB565, kKey), FX_OK);
        EXPECT_EQ(fx_context_init(ctx, FX_FORMAT_RGB555, kKey), FX_OK);
        EXPECT_EQ(fx_context_init(ctx, FX_FORMAT_NONE, kKey), FX_ERROR_FORMAT);
        for (int32_t bad : std::initializer_list<int32_t>{123, 12345, -1, INT32_MIN})
            EXPECT_EQ(fx_context_init(ctx, bad, kKey), FX_ERROR_FORMAT) << bad;
        EXPECT_EQ(fx_context_init(ctx, FX_FORMAT_RGB565_SWAPPED, kKey) == FX_OK,
                  FxFormatSupported(static_cast<FxFormat>(FX_FORMAT_RGB565_SWAPPED)));
    }
    EXPECT_EQ(fx_context_init(nullptr, FX_FORMAT_RGB565, kKey), FX_ERROR_CONTEXT);
    fx_context_free(heap);
    fx_context_free(nullptr);
}

TEST(FxCInterface, TheCBlitIsTheViewBlit) {
    GuardedSurface src(9, 5), dstC(11, 6), dstCpp(11, 6);
    PixelSource px(3);
    px.Fill(src, kKey);
    px.Fill(dstC, kKey);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 11; ++x)
            dstCpp.at(x, y) = dstC.at(x, y);
    const View s = ViewOf(src), dc = ViewOf(dstC), dcpp = ViewOf(dstCpp);
    const fx_const_view cs{s.pixels, s.width, s.height, s.pitch, FX_FORMAT_RGB565};
    const fx_view cd{dc.pixels, dc.width, dc.height, dc.pitch, FX_FORMAT_RGB565};
    // A context in memory of the test's own, so that its bytes can be compared after refused calls.
    static fx_context_memory memory;
    fx_context* ctx = fx_context_place(&memory, sizeof memory);
    ASSERT_NE(ctx, nullptr);
    ASSERT_EQ(fx_context_init(ctx, FX_FORMAT_RGB565, kKey), FX_OK);
    FxContext cpp;
    Ready(cpp, 565);

    // A null rectangle is the whole source, null parameters the defaults.
    EXPECT_EQ(fx_blit(ctx, &cs, nullptr, &cd, 3, -1, FX_MODE_BLEND_HALF_KEYED, nullptr), FX_OK);
    EXPECT_EQ(FxBlt(cpp, s, s.bounds(), dcpp, 3, -1, Mode::BlendHalfKeyed), FxResult::Ok);
    const fx_rect r{1, 1, 6, 3};
    const fx_params p{12, 25, 0, 128};
    EXPECT_EQ(fx_blit(ctx, &cs, &r, &cd, 0, 2, FX_MODE_BLEND_TWO_WEIGHTS, &p), FX_OK);
    EXPECT_EQ(FxBlt(cpp, s, {1, 1, 6, 3}, dcpp, 0, 2, Mode::BlendTwoWeights, {12, 25, 0, 128}), FxResult::Ok);
    EXPECT_TRUE(SamePixels(dstCpp.Pixels(), dstC.Pixels(), 11, 565, "C against C++"));

    // A rotating blend: every parameter reaches its place (swapped angle and scale would draw
    // another picture).
    GuardedSurface big(40, 30), turnC(30, 24), turnCpp(30, 24), swapped(30, 24);
    px.Fill(big, kKey);
    const View b = ViewOf(big), tc = ViewOf(turnC);
    const fx_const_view cb{b.pixels, b.width, b.height, b.pitch, FX_FORMAT_RGB565};
    const fx_view ctc{tc.pixels, tc.width, tc.height, tc.pitch, FX_FORMAT_RGB565};
    const fx_rect turned{12, 9, 14, 10};
    const fx_params rotation{20, 12, 100, 150};
    EXPECT_EQ(fx_blit(ctx, &cb, &turned, &ctc, 3, 2, FX_MODE_ROTATE_BLEND, &rotation), FX_OK);
    EXPECT_EQ(FxBlt(cpp, b, {12, 9, 14, 10}, ViewOf(turnCpp), 3, 2, Mode::RotateBlend, {20, 12, 100, 150}),
              FxResult::Ok);
    EXPECT_EQ(FxBlt(cpp, b, {12, 9, 14, 10}, ViewOf(swapped), 3, 2, Mode::RotateBlend, {20, 12, 150, 100}),
              FxResult::Ok);
    EXPECT_TRUE(SamePixels(turnCpp.Pixels(), turnC.Pixels(), 30, 565, "C against C++, turned"));
    EXPECT_NE(swapped.Pixels(), turnC.Pixels());
    EXPECT_NE(turnC.Pixels(), std::vector<std::uint16_t>(30 * 24, 0));

    const std::vector<std::uint16_t> before = dstC.Pixels();
    std::vector<unsigned char> contextBefore(memory.bytes, memory.bytes + sizeof memory);
    EXPECT_EQ(fx_blit(nullptr, &cs, nullptr, &cd, 0, 0, FX_MODE_COPY, nullptr), FX_ERROR_CONTEXT);
    EXPECT_EQ(fx_blit(ctx, nullptr, nullptr, &cd, 0, 0, FX_MODE_COPY, nullptr), FX_ERROR_NULL_VIEW);
    EXPECT_EQ(fx_blit(ctx, &cs, nullptr, nullptr, 0, 0, FX_MODE_COPY, nullptr), FX_ERROR_NULL_VIEW);
    // Values outside the C enumerations cross the interface as int32_t and are refused.
    for (int32_t mode : std::initializer_list<int32_t>{2, -1, 100000, INT32_MIN, INT32_MAX})
        EXPECT_EQ(fx_blit(ctx, &cs, nullptr, &cd, 0, 0, mode, nullptr), FX_ERROR_MODE) << mode;
    for (int32_t format : std::initializer_list<int32_t>{12345, -1, 0, INT32_MAX}) {
        fx_const_view bad = cs;
        bad.format = format;
        EXPECT_EQ(fx_blit(ctx, &bad, nullptr, &cd, 0, 0, FX_MODE_COPY, nullptr), FX_ERROR_VIEW_FORMAT)
            << format;
    }
    fx_view odd = cd;
    odd.pitch += 1;
    EXPECT_EQ(fx_blit(ctx, &cs, nullptr, &odd, 0, 0, FX_MODE_COPY, nullptr), FX_ERROR_ALIGNMENT);
    odd = cd;
    odd.pixels = static_cast<unsigned char*>(odd.pixels) + 1;
    EXPECT_EQ(fx_blit(ctx, &cs, nullptr, &odd, 0, 0, FX_MODE_COPY, nullptr), FX_ERROR_ALIGNMENT);
    const fx_params outside = {40, 0, 0, 0};
    EXPECT_EQ(fx_blit(ctx, &cs, nullptr, &cd, 0, 0, FX_MODE_BLEND_MUL, &outside), FX_ERROR_LEVEL);
    const fx_rect below = {0, 1, 4, 5};
    EXPECT_EQ(fx_blit(ctx, &cs, &below, &cd, 0, 0, FX_MODE_BLEND_LEVELS16, nullptr), FX_ERROR_RECT);
    EXPECT_EQ(dstC.Pixels(), before);
    EXPECT_TRUE(dstC.GuardsIntact());
    EXPECT_TRUE(std::vector<unsigned char>(memory.bytes, memory.bytes + sizeof memory) == contextBefore)
        << "a refused C call changed the context";
}

// The facts fx_mode_info gives are the blit's own: at the ends of each accepted range a call is not
// refused for its level, one step outside it is.
TEST(FxCInterface, ModeFactsAreWhatTheBlitTakes) {
    int listed = 0;
#define FX_TEST_FACTS(id, cname, number)                                                                     \
    {                                                                                                        \
        fx_mode_facts f;                                                                                     \
        ASSERT_EQ(fx_mode_info(FX_MODE_##cname, &f), FX_OK) << number;                                       \
        EXPECT_EQ(f.mode, number);                                                                           \
        EXPECT_STREQ(f.name, #id);                                                                           \
        FxModeFacts cpp;                                                                                     \
        ASSERT_EQ(FxModeInfo(Mode::id, cpp), FxResult::Ok);                                                  \
        EXPECT_STREQ(cpp.name, f.name);                                                                      \
        EXPECT_EQ(cpp.levelMax, f.level_max);                                                                \
        EXPECT_EQ(f.title, FxModeName(number));                                                              \
        ++listed;                                                                                            \
    }
    FX_MODE_LIST(FX_TEST_FACTS)
#undef FX_TEST_FACTS
    EXPECT_GT(listed, 0);
    fx_mode_facts untouched{};
    for (int32_t outside : {-1, 2, 99, 780, 100000})
        EXPECT_EQ(fx_mode_info(outside, &untouched), FX_ERROR_MODE) << outside;
    EXPECT_EQ(untouched.name, nullptr);
    EXPECT_EQ(fx_mode_info(FX_MODE_COPY, nullptr), FX_ERROR_MODE);

    GuardedSurface src(12, 8), dst(10, 7);
    PixelSource(5).Fill(src, kKey);
    for (const FxModeEntry& e : FxModes()) {
        fx_mode_facts f;
        ASSERT_EQ(fx_mode_info(e.mode, &f), FX_OK);
        EXPECT_EQ(f.rotates != 0, e.Rotates()) << e.mode;
        EXPECT_EQ(f.keyed != 0, e.Has(kFxModeKeyed)) << e.mode;
        if (!f.draws) continue;
        const int format = f.format == FX_FORMAT_RGB555 ? 555 : 565;
        GuardedSurface s(12, 8, format), d(10, 7, format);
        PixelSource(5).Fill(s, kKey);
        FxContext ctx;
        Ready(ctx, format);
        const auto blit = [&](int32_t level, int32_t destLevel) {
            return FxBlt(ctx, ViewOf(s), {2, 2, 6, 4}, ViewOf(d), 1, 1, static_cast<Mode>(e.mode),
                         {level, destLevel, 0, 128});
        };
        const int32_t dl = f.dest_level_meaning ? f.dest_level_min : 0;
        if (f.level_meaning && f.level_max < INT32_MAX) {
            EXPECT_EQ(blit(f.level_min, dl), FxResult::Ok) << e.mode;
            EXPECT_EQ(blit(f.level_max, dl), FxResult::Ok) << e.mode;
            EXPECT_EQ(blit(f.level_min - 1, dl), FxResult::Level) << e.mode;
            EXPECT_EQ(blit(f.level_max + 1, dl), FxResult::Level) << e.mode;
        } else {
            EXPECT_EQ(blit(INT32_MIN, dl), FxResult::Ok) << e.mode << ": any level";
            EXPECT_EQ(blit(INT32_MAX, dl), FxResult::Ok) << e.mode << ": any level";
        }
        if (f.dest_level_meaning) {
            const int32_t level = f.level_meaning ? f.level_min : 0;
            EXPECT_EQ(blit(level, f.dest_level_max), FxResult::Ok) << e.mode;
            EXPECT_EQ(blit(level, f.dest_level_max + 1), FxResult::DestLevel) << e.mode;
            EXPECT_EQ(blit(level, f.dest_level_min - 1), FxResult::DestLevel) << e.mode;
        } else {
            EXPECT_EQ(blit(f.level_meaning ? f.level_min : 0, -1000), FxResult::Ok)
                << e.mode << ": destLevel unread";
        }
    }
}

TEST(FxCInterface, PathsByNumberAndName) {
    const int32_t saved = fx_path_get();
    ASSERT_NE(fx_path_name(saved), nullptr);
    for (FxPath path : kFxPaths) {
        const auto p = static_cast<int32_t>(path);
        EXPECT_STREQ(fx_path_name(p), FxPathName(path));
        EXPECT_EQ(fx_path_set(p) == FX_OK, FxPathSupported(path)) << FxPathName(path);
        if (FxPathSupported(path)) {
            EXPECT_EQ(fx_path_get(), p);
        }
    }
    ASSERT_EQ(fx_path_set(saved), FX_OK);
    int32_t pastLast = 0;
    for (FxPath path : kFxPaths)
        pastLast = std::max(pastLast, static_cast<int32_t>(path) + 1);
    for (int32_t bad : std::initializer_list<int32_t>{-1, pastLast, 1000}) {
        EXPECT_EQ(fx_path_set(bad), FX_ERROR_PATH) << bad;
        EXPECT_EQ(fx_path_get(), saved) << bad;
        EXPECT_EQ(fx_path_name(bad), nullptr) << bad;
    }
}

// The C constants, written out here: each is its path's number, so fx_path_name gives that path's
// name, and every path of the library has one.
TEST(FxCInterface, EveryPathHasItsCConstant) {
    const struct {
        int32_t constant;
        const char* name;
    } constants[] = {{FX_PATH_SCALAR, "scalar"}, {FX_PATH_SSE2, "sse2"}, {FX_PATH_AVX2, "avx2"},
                     {FX_PATH_AVX512, "avx512"}, {FX_PATH_NEON, "neon"}, {FX_PATH_GENERIC, "generic"},
                     {FX_PATH_MVE, "mve"},       {FX_PATH_RVV, "rvv"},   {FX_PATH_WASM128, "wasm128"},
                     {FX_PATH_DSP, "dsp"}};
    for (const auto& c : constants)
        EXPECT_STREQ(fx_path_name(c.constant), c.name) << c.constant;
    for (FxPath path : kFxPaths)
        EXPECT_TRUE(std::any_of(std::begin(constants), std::end(constants),
                                [&](const auto& c) { return c.constant == static_cast<int32_t>(path); }))
            << FxPathName(path) << ": no FX_PATH_ constant in this table";
}

} // namespace
