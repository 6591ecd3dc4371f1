// The control gallery run end to end: every control used through a script,
// the events it printed, and its screens against reference images.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/png_image.h"
#include "support/run_program.h"

namespace {

testing_support::ProgramRun runGallery(const std::filesystem::path& dir, const std::string& script) {
    auto path = testing_support::writeScript(dir, "script.txt", script);
    return testing_support::runProgram("gallery",
                                       {{"KVIS_DISPLAY", "headless"},
                                        {"KVIS_SCRIPT", path.string()},
                                        {"KVIS_HOME", std::string(KVIS_SOURCE_DIR) + "/data"}},
                                       dir, 60);
}

void expectGolden(const std::filesystem::path& shot, const std::string& name) {
    const auto golden = std::string(KVIS_TEST_GOLDEN_DIR) + "/" + name;
    if (std::getenv("KVIS_UPDATE_GOLDEN"))
        std::filesystem::copy_file(shot, golden, std::filesystem::copy_options::overwrite_existing);
    testing_support::RgbImage image, reference;
    ASSERT_TRUE(testing_support::readPng(shot.string(), image)) << shot;
    ASSERT_TRUE(testing_support::readPng(golden, reference)) << golden;
    EXPECT_EQ(testing_support::differingPixels(image, reference), 0) << name;
}

TEST(Gallery, EveryControlReportsItsEventsThroughScriptedActions) {
    auto dir = testing_support::scratchDirectory("gallery-events");
    const auto run = runGallery(dir,
                                "shot " + (dir / "start.png").string() +
                                    "\n"
                                    "pick 40 90 21\n"  // a row past the shown eight: scrolled into view
                                    "pick 40 90 12\n"
                                    "click 300 120\n"  // into the edit box: no event
                                    "key END\n"
                                    "type  and more\n"
                                    "key TAB\n"  // leaves the box: its event; the focus goes on
                                    "slide 160 90 forward\n"
                                    "slide 160 90 forward\n"
                                    "slide 160 90 back\n"
                                    "shot " +
                                    (dir / "used.png").string() +
                                    "\n"
                                    "press 260 410\n"  // Remove: the list box goes
                                    "shot " +
                                    (dir / "removed.png").string() +
                                    "\n"
                                    "key ESC\n");  // the close box of the window
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out,
              "edit 7 \"Edit me\"\n"  // the first pick was a click outside the focused box
              "list 21\n"
              "list 12\n"
              "edit 16 \"Edit me and more\"\n"
              "slider forward 10\n"
              "slider forward 20\n"
              "slider back 10\n"
              "button Remove\n"
              "window close\n");
    expectGolden(dir / "start.png", "gallery_start.png");
    expectGolden(dir / "used.png", "gallery_used.png");
    expectGolden(dir / "removed.png", "gallery_removed.png");
}

TEST(Gallery, AScriptActionOnAControlThatIsNotThereEndsTheRunWithCode2) {
    auto dir = testing_support::scratchDirectory("gallery-missing");
    const auto run = runGallery(dir, "press 260 410\npick 40 90 1\n");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("line 2"), std::string::npos) << run.err;
}

}  // namespace
