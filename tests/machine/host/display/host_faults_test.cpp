// The host takes the window away, or asks the run to end, while a program
// runs in it or while its window opens, or its X server stops answering:
// each ends cleanly, on the program's own thread, once. Every case
// runs the real binary on a desktop of its own and checks the exit code, the
// one line on standard error and that the trace is complete to its last line.
// Also run in the sanitizer build (label "sanitizer").
#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/virtual_desktop.h"

namespace {

using testing_support::pollUntil;
using testing_support::readWholeFile;
using testing_support::VirtualDesktop;
using testing_support::waitForExit;

bool haveDesktopTools() {
    return testing_support::haveTool("Xvfb") && testing_support::haveTool("jwm") &&
           testing_support::haveTool("xdotool") && testing_support::haveTool("xwininfo");
}

int linesOf(const std::string& text) {
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

// Complete: it ends at a line's end, and every line is a whole request.
void expectCompleteTrace(const std::string& trace, const std::string& what) {
    ASSERT_FALSE(trace.empty()) << what;
    EXPECT_EQ(trace.back(), '\n') << what << ": the trace is cut mid-line";
    std::size_t start = 0;
    int line = 1;
    for (std::size_t end = trace.find('\n'); end != std::string::npos;
         start = end + 1, end = trace.find('\n', start), ++line) {
        const std::string text = trace.substr(start, end - start);
        if (text.rfind("0x64 AH=", 0) != 0 && text.rfind("0x64 AX=", 0) != 0) {
            ADD_FAILURE() << what << ": trace line " << line << " is not a request: " << text;
            return;
        }
    }
}

// AsItOpens: the moment the window exists, before it is shown.
enum class When { AsItOpens, AtTheChooser, DuringPixels };

struct Outcome {
    int exitCode;
    const char* diagnostic;  // the one line on standard error; null: none
};

struct FaultCase {
    const char* name;
    When when;
    // What the host does to the run: `pid` is the program, `window` its window.
    std::function<void(VirtualDesktop&, pid_t pid, unsigned long window)> act;
    int exitCode;
    const char* diagnostic;  // the one line on standard error; null: none
    // Where two faults race, the run ends as the one met first says.
    std::optional<Outcome> orElse = std::nullopt;
};

void windowKill(VirtualDesktop& d, pid_t, unsigned long w) {
    d.run("xdotool windowkill " + std::to_string(w));
}
void windowClose(VirtualDesktop& d, pid_t, unsigned long w) {
    d.run("xdotool windowclose " + std::to_string(w));
}
void serverGone(VirtualDesktop& d, pid_t, unsigned long) {
    d.killServer();
}
void closeBox(VirtualDesktop& d, pid_t, unsigned long w) {
    // The window manager's close: WM_DELETE_WINDOW, as its close button sends.
    d.run("xdotool windowactivate --sync " + std::to_string(w) + " key alt+F4");
}
void terminateSignal(VirtualDesktop&, pid_t pid, unsigned long) {
    kill(pid, SIGTERM);
}
void interruptSignal(VirtualDesktop&, pid_t pid, unsigned long) {
    kill(pid, SIGINT);
}
void hangupSignal(VirtualDesktop&, pid_t pid, unsigned long) {
    kill(pid, SIGHUP);
}
void terminateAsTheServerGoes(VirtualDesktop& d, pid_t pid, unsigned long) {
    kill(pid, SIGTERM);
    d.killServer();
}
// The server stops answering; the user then asks the run to end. The
// server goes on once the run has ended (the test's end thaws it).
void terminateWhileFrozen(VirtualDesktop& d, pid_t pid, unsigned long) {
    d.freezeServer();
    kill(pid, SIGTERM);
}
void interruptWhileFrozen(VirtualDesktop& d, pid_t pid, unsigned long) {
    d.freezeServer();
    kill(pid, SIGINT);
}

void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << c.name;
}

class HostFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(HostFaults, TheRunEndsOnceWithItsTraceComplete) {
    if (!haveDesktopTools()) GTEST_SKIP() << "Xvfb, jwm, xdotool or xwininfo missing";
    const FaultCase& c = GetParam();
    VirtualDesktop desktop(true);
    ASSERT_TRUE(desktop.ready()) << "no desktop";
    const auto dir = testing_support::scratchDirectory(std::string("fault-") + c.name);
    const pid_t pid = desktop.startProgram("drawdemo", dir);
    ASSERT_GT(pid, 0);
    const unsigned long window = desktop.programWindow(60, c.when != When::AsItOpens);
    ASSERT_NE(window, 0u) << readWholeFile(dir / "err.txt");
    // The mode chooser is up: the start-up screen's background fills the window.
    if (c.when != When::AsItOpens) {
        ASSERT_TRUE(pollUntil([&] {
            testing_support::RgbImage shot;
            return desktop.shoot(window, dir / "chooser.png", shot) && shot.at(10, 10) == 0x00AAAAu;
        })) << readWholeFile(dir / "err.txt");
    }
    if (c.when == When::DuringPixels) {
        ASSERT_TRUE(desktop.run("xdotool windowactivate --sync " + std::to_string(window) + " key Return"));
        // Deep in drawdemo's pixels: thousands of requests traced.
        ASSERT_TRUE(pollUntil([&] { return std::filesystem::file_size(dir / "trace.txt") > 200000; }, 60))
            << readWholeFile(dir / "err.txt");
    }
    c.act(desktop, pid, window);
    const int exitCode = waitForExit(pid, 60);
    desktop.thawServer();
    const std::string err = readWholeFile(dir / "err.txt");
    Outcome expected{c.exitCode, c.diagnostic};
    if (c.orElse && exitCode == c.orElse->exitCode) expected = *c.orElse;
    EXPECT_EQ(exitCode, expected.exitCode) << c.name << ": " << err;
    if (expected.diagnostic) {
        EXPECT_EQ(linesOf(err), 1) << err;
        EXPECT_EQ(err.rfind("kvis: ", 0), 0u) << err;
        EXPECT_NE(err.find(expected.diagnostic), std::string::npos) << err;
    } else {
        EXPECT_EQ(err, "");
    }
    EXPECT_EQ(readWholeFile(dir / "out.txt"), "");
    // A window lost as it opens ends the run inside its first request:
    // the trace may hold nothing yet, but never a part of a line.
    const std::string trace = readWholeFile(dir / "trace.txt");
    if (c.when != When::AsItOpens || !trace.empty()) expectCompleteTrace(trace, c.name);
}

const char* const kConnectionLost = "the window is gone: the connection to the X server was lost";

INSTANTIATE_TEST_SUITE_P(
    Window, HostFaults,
    ::testing::Values(
        FaultCase{"WindowKilled", When::AtTheChooser, windowKill, 1, kConnectionLost},
        FaultCase{"WindowKilledDuringPixels", When::DuringPixels, windowKill, 1, kConnectionLost},
        FaultCase{"WindowDestroyed", When::AtTheChooser, windowClose, 1,
                  "the window is gone: another program destroyed it"},
        FaultCase{"WindowDestroyedDuringPixels", When::DuringPixels, windowClose, 1, "the window is gone"},
        FaultCase{"ServerGone", When::AtTheChooser, serverGone, 1, kConnectionLost},
        FaultCase{"ServerGoneDuringPixels", When::DuringPixels, serverGone, 1, kConnectionLost},
        FaultCase{"ClosedByTheUser", When::DuringPixels, closeBox, 0, nullptr},
        FaultCase{"TerminateSignalDuringPixels", When::DuringPixels, terminateSignal, 0, nullptr},
        FaultCase{"InterruptSignal", When::AtTheChooser, interruptSignal, 0, nullptr},
        FaultCase{"HangupSignalDuringPixels", When::DuringPixels, hangupSignal, 0, nullptr},
        FaultCase{"ServerGoneAsTheWindowOpens", When::AsItOpens, serverGone, 1, kConnectionLost},
        FaultCase{"WindowKilledAsItOpens", When::AsItOpens, windowKill, 1, kConnectionLost},
        // Destroyed as it opens, the window's loss is met as whichever
        // request of the opening the server refuses first.
        FaultCase{"WindowDestroyedAsItOpens", When::AsItOpens, windowClose, 1, "the window is gone: "},
        FaultCase{"TerminateSignalAsTheServerGoes", When::DuringPixels, terminateAsTheServerGoes, 0, nullptr,
                  Outcome{1, kConnectionLost}},
        FaultCase{"TerminateSignalWhileTheServerIsFrozen", When::DuringPixels, terminateWhileFrozen, 0,
                  nullptr},
        FaultCase{"InterruptSignalWhileTheServerIsFrozen", When::AtTheChooser, interruptWhileFrozen, 0,
                  nullptr}),
    [](const ::testing::TestParamInfo<FaultCase>& p) { return std::string(p.param.name); });

// A DISPLAY naming no server (a stale one over ssh): no off-screen window that
// nobody sees; the first mode switch fails as it does without a desktop.
TEST(HostFaultsStart, ADisplayWithNoServerFailsTheFirstModeSwitch) {
    if (!haveDesktopTools()) GTEST_SKIP() << "Xvfb missing";
    // Far above the numbers Xvfb picks for the other tests' servers (it
    // takes the lowest free one), so that none answers there meanwhile.
    const std::string stale = ":" + std::to_string(6000 + getpid() % 3000);
    ASSERT_NE(system(("xdpyinfo -display " + stale + " >/dev/null 2>&1").c_str()), 0) << stale << " answers";
    const auto dir = testing_support::scratchDirectory("stale-display");
    for (const char* driver : {"<unset>", "x11"}) {
        auto run = testing_support::runProgram(
            "drawdemo", {{"DISPLAY", stale}, {"KVIS_DISPLAY", "window"}, {"SDL_VIDEODRIVER", driver}}, dir,
            60);
        EXPECT_EQ(run.exitCode, 0) << driver;
        EXPECT_EQ(run.out, "Standard VGA videomode could not be set\n") << driver;
        EXPECT_EQ(linesOf(run.err), 1) << run.err;
        EXPECT_NE(run.err.find("no X server answers at DISPLAY=" + stale), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("KVIS_DISPLAY=headless"), std::string::npos) << run.err;
    }
    // Drivers that draw nowhere are never a window.
    for (const char* driver : {"offscreen", "dummy"}) {
        auto run = testing_support::runProgram(
            "drawdemo", {{"DISPLAY", stale}, {"KVIS_DISPLAY", "window"}, {"SDL_VIDEODRIVER", driver}}, dir,
            60);
        EXPECT_EQ(run.exitCode, 0) << driver;
        EXPECT_EQ(run.out, "Standard VGA videomode could not be set\n") << driver;
        EXPECT_NE(run.err.find(std::string("SDL_VIDEODRIVER=") + driver + " shows no window"),
                  std::string::npos)
            << run.err;
    }
}

// A server that answers but refuses the program (no authorisation): the
// reason is the server's, not "no X server answers", and Xlib's own line is
// not on standard error beside the machine's.
TEST(HostFaultsStart, AServerThatRefusesTheConnectionIsNamedSo) {
    if (!haveDesktopTools() || !testing_support::haveTool("xauth")) GTEST_SKIP() << "Xvfb or xauth missing";
    const auto dir = testing_support::scratchDirectory("refusing-server");
    const std::string cookies = (dir / "cookies").string(), number = (dir / "display").string();
    ASSERT_EQ(std::system(("xauth -f '" + cookies + "' add :0 . 0123456789abcdef0123456789abcdef").c_str()),
              0);
    const pid_t server = testing_support::spawnShell("exec Xvfb -displayfd 3 -auth '" + cookies +
                                                     "' -nolisten tcp 3>'" + number + "' >/dev/null 2>&1");
    std::string display;
    ASSERT_TRUE(pollUntil(
        [&] {
            display = readWholeFile(number);
            return !display.empty() && display.back() == '\n';
        },
        20));
    display = ":" + display.substr(0, display.size() - 1);
    auto run = testing_support::runProgram(
        "drawdemo",
        {{"DISPLAY", display}, {"XAUTHORITY", (dir / "none").string()}, {"KVIS_DISPLAY", "window"}}, dir, 60);
    kill(server, SIGTERM);
    waitForExit(server, 5);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "Standard VGA videomode could not be set\n");
    EXPECT_EQ(run.err, "kvis: the X server at DISPLAY=" + display +
                           " refused the connection: Authorization required, but no authorization protocol "
                           "specified; to run without a display, set KVIS_DISPLAY=headless\n");
}

// Runs whose script is used up while the window is open end, every one: the
// window's thread is ended before the process is. Several at once, as on a
// loaded machine, where an exit racing the display thread once hung.
TEST(HostFaultsStart, RunsWhoseScriptIsUsedUpInAWindowAllEnd) {
    if (!haveDesktopTools()) GTEST_SKIP() << "Xvfb missing";
    VirtualDesktop desktop(false);
    ASSERT_TRUE(desktop.ready());
    const auto dir = testing_support::scratchDirectory("script-used-up");
    testing_support::writeScript(dir, "script.txt", "pick 220 160 4\n");
    std::vector<std::pair<pid_t, std::filesystem::path>> runs;
    for (int i = 0; i < 6; ++i) {
        const auto runDir = dir / std::to_string(i);
        std::filesystem::create_directories(runDir);
        runs.emplace_back(desktop.startProgram("drawdemo", runDir, "KVIS_SCRIPT=../script.txt"), runDir);
    }
    for (const auto& [pid, runDir] : runs) {
        EXPECT_EQ(waitForExit(pid, 90), 2) << readWholeFile(runDir / "err.txt");
        const std::string err = readWholeFile(runDir / "err.txt");
        EXPECT_EQ(linesOf(err), 1) << err;
        EXPECT_NE(err.find("script ended"), std::string::npos) << err;
        expectCompleteTrace(readWholeFile(runDir / "trace.txt"), runDir.string());
    }
}

}  // namespace
