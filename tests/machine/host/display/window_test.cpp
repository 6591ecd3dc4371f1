// A program in a real SDL2 window under a virtual X server: picked and ended
// with real key presses from xdotool, looked at with a screenshot.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "support/png_image.h"
#include "support/run_program.h"
#include "support/virtual_desktop.h"

namespace {

using testing_support::haveTool;
using testing_support::VirtualDesktop;
using testing_support::waitForExit;

TEST(Window, DrawdemoRunsInAWindowAndEndsWithARealKeyPress) {
    using testing_support::pollUntil;
    if (!haveTool("Xvfb") || !haveTool("xdotool") || !haveTool("import"))
        GTEST_SKIP() << "Xvfb, xdotool or ImageMagick missing";
    VirtualDesktop x(false);
    ASSERT_TRUE(x.ready()) << "Xvfb did not start";
    auto dir = testing_support::scratchDirectory("window");
    const pid_t pid = x.startProgram("drawdemo", dir, "SDL_VIDEODRIVER=x11");
    ASSERT_GT(pid, 0);

    // The window opens with the mode chooser; with the pointer over it (no
    // window manager: the keyboard follows the pointer), Enter picks the
    // first row.
    const unsigned long window = x.programWindow();
    ASSERT_NE(window, 0u) << testing_support::readWholeFile(dir / "err.txt");
    testing_support::RgbImage image;
    const auto shot = dir / "window.png";
    auto shoot = [&] { return x.shoot(window, shot, image); };
    constexpr std::uint32_t kChooserBackground = 0x00AAAA;
    ASSERT_TRUE(pollUntil([&] { return shoot() && image.at(10, 10) == kChooserBackground; }))
        << "the mode chooser is not shown";
    ASSERT_TRUE(x.run("xdotool mousemove --window " + std::to_string(window) + " 320 300"));
    ASSERT_TRUE(x.run("xdotool key Return"));
    // The lines are drawn at once; the pause that follows lasts 2 seconds,
    // long enough to see them before the random pixels come.
    ASSERT_TRUE(pollUntil([&] {
        return shoot() && image.width == 640 && image.at(320, 1) == 0x0000AAu &&
               image.at(320, 478) == 0x0000AAu;
    })) << "the lines are not drawn";
    ASSERT_TRUE(x.run("xdotool key space"));
    EXPECT_EQ(waitForExit(pid, 20), 0) << testing_support::readWholeFile(dir / "err.txt");
    EXPECT_EQ(testing_support::readWholeFile(dir / "out.txt"), "");

    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 480);
    EXPECT_EQ(image.at(0, 0), 0x000000u) << "row 0 and column 0 are never drawn";
    EXPECT_EQ(image.at(320, 1), 0x0000AAu) << "pair 1 is drawn in colour 1";
    EXPECT_EQ(image.at(320, 478), 0x0000AAu);
    EXPECT_EQ(image.at(320, 14), 0xFFFF55u) << "pair 14 in colour 14";
    EXPECT_EQ(image.at(320, 240), 0x000000u) << "the middle rows stay empty";
}

}  // namespace
