// The five programs on the sample disk as it is shipped (data/, the disk the
// README tells a person to start from): each run through a script to a
// screen that matches its reference image. The README shows these images.
#include <gtest/gtest.h>

#include <string>

#include "support/program_session.h"
#include "support/run_program.h"

namespace {

struct SampleRun {
    const char* program;
    const char* script;  // before and after the screenshot
    const char* after;
    const char* output;  // what the program prints on the text screen
};

TEST(SampleDisk, EveryProgramShowsTheShippedFiles) {
    const SampleRun runs[] = {
        {"filepick", "pick 220 160 1\npick 220 120 5\n", "press 220 425\n", "You selected:\n"},
        {"iconshow", "pick 220 160 1\npick 220 10 11\n", "key SPACE\n", ""},
        {"bmpshow", "pick 220 160 5\npick 220 10 9\n", "key SPACE\n", ""},
        {"textdemo", "pick 220 160 1\ntype Hello from K_VIS\n", "key TAB\nkey SPACE\n", ""},
        {"drawdemo", "pick 220 160 1\n", "key SPACE\n", ""},
    };
    const std::string data = std::string(KVIS_SOURCE_DIR) + "/data";
    for (const auto& r : runs) {
        SCOPED_TRACE(r.program);
        auto dir = testing_support::scratchDirectory(std::string("sample-") + r.program);
        const auto shot = dir / "screen.png";
        const auto script = testing_support::writeScript(
            dir, "script.txt", std::string(r.script) + "shot " + shot.string() + "\n" + r.after);
        // The disk is drive C, whose root is the current directory: the
        // programs see it as a person does who starts them in data/.
        const auto run = testing_support::runProgram(r.program,
                                                     {{"KVIS_DISPLAY", "headless"},
                                                      {"KVIS_SCRIPT", script.string()},
                                                      {"KVIS_DRIVES", "C=" + data},
                                                      {"KVIS_HOME", data}},
                                                     dir);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out.substr(0, std::string(r.output).size()), r.output);
        program_tests::expectMatchesGolden(shot, std::string("sample_") + r.program + ".png");
    }
}

}  // namespace
