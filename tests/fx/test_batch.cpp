// The batch: a list of sprites draws exactly what one view call per sprite draws, in order, with the
// same context afterwards, through C++ and C; it stops at the first sprite a call would refuse,
// drawing nothing of it and nothing after it, and answers that sprite's number and result.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "fx/fx_c.h"
#include "fx/view.h"
#include "fx_test_support.h"

namespace {

using namespace fx;
using namespace fxtest;

constexpr std::uint16_t kKey = 0x1F;

View ViewOf(GuardedSurface& g) {
    std::uint16_t* p = &g.at(0, 0);
    const auto pitch = static_cast<std::int32_t>((&g.at(0, 1) - p) * 2);
    return View(p, g.width(), g.height(), pitch, static_cast<FxFormat>(g.format()));
}

std::vector<unsigned char> Bytes(const FxContext& ctx) {
    std::vector<unsigned char> b(sizeof ctx);
    std::memcpy(b.data(), &ctx, sizeof ctx);
    return b;
}

fx_const_view ToC(const ConstView& v) {
    return {v.pixels, v.width, v.height, v.pitch, static_cast<int32_t>(v.format)};
}

// Random sprites over two sheets and the destination itself (drawn onto itself, so that a sprite
// reads what an earlier one drew), in modes that change the context (level terms, lowLevel, the
// rotation's tables) and modes that do not, runs of one sheet and mode beside changes of both.
struct Scene {
    GuardedSurface sheetA{48, 40}, sheetB{33, 21}, dst{64, 48};
    ConstView views[3];
    std::vector<FxSprite> sprites;

    explicit Scene(std::uint32_t seed) {
        PixelSource px(seed);
        px.Fill(sheetA, kKey);
        px.Fill(sheetB, kKey);
        px.Fill(dst, kKey);
        views[0] = ViewOf(sheetA);
        views[1] = ViewOf(sheetB);
        views[2] = ViewOf(dst);
        constexpr Mode kModes[] = {
            Mode::KeyedCopy,       Mode::KeyedCopy,    Mode::BlendLevels16, Mode::BlendTwoWeights,
            Mode::ReplaceBlue,     Mode::RotateKeyed,  Mode::Copy,          Mode::BlendHalf,
            Mode::DriverKeyedCopy, Mode::ShadowByLevel};
        Mode mode = Mode::KeyedCopy;
        int sheet = 0;
        for (int i = 0; i < 60; ++i) {
            if (px.Uniform(4) == 0) sheet = static_cast<int>(px.Uniform(3));
            if (px.Uniform(3) == 0) mode = kModes[px.Uniform(std::size(kModes))];
            const ConstView& v = views[sheet];
            const bool rotates = mode == Mode::RotateKeyed;
            const int w = 1 + static_cast<int>(px.Uniform(rotates ? 8 : 16));
            const int h = 1 + static_cast<int>(px.Uniform(rotates ? 6 : 16));
            FxSprite s;
            s.src = &v;
            s.srcRect =
                rotates
                    ? FxRect{10 + static_cast<int>(px.Uniform(6)), 8 + static_cast<int>(px.Uniform(4)), w, h}
                    : FxRect{static_cast<int>(px.Uniform(static_cast<std::uint32_t>(v.width - w + 1))),
                             static_cast<int>(px.Uniform(static_cast<std::uint32_t>(v.height - h + 1))), w,
                             h};
            s.x = static_cast<int>(px.Uniform(80)) - 10;
            s.y = static_cast<int>(px.Uniform(60)) - 8;
            s.mode = mode;
            s.params = {static_cast<int>(px.Uniform(33)), static_cast<int>(px.Uniform(33)),
                        static_cast<int>(px.Uniform(360)), 0};
            sprites.push_back(s);
        }
    }
};

// The separate calls, up to the first refused: the index and result a batch must answer.
FxBatchResult OneByOne(FxContext& ctx, const View& dst, const std::vector<FxSprite>& sprites) {
    for (std::size_t i = 0; i < sprites.size(); ++i) {
        const FxSprite& s = sprites[i];
        const FxResult r =
            s.src ? FxBlt(ctx, *s.src, s.srcRect, dst, s.x, s.y, s.mode, s.params) : FxResult::NullView;
        if (r != FxResult::Ok) return {r, i};
    }
    return {FxResult::Ok, sprites.size()};
}

// One scene both ways (C++ or C batch beside separate calls): pixels, context, index, result.
// Returns the number of sprites the separate calls drew.
std::size_t SameAsSeparateCalls(Scene& batch, Scene& separate, bool c, const std::string& what) {
    // In zeroed memory, so that the padding between their fields compares too.
    alignas(FxContext) unsigned char memoryA[sizeof(FxContext)] = {}, memoryB[sizeof(FxContext)] = {};
    FxContext& a = *new (memoryA) FxContext;
    FxContext& b = *new (memoryB) FxContext;
    FxInit(a, FxFormat::Rgb565, kKey);
    FxInit(b, FxFormat::Rgb565, kKey);
    const FxBatchResult want = OneByOne(b, ViewOf(separate.dst), separate.sprites);
    FxBatchResult got;
    std::vector<unsigned char> after;
    if (!c) {
        got = FxBltBatch(a, ViewOf(batch.dst), batch.sprites.data(), batch.sprites.size());
        after = Bytes(a);
    } else {
        static fx_context_memory memory;
        memory = fx_context_memory{}; // zeroed, padding too
        fx_context* ctx = fx_context_place(&memory, sizeof memory);
        EXPECT_EQ(fx_context_init(ctx, FX_FORMAT_RGB565, kKey), FX_OK);
        std::vector<fx_const_view> views;
        for (const ConstView& v : batch.views)
            views.push_back(ToC(v));
        std::vector<fx_sprite> list;
        for (const FxSprite& s : batch.sprites) {
            const fx_const_view* src = nullptr;
            for (int k = 0; k < 3; ++k)
                if (s.src == &batch.views[k]) src = &views[static_cast<std::size_t>(k)];
            list.push_back({src,
                            {s.srcRect.x, s.srcRect.y, s.srcRect.width, s.srcRect.height},
                            s.x,
                            s.y,
                            static_cast<int32_t>(s.mode),
                            {s.params.level, s.params.destLevel, s.params.angle, s.params.scale}});
        }
        const View d = ViewOf(batch.dst);
        const fx_view cd{d.pixels, d.width, d.height, d.pitch, FX_FORMAT_RGB565};
        std::size_t drawn = 12345;
        got.result = static_cast<FxResult>(fx_blit_batch(ctx, &cd, list.data(), list.size(), &drawn));
        got.drawn = drawn;
        after.assign(memory.bytes, memory.bytes + sizeof(FxContext)); // the C context is an FxContext
    }
    EXPECT_EQ(got.result, want.result)
        << what << ": " << FxResultName(got.result) << " / " << FxResultName(want.result);
    EXPECT_EQ(got.drawn, want.drawn) << what;
    EXPECT_TRUE(SamePixels(separate.dst.Pixels(), batch.dst.Pixels(), separate.dst.width(), 565, what));
    EXPECT_TRUE(batch.dst.GuardsIntact()) << what;
    EXPECT_TRUE(after == Bytes(b)) << what << ": the context differs from the separate calls'";
    return want.drawn;
}

TEST(FxBatchPerPath, DrawsWhatSeparateCallsDrawInOrder) {
    std::size_t whole = 0;
    for (std::uint32_t seed = 1; seed <= 8; ++seed)
        for (bool c : {false, true}) {
            Scene batch(seed), separate(seed);
            const std::size_t drawn =
                SameAsSeparateCalls(batch, separate, c, (c ? "C seed " : "C++ seed ") + std::to_string(seed));
            whole += drawn == batch.sprites.size() ? 1u : 0u;
        }
    EXPECT_GE(whole, 8u) << "most scenes draw every sprite";
}

// A refused sprite ends the batch where the separate calls would have stopped: its own result and
// number, the sprites before it drawn, nothing of it or after it.
TEST(FxBatchPerPath, StopsAtTheFirstRefusedSprite) {
    struct Case {
        const char* what;
        void (*spoil)(Scene&, FxSprite&);
        FxResult result;
    };
    const Case cases[] = {
        {"rectangle outside its sheet",
         [](Scene&, FxSprite& s) {
             s.srcRect.x = s.src->width;
             s.srcRect.width = 1;
         },
         FxResult::Rect},
        {"level out of range", [](Scene&, FxSprite& s) { s.mode = Mode::BlendMul, s.params.level = 33; },
         FxResult::Level},
        {"unknown mode", [](Scene&, FxSprite& s) { s.mode = static_cast<Mode>(99); }, FxResult::Mode},
        {"555 arithmetic on 565", [](Scene&, FxSprite& s) { s.mode = Mode::BlendMul555; },
         FxResult::ModeFormat},
        {"no source", [](Scene&, FxSprite& s) { s.src = nullptr; }, FxResult::NullView},
        {"a sheet in another format",
         [](Scene& sc, FxSprite& s) { sc.views[1].format = FxFormat::Rgb555, s.src = &sc.views[1]; },
         FxResult::FormatMismatch},
        {"a sheet with an odd pitch",
         [](Scene& sc, FxSprite& s) { sc.views[0].pitch += 1, s.src = &sc.views[0]; }, FxResult::Alignment},
        {"a turn that reads outside its sheet",
         [](Scene&, FxSprite& s) {
             s.mode = Mode::RotateKeyed, s.srcRect = {0, 0, 20, 20}, s.params.scale = 128;
         },
         FxResult::Rect},
    };
    for (const Case& k : cases)
        for (std::size_t at : {std::size_t{0}, std::size_t{17}, std::size_t{59}})
            for (bool c : {false, true}) {
                Scene batch(3), separate(3);
                // The spoilt view is a copy of the scene's own: later sprites of that sheet are refused too.
                k.spoil(batch, batch.sprites[at]);
                k.spoil(separate, separate.sprites[at]);
                const std::string what =
                    std::string(k.what) + " at " + std::to_string(at) + (c ? " (C)" : "");
                SameAsSeparateCalls(batch, separate, c, what);
                FxContext ctx;
                FxInit(ctx, FxFormat::Rgb565, kKey);
                Scene again(3);
                k.spoil(again, again.sprites[at]);
                const FxBatchResult r =
                    FxBltBatch(ctx, ViewOf(again.dst), again.sprites.data(), again.sprites.size());
                EXPECT_EQ(r.result, k.result) << what;
                EXPECT_LE(r.drawn, at) << what;
            }
}

TEST(FxBatch, RefusalsBeforeAnySprite) {
    GuardedSurface sheet(8, 8), dst(8, 8);
    const ConstView v = ViewOf(sheet);
    const FxSprite one{&v, {0, 0, 4, 4}, 1, 1, Mode::KeyedCopy, {}};
    FxContext unset, ctx;
    FxInit(ctx, FxFormat::Rgb565, kKey);
    EXPECT_EQ(FxBltBatch(unset, ViewOf(dst), &one, 1).result, FxResult::Context);
    EXPECT_EQ(FxBltBatch(ctx, ViewOf(dst), nullptr, 1).result, FxResult::NullView);
    const FxBatchResult none = FxBltBatch(ctx, ViewOf(dst), nullptr, 0);
    EXPECT_EQ(none.result, FxResult::Ok);
    EXPECT_EQ(none.drawn, 0u);
    View bad = ViewOf(dst);
    bad.pitch = 2;
    const FxBatchResult r = FxBltBatch(ctx, bad, &one, 1);
    EXPECT_EQ(r.result, FxResult::Pitch);
    EXPECT_EQ(r.drawn, 0u);

    const fx_const_view cv = ToC(v);
    const View d = ViewOf(dst);
    const fx_view cd{d.pixels, d.width, d.height, d.pitch, FX_FORMAT_RGB565};
    const fx_sprite c{&cv, {0, 0, 4, 4}, 1, 1, FX_MODE_KEYED_COPY, {0, 0, 0, 0}};
    fx_context* cc = fx_context_create();
    ASSERT_EQ(fx_context_init(cc, FX_FORMAT_RGB565, kKey), FX_OK);
    std::size_t drawn = 7;
    EXPECT_EQ(fx_blit_batch(nullptr, &cd, &c, 1, &drawn), FX_ERROR_CONTEXT);
    EXPECT_EQ(drawn, 0u);
    EXPECT_EQ(fx_blit_batch(cc, nullptr, &c, 1, &drawn), FX_ERROR_NULL_VIEW);
    EXPECT_EQ(fx_blit_batch(cc, &cd, nullptr, 1, nullptr), FX_ERROR_NULL_VIEW);
    EXPECT_EQ(fx_blit_batch(cc, &cd, &c, 1, &drawn), FX_OK);
    EXPECT_EQ(drawn, 1u);
    fx_context_free(cc);
}

} // namespace
