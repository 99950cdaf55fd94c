// The frame update, the keys and the title, over a completed headless start-up.
#include <string>
#include <vector>

#include "demo_test_support.h"

namespace demotest {
namespace {

// Drives the demo's per-frame update, key handling and title timer against the headless platform
// and checks what they leave in the global demoState. Most tests start from this fixture, whose
// SetUp completes DemoInit, so the surfaces and window exist before the body runs. They then write
// the fields they care about into demoState, trigger one step (DemoFrame, a window message or a
// timer tick) and compare the fields, pixels or titles afterwards. State carries over between the
// cases of a table, so each loop must set every field its expectations depend on. The last test
// uses DemoTest instead, because DemoMain does the start-up itself.
class RunningTest : public DemoTest {
  protected:
    // The order matters: DemoTest::SetUp creates the scratch directory that Pictures copies into,
    // and DemoInit comes last, when the pictures are in place. A failed ASSERT here makes
    // GoogleTest skip the test body, so no test runs on a half-started demo.
    void SetUp() override {
        DemoTest::SetUp();
        Pictures();
        ASSERT_EQ(DemoInit(), 1);
    }
    // Calls the window procedure directly, so the key has taken effect when this returns. The
    // result is the procedure's own, and the final 1 is the repeat count in lParam.
    LRESULT Key(WPARAM key) { return DemoWindowProc(demoState.window, WM_KEYDOWN, key, 1); }
};

// The animation fields a frame may change.
struct Motion {
    std::int32_t x, y, speedX, speedY, angle;
    // Compares all five fields, so a case also fails when a frame changes something it should have
    // left alone.
    friend bool operator==(const Motion&, const Motion&) = default;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in Motion's namespace.
// Without it a failed comparison would print raw bytes.
void PrintTo(const Motion& m, std::ostream* os) {
    *os << "pos (" << m.x << ", " << m.y << ") speed (" << m.speedX << ", " << m.speedY << ") angle "
        << m.angle;
}
// The initialisers are positional and must follow Motion's declaration order. All five are 32-bit
// integers, so the compiler would not notice a swap.
Motion MotionOf(const DemoState& s) {
    return {s.spriteX, s.spriteY, s.speedX, s.speedY, s.angle};
}
void SetMotion(DemoState& s, const Motion& m) {
    s.spriteX = m.x;
    s.spriteY = m.y;
    s.speedX = m.speedX;
    s.speedY = m.speedY;
    s.angle = m.angle;
}

using FrameTest = RunningTest;

// The headings fit an arctangent of the integer quotient speedY / speedX in degrees, plus 180 when
// speedY is positive: (3, 3) gives 45 + 180 = 225, (-3, 3) gives -45 + 180 = 135, and (3, -3)
// gives -45. The speed after the bounce counts, which is why the right wall case ends at 135 and
// not 225. With speedX 0 there is no quotient, and the angle grows by 5 instead.
TEST_F(FrameTest, MotionBouncesAndHeading) {
    struct Case {
        Motion before, after;
    };
    // The limits are the 640 x 480 screen less a 128-pixel sprite: 640 - 128 = 512 and 480 - 128 =
    // 352. A step past a limit is clamped to it and reverses that speed, so 510 + 3 = 513 becomes
    // 512 with speedX -3.
    const Case cases[] = {
        {{510, 100, 3, 3, 0}, {512, 103, -3, 3, 135}}, // right wall
        {{2, 100, -3, 3, 0}, {0, 103, 3, 3, 225}},     // left wall
        {{100, 1, 3, -3, 0}, {103, 0, 3, 3, 225}},     // top
        {{100, 350, 3, 3, 0}, {103, 352, 3, -3, -45}}, // bottom
        {{511, 351, 3, 3, 0}, {512, 352, -3, -3, 45}}, // corner
        {{200, 200, 3, 3, 0}, {203, 203, 3, 3, 225}},  // the four headings
        {{200, 200, -3, 3, 0}, {197, 203, -3, 3, 135}},
        {{200, 200, 3, -3, 0}, {203, 197, 3, -3, -45}},
        {{200, 200, -3, -3, 0}, {197, 197, -3, -3, 45}},
        {{200, 200, 0, 0, 355}, {200, 200, 0, 0, 360}}, // spin while not moving sideways
        {{200, 200, 0, 0, 360}, {200, 200, 0, 0, 5}},
        {{200, 200, 0, 3, 10}, {200, 203, 0, 3, 15}},
        {{200, 200, 3, 1, 0}, {203, 201, 3, 1, 180}}, // integer quotient 1 / 3 = 0
    };
    for (const Case& c : cases) {
        SetMotion(demoState, c.before);
        DemoFrame();
        EXPECT_EQ(MotionOf(demoState), c.after) << "from " << ::testing::PrintToString(c.before);
    }
}

TEST_F(FrameTest, ScaleSweepsAndWraps) {
    struct Case {
        std::int32_t before, after;
    };
    // The scale grows by 2 a frame and may reach 500 exactly. A step beyond that restarts at 4,
    // from an even value (500) as from an odd one (499 + 2 = 501).
    for (const Case c : {Case{128, 130}, Case{498, 500}, Case{500, 4}, Case{499, 4}}) {
        demoState.scale = c.before;
        DemoFrame();
        EXPECT_EQ(demoState.scale, c.after) << "from " << c.before;
    }
}

TEST_F(FrameTest, LevelSweepAndItsEnds) {
    struct Case {
        std::int32_t level, step, tick;
        std::int32_t levelAfter, stepAfter, tickAfter;
    };
    // The tick counts 0, 1, 2, and only the frame that starts at 2 moves the level and clears the
    // tick. At an end that frame reverses the step but keeps the level, so 32 with step 1 stays 32
    // and goes down to 31 three frames later.
    const Case cases[] = {
        {5, 1, 0, 5, 1, 1},     {5, 1, 2, 6, 1, 0},
        {32, 1, 2, 32, -1, 0}, // would pass 32: clamped and reversed
        {0, -1, 2, 0, 1, 0},   // would pass 0
        {32, -1, 2, 31, -1, 0},
    };
    for (const Case& c : cases) {
        demoState.level = c.level;
        demoState.levelStep = c.step;
        demoState.levelTick = c.tick;
        DemoFrame();
        EXPECT_EQ(demoState.level, c.levelAfter) << "from level " << c.level << " tick " << c.tick;
        EXPECT_EQ(demoState.levelStep, c.stepAfter) << "from level " << c.level;
        EXPECT_EQ(demoState.levelTick, c.tickAfter) << "from level " << c.level;
    }
}

TEST_F(FrameTest, LevelSequenceFromStartUp) {
    // 0 for three frames, 1 for three, ...; 32 and 0 held for six at the turns.
    std::vector<std::int32_t> seen;
    // The level is recorded before each frame, so seen[i] is the level after i frames. On the way
    // up it is i / 3, which makes seen[96] the first 32. The frame after seen[98] only reverses
    // the step, so 32 lasts through seen[101] and 31 first appears at seen[102].
    for (int i = 0; i < 3 * 33 + 3 + 6; ++i) {
        seen.push_back(demoState.level);
        DemoFrame();
    }
    EXPECT_EQ(seen[0], 0);
    EXPECT_EQ(seen[2], 0);
    EXPECT_EQ(seen[3], 1);
    EXPECT_EQ(seen[96], 32);
    EXPECT_EQ(seen[101], 32);
    EXPECT_EQ(seen[102], 31);
}

TEST_F(FrameTest, NextRestoreRectangleAndItsClamps) {
    struct Case {
        FxMode mode;
        std::int32_t scale, x, y;
        RECT expected;
    };
    // In modes 13 and 14 the side is 128 * scale / 128, elsewhere 128, and the right and bottom
    // edges are cut to the screen: 400 + 300 = 700 becomes 640. The third case ends at 100 + 64 =
    // 164, so the rectangle goes by the scale set here and not by one already stepped by 2.
    const Case cases[] = {
        {13, 300, 400, 300, {400, 300, 640, 480}}, {14, 300, 400, 300, {400, 300, 640, 480}},
        {13, 64, 100, 50, {100, 50, 164, 114}},   // scaled down: 128 x 64 / 128
        {0, 300, 512, 352, {512, 352, 640, 480}}, // the scale counts in 13 and 14 only
        {12, 128, 100, 100, {100, 100, 228, 228}},
    };
    for (const Case& c : cases) {
        demoState.mode = c.mode;
        demoState.scale = c.scale;
        demoState.spriteX = c.x;
        demoState.spriteY = c.y;
        // With no speed the sprite stays at the case's x and y, so the expected corners can be
        // read straight from the table.
        demoState.speedX = 0;
        demoState.speedY = 0;
        DemoFrame();
        const RECT r = demoState.restoreRect;
        EXPECT_EQ(r.left, c.expected.left) << "mode " << c.mode << " scale " << c.scale;
        EXPECT_EQ(r.top, c.expected.top) << "mode " << c.mode;
        EXPECT_EQ(r.right, c.expected.right) << "mode " << c.mode;
        EXPECT_EQ(r.bottom, c.expected.bottom) << "mode " << c.mode;
    }
}

// Pixel of a surface.
std::uint16_t PixelAt(IDirectDrawSurface* surface, int x, int y) {
    // DirectDraw requires dwSize to be filled in before the call. The check is an EXPECT because
    // ASSERT macros return void and cannot be used in a function that returns a value.
    DDSURFACEDESC desc{};
    desc.dwSize = fx::kSurfaceDescSize;
    EXPECT_EQ(surface->Lock(nullptr, &desc, fx::DDLOCK_WAIT, nullptr), fx::DD_OK);
    // The pitch is in bytes, so the row offset is added to a byte pointer before the cast to
    // 16-bit pixels. Adding it after the cast would go twice as far.
    const auto* row = reinterpret_cast<const std::uint16_t*>(
        static_cast<const unsigned char*>(desc.lpSurface) + static_cast<std::ptrdiff_t>(y) * desc.lPitch);
    // Copied out before Unlock, since the surface memory may be used only while it is locked.
    const std::uint16_t p = row[x];
    surface->Unlock(desc.lpSurface);
    return p;
}

void SetPixelAt(IDirectDrawSurface* surface, int x, int y, std::uint16_t value) {
    DDSURFACEDESC desc{};
    desc.dwSize = fx::kSurfaceDescSize;
    // A failed ASSERT leaves only this helper, not the calling test. The caller's own ASSERT_NE on
    // the pixel is what stops the test if nothing was written.
    ASSERT_EQ(surface->Lock(nullptr, &desc, fx::DDLOCK_WAIT, nullptr), fx::DD_OK);
    reinterpret_cast<std::uint16_t*>(static_cast<unsigned char*>(desc.lpSurface) +
                                     static_cast<std::ptrdiff_t>(y) * desc.lPitch)[x] = value;
    surface->Unlock(desc.lpSurface);
}

TEST_F(FrameTest, RestoresDrawsAndPresents) {
    // Dirty the back buffer where the restore rectangle says, as a previous sprite would.
    demoState.restoreRect = RECT{10, 20, 30, 40};
    {
        // A 20 x 20 source at (10, 20) covers the restore rectangle up to its exclusive edges 30
        // and 40, so (29, 39) below is the last pixel inside it.
        ASSERT_EQ(fx::DDFxBlt({.srcSurface = demoState.sprite,
                               .dstSurface = demoState.backBuffer,
                               .x = 10,
                               .y = 20,
                               .mode = 0,
                               .srcRect = RECT{0, 0, 20, 20}}),
                  fx::DD_OK);
    }
    // Taken as a baseline so that only the frames presented from here on are counted.
    const int framesBefore = HeadlessFrameCount();
    DemoFrame();
    EXPECT_EQ(HeadlessFrameCount(), framesBefore + 1);
    for (auto [x, y] : {std::pair{10, 20}, {29, 39}, {15, 25}})
        EXPECT_EQ(PixelAt(demoState.backBuffer, x, y), PixelAt(demoState.background, x, y)) << x << "," << y;
    // Mode 0 drew the sprite's (64, 64) at the old position (100, 100).
    EXPECT_EQ(PixelAt(demoState.backBuffer, 100, 100), PixelAt(demoState.sprite, 64, 64));
    // The opposite corner of the 128-pixel square: 100 + 127 = 227 on screen and 64 + 127 = 191 in
    // the sprite.
    EXPECT_EQ(PixelAt(demoState.backBuffer, 227, 227), PixelAt(demoState.sprite, 191, 191));
    // The presented frame is the back buffer.
    const HeadlessFrame shown = HeadlessLastFrame();
    // The size is asserted first because the index below assumes rows of 640 pixels. The last
    // point gives 479 * 640 + 639 = 307199, the final element.
    ASSERT_EQ(shown.width, 640);
    ASSERT_EQ(shown.height, 480);
    for (auto [x, y] : {std::pair{0, 0}, {100, 100}, {639, 479}, {300, 200}})
        EXPECT_EQ(shown.pixels[static_cast<std::size_t>(y * 640 + x)], PixelAt(demoState.backBuffer, x, y));
    EXPECT_EQ(demoState.frameCount.load(), 1);
}

// A sprite surface that cannot describe itself; everything else forwards to the real one.
class DescFailingSurface final : public IDirectDrawSurface {
  public:
    explicit DescFailingSurface(IDirectDrawSurface* real) : real_(real) {}
    ~DescFailingSurface() override = default;
    HRESULT GetSurfaceDesc(DDSURFACEDESC*) override { return fx::DDERR_SURFACELOST; }
    HRESULT Lock(RECT* r, DDSURFACEDESC* d, std::uint32_t f, void* e) override {
        return real_->Lock(r, d, f, e);
    }
    HRESULT Unlock(void* p) override { return real_->Unlock(p); }
    HRESULT GetPixelFormat(DDPIXELFORMAT* f) override { return real_->GetPixelFormat(f); }
    HRESULT BltFast(std::int32_t x, std::int32_t y, fx::Surface* s, const RECT* r, std::uint32_t f) override {
        return real_->BltFast(x, y, s, r, f);
    }
    HRESULT Blt(const RECT* d, fx::Surface* s, const RECT* r, std::uint32_t f,
                const fx::DDBLTFX* b) override {
        return real_->Blt(d, s, r, f, b);
    }
    HRESULT SetColorKey(std::uint32_t f, const DDCOLORKEY* k) override { return real_->SetColorKey(f, k); }
    HRESULT GetColorKey(std::uint32_t f, DDCOLORKEY* k) override { return real_->GetColorKey(f, k); }
    HRESULT GetBltStatus(std::uint32_t f) override { return real_->GetBltStatus(f); }
    HRESULT Restore() override { return real_->Restore(); }
    // Reference counts are not forwarded: the wrapper lives on the test's stack and must neither
    // delete itself nor change the real surface's count.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT SetClipper(IDirectDrawClipper* c) override { return real_->SetClipper(c); }
    HRESULT GetDC(HDC* dc) override { return real_->GetDC(dc); }
    HRESULT ReleaseDC(HDC dc) override { return real_->ReleaseDC(dc); }

  private:
    // Borrowed, not owned; it must outlive the wrapper.
    IDirectDrawSurface* real_;
};

TEST_F(FrameTest, UnusableSpriteSkipsTheWholeFrame) {
    DescFailingSurface broken(demoState.sprite);
    IDirectDrawSurface* real = demoState.sprite;
    demoState.sprite = &broken;
    // This rectangle and the tick of 2 are chosen so that a frame that went ahead would show: the
    // rectangle would shrink to the sprite's, and the tick would return to 0.
    demoState.restoreRect = RECT{0, 0, 640, 480};
    demoState.levelTick = 2;
    const Motion motion = MotionOf(demoState);
    const std::int32_t level = demoState.level, tick = demoState.levelTick, scale = demoState.scale;
    const int frames = HeadlessFrameCount();
    DemoFrame();
    EXPECT_EQ(MotionOf(demoState), motion);
    EXPECT_EQ(demoState.level, level);
    EXPECT_EQ(demoState.levelTick, tick);
    EXPECT_EQ(demoState.scale, scale);
    EXPECT_EQ(demoState.restoreRect.right, 640);
    EXPECT_EQ(demoState.frameCount.load(), 0);
    EXPECT_EQ(HeadlessFrameCount(), frames);
    // The wrapper dies at the end of this body, before TearDown frees what the state points at, so
    // the real sprite must be back by then. The checks above are EXPECTs, so a failure does not
    // skip this line.
    demoState.sprite = real;
}

using KeyTest = RunningTest;

TEST_F(KeyTest, FunctionKeysCycleTheirFamilies) {
    struct Case {
        FxMode start;
        WPARAM key;
        std::vector<FxMode> sequence; // mode after each press
    };
    // A key moves a mode of its own family to the next one and wraps after the last; a mode from
    // any other family starts at the key's first. F2 goes from 10 to 12, without 11, and F3 has
    // the single mode 20.
    const Case cases[] = {
        {0, VK_F1, {4, 5, 0, 4}},
        {20, VK_F1, {0}},
        {0, VK_F2, {10, 12, 13, 14, 10}},
        {5, VK_F3, {20, 20}},
        {0, VK_F4, {30, 31, 32, 33, 34, 35, 36, 37, 30}},
        {37, VK_F4, {30}},
        {0, VK_F5, {40, 41, 40}},
        {13, VK_F5, {40}},
        {0, VK_F6, {50, 51, 52, 50}},
        {0, VK_F7, {60, 61, 62, 63, 64, 60}},
        {64, VK_F7, {60}},
        {0, VK_F8, {70, 71, 72, 73, 74, 75, 76, 77, 70}},
        {77, VK_F8, {70}},
        {2, VK_F1, {0}}, // an unnamed mode starts the family
    };
    for (const Case& c : cases) {
        demoState.mode = c.start;
        for (FxMode expected : c.sequence) {
            EXPECT_EQ(Key(c.key), 0);
            EXPECT_EQ(demoState.mode.load(), expected)
                << "key 0x" << std::hex << c.key << " from " << std::dec << c.start;
        }
    }
}

TEST_F(KeyTest, F11CyclesTheBackgroundAndRestoresAll) {
    // The rectangle is spoiled before every press, so each step of the cycle has to set the full
    // screen itself.
    for (FxMode expected : {40, 41, 0, 40}) {
        demoState.restoreRect = RECT{1, 2, 3, 4};
        Key(VK_F11);
        EXPECT_EQ(demoState.backgroundMode, expected);
        EXPECT_EQ(demoState.restoreRect.left, 0);
        EXPECT_EQ(demoState.restoreRect.top, 0);
        EXPECT_EQ(demoState.restoreRect.right, 640);
        EXPECT_EQ(demoState.restoreRect.bottom, 480);
    }
    EXPECT_EQ(demoState.mode.load(), 0);
    // The next frame redraws all of the background, also far from the sprite.
    Key(VK_F11);
    // The loop ended on 40, so these two presses pass 41 and reach 0, where the back buffer can be
    // compared directly with the background surface.
    Key(VK_F11);
    ASSERT_EQ(demoState.backgroundMode, 0);
    // Inverting the bits guarantees a different value. The point lies outside the sprite's square,
    // so only a full-screen restore can repair it.
    SetPixelAt(demoState.backBuffer, 605, 8,
               static_cast<std::uint16_t>(~PixelAt(demoState.background, 605, 8)));
    ASSERT_NE(PixelAt(demoState.backBuffer, 605, 8), PixelAt(demoState.background, 605, 8));
    DemoFrame();
    EXPECT_EQ(PixelAt(demoState.backBuffer, 605, 8), PixelAt(demoState.background, 605, 8));
}

// The key looks at speedX alone: nonzero stops both axes, zero sets both to 3. The earlier
// direction is not remembered, so (-3, -3) comes back as (3, 3).
TEST_F(KeyTest, SpaceStopsAndRestartsTowardsTheLowerRight) {
    demoState.speedX = -3;
    demoState.speedY = -3;
    Key(VK_SPACE);
    EXPECT_EQ(demoState.speedX, 0);
    EXPECT_EQ(demoState.speedY, 0);
    Key(VK_SPACE);
    EXPECT_EQ(demoState.speedX, 3);
    EXPECT_EQ(demoState.speedY, 3);
    // Moving only vertically counts as stopped for the test of speedX.
    demoState.speedX = 0;
    demoState.speedY = -3;
    Key(VK_SPACE);
    EXPECT_EQ(demoState.speedX, 3);
    EXPECT_EQ(demoState.speedY, 3);
}

TEST_F(KeyTest, OtherKeysAndMouseChangeNothing) {
    demoState.mode = 31;
    demoState.backgroundMode = 41;
    const Motion motion = MotionOf(demoState);
    for (WPARAM key : {WPARAM{'A'}, VK_LEFT, VK_RETURN, VK_F9, VK_F10})
        EXPECT_EQ(Key(key), 0);
    for (UINT m : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP})
        EXPECT_EQ(DemoWindowProc(demoState.window, m, 0, MAKELPARAM(5, 5)), 0);
    EXPECT_EQ(demoState.mode.load(), 31);
    EXPECT_EQ(demoState.backgroundMode, 41);
    EXPECT_EQ(MotionOf(demoState), motion);
    EXPECT_TRUE(HeadlessMessageBoxes().size() == 1u); // only the start-up's "info"
}

TEST_F(KeyTest, ActivationFollowsWParam) {
    DemoWindowProc(demoState.window, WM_ACTIVATEAPP, 0, 0);
    EXPECT_EQ(demoState.active, 0);
    DemoWindowProc(demoState.window, WM_ACTIVATEAPP, 1, 0);
    // Any nonzero value counts as active, so the test does not insist on 1.
    EXPECT_NE(demoState.active, 0);
}

TEST_F(KeyTest, F12ShowsItsBoxWithTheDefaultCaption) {
    Key(VK_F12);
    const auto boxes = HeadlessMessageBoxes();
    // Box 0 is the one shown during start-up, so the F12 box is at index 1.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, "Just Playing With a Message Box");
    EXPECT_FALSE(boxes[1].captionGiven);
    EXPECT_EQ(boxes[1].owner, nullptr);
    EXPECT_EQ(boxes[1].type, MB_ICONERROR);
}

using TitleTest = RunningTest;

TEST_F(TitleTest, TextAtEachTick) {
    struct Case {
        FxMode mode;
        std::int32_t frames;
        const char* title;
    };
    const Case cases[] = {
        {5, 60, "Blit Mode -  5,     Asm Blit + Passed Rectangle,       60 fps"},
        {2, 0, "Blit Mode -  2,     Undocumented mode,       0 fps"},
        {30, 1234, "Blit Mode -  30,     Alpha Blending + Color Keying,       1234 fps"},
        {310, 7, "Blit Mode -  310,     Undocumented mode,       7 fps"}, // a 555 variant has no name
        {-1, 0, "Blit Mode -  -1,     Undocumented mode,       0 fps"},
    };
    for (const Case& c : cases) {
        demoState.mode = c.mode;
        // The count is set by hand, with no frames drawn. The tick must move it to framesPerSecond
        // and clear it, so that the next tick counts from zero.
        demoState.frameCount = c.frames;
        HeadlessTickTimers(1);
        ASSERT_FALSE(HeadlessTitles().empty());
        EXPECT_EQ(HeadlessTitles().back(), c.title);
        EXPECT_EQ(demoState.framesPerSecond.load(), c.frames);
        EXPECT_EQ(demoState.frameCount.load(), 0);
    }
}

// Through the real loop: the title shows the frames counted since the last tick, and while the F12
// box is open no frames are drawn, so a tick during it shows 0 fps.
TEST_F(DemoTest, TitleThroughTheLoopAndTheF12Box) {
    Pictures();
    int ticksInBox = 0;
    // The hook runs while a box is open and is installed before DemoMain, whose start-up shows a
    // box too; the text check lets that one pass without ticking. Of the two ticks, the first
    // reports the 8 frames drawn before F12 and the second reports 0, as none were drawn in
    // between.
    HeadlessOnMessageBox([&](const HeadlessMessageBox& box) {
        if (box.text != "Just Playing With a Message Box") return;
        HeadlessTickTimers(2);
        ticksInBox += 2;
    });
    HeadlessSetInput({HeadlessKey(VK_F4, 5), HeadlessKey(VK_F12, 8), HeadlessKey(VK_ESCAPE, 12)});
    EXPECT_EQ(DemoMain(GetModuleHandle(nullptr)), 0);
    const auto titles = HeadlessTitles();
    // Shows that the hook really ran for the F12 box; the exact title count then rules out ticks
    // from anywhere else.
    ASSERT_EQ(ticksInBox, 2);
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(titles[0], "Blit Mode -  30,     Alpha Blending + Color Keying,       8 fps");
    EXPECT_EQ(titles[1], "Blit Mode -  30,     Alpha Blending + Color Keying,       0 fps");
}

} // namespace
} // namespace demotest
