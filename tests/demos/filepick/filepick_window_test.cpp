// filepick in a real SDL2 window under a virtual X server: a double click
// from xdotool on [..] goes up one level, as in a person's hands.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "driver/controls/list_box.h"
#include "support/child_process.h"
#include "support/run_program.h"
#include "support/temp_tree.h"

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
    if (!haveTool("xvfb-run") || !haveTool("xdotool")) GTEST_SKIP() << "xvfb-run or xdotool missing";
    kvis_test::TempTree tree;
    tree.file("c/ONE/TWO/deep.txt");
    auto dir = testing_support::scratchDirectory("filepick-window");
    // At scale 1 window pixels are screen pixels. The mode chooser's first
    // row (standard VGA), then down into ONE (row 1) and TWO (row 3), then a
    // double click on [..] (row 2), then Cancel.
    const std::string session =
        "KVIS_DISPLAY=window KVIS_SCALE=1 SDL_VIDEODRIVER=x11 KVIS_DRIVES='C=" + tree.path("c") +
        "' KVIS_TRACE=trace.txt KVIS_HOME='" + std::string(KVIS_SOURCE_DIR) + "/data' '" +
        testing_support::binaryPath("filepick") +
        "' >out.txt 2>err.txt &\n"
        "pid=$!\n"
        "xdotool search --sync --name K_VIS >/dev/null\n"
        "w=$(xdotool search --name K_VIS | head -1)\n"
        "sleep 0.5\n"
        "xdotool mousemove --window $w " +
        rowPoint(220, 160, 1) +
        " click 1\n"
        "sleep 0.3\n"
        "xdotool mousemove --window $w " +
        rowPoint(220, 120, 1) +
        " click 1\n"
        "sleep 0.3\n"
        "xdotool mousemove --window $w " +
        rowPoint(220, 120, 3) +
        " click 1\n"
        "sleep 0.3\n"
        "xdotool mousemove --window $w " +
        rowPoint(220, 120, 2) +
        " click --repeat 2 1\n"
        "sleep 0.3\n"
        "xdotool mousemove --window $w 250 437 click 1\n"  // Cancel
        "wait $pid\n";
    ASSERT_TRUE(testing_support::runWindowSession(dir, session))
        << testing_support::readWholeFile(dir / "err.txt");
    EXPECT_EQ(testing_support::readWholeFile(dir / "out.txt"), "You selected:\n");
    EXPECT_EQ(lastPathDrawn(dir / "trace.txt"), "ONE") << "went up once, from ONE\\TWO";
}

}  // namespace
