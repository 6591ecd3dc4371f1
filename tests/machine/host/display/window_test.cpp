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
#include "support/virtual_display.h"

namespace {

using testing_support::haveTool;
using testing_support::spawnShell;
using testing_support::VirtualDisplay;
using testing_support::waitForExit;

TEST(Window, DrawdemoRunsInAWindowAndEndsWithARealKeyPress) {
    if (!haveTool("Xvfb") || !haveTool("xdotool") || !haveTool("import"))
        GTEST_SKIP() << "Xvfb, xdotool or ImageMagick missing";
    VirtualDisplay x;
    ASSERT_TRUE(x.ready()) << "Xvfb did not start";
    auto dir = testing_support::scratchDirectory("window");
    const auto program = testing_support::binaryPath("drawdemo");
    pid_t pid =
        spawnShell("cd '" + dir.string() + "' && DISPLAY=" + x.name() +
                   " KVIS_DISPLAY=window SDL_VIDEODRIVER=x11 exec '" + program + "' >out.txt 2>err.txt");
    ASSERT_GT(pid, 0);

    // The window opens with the mode chooser; Enter picks the first row.
    ASSERT_TRUE(x.run("xdotool search --sync --name K_VIS"))
        << testing_support::readWholeFile(dir / "err.txt");
    ASSERT_TRUE(x.run("sh -c 'xdotool mousemove --window $(xdotool search --name K_VIS | head -1) 320 300'"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(x.run("xdotool key Return"));
    // The lines are drawn at once; the pause that follows lasts 2 seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    const auto shot = (dir / "window.png").string();
    ASSERT_TRUE(x.run("sh -c 'import -window $(xdotool search --name K_VIS | head -1) " + shot + "'"));
    ASSERT_TRUE(x.run("xdotool key space"));
    EXPECT_EQ(waitForExit(pid, 20), 0) << testing_support::readWholeFile(dir / "err.txt");
    EXPECT_EQ(testing_support::readWholeFile(dir / "out.txt"), "");

    testing_support::RgbImage image;
    ASSERT_TRUE(testing_support::readPng(shot, image));
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 480);
    EXPECT_EQ(image.at(0, 0), 0x000000u) << "row 0 and column 0 are never drawn";
    EXPECT_EQ(image.at(320, 1), 0x0000AAu) << "pair 1 is drawn in colour 1";
    EXPECT_EQ(image.at(320, 478), 0x0000AAu);
    EXPECT_EQ(image.at(320, 14), 0xFFFF55u) << "pair 14 in colour 14";
    EXPECT_EQ(image.at(320, 240), 0x000000u) << "the middle rows stay empty";
}

}  // namespace
