// The five DOS editions are real DOS programs: under DOSBox, whose vector
// 0x64 is 0000:0000, each one starts, finds no driver, writes "K_VIS not
// installed" into the text screen on the row under the command line and
// ends with exit code 0, which DOSBox's IF ERRORLEVEL sees.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "dos/dosbox_run.h"

namespace {

using namespace dos_tests;

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

class DosProgram : public testing::TestWithParam<const char*> {};

TEST_P(DosProgram, StartsUnderAnotherDosAndReportsTheMissingDriver) {
    if (dosBuildDir().empty()) GTEST_SKIP() << "bcc was not found at configure time: no DOS editions";
    if (!haveDosbox()) GTEST_SKIP() << "dosbox is not installed (tools/setup.sh installs it)";
    const std::string program = GetParam();
    const auto folder = testing_support::scratchDirectory("dosbox-" + program);
    fs::copy_file(dosBuildDir() / (program + ".COM"), folder / (program + ".COM"));
    fs::copy_file(dosBuildDir() / "tests" / "SCRDUMP.COM", folder / "SCRDUMP.COM");
    // EXIT0.TXT is written only when the program's exit code was 0.
    ASSERT_TRUE(runDosbox(folder, {"cls", program + ".COM", "if not errorlevel 1 echo ok > EXIT0.TXT",
                                   "SCRDUMP.COM > SCREEN.TXT"}));
    const auto screen = lines(dosOutput(folder, "SCREEN.TXT"));
    std::size_t commandRow = 0;
    while (commandRow < screen.size() && screen[commandRow] != "C:\\>" + program + ".COM") ++commandRow;
    ASSERT_LT(commandRow + 1, screen.size()) << "no command line on the screen:\n"
                                             << dosOutput(folder, "SCREEN.TXT");
    EXPECT_EQ(screen[commandRow + 1], "K_VIS not installed");
    EXPECT_TRUE(fs::exists(folder / "EXIT0.TXT")) << "exit code not 0";
}

INSTANTIATE_TEST_SUITE_P(Five, DosProgram,
                         testing::Values("FILEPICK", "ICONSHOW", "BMPSHOW", "TEXTDEMO", "DRAWDEMO"));

}  // namespace
