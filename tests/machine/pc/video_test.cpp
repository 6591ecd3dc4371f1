// The video card: screenshots that cannot be saved (the real program,
// headless, ends with exactly one line that gives the host's reason, and
// exit code 2), what a display that fails to open makes of the run, and the
// nearest palette colour, by distance in OKLab with hue and colourfulness
// weighted twice lightness, so that colours keep their hue where a weighted
// RGB distance would not.
#include "machine/pc/video.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "machine/host/display/display_memory.h"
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

// A disk that takes only the start of the screenshot (a file size limit
// stands for a disk that fills): the run ends as for any failed shot, and
// the file begun is removed, not left as a PNG cut short.
TEST(HostFaultScreenshotCutShort, TheFileBegunIsRemoved) {
    const auto dir = testing_support::scratchDirectory("shot-cut-short");
    const auto script =
        testing_support::writeScript(dir, "script.txt", "shot " + (dir / "a.png").string() + "\n");
    const std::string err = (dir / "err.txt").string();
    const pid_t pid = fork();
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0 || !std::freopen(err.c_str(), "w", stderr)) _exit(120);
        setenv("KVIS_DISPLAY", "headless", 1);
        setenv("KVIS_SCRIPT", script.c_str(), 1);
        setenv("KVIS_HOME", KVIS_SOURCE_DIR "/data", 1);
        const std::string binary = testing_support::binaryPath("textdemo");
        execl(binary.c_str(), "textdemo", static_cast<char*>(nullptr));
        _exit(121);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(testing_support::readWholeFile(err), "kvis: script " + script.string() +
                                                       " line 1: cannot save " + (dir / "a.png").string() +
                                                       ": File too large\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "a.png")) << "a screenshot cut short was left behind";
}

// What a display that fails to open makes of the run: a window the host
// took away as it opened ends it as a lost window (exit code 1), a refused
// setting as a bad setting; any other failure leaves the card in text mode
// with the reason kept.
struct OpenFailureCase {
    const char* name;
    machine::FailureKind kind;
    int runEndsWith;  // the code given to the run's end, or -1 for none
    bool refusedSetting;
    bool displayLost;
};

void PrintTo(const OpenFailureCase& c, std::ostream* os) {
    *os << c.name;
}

class VideoOpenFailure : public ::testing::TestWithParam<OpenFailureCase> {};

TEST_P(VideoOpenFailure, EndsTheRunOnlyAsTheFailureAsks) {
    const OpenFailureCase& c = GetParam();
    const std::string reason = std::string("no window: ") + c.name;
    machine::Video video(
        1024,
        [&](int, int, int) -> machine::Result<std::unique_ptr<machine::Display>> {
            return machine::Failure{reason, c.kind};
        },
        1);
    int endedWith = -1;
    std::string refused;
    video.setRunEndsHandler([&](int code) { endedWith = code; });
    video.setSettingRefusedHandler([&](const std::string& why) { refused = why; });
    EXPECT_EQ(video.setGraphicsMode({640, 480, 4}), machine::ModeSetResult::NoDisplay);
    EXPECT_EQ(endedWith, c.runEndsWith);
    EXPECT_EQ(refused, c.refusedSetting ? reason : "");
    EXPECT_EQ(video.displayLost(), c.displayLost);
    EXPECT_EQ(video.displayError(), reason);
    EXPECT_FALSE(video.graphics());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, VideoOpenFailure,
    ::testing::Values(OpenFailureCase{"Plain", machine::FailureKind::Plain, -1, false, false},
                      OpenFailureCase{"RefusedSetting", machine::FailureKind::RefusedSetting, -1, true,
                                      false},
                      OpenFailureCase{"WindowGone", machine::FailureKind::WindowGone, 1, false, true}),
    [](const auto& p) { return std::string(p.param.name); });

struct NearestCase {
    std::uint32_t colour;
    std::uint32_t entry;
};

void expectNearest(int bits, const std::vector<NearestCase>& cases) {
    machine::Video video(1024, machine::memoryDisplayOpener(std::make_shared<machine::MemoryScreen>()), 1);
    ASSERT_EQ(video.setGraphicsMode({640, 480, bits}), machine::ModeSetResult::Ok);
    for (const NearestCase& c : cases) {
        EXPECT_EQ(video.nearestValue(c.colour), c.entry)
            << bits << " bits, colour " << std::hex << c.colour << " (0x"
            << video.rgbOf(video.nearestValue(c.colour)) << ")";
    }
}

TEST(VideoNearest, SixteenColours) {
    expectNearest(4, {
                         {0xCC3333, 4},   // red: #AA0000, not brown #AA5500
                         {0xDC143C, 12},  // crimson: light red, by hue and lightness
                         {0x1E90FF, 9},   // dodger blue: light blue, not cyan
                         {0x6495ED, 9},   // cornflower blue: light blue
                         {0x228B22, 2},   // forest green: green
                         {0x808080, 7},   // mid grey: light grey, not cyan
                         {0x800080, 5},   // purple: magenta
                         {0xFF8800, 12},  // orange: light red
                         {0xFFD700, 14},  // gold: yellow
                         {0x0000C0, 1},   // blue
                         {0x000000, 0},   // palette colours are their own entry
                         {0xFFFFFF, 15},
                     });
}

TEST(VideoNearest, TwoHundredFiftySixColours) {
    expectNearest(8, {
                         {0xCC3333, 4},    // red: #AA0000, not brown #AA5500
                         {0x8B4513, 114},  // saddle brown: #713900
                         {0x87CEEB, 77},   // sky blue: #7DDFFF
                         {0x6495ED, 79},   // cornflower blue: #7D9EFF
                         {0x1E90FF, 54},   // dodger blue: #007DFF
                         {0xFF8800, 42},   // orange: #FF7D00
                         {0xDC143C, 39},   // crimson: #FF0041
                         {0x800080, 108},  // purple: #710071
                         {0x808080, 25},   // mid grey: #828282
                         {0x000000, 0},    // the first of equal entries (16 and 248 to 255 are black too)
                         {0xFFFFFF, 15},   // (and 31)
                     });
}

}  // namespace
