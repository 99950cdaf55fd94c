// The demo with its timer on a real thread: frames are drawn and keys change the mode while the
// once-a-second callback (here every 10 ms) exchanges the frame count and builds the title on its
// own thread. Run under the thread sanitizer (scripts/tsan.sh) this is the demo's race check;
// in every build it checks that the titles the thread makes are whole.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "demo_test_support.h"

namespace demotest {
namespace {

// "Blit Mode -  <mode>,     <name>,       <fps> fps" with the name belonging to the mode.
bool WholeTitle(const std::string& title) {
    int mode = 0, fps = 0, end = 0;
    char name[128] = {};
    if (std::sscanf(title.c_str(), "Blit Mode -  %d,     %127[^,],       %d fps%n", &mode, name, &fps,
                    &end) != 3)
        return false;
    const char* expected = fx::FxModeName(mode);
    return static_cast<std::size_t>(end) == title.size() && fps >= 0 &&
           std::string(name) == (expected ? expected : "Undocumented mode");
}

TEST_F(DemoTest, RealTimerThreadWhileFramesAreDrawnAndKeysChangeTheMode) {
    Pictures();
    HeadlessSetRealTimers(true, 100); // the 1000 ms timer fires every 10 ms

    // Every function key and F11 in turn, two frames apart, for a few hundred frames; now and
    // then the F12 box, which stays open until the timer thread has set the title twice more, so
    // the thread's work provably interleaves with the frames before and after it.
    const WPARAM keys[] = {VK_F1, VK_F2, VK_F3,  VK_F4, VK_F5, VK_F6,
                           VK_F7, VK_F8, VK_F11, VK_F2, VK_F2, VK_SPACE};
    std::vector<HeadlessInput> script;
    int frame = 0;
    int boxes = 0;
    for (int round = 0; round < 30; ++round) {
        for (WPARAM key : keys)
            script.push_back(HeadlessKey(key, frame += 2));
        if (round % 6 == 5) {
            script.push_back(HeadlessKey(VK_F12, frame += 2));
            ++boxes;
        }
    }
    script.push_back(HeadlessKey(VK_ESCAPE, frame += 2));
    HeadlessSetInput(script);

    int boxesWaited = 0;
    bool timedOut = false;
    HeadlessOnMessageBox([&](const HeadlessMessageBox& box) {
        if (box.text != "Just Playing With a Message Box") return;
        ++boxesWaited;
        const std::size_t before = HeadlessTitles().size();
        // A guard against a timer that never fires, not a measurement.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (HeadlessTitles().size() < before + 2) {
            if (std::chrono::steady_clock::now() > deadline) {
                timedOut = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });

    EXPECT_EQ(DemoMain(GetModuleHandle(nullptr)), 0);
    EXPECT_FALSE(HeadlessStarved()) << "the demo should end by its Escape key";
    EXPECT_FALSE(timedOut) << "the timer thread stopped setting the title";
    EXPECT_EQ(boxesWaited, boxes);
    EXPECT_GE(HeadlessFrameCount(), frame);
    EXPECT_EQ(HeadlessLive().timers, 0) << "the teardown must stop the timer thread";

    const auto titles = HeadlessTitles();
    EXPECT_GE(titles.size(), static_cast<std::size_t>(2 * boxes));
    for (const std::string& t : titles)
        EXPECT_TRUE(WholeTitle(t)) << t;
}

} // namespace
} // namespace demotest
