// A virtual X server for tests of programs in real windows, and the small
// process helpers they share: start a shell command, wait for it with a time
// limit.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/run_program.h"

namespace testing_support {

inline bool have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

inline pid_t spawn(const std::string& command) {
    pid_t pid = 0;
    char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>(command.c_str()),
                    nullptr};
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ) != 0) return -1;
    return pid;
}

// Waits for `pid` up to `seconds`; its exit code, or -1 when it had to be killed.
inline int waitFor(pid_t pid, int seconds) {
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

}  // namespace testing_support
