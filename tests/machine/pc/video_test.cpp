// Screenshots that cannot be saved: the real program, headless, ends with
// exactly one line that gives the host's reason, and exit code 2.
#include <gtest/gtest.h>

#include <string>

#include "support/run_program.h"

namespace {

struct ShotFault {
    const char* name;
    std::string file;
    std::string reason;
};

void PrintTo(const ShotFault& c, std::ostream* os) {
    *os << c.name;
}

class HostFaultScreenshot : public ::testing::TestWithParam<ShotFault> {};

TEST_P(HostFaultScreenshot, OneLineWithTheReason) {
    const ShotFault& c = GetParam();
    const auto dir = testing_support::scratchDirectory("shot");
    const auto script = testing_support::writeScript(dir, "script.txt", "shot " + c.file + "\n");
    const auto run = testing_support::runProgram("textdemo",
                                                 {{"KVIS_DISPLAY", "headless"},
                                                  {"KVIS_SCRIPT", script.string()},
                                                  {"KVIS_TRACE", (dir / "trace.txt").string()},
                                                  {"KVIS_HOME", std::string(KVIS_SOURCE_DIR) + "/data"}},
                                                 dir);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err,
              "kvis: script " + script.string() + " line 1: cannot save " + c.file + ": " + c.reason + "\n");
    const std::string trace = testing_support::readWholeFile(dir / "trace.txt");
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back(), '\n') << "the trace ends with a whole line";
}

INSTANTIATE_TEST_SUITE_P(Cases, HostFaultScreenshot,
                         ::testing::Values(ShotFault{"IntoAMissingFolder", "/nonexistent-kvis-folder/a.png",
                                                     "No such file or directory"},
                                           ShotFault{"OntoAFullDisk", "/dev/full", "No space left on device"},
                                           ShotFault{"IntoADirectory", "/tmp", "Is a directory"}),
                         [](const ::testing::TestParamInfo<ShotFault>& p) {
                             return std::string(p.param.name);
                         });

}  // namespace
