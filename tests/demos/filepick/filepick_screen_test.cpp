// filepick as the user sees it: a path longer than the dialog stays inside
// its window, and the lists end on the same line as the sliders beside
// them, in a 16-colour and a 256-colour mode; compared with reference
// screenshots.
#include <gtest/gtest.h>

#include <string>

#include "support/program_session.h"

namespace {

using namespace program_tests;

struct Mode {
    int chooserRow;
    const char* golden;
};

TEST(FilepickScreen, ALongPathStaysInsideTheDialogBesideListsThatLineUpWithTheirSliders) {
    // C:\PROJECTS\KVISDEMO\SOURCES\LIBRARY\GRAPHICS\PALETTES: 52 characters.
    const fs::path disk = fixtureDirectory("filepick-long-path");
    fs::path deepest = disk;
    for (const char* name : {"PROJECTS", "KVISDEMO", "SOURCES", "LIBRARY", "GRAPHICS", "PALETTES"})
        deepest /= name;
    fs::create_directories(deepest);
    for (int i = 1; i <= 20; ++i) writeFile(deepest / ("PAL" + std::to_string(i) + ".DAT"), {1});
    // Down from the root: the first row there, then the third ([.], [..], the folder).
    std::string walk = "pick 220 120 1\n";
    for (int level = 0; level < 5; ++level) walk += "pick 220 120 3\n";
    walk += "pick 220 120 5\n";  // a file: the selected name in bold
    for (const Mode mode : {Mode{1, "filepick_long_path_vga.png"}, Mode{4, "filepick_long_path_1024.png"}}) {
        const std::string script = "pick 220 160 " + std::to_string(mode.chooserRow) + "\n" + walk +
                                   "shot screen.png\npress 220 425\n";
        auto s = runSession("filepick", "long-path", disk, script);
        ASSERT_EQ(s.run.exitCode, 0) << s.report();
        expectMatchesGolden(s.shot("screen.png"), mode.golden);
    }
}

TEST(FilepickScreen, LeavingALongDirectoryLeavesNothingOfItsPathLine) {
    const fs::path disk = fixtureDirectory("filepick-leave-long-path");
    fs::path deepest = disk;
    for (const char* name : {"PROJECTS", "KVISDEMO", "SOURCES", "LIBRARY", "GRAPHICS", "PALETTES"})
        deepest /= name;
    fs::create_directories(deepest);
    // Down to PALETTES, then up again with [..] (row 2) to PROJECTS.
    std::string script = "pick 220 160 1\npick 220 120 1\n";
    for (int level = 0; level < 5; ++level) script += "pick 220 120 3\n";
    for (int level = 0; level < 5; ++level) script += "pick 220 120 2\n";
    script += "shot screen.png\npress 220 425\n";
    auto s = runSession("filepick", "leave-long-path", disk, script);
    ASSERT_EQ(s.run.exitCode, 0) << s.report();
    testing_support::RgbImage shot;
    ASSERT_TRUE(testing_support::readPng(s.shot("screen.png").string(), shot));
    // "PROJECTS" from x 145 ends at 208; right of it up to the window's
    // frame, the path line's rows are the window's white.
    int leftOver = 0;
    for (int y = 88; y < 110; ++y)
        for (int x = 212; x < 397; ++x) leftOver += shot.at(x, y) != vgaColour(15);
    EXPECT_EQ(leftOver, 0);
    int pathInk = 0;
    for (int y = 88; y < 110; ++y)
        for (int x = 145; x < 209; ++x) pathInk += shot.at(x, y) == vgaColour(4);
    EXPECT_GT(pathInk, 0) << "no path line drawn";
}

}  // namespace
