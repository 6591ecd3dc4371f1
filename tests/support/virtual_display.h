// A bare virtual X server (no window manager) for tests of programs in real
// windows.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/child_process.h"
#include "support/run_program.h"

namespace testing_support {

class VirtualDisplay {
public:
    // Xvfb picks a free display number itself and writes it to a file, so
    // other tests' servers never collide with this one. A server that ends
    // before it names a number (X servers of other sessions on the same host
    // can hold numbers unseen) is started again, a few times.
    VirtualDisplay() {
        for (int attempt = 0; attempt < 3 && !ready_; ++attempt) {
            stop();
            const auto numberFile = testing_support::scratchDirectory("xvfb") / "display";
            server_ = spawnShell("exec Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>'" +
                                 numberFile.string() + "' >/dev/null 2>&1");
            for (int i = 0; i < 400 && !ready_ && waitpid(server_, nullptr, WNOHANG) == 0; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
                const std::string text = testing_support::readWholeFile(numberFile);
                if (!text.empty() && text.back() == '\n') {
                    display_ = ":" + text.substr(0, text.size() - 1);
                    ready_ = true;
                }
            }
        }
    }
    ~VirtualDisplay() { stop(); }
    bool ready() const { return ready_; }
    // Runs a command on this display; true when it succeeded.
    bool run(const std::string& command) const {
        return std::system(("DISPLAY=" + display_ + " timeout 20 " + command + " >/dev/null 2>&1").c_str()) ==
               0;
    }
    const std::string& name() const { return display_; }

private:
    void stop() {
        if (server_ > 0 && waitpid(server_, nullptr, WNOHANG) == 0) {
            kill(server_, SIGTERM);
            waitForExit(server_, 5);
        }
        server_ = -1;
    }

    std::string display_;
    pid_t server_ = -1;
    bool ready_ = false;
};

}  // namespace testing_support
