// Start-up, failures, teardown and the message loop, driven through the headless backend.
#include <fstream>
#include <string>
#include <vector>

#include "demo_test_support.h"

namespace demotest {
namespace {

using StartupTest = DemoTest;

// Scripts the options dialog to answer Cancel and runs the whole program. The result must be exit
// code 0 with the dialog shown once and no message box.
TEST_F(StartupTest, CancelEndsWithExitZeroBeforeAnyWindow) {
    HeadlessSetDialogScript({IDCANCEL});
    Pictures();
    EXPECT_EQ(DemoMain(GetModuleHandle(nullptr)), 0);
    // ASSERT, because the next two lines index element 0, which is undefined on an empty list.
    ASSERT_EQ(HeadlessDialogs().size(), 1u);
    EXPECT_EQ(HeadlessDialogs()[0].templateId, 101);
    EXPECT_EQ(HeadlessDialogs()[0].result, 0);
    // Call counts are checked besides the live count below: a window created and destroyed again
    // would leave zero live windows but a count of 1 here.
    EXPECT_EQ(HeadlessCallCount(HeadlessOp::CreateWindowEx), 0);
    EXPECT_EQ(HeadlessCallCount(HeadlessOp::DirectDrawCreate), 0);
    EXPECT_TRUE(HeadlessMessageBoxes().empty());
    EXPECT_EQ(HeadlessLive().windows, 0);
}

// Which surface lands in system memory for each way of clicking the two boxes.
struct MemoryCase {
    // Control ids clicked in order before OK. A repeated id flips its box back, so {1005, 1005}
    // expects the same result as no clicks.
    std::vector<int> clicks;
    // False means video memory, here and in the next field.
    bool backBufferInSystem;
    bool backgroundInSystem;
};

class StartupMemoryTest : public DemoTest, public ::testing::WithParamInterface<MemoryCase> {};

// Returns the capability bits of a surface. It uses EXPECT because gtest's ASSERT macros cannot be
// used in a function that returns a value; after a failed call the result is whatever desc holds.
DWORD CapsOf(IDirectDrawSurface* surface) {
    DDSURFACEDESC desc{};
    desc.dwSize = fx::kSurfaceDescSize;
    EXPECT_EQ(surface->GetSurfaceDesc(&desc), fx::DD_OK);
    return desc.ddsCaps.dwCaps;
}

// Runs start-up without the message loop, so the surfaces are still there to be asked for their
// capabilities.
TEST_P(StartupMemoryTest, CheckBoxesChooseTheMemoryOfExactlyTheirSurface) {
    const MemoryCase& c = GetParam();
    std::vector<int> script = c.clicks;
    // OK goes last, so that every click is made before the dialog is accepted.
    script.push_back(IDOK);
    HeadlessSetDialogScript(script);
    Pictures();
    ASSERT_EQ(DemoInit(), 1);
    const DWORD back = CapsOf(demoState.backBuffer);
    const DWORD background = CapsOf(demoState.background);
    // Both memory bits are tested for each surface, so one that carries both bits or neither fails
    // too.
    EXPECT_EQ((back & fx::DDSCAPS_SYSTEMMEMORY) != 0, c.backBufferInSystem);
    EXPECT_EQ((back & fx::DDSCAPS_VIDEOMEMORY) != 0, !c.backBufferInSystem);
    EXPECT_EQ((background & fx::DDSCAPS_SYSTEMMEMORY) != 0, c.backgroundInSystem);
    EXPECT_EQ((background & fx::DDSCAPS_VIDEOMEMORY) != 0, !c.backgroundInSystem);
    // The sprite surface names no memory: the driver places it (video memory here).
    EXPECT_EQ(CapsOf(demoState.sprite) & fx::DDSCAPS_SYSTEMMEMORY, 0u);
    EXPECT_EQ(demoState.backBufferInVideo, c.backBufferInSystem ? 0 : 1);
    // This flag follows the background's box, not the sprite surface: with {1007} the background
    // leaves system memory and the flag must be 1.
    EXPECT_EQ(demoState.spritesInVideo, c.backgroundInSystem ? 0 : 1);
}

// Without clicks both surfaces are in system memory. 1005 flips the back buffer and 1007 the
// background, independently of each other.
INSTANTIATE_TEST_SUITE_P(Boxes, StartupMemoryTest,
                         ::testing::Values(MemoryCase{{}, true, true}, MemoryCase{{1005}, false, true},
                                           MemoryCase{{1007}, true, false},
                                           MemoryCase{{1005, 1007}, false, false},
                                           MemoryCase{{1005, 1005}, true, true}));

// One start-up step made to fail: its number is shown, and nothing after it runs.
struct FailCase {
    // Becomes the end of the test's name through the lambda in the instantiation, so it must be
    // unique and hold nothing gtest forbids in names, such as spaces.
    const char* name;
    HeadlessOp op;
    // Which call of op fails, counted from 1. The four CreateSurface cases differ by this alone:
    // call 1 gives error 4, call 2 error 5, call 3 error 10 and call 4 error 12.
    int nth;
    // The number expected in the message box. It also tells how many boxes to expect.
    int code;
};

class StartupFailTest : public DemoTest, public ::testing::WithParamInterface<FailCase> {};

TEST_P(StartupFailTest, ShowsItsNumberAndEnds) {
    const FailCase& c = GetParam();
    Pictures();
    HeadlessFail(c.op, c.nth);
    // A failed start-up returns 0 just as a cancelled one does, so the exit code cannot tell them
    // apart; the message box has to.
    EXPECT_EQ(DemoMain(GetModuleHandle(nullptr)), 0);
    const auto boxes = HeadlessMessageBoxes();
    ASSERT_FALSE(boxes.empty());
    // The failure box is the last one. For code 7 the pixel-format box precedes it; for code 5 it
    // stands alone.
    EXPECT_EQ(boxes.back().text, FailText(c.code));
    EXPECT_EQ(boxes.back().caption, "Blit Mode");
    EXPECT_EQ(boxes.back().type, MB_OK);
    // The pixel-format box comes only once the format was read (step 6 and later).
    EXPECT_EQ(boxes.size(), c.code > 6 ? 2u : 1u);
    // Ended: no window, no timer, the benchmark never ran, the released objects are gone.
    EXPECT_EQ(HeadlessLive().windows, 0);
    EXPECT_EQ(HeadlessCallCount(HeadlessOp::TimeSetEvent), 0);
    EXPECT_FALSE(fs::exists(dir() / "report.txt"));
    EXPECT_EQ(HeadlessLive().clippers, 0);
    EXPECT_EQ(demoState.directDraw2, nullptr);
    EXPECT_EQ(demoState.primary, nullptr);
    EXPECT_EQ(demoState.background, nullptr);
}

// The nth values depend on the order in which start-up creates its surfaces and first asks for a
// GDI context, so a changed order needs new values here. Code 6 comes from the display format and
// has its own test below.
INSTANTIATE_TEST_SUITE_P(Steps, StartupFailTest,
                         ::testing::Values(FailCase{"QueryInterface", HeadlessOp::QueryInterface, 1, 1},
                                           FailCase{"SetCooperativeLevel", HeadlessOp::SetCooperativeLevel, 1,
                                                    2},
                                           FailCase{"GetCaps", HeadlessOp::GetCaps, 1, 3},
                                           FailCase{"Primary", HeadlessOp::CreateSurface, 1, 4},
                                           FailCase{"BackBuffer", HeadlessOp::CreateSurface, 2, 5},
                                           FailCase{"CreateClipper", HeadlessOp::CreateClipper, 1, 7},
                                           FailCase{"SetHWnd", HeadlessOp::SetHWnd, 1, 8},
                                           FailCase{"SetClipper", HeadlessOp::SetClipper, 1, 9},
                                           FailCase{"Background", HeadlessOp::CreateSurface, 3, 10},
                                           FailCase{"BackgroundPicture", HeadlessOp::GetDC, 1, 11},
                                           FailCase{"SpriteSurface", HeadlessOp::CreateSurface, 4, 12}),
                         [](const auto& p) { return std::string(p.param.name); });

// A 32-bit display is refused when its format is read. Hence there is a single box, without the
// pixel-format one, and the clipper of step 7 is never asked for.
TEST_F(StartupTest, ThirtyTwoBitDisplayIsErrorSix) {
    Pictures();
    HeadlessSetDisplay(HeadlessDisplay::Rgb32);
    EXPECT_EQ(DemoMain(GetModuleHandle(nullptr)), 0);
    const auto boxes = HeadlessMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, FailText(6));
    EXPECT_EQ(HeadlessCallCount(HeadlessOp::CreateClipper), 0);
}

// Missing or corrupt pictures: "back.bmp" is error 11, the sprite picture error 12. A corrupt
// picture is the real file cut short inside its pixels.
TEST_F(StartupTest, MissingPicturesAreErrorsElevenAndTwelve) {
    // The two flags say which pictures are written to the test folder before the run.
    struct Case {
        bool back;
        bool ship;
        int code;
        const char* corrupt; // a picture present but cut short, or null
    };
    // With both pictures missing the error is 11, because the background is loaded before the
    // sprite.
    const Case cases[] = {{false, true, 11, nullptr},
                          {true, false, 12, nullptr},
                          {false, false, 11, nullptr},
                          {true, true, 11, "back.bmp"},
                          {true, true, 12, "ship04.bmp"}};
    for (const Case c : cases) {
        // Two traces are needed to identify a case, since codes 11 and 12 each occur more than
        // once.
        SCOPED_TRACE(c.code);
        SCOPED_TRACE(c.corrupt ? c.corrupt : "missing");
        // Every pass starts from a fresh backend, demo state and folder. Otherwise the ship04.bmp
        // written by the first case would still be there in the second, which expects it missing.
        HeadlessReset();
        ResetDemoState();
        fs::remove(dir() / "back.bmp");
        fs::remove(dir() / "ship04.bmp");
        Pictures(c.back, c.ship);
        if (c.corrupt) fs::resize_file(dir() / c.corrupt, fs::file_size(dir() / c.corrupt) / 2);
        ::testing::internal::CaptureStderr();
        // Nothing may return from the test between CaptureStderr and GetCapturedStderr, or stderr
        // would stay redirected; hence EXPECT and not ASSERT.
        EXPECT_EQ(DemoMain(GetModuleHandle(nullptr)), 0);
        const std::string said = ::testing::internal::GetCapturedStderr();
        ASSERT_FALSE(HeadlessMessageBoxes().empty());
        EXPECT_EQ(HeadlessMessageBoxes().back().text, FailText(c.code));
        // The box keeps its number; stderr names the file, the folder and why.
        const std::string file = c.code == 11 ? "back.bmp" : "ship04.bmp";
        EXPECT_NE(said.find("cannot load \"" + file + "\" from " + fs::current_path().string() + ": "),
                  std::string::npos)
            << said;
        EXPECT_NE(said.find(c.corrupt ? "it is not a BMP picture the loader reads" : "there is no such file"),
                  std::string::npos)
            << said;
        EXPECT_NE(said.find("scripts/demo.sh"), std::string::npos) << said;
        EXPECT_EQ(HeadlessLive().windows, 0);
        EXPECT_EQ(HeadlessCallCount(HeadlessOp::TimeSetEvent), 0);
        EXPECT_FALSE(fs::exists(dir() / "report.txt"));
    }
}

// Failing to create the window or the DirectDraw object ends the program with code 0 and no box,
// unlike the numbered steps. No pictures are written: if start-up went on as far as loading them,
// the missing file would raise a box and fail the test.
TEST_F(StartupTest, SilentEndsWithoutAnyBox) {
    for (HeadlessOp op : {HeadlessOp::CreateWindowEx, HeadlessOp::DirectDrawCreate}) {
        HeadlessReset();
        ResetDemoState();
        HeadlessFail(op, 1);
        EXPECT_EQ(DemoMain(GetModuleHandle(nullptr)), 0);
        EXPECT_TRUE(HeadlessMessageBoxes().empty());
    }
}

// Each display format shows its box and sets the library up for it.
TEST_F(StartupTest, PixelFormatBoxAndLibraryFormat) {
    struct Case {
        HeadlessDisplay display;
        const char* text;
        int format;
    };
    for (const Case c : {Case{HeadlessDisplay::Rgb555, "Your card uses pixel format 555", 555},
                         Case{HeadlessDisplay::Rgb565, "Your card uses pixel format 565", 565}}) {
        SCOPED_TRACE(c.format);
        HeadlessReset();
        ResetDemoState();
        fs::remove(dir() / "back.bmp");
        fs::remove(dir() / "ship04.bmp");
        fs::remove(dir() / "report.txt");
        Pictures();
        HeadlessSetDisplay(c.display);
        // DemoInit instead of DemoMain stops before the loop, so the library's state can be read
        // while the demo is set up. The test must then call DemoTeardown itself.
        ASSERT_EQ(DemoInit(), 1);
        const auto boxes = HeadlessMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.text);
        EXPECT_EQ(boxes[0].caption, "info");
        EXPECT_EQ(boxes[0].owner, nullptr);
        EXPECT_EQ(boxes[0].type, MB_ICONINFORMATION);
        EXPECT_EQ(static_cast<int>(fx::fxState.format), c.format);
        // 31 is 0x001F, the five blue bits set and the others clear. Blue takes the lowest five
        // bits in 555 and 565 alike, so the key is the same for both.
        EXPECT_EQ(fx::fxState.colorKey, 31);
        DemoTeardown();
    }
}

// Copies every pixel of a surface.
std::vector<std::uint16_t> PixelsOf(IDirectDrawSurface* surface) {
    DDSURFACEDESC desc{};
    desc.dwSize = fx::kSurfaceDescSize;
    std::vector<std::uint16_t> out;
    // A failed lock gives an empty vector, which the caller notices by its size.
    if (surface->Lock(nullptr, &desc, fx::DDLOCK_WAIT, nullptr) != fx::DD_OK) return out;
    const auto* base = static_cast<const unsigned char*>(desc.lpSurface);
    for (DWORD y = 0; y < desc.dwHeight; ++y) {
        // Rows are lPitch bytes apart, which may be more than the 2 * dwWidth bytes the pixels
        // take, so the step is made on a byte pointer.
        const auto* row =
            reinterpret_cast<const std::uint16_t*>(base + static_cast<std::ptrdiff_t>(y) * desc.lPitch);
        out.insert(out.end(), row, row + desc.dwWidth);
    }
    surface->Unlock(desc.lpSurface);
    return out;
}

TEST_F(StartupTest, CompletedStartUpState) {
    Pictures();
    ASSERT_EQ(DemoInit(), 1);
    const DemoState& s = demoState;
    // Back buffer already shows the background picture, though nothing restored it yet.
    const auto background = PixelsOf(s.background);
    // 640 * 480 is 307200 pixels. The ASSERT also catches a failed lock and protects background[0]
    // below.
    ASSERT_EQ(background.size(), 640u * 480u);
    // If every pixel equalled the first, the count would equal the size. Without this check, two
    // blank surfaces would pass the comparison that follows.
    EXPECT_NE(std::count(background.begin(), background.end(), background[0]),
              static_cast<std::ptrdiff_t>(background.size()))
        << "the background picture was not loaded";
    EXPECT_TRUE(PixelsOf(s.backBuffer) == background);
    // The sprite carries pure blue as its colour key.
    fx::DDCOLORKEY key;
    ASSERT_EQ(s.sprite->GetColorKey(fx::DDCKEY_SRCBLT, &key), fx::DD_OK);
    EXPECT_EQ(key.dwColorSpaceLowValue, 0x001Fu);
    EXPECT_EQ(key.dwColorSpaceHighValue, 0x001Fu);
    // Initial animation values.
    EXPECT_EQ(s.spriteX, 100);
    EXPECT_EQ(s.spriteY, 100);
    EXPECT_EQ(s.speedX, 3);
    EXPECT_EQ(s.speedY, 3);
    EXPECT_EQ(s.level, 0);
    EXPECT_EQ(s.levelStep, 1);
    EXPECT_EQ(s.scale, 128);
    EXPECT_EQ(s.mode.load(), 0);
    EXPECT_EQ(s.backgroundMode, 0);
    EXPECT_EQ(s.restoreRect.right - s.restoreRect.left, 0);
    // A 640 x 480 client area centred on the 1024 x 768 screen.
    RECT client{};
    // A client rectangle starts at (0, 0), so right and bottom are its width and height.
    GetClientRect(s.window, &client);
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);
    POINT origin{0, 0};
    ClientToScreen(s.window, &origin);
    // (1024 - 640) / 2 = 192 across and (768 - 480) / 2 = 144 down. It is the client area that is
    // centred, not the outer frame.
    EXPECT_EQ(origin.x, 192);
    EXPECT_EQ(origin.y, 144);
    // The one-second periodic timer; the title is still the creation title until it ticks.
    const auto timers = HeadlessTimers();
    ASSERT_EQ(timers.size(), 1u);
    EXPECT_EQ(timers[0].delay, 1000u);
    EXPECT_EQ(timers[0].resolution, 10u);
    EXPECT_EQ(timers[0].flags, TIME_PERIODIC);
    EXPECT_TRUE(HeadlessTitles().empty());
    char title[64];
    GetWindowText(s.window, title, sizeof title);
    EXPECT_STREQ(title, "Blit Mode");
    // The benchmark's report.
    std::ifstream report(dir() / "report.txt");
    int lines = 0;
    // A missing report ends the loop at once and leaves the count at 0, so this also checks that
    // the file was written.
    for (std::string line; std::getline(report, line);)
        ++lines;
    EXPECT_EQ(lines, 16);
}

TEST_F(StartupTest, TeardownReleasesOnceAndKillsTheTimerFirst) {
    Pictures();
    ASSERT_EQ(DemoInit(), 1);
    // The counts are compared with this snapshot, so the test does not depend on how many objects
    // start-up creates.
    const HeadlessLiveObjects before = HeadlessLive();
    DemoTeardown();
    const HeadlessLiveObjects after = HeadlessLive();
    EXPECT_EQ(after.timers, 0);
    EXPECT_EQ(after.clippers, before.clippers - 1);
    EXPECT_EQ(after.surfaces, before.surfaces - 2); // primary and background; back buffer, sprite stay
    EXPECT_EQ(demoState.directDraw2, nullptr);
    EXPECT_EQ(demoState.clipper, nullptr);
    EXPECT_NE(demoState.backBuffer, nullptr);
    EXPECT_NE(demoState.sprite, nullptr);
    // A second teardown must change nothing; releasing an object again would lower one of the
    // counts.
    DemoTeardown();
    const HeadlessLiveObjects again = HeadlessLive();
    EXPECT_EQ(again.surfaces, after.surfaces);
    EXPECT_EQ(again.clippers, after.clippers);
    EXPECT_EQ(again.directDraws, after.directDraws);
}

// A whole run through the loop: frames are drawn while active, ESC ends with exit code 0.
TEST_F(StartupTest, LoopDrawsWhileActiveAndEscEnds) {
    Pictures();
    // The Escape key is held back until frame 10, which is why at least 10 frames are expected
    // below.
    HeadlessSetInput({HeadlessKey(VK_ESCAPE, 10)});
    EXPECT_EQ(DemoMain(GetModuleHandle(nullptr)), 0);
    // The run must end by the key, not because the scripted input ran out.
    EXPECT_FALSE(HeadlessStarved());
    EXPECT_GE(HeadlessFrameCount(), 10);
    EXPECT_EQ(HeadlessLive().windows, 0);
    EXPECT_EQ(HeadlessLive().timers, 0);
    EXPECT_EQ(HeadlessLive().clippers, 0);
}

// Inactive, the loop waits instead of drawing.
TEST_F(StartupTest, InactiveLoopDrawsNothing) {
    Pictures();
    // Must be set before DemoMain, which creates and shows the window.
    HeadlessSetActivateOnShow(false);
    // The keys name no frame to wait for, since none is drawn in this test.
    HeadlessSetInput({HeadlessKey(VK_F1), HeadlessKey(VK_ESCAPE)});
    EXPECT_EQ(DemoMain(GetModuleHandle(nullptr)), 0);
    EXPECT_EQ(HeadlessFrameCount(), 0);
    // The mode starts at 0, so 4 shows that F1 was still handled while the window was inactive.
    EXPECT_EQ(demoState.mode.load(), 4);
}

} // namespace
} // namespace demotest
