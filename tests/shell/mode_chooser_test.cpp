// The video-mode chooser end to end: a real program run headless with a
// script of user actions and a trace of its driver requests, and the same
// chooser in the test process for its screens.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>

#include "shell/shell.h"
#include "support/in_process.h"
#include "support/png_image.h"
#include "support/run_program.h"

namespace {

using testing_support::ProgramRun;

struct ChooserRun {
    ProgramRun run;
    std::vector<std::string> trace;
};

// drawdemo: the chooser, then lines and pixels until the typed-ahead key.
ChooserRun runChooser(const std::string& name, const std::string& script, const std::string& vram = "4096") {
    auto dir = testing_support::scratchDirectory("chooser-" + name);
    auto scriptPath = testing_support::writeScript(dir, "script.txt", script);
    auto tracePath = dir / "trace.txt";
    ChooserRun result;
    result.run = testing_support::runProgram("drawdemo",
                                             {{"KVIS_DISPLAY", "headless"},
                                              {"KVIS_SCRIPT", scriptPath.string()},
                                              {"KVIS_TRACE", tracePath.string()},
                                              {"KVIS_VRAM", vram},
                                              {"KVIS_HOME", std::string(KVIS_SOURCE_DIR) + "/data"}},
                                             dir, 60);
    std::istringstream lines(testing_support::readWholeFile(tracePath));
    for (std::string line; std::getline(lines, line);) result.trace.push_back(line);
    return result;
}

// The index of the first trace line that starts with `prefix`, from `from` on.
std::size_t findLine(const std::vector<std::string>& trace, const std::string& prefix, std::size_t from = 0) {
    for (std::size_t i = from; i < trace.size(); ++i)
        if (trace[i].rfind(prefix, 0) == 0) return i;
    return trace.size();
}

std::string hex4(int v) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", v & 0xFFFF);
    return text;
}

const char* const kListRequest =
    "0x64 AX=1B10 BX=00DC CX=00A0 DX=0A0A DI=0017 BP=0000 ES:SI=\" VGA  640x480  16 color,";

TEST(ChooserEndToEnd, TheChosenRowSetsItsModeCode) {
    struct Case {
        const char* script;
        int row;
        int code;
        int width, height;
    };
    const Case cases[] = {
        {"pick 220 160 1\n", 1, 0, 640, 480},
        {"pick 220 160 5\n", 5, 7, 640, 480},
        {"pick 220 160 8\n", 8, 12, 640, 480},
        {"pick 220 160 10\n", 10, 14, 1024, 768},
        {"key DOWN\nkey DOWN\nkey ENTER\n", 2, 2, 640, 480},
        {"key END\nkey UP\nkey ENTER\n", 9, 13, 800, 600},
        {"key ESC\n", 0, 0, 640, 480},  // left without a choice: standard VGA
    };
    for (const auto& c : cases) {
        const auto r = runChooser("row" + std::to_string(c.row), std::string(c.script) + "key x\n");
        ASSERT_EQ(r.run.exitCode, 0) << c.script << r.run.err;
        const std::size_t list = findLine(r.trace, kListRequest);
        ASSERT_LT(list, r.trace.size()) << c.script;
        EXPECT_NE(r.trace[list].find("\" -> BX="), std::string::npos);
        EXPECT_NE(r.trace[list].find(" CX=" + hex4(c.row) + " DX=0000"), std::string::npos) << r.trace[list];
        // The pointer goes, then the second switch, with the mode of the row.
        ASSERT_LT(list + 2, r.trace.size());
        EXPECT_EQ(r.trace[list + 1], "0x64 AH=2E");
        EXPECT_EQ(r.trace[list + 2], "0x64 AX=0A00 BX=" + hex4(c.code) + " -> AX=0000 CX=" + hex4(c.width) +
                                         " DX=" + hex4(c.height))
            << c.script;
        // ... and the screen is painted in colour 0 at the reported size.
        ASSERT_LT(list + 3, r.trace.size());
        EXPECT_EQ(r.trace[list + 3], "0x64 AX=1001 BX=0000 CX=0000 DX=" + hex4(c.width) +
                                         " SI=0000 DI=" + hex4(c.height) + " ES=FFFF");
    }
}

TEST(ChooserEndToEnd, AModeTooBigForTheVideoMemoryFallsBackToStandardVga) {
    // 1024 KiB: 800 x 600 in 16M colours needs 1440000 bytes.
    const auto r = runChooser("fallback", "pick 220 160 6\nkey x\n", "1024");
    ASSERT_EQ(r.run.exitCode, 0) << r.run.err;
    const std::size_t failed = findLine(r.trace, "0x64 AX=0A00 BX=0008");
    ASSERT_LT(failed + 1, r.trace.size());
    EXPECT_EQ(r.trace[failed], "0x64 AX=0A00 BX=0008 -> AX=0001 CX=0280 DX=01E0");
    // The message goes through the BIOS, not the driver: the next request is
    // the colour-0 paint at the size the failed switch reported.
    EXPECT_EQ(r.trace[failed + 1], "0x64 AX=1001 BX=0000 CX=0000 DX=0280 SI=0000 DI=01E0 ES=FFFF");
}

TEST(ChooserEndToEnd, EveryModeThatFitsTheVideoMemorySwitchesAndTheOthersAnswerOne) {
    // width x height x bytes per pixel against 1024 KiB.
    struct Case {
        int row, code;
        bool fits;
    };
    const Case cases[] = {{2, 2, true},  {3, 3, true},  {4, 4, true},  {5, 7, true},   {6, 8, false},
                          {7, 9, false}, {8, 12, true}, {9, 13, true}, {10, 14, false}};
    for (const auto& c : cases) {
        const auto r = runChooser("vram" + std::to_string(c.row),
                                  "pick 220 160 " + std::to_string(c.row) + "\nkey x\n", "1024");
        ASSERT_EQ(r.run.exitCode, 0) << r.run.err;
        const std::size_t line = findLine(r.trace, "0x64 AX=0A00 BX=" + hex4(c.code));
        ASSERT_LT(line, r.trace.size()) << c.row;
        EXPECT_NE(r.trace[line].find(c.fits ? "-> AX=0000" : "-> AX=0001 CX=0280 DX=01E0"), std::string::npos)
            << r.trace[line];
    }
}

// The chooser in the test process: its screen against the reference image.
TEST(ChooserScreen, TheListOfTenModesOverTheStartScreen) {
    auto dir = testing_support::scratchDirectory("chooser-screen");
    const auto shot = (dir / "chooser.png").string();
    auto script = testing_support::writeScript(dir, "script.txt", "shot " + shot + "\npick 220 160 5\n");
    machine::Settings s = testing_support::headlessSettings();
    s.scriptFile = script.string();
    testing_support::bootHeadless(s);
    shell::shellStartup(shell::kReserveDrawdemo);
    shell::chooseVideoMode();
    EXPECT_EQ(shell::modeCode, 7);
    EXPECT_EQ(kvis::kvMachine().video().bitsPerPixel(), 24);
    EXPECT_EQ(shell::screenWidth, 640);
    EXPECT_EQ(shell::screenHeight, 480);
    // The new mode's screen is all colour 0 and the pointer is hidden.
    const auto& v = kvis::kvMachine().video();
    EXPECT_FALSE(v.pointerVisible());
    for (int i = 0; i < 640 * 480; ++i) ASSERT_EQ(v.pixels()[i], 0u) << i;

    testing_support::RgbImage image;
    ASSERT_TRUE(testing_support::readPng(shot, image));
    // Row 1 of the list at (220, 160): white behind black text, the rest colour 3.
    EXPECT_EQ(image.at(100, 100), 0x00AAAAu);
    EXPECT_EQ(image.at(300, 165), 0xFFFFFFu);
    const auto golden = std::string(KVIS_TEST_GOLDEN_DIR) + "/chooser_list.png";
    if (std::getenv("KVIS_UPDATE_GOLDEN"))
        std::filesystem::copy_file(shot, golden, std::filesystem::copy_options::overwrite_existing);
    testing_support::RgbImage reference;
    ASSERT_TRUE(testing_support::readPng(golden, reference)) << golden;
    EXPECT_EQ(testing_support::differingPixels(image, reference), 0);
}

TEST(ChooserScreen, TheFallbackPausesForAboutTwoSeconds) {
    auto dir = testing_support::scratchDirectory("chooser-fallback");
    auto script = testing_support::writeScript(dir, "script.txt", "pick 220 160 7\n");
    machine::Settings s = testing_support::headlessSettings();
    s.scriptFile = script.string();
    s.videoMemoryKiB = 1024;
    testing_support::bootHeadless(s);
    shell::shellStartup(shell::kReserveDrawdemo);
    const std::uint32_t before = kvis::kvMachine().readTicks();
    shell::chooseVideoMode();
    const std::uint32_t after = kvis::kvMachine().readTicks();
    EXPECT_EQ(shell::modeCode, 9);
    EXPECT_GE(after - before, 36u);
    EXPECT_EQ(shell::screenWidth, 640);
    EXPECT_EQ(kvis::kvMachine().video().bitsPerPixel(), 4) << "still standard VGA";
}

}  // namespace

namespace {

TEST(ChooserListText, IsTheTenModeTextsIn240CharactersEndingWithAComma) {
    const std::string text = shell::videoModeListText();
    EXPECT_EQ(text.size(), 240u);
    EXPECT_EQ(text.back(), ',');
    EXPECT_EQ(std::count(text.begin(), text.end(), ','), 10);
    EXPECT_EQ(text.substr(0, 24), " VGA  640x480  16 color,");
    EXPECT_EQ(text.substr(216), "SVGA 1024x768 64k color,");
}

}  // namespace
