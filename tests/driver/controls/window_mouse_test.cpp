// The controls in a real SDL2 window under a virtual X server, used with
// real mouse clicks and a held button from xdotool: the same path as a
// person's mouse, through the window's events into the controls.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/child_process.h"
#include "support/png_image.h"
#include "support/run_program.h"
#include "support/virtual_desktop.h"

namespace {

using testing_support::haveTool;

int countOf(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Whether the gallery's strip "Last event: ..." differs between two
// pictures of its window.
bool lastEventChanged(const testing_support::RgbImage& a, const testing_support::RgbImage& b) {
    if (a.width != b.width || a.height != b.height) return true;
    for (int y = 372; y <= 388; ++y)
        for (int x = 40; x <= 600; ++x)
            if (a.at(x, y) != b.at(x, y)) return true;
    return false;
}

TEST(WindowMouse, ClicksAndAHeldSliderArrowReachTheGalleryInAWindow) {
    using testing_support::pollUntil;
    using testing_support::RgbImage;
    if (!haveTool("Xvfb") || !haveTool("xdotool") || !haveTool("import"))
        GTEST_SKIP() << "Xvfb, xdotool or ImageMagick missing";
    testing_support::VirtualDesktop desktop(false);
    ASSERT_TRUE(desktop.ready()) << "Xvfb did not start";
    auto dir = testing_support::scratchDirectory("window-mouse");
    // At scale 1 window pixels are screen pixels.
    const pid_t pid = desktop.startProgram(
        "gallery", dir,
        "KVIS_SCALE=1 SDL_VIDEODRIVER=x11 KVIS_HOME='" + std::string(KVIS_SOURCE_DIR) + "/data'");
    ASSERT_GT(pid, 0);
    const unsigned long window = desktop.programWindow();
    ASSERT_NE(window, 0u) << testing_support::readWholeFile(dir / "err.txt");
    const auto shotFile = dir / "shot.png";
    RgbImage shot, before;
    // The gallery is up once its window and OK button are drawn.
    ASSERT_TRUE(pollUntil([&] {
        return desktop.shoot(window, shotFile, shot) && shot.width == 640 && shot.at(300, 300) != 0 &&
               shot.at(77, 423) != 0;
    })) << "the gallery is not shown";
    const std::string at = "xdotool mousemove --window " + std::to_string(window) + " ";
    // Each event is seen in the strip that shows the last event.
    auto nextEvent = [&] {
        before = shot;
        return pollUntil(
            [&] { return desktop.shoot(window, shotFile, shot) && lastEventChanged(before, shot); });
    };
    auto act = [&](const std::string& command) { return desktop.run(command) && nextEvent(); };
    // The gallery's edit box has the focus first; the click into the
    // window's inside leaves it.
    ASSERT_TRUE(act(at + "300 300 click 1"));
    ASSERT_TRUE(act(at + "60 117 click 1"));  // row 2 of the list box
    // The slider's forward arrow, held until the strip has shown three
    // slider events: the first page, then repeats after the delay.
    ASSERT_TRUE(act(at + "167 242 mousedown 1"));
    ASSERT_TRUE(nextEvent());
    ASSERT_TRUE(nextEvent());
    ASSERT_TRUE(desktop.run("xdotool mouseup 1"));
    ASSERT_TRUE(desktop.run(at + "77 423 click 1"));  // OK
    EXPECT_EQ(testing_support::waitForExit(pid, 20), 0) << testing_support::readWholeFile(dir / "err.txt");
    const std::string out = testing_support::readWholeFile(dir / "out.txt");
    EXPECT_EQ(out.rfind("edit 7 \"Edit me\"\nlist 2\nslider forward 10\nslider forward 20\n", 0), 0u) << out;
    EXPECT_GE(countOf(out, "slider forward"), 3) << out;
    EXPECT_NE(out.find("button OK\n"), std::string::npos) << out;
}

}  // namespace
