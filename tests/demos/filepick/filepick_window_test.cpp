// filepick in a real SDL2 window under a virtual X server: a double click
// from xdotool on [..] goes up one level, as in a person's hands; in full
// screen, clicks on the scaled and pillarboxed screen reach the controls
// under them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "driver/controls/list_box.h"
#include "support/child_process.h"
#include "support/run_program.h"
#include "support/temp_tree.h"
#include "support/virtual_desktop.h"

namespace {

using driver::ListBox;

using testing_support::haveTool;

// The centre of row `row` (from 1) of a list box created at (x, y).
std::string rowPoint(int x, int y, int row) {
    return std::to_string(x + ListBox::kTextInsetX + 20) + " " +
           std::to_string(y + ListBox::kTextInsetY + (row - 1) * ListBox::kRowHeight +
                          ListBox::kRowHeight / 2);
}

// The last path filepick drew beside the drive letter (kvText at 145, 90).
std::string lastPathDrawn(const std::filesystem::path& trace) {
    std::ifstream in(trace);
    std::string last = "<none>";
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("0x64 AX=2901 BX=0091 CX=005A ", 0) != 0) continue;
        const auto at = line.find("ES:SI=\"");
        if (at != std::string::npos) last = line.substr(at + 7, line.rfind('"') - at - 7);
    }
    return last;
}

TEST(FilepickWindow, ADoubleClickOnTheParentGoesUpOnce) {
    using testing_support::pollUntil;
    using testing_support::RgbImage;
    if (!haveTool("Xvfb") || !haveTool("xdotool") || !haveTool("import"))
        GTEST_SKIP() << "Xvfb, xdotool or ImageMagick missing";
    testing_support::VirtualDesktop desktop(false);
    ASSERT_TRUE(desktop.ready()) << "Xvfb did not start";
    kvis_test::TempTree tree;
    tree.file("c/ONE/TWO/deep.txt");
    auto dir = testing_support::scratchDirectory("filepick-window");
    // At scale 1 window pixels are screen pixels.
    const pid_t pid =
        desktop.startProgram("filepick", dir,
                             "KVIS_SCALE=1 SDL_VIDEODRIVER=x11 KVIS_DRIVES='C=" + tree.path("c") +
                                 "' KVIS_HOME='" + std::string(KVIS_SOURCE_DIR) + "/data'");
    ASSERT_GT(pid, 0);
    const unsigned long window = desktop.programWindow();
    ASSERT_NE(window, 0u) << testing_support::readWholeFile(dir / "err.txt");
    const auto shotFile = dir / "shot.png";
    RgbImage shot, before;
    constexpr std::uint32_t kChooserBackground = 0x00AAAA;
    ASSERT_TRUE(pollUntil([&] {
        return desktop.shoot(window, shotFile, shot) && shot.at(10, 10) == kChooserBackground;
    })) << "the mode chooser is not shown";
    // Each click is answered before the next: the window shows something
    // new, and then stays so.
    const std::string at = "xdotool mousemove --window " + std::to_string(window) + " ";
    auto act = [&](const std::string& command) {
        before = shot;
        return desktop.run(command) && desktop.shootChanged(window, shotFile, before, shot);
    };
    // The mode chooser's first row (standard VGA), then down into ONE (row
    // 1) and TWO (row 3), then a double click on [..] (row 2), then Cancel.
    ASSERT_TRUE(act(at + rowPoint(220, 160, 1) + " click 1"));
    ASSERT_TRUE(act(at + rowPoint(220, 120, 1) + " click 1"));
    ASSERT_TRUE(act(at + rowPoint(220, 120, 3) + " click 1"));
    ASSERT_TRUE(act(at + rowPoint(220, 120, 2) + " click --repeat 2 1"));
    ASSERT_TRUE(desktop.run(at + "250 437 click 1"));  // Cancel
    EXPECT_EQ(testing_support::waitForExit(pid, 20), 0) << testing_support::readWholeFile(dir / "err.txt");
    EXPECT_EQ(testing_support::readWholeFile(dir / "out.txt"), "You selected:\n");
    EXPECT_EQ(lastPathDrawn(dir / "trace.txt"), "ONE") << "went up once, from ONE\\TWO";
}

// Full screen on a 1280 x 720 desktop: the 640 x 480 chooser is shown at
// 1.5 (960 x 720) and the 800 x 600 mode at 1.2 (960 x 720), both with black
// bars 160 pixels wide at the sides. Three clicks placed by that arithmetic
// (not by the machine's own mapping) choose the 800 x 600 row, select
// TWO.TXT and press OK.
TEST(FilepickWindow, ClicksInFullScreenReachTheControlsUnderThem) {
    using testing_support::pollUntil;
    using testing_support::RgbImage;
    if (!haveTool("Xvfb") || !haveTool("jwm") || !haveTool("xdotool") || !haveTool("xwininfo") ||
        !haveTool("import"))
        GTEST_SKIP() << "Xvfb, jwm, xdotool, xwininfo or ImageMagick missing";
    constexpr std::uint32_t kBackground = 0x00AAAA;
    constexpr std::uint32_t kBlack = 0x000000;
    constexpr std::uint32_t kWhite = 0xFFFFFF;
    kvis_test::TempTree tree;
    tree.file("c/ONE.TXT");
    tree.file("c/TWO.TXT");
    testing_support::VirtualDesktop desktop(true, "1280x720x24");
    ASSERT_TRUE(desktop.ready());
    const auto dir = testing_support::scratchDirectory("filepick-full-screen");
    const pid_t pid = desktop.startProgram("filepick", dir, "KVIS_DRIVES='C=" + tree.path("c") + "'");
    const unsigned long window = desktop.programWindow();
    ASSERT_NE(window, 0u) << testing_support::readWholeFile(dir / "err.txt");
    RgbImage shot;
    auto shoot = [&] { return desktop.shoot(window, dir / "shot.png", shot); };
    ASSERT_TRUE(pollUntil([&] { return shoot() && shot.at(10, 10) == kBackground; }));
    ASSERT_TRUE(desktop.run("xdotool windowactivate --sync " + std::to_string(window) + " key F11"));
    ASSERT_TRUE(pollUntil([&] {
        return shoot() && shot.width == 1280 && shot.height == 720 && shot.at(80, 360) == kBlack &&
               shot.at(1200, 360) == kBlack && shot.at(170, 10) == kBackground;
    })) << "the chooser is not shown pillarboxed in full screen";

    // The desktop pixel at the centre of screen pixel (x, y) of a
    // width x height screen, scaled to the desktop's height and centred.
    auto click = [&](int width, int height, int x, int y) {
        const double scale = 720.0 / height;
        const double left = (1280 - width * scale) / 2;
        const int atX = static_cast<int>(left + (x + 0.5) * scale);
        const int atY = static_cast<int>((y + 0.5) * scale);
        return desktop.run("xdotool mousemove " + std::to_string(atX) + " " + std::to_string(atY) +
                           " click 1");
    };
    auto rowCentre = [](int boxX, int boxY, int row) {
        return std::pair{
            boxX + ListBox::kTextInsetX + 20,
            boxY + ListBox::kTextInsetY + (row - 1) * ListBox::kRowHeight + ListBox::kRowHeight / 2};
    };
    const auto [modeX, modeY] = rowCentre(220, 160, 3);  // SVGA 800x600
    ASSERT_TRUE(click(640, 480, modeX, modeY));
    // filepick's dialog at 800 x 600, 1.2 desktop pixels a pixel: inside its
    // file list (screen 300, 300), and the background right of it (600, 300).
    EXPECT_TRUE(pollUntil([&] {
        return shoot() && shot.at(160 + 300 * 6 / 5, 300 * 6 / 5) == kWhite &&
               shot.at(160 + 600 * 6 / 5, 300 * 6 / 5) == kBackground && shot.at(80, 360) == kBlack;
    })) << "filepick's 800 x 600 screen is not shown in full screen";
    const auto [fileX, fileY] = rowCentre(220, 120, 2);  // TWO.TXT
    ASSERT_TRUE(click(800, 600, fileX, fileY));
    ASSERT_TRUE(click(800, 600, 150, 437));  // OK
    EXPECT_EQ(testing_support::waitForExit(pid, 60), 0) << testing_support::readWholeFile(dir / "err.txt");
    EXPECT_EQ(testing_support::readWholeFile(dir / "out.txt"), "You selected:\nTWO.TXT\n");
}

}  // namespace
