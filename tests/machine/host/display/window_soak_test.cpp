// Random input in real windows: every program under a virtual X server with
// a window manager takes a bounded number of random clicks, drags, wheel
// turns and keys from a fixed seed, and is then closed with its window's
// close. Meant for the sanitizer build, whose ctest entry sets KVIS_SOAK:
// there any memory fault or undefined behaviour the input provokes is
// reported. Every run must end with code 0 and without a report.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/run_program.h"
#include "support/virtual_desktop.h"

namespace {

using testing_support::haveTool;
using testing_support::spawnShell;
using testing_support::VirtualDesktop;
using testing_support::waitForExit;

constexpr unsigned kSeed = 20261221;
constexpr int kActionsPerProgram = 120;
constexpr int kActionsPerBatch = 12;

// The screen of every program's window, before any scaling.
constexpr int kWidth = 640;
constexpr int kHeight = 480;

const char* const kKeys[] = {"Return", "Escape", "Tab",  "shift+Tab", "space", "BackSpace", "Delete",
                             "Up",     "Down",   "Left", "Right",     "Home",  "End",       "Prior",
                             "Next",   "a",      "z",    "1",         "F1",    "shift+a"};

// One random action as xdotool words, on window `window`.
std::string randomAction(std::mt19937& random, const std::string& window) {
    auto pick = [&](int below) { return static_cast<int>(random() % static_cast<unsigned>(below)); };
    auto point = [&] {
        return "mousemove --window " + window + " " + std::to_string(pick(kWidth)) + " " +
               std::to_string(pick(kHeight)) + " ";
    };
    switch (pick(6)) {
        case 0:
            return point();
        case 1:
        case 2:
            return point() + "click 1 ";
        case 3:
            return point() + "mousedown 1 " + point() + point() + "mouseup 1 ";
        case 4:
            return point() + "click --repeat " + std::to_string(1 + pick(4)) + " " + (pick(2) ? "4 " : "5 ");
        default:
            return std::string("key ") + kKeys[pick(static_cast<int>(std::size(kKeys)))] + " ";
    }
}

// A program started for the soak; asking whether it still runs keeps its
// exit status once it has ended.
struct Child {
    pid_t pid = -1;
    int status = 0;
    bool ended = false;
    bool alive() {
        if (!ended && waitpid(pid, &status, WNOHANG) == pid) ended = true;
        return !ended;
    }
    int exitCode(int seconds) {
        if (!ended) return waitForExit(pid, seconds);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

// What the sanitizers write when they find something.
bool hasReport(const std::string& err) {
    for (const char* mark : {"Sanitizer", "runtime error:", "SUMMARY:"})
        if (err.find(mark) != std::string::npos) return true;
    return false;
}

TEST(WindowSoak, EveryProgramTakesRandomInputAndEndsThroughItsWindowsClose) {
    if (!std::getenv("KVIS_SOAK")) GTEST_SKIP() << "runs in the sanitizer build, which sets KVIS_SOAK";
    if (!haveTool("Xvfb") || !haveTool("xdotool") || !haveTool("jwm"))
        GTEST_SKIP() << "Xvfb, xdotool or jwm missing";
    VirtualDesktop x(true);  // ready once jwm manages the screen
    ASSERT_TRUE(x.ready()) << "Xvfb or jwm did not start";

    std::mt19937 random(kSeed);
    const auto dir = testing_support::scratchDirectory("soak");
    const std::string drives = "C=" + std::string(KVIS_SOURCE_DIR) + "/data";
    int closed = 0;  // runs ended through the window's close
    for (const char* program : {"drawdemo", "textdemo", "filepick", "iconshow", "bmpshow"}) {
        int actions = kActionsPerProgram;
        for (int start = 1; actions > 0; ++start) {
            SCOPED_TRACE(std::string(program) + ", start " + std::to_string(start));
            const auto err = dir / (std::string(program) + "-" + std::to_string(start) + ".err");
            Child child;
            // Leaks are not asked about here: SDL, its X11 back end (loaded and
            // unloaded at run time) and D-Bus keep allocations at exit that
            // LeakSanitizer cannot attribute. Memory errors and undefined
            // behaviour are reported as everywhere.
            child.pid =
                spawnShell("cd '" + dir.string() + "' && ASAN_OPTIONS=detect_leaks=0 DISPLAY=" + x.name() +
                           " KVIS_DISPLAY=window SDL_VIDEODRIVER=x11 KVIS_DRIVES='" + drives + "' exec '" +
                           testing_support::binaryPath(program) + "' >/dev/null 2>'" + err.string() + "'");
            ASSERT_GT(child.pid, 0);
            const auto idFile = dir / "window";
            ASSERT_TRUE(
                x.run("sh -c 'xdotool search --sync --name K_VIS | head -1 >" + idFile.string() + "'"))
                << testing_support::readWholeFile(err);
            std::string window = testing_support::readWholeFile(idFile);
            while (!window.empty() && window.back() == '\n') window.pop_back();
            ASSERT_FALSE(window.empty());
            while (actions > 0 && child.alive()) {
                std::string batch = "xdotool ";
                for (int i = 0; i < kActionsPerBatch; ++i) batch += randomAction(random, window);
                actions -= kActionsPerBatch;
                x.run(batch);  // fails harmlessly once the program has ended in the middle
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
            }
            if (child.alive()) {
                // The window manager's close (Alt+F4) asks the window to close.
                x.run("xdotool windowactivate --sync " + window + " key alt+F4");
                ++closed;
            }
            const int exitCode = child.exitCode(30);
            const std::string report = testing_support::readWholeFile(err);
            EXPECT_EQ(exitCode, 0) << report;
            EXPECT_FALSE(hasReport(report)) << report;
        }
    }
    EXPECT_GT(closed, 0) << "no run lasted until its window was closed";
}

}  // namespace
