// Each start-up path end to end: the real program binaries, started with the
// machine's settings, judged by what reaches the terminal and the exit code.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/run_program.h"

namespace {

using testing_support::runProgram;
using testing_support::scratchDirectory;

// Runs the built programs as child processes and checks what a user would see when start-up can't
// go on. The parameterised test crosses the five programs with the cases listed further down and
// compares exit code, standard output and standard error. These refusals count as normal ends,
// with code 0. The StartupSettings tests use drawdemo alone and cover the other kind of stop, code
// 2, for settings or scripts that can't be used.
const char* const kPrograms[] = {"filepick", "iconshow", "bmpshow", "textdemo", "drawdemo"};

struct PathCase {
    // Becomes part of the scratch directory's name and the test's name, so it must be unique and
    // hold only letters and digits.
    const char* name;
    std::map<std::string, std::string> settings;
    const char* terminal;      // exact standard output
    const char* errorMention;  // must appear on standard error, or null for none at all
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in PathCase's namespace.
void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.name;
}

class StartupPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(StartupPath, EveryProgramReportsItAndEndsWithZero) {
    const auto& c = GetParam();
    auto dir = scratchDirectory(std::string("startup-") + c.name);
    for (const char* program : kPrograms) {
        auto run = runProgram(program, c.settings, dir, 30);
        EXPECT_EQ(run.exitCode, 0) << program << " " << c.name << "\n" << run.err;
        EXPECT_EQ(run.out, c.terminal) << program << " " << c.name;
        if (c.errorMention) {
            EXPECT_NE(run.err.find(c.errorMention), std::string::npos) << program << ": " << run.err;
            // The first newline must also be the last character, so a second line or a missing
            // final newline fails.
            EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line on standard error: " << run.err;
        } else {
            EXPECT_EQ(run.err, "") << program;
        }
    }
}

// Defined ahead of the case list because NoCursorFile takes its home directory from it.
const std::string emptyHome = scratchDirectory("empty-home").string();

INSTANTIATE_TEST_SUITE_P(
    Settings, StartupPath,
    ::testing::Values(PathCase{"DriverOff", {{"KVIS_DRIVER", "off"}}, "K_VIS not installed\n", nullptr},
                      PathCase{"MouseOff",
                               {{"KVIS_DISPLAY", "headless"}, {"KVIS_MOUSE", "off"}},
                               "Mouse driver not found\n",
                               nullptr},
                      PathCase{"NoCursorFile",
                               {{"KVIS_DISPLAY", "headless"}, {"KVIS_HOME", emptyHome}},
                               "Cursor.f16 file not found\n",
                               "Cursor.f16"},
                      PathCase{"NoDisplay",
                               {{"DISPLAY", "<unset>"},
                                {"WAYLAND_DISPLAY", "<unset>"},
                                {"SDL_VIDEODRIVER", "<unset>"},
                                {"KVIS_DISPLAY", "<unset>"}},
                               "Standard VGA videomode could not be set\n",
                               "KVIS_DISPLAY=headless"}),
    [](const ::testing::TestParamInfo<PathCase>& p) { return std::string(p.param.name); });

TEST(StartupSettings, AValueTheMachineDoesNotUnderstandStopsWithCode2) {
    auto dir = scratchDirectory("bad-setting");
    // One bad value goes into each run, so the name looked for on standard error can only be the
    // setting under test.
    for (const auto& [name, value] : std::map<std::string, std::string>{{"KVIS_DISPLAY", "screen"},
                                                                        {"KVIS_VRAM", "lots"},
                                                                        {"KVIS_DRIVES", "C"},
                                                                        {"KVIS_CLOCK", "fast"}}) {
        auto run = runProgram("drawdemo", {{name, value}}, dir, 30);
        EXPECT_EQ(run.exitCode, 2) << name;
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(name), std::string::npos) << run.err;
    }
}

TEST(StartupSettings, AHeadlessRunWithAUsedUpScriptEndsWithCode2) {
    auto dir = scratchDirectory("script-ended");
    // The script holds just a comment and so supplies no action. The program must stop by itself,
    // not wait for input until the 30-second limit.
    auto script = testing_support::writeScript(dir, "empty.txt", "# nothing to do\n");
    auto run =
        runProgram("drawdemo", {{"KVIS_DISPLAY", "headless"}, {"KVIS_SCRIPT", script.string()}}, dir, 30);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("script ended"), std::string::npos) << run.err;
}

TEST(StartupSettings, ABadScriptLineNamesItsNumber) {
    auto dir = scratchDirectory("script-bad");
    auto script = testing_support::writeScript(dir, "bad.txt", "key SPACE\n\nwiggle 1 2\n");
    auto run =
        runProgram("drawdemo", {{"KVIS_DISPLAY", "headless"}, {"KVIS_SCRIPT", script.string()}}, dir, 30);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("line 3"), std::string::npos) << run.err;
}

}  // namespace
