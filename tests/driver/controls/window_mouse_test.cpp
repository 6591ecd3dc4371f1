// The controls in a real SDL2 window under a virtual X server, used with
// real mouse clicks and a held button from xdotool: the same path as a
// person's mouse, through the window's events into the controls.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/child_process.h"
#include "support/run_program.h"
#include "support/virtual_desktop.h"

namespace {

using testing_support::haveTool;

int countOf(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(WindowMouse, ClicksAndAHeldSliderArrowReachTheGalleryInAWindow) {
    if (!haveTool("Xvfb") || !haveTool("xdotool")) GTEST_SKIP() << "Xvfb or xdotool missing";
    testing_support::VirtualDesktop desktop(false);
    ASSERT_TRUE(desktop.ready()) << "Xvfb did not start";
    auto dir = testing_support::scratchDirectory("window-mouse");
    // At scale 1 window pixels are screen pixels. The gallery's edit box has
    // the focus first; the click into the window's inside leaves it.
    const std::string session =
        "KVIS_DISPLAY=window KVIS_SCALE=1 SDL_VIDEODRIVER=x11 KVIS_HOME='" + std::string(KVIS_SOURCE_DIR) +
        "/data' '" + testing_support::binaryPath("gallery") +
        "' >out.txt 2>err.txt &\n"
        "pid=$!\n"
        "xdotool search --sync --name K_VIS >/dev/null\n"
        "w=$(xdotool search --name K_VIS | head -1)\n"
        "sleep 0.5\n"
        "xdotool mousemove --window $w 300 300 click 1\n"  // inside the window: leaves the edit box
        "sleep 0.2\n"
        "xdotool mousemove --window $w 60 117 click 1\n"  // row 2 of the list box
        "sleep 0.2\n"
        "xdotool mousemove --window $w 167 242 mousedown 1\n"  // the slider's forward arrow, held
        "sleep 1\n"
        "xdotool mouseup 1\n"
        "sleep 0.2\n"
        "xdotool mousemove --window $w 77 423 click 1\n"  // OK
        "wait $pid\n";
    ASSERT_TRUE(desktop.runSession(dir, session)) << testing_support::readWholeFile(dir / "err.txt");
    const std::string out = testing_support::readWholeFile(dir / "out.txt");
    EXPECT_EQ(out.rfind("edit 7 \"Edit me\"\nlist 2\nslider forward 10\nslider forward 20\n", 0), 0u) << out;
    // Held for a second: the first page, then repeats after the delay.
    EXPECT_GE(countOf(out, "slider forward"), 3) << out;
    EXPECT_NE(out.find("button OK\n"), std::string::npos) << out;
}

}  // namespace
