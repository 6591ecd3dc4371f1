// A program in a real SDL2 window under a virtual X server: picked and ended
// with real key presses from xdotool, looked at with a screenshot.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "support/png_image.h"
#include "support/run_program.h"

namespace {

bool have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

pid_t spawn(const std::string& command) {
    pid_t pid = 0;
    char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>(command.c_str()),
                    nullptr};
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ) != 0) return -1;
    return pid;
}

// Waits for `pid` up to `seconds`; its exit code, or -1 when it had to be killed.
int waitFor(pid_t pid, int seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) != pid) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class VirtualDisplay {
public:
    // Xvfb picks a free display number itself and writes it to a file, so
    // other tests' servers never collide with this one.
    VirtualDisplay() {
        const auto numberFile = testing_support::scratchDirectory("xvfb") / "display";
        server_ = spawn("exec Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>'" +
                        numberFile.string() + "' >/dev/null 2>&1");
        for (int i = 0; i < 400 && !ready_; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
            const std::string text = testing_support::readWholeFile(numberFile);
            if (!text.empty() && text.back() == '\n') {
                display_ = ":" + text.substr(0, text.size() - 1);
                ready_ = true;
            }
        }
    }
    ~VirtualDisplay() {
        if (server_ > 0) {
            kill(server_, SIGTERM);
            waitFor(server_, 5);
        }
    }
    bool ready() const { return ready_; }
    // Runs a command on this display; true when it succeeded.
    bool run(const std::string& command) const {
        return std::system(("DISPLAY=" + display_ + " timeout 20 " + command + " >/dev/null 2>&1").c_str()) ==
               0;
    }
    const std::string& name() const { return display_; }

private:
    std::string display_;
    pid_t server_ = -1;
    bool ready_ = false;
};

TEST(Window, DrawdemoRunsInAWindowAndEndsWithARealKeyPress) {
    if (!have("Xvfb") || !have("xdotool") || !have("import"))
        GTEST_SKIP() << "Xvfb, xdotool or ImageMagick missing";
    VirtualDisplay x;
    ASSERT_TRUE(x.ready()) << "Xvfb did not start";
    auto dir = testing_support::scratchDirectory("window");
    const auto program = testing_support::binaryPath("drawdemo");
    pid_t pid = spawn("cd '" + dir.string() + "' && DISPLAY=" + x.name() +
                      " KVIS_DISPLAY=window SDL_VIDEODRIVER=x11 exec '" + program + "' >out.txt 2>err.txt");
    ASSERT_GT(pid, 0);

    // The window opens with the mode chooser; Enter picks the first row.
    ASSERT_TRUE(x.run("xdotool search --sync --name K_VIS"))
        << testing_support::readWholeFile(dir / "err.txt");
    ASSERT_TRUE(x.run("sh -c 'xdotool mousemove --window $(xdotool search --name K_VIS | head -1) 320 300'"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(x.run("xdotool key Return"));
    // The lines are drawn at once; the pause that follows lasts 2 seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    const auto shot = (dir / "window.png").string();
    ASSERT_TRUE(x.run("sh -c 'import -window $(xdotool search --name K_VIS | head -1) " + shot + "'"));
    ASSERT_TRUE(x.run("xdotool key space"));
    EXPECT_EQ(waitFor(pid, 20), 0) << testing_support::readWholeFile(dir / "err.txt");
    EXPECT_EQ(testing_support::readWholeFile(dir / "out.txt"), "");

    testing_support::RgbImage image;
    ASSERT_TRUE(testing_support::readPng(shot, image));
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 480);
    EXPECT_EQ(image.at(0, 0), 0x000000u) << "row 0 and column 0 are never drawn";
    EXPECT_EQ(image.at(320, 1), 0x0000AAu) << "pair 1 is drawn in colour 1";
    EXPECT_EQ(image.at(320, 478), 0x0000AAu);
    EXPECT_EQ(image.at(320, 14), 0xFFFF55u) << "pair 14 in colour 14";
    EXPECT_EQ(image.at(320, 240), 0x000000u) << "the middle rows stay empty";
}

}  // namespace
