// A desktop of the test's own, the one X fixture of the window tests: a
// virtual X server (Xvfb) with, when asked, Debian's small window manager
// jwm, so that minimise, restore, resize and close are real. Programs started on it run as a person would run
// them, and xdotool and ImageMagick act on them and look at them. Everything waits by polling against a
// deadline, never by fixed sleeps: the suite runs in parallel on a loaded machine.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "support/child_process.h"
#include "support/png_image.h"
#include "support/run_program.h"

namespace testing_support {

// Asks `done` every 50 ms until it says yes or `seconds` have passed.
inline bool pollUntil(const std::function<bool()>& done, int seconds = 60) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

struct WindowGeometry {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const WindowGeometry&) const = default;
};

class VirtualDesktop {
public:
    // Xvfb picks a free display number itself and writes it to a file, so
    // other tests' servers never collide with this one. X servers of other
    // sessions on the same host can still hold a number's abstract socket
    // unseen, and Xvfb then sometimes gives up, or ends soon after naming a
    // number: a desktop that does not come up is started again, a few times.
    explicit VirtualDesktop(bool windowManager, const std::string& screen = "1024x768x24") {
        for (int attempt = 0; attempt < 3 && !ready_; ++attempt) {
            if (attempt > 0) stop();
            ready_ = start(windowManager, screen);
        }
    }
    ~VirtualDesktop() { stop(); }
    VirtualDesktop(const VirtualDesktop&) = delete;
    VirtualDesktop& operator=(const VirtualDesktop&) = delete;

    bool ready() const { return ready_; }
    const std::string& name() const { return display_; }
    // The X server goes away, as when the desktop session ends.
    void killServer() {
        if (server_ > 0) {
            kill(server_, SIGKILL);
            waitForExit(server_, 5);
            server_ = -1;
        }
    }

    // The X server stops answering and goes on again, as one behind a
    // network that drops and comes back.
    void freezeServer() {
        if (server_ > 0) kill(server_, SIGSTOP);
    }
    void thawServer() {
        if (server_ > 0) kill(server_, SIGCONT);
    }

    // Runs a command on this desktop; true when it succeeded.
    bool run(const std::string& command) const {
        return std::system(("DISPLAY=" + display_ + " timeout 20 " + command + " >/dev/null 2>&1").c_str()) ==
               0;
    }
    // A command's standard output, trailing newline cut.
    std::string output(const std::string& command) const {
        std::string text;
        if (FILE* pipe =
                popen(("DISPLAY=" + display_ + " timeout 20 " + command + " 2>/dev/null").c_str(), "r")) {
            char buffer[4096];
            std::size_t n = 0;
            while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
            pclose(pipe);
        }
        while (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    }

    // The program's window (its title begins with "K_VIS"), waited for; 0
    // when none appeared. `shown`: only once it is on the desktop, else as
    // soon as it exists.
    unsigned long programWindow(int seconds = 60, bool shown = true) const {
        std::string id;
        const std::string search =
            std::string("xdotool search ") + (shown ? "--onlyvisible " : "") + "--name '^K_VIS'";
        pollUntil(
            [&] {
                id = output(search);
                if (auto nl = id.find('\n'); nl != std::string::npos) id.resize(nl);
                return !id.empty();
            },
            seconds);
        return id.empty() ? 0 : std::stoul(id);
    }
    // Where the window's inside is on the desktop, and its size.
    WindowGeometry geometry(unsigned long window) const {
        WindowGeometry g;
        std::istringstream in(output("xwininfo -id " + std::to_string(window)));
        auto field = [](const std::string& line, const char* name, int& value) {
            const auto at = line.find(name);
            if (at != std::string::npos) value = std::atoi(line.c_str() + at + std::strlen(name));
        };
        for (std::string line; std::getline(in, line);) {
            field(line, "Absolute upper-left X:", g.x);
            field(line, "Absolute upper-left Y:", g.y);
            field(line, "Width:", g.width);
            field(line, "Height:", g.height);
        }
        return g;
    }
    // A screenshot of the window's inside, as the desktop shows it now.
    bool shoot(unsigned long window, const std::filesystem::path& file, RgbImage& image) const {
        std::filesystem::remove(file);
        return run("import -window " + std::to_string(window) + " '" + file.string() + "'") &&
               readPng(file.string(), image);
    }
    // Shoots the window until it shows something other than `before`, and
    // then the same picture twice running: what a program shows once it has
    // answered an action. False when it did not within `seconds`.
    bool shootChanged(unsigned long window, const std::filesystem::path& file, const RgbImage& before,
                      RgbImage& after, int seconds = 30) const {
        RgbImage last;
        return pollUntil(
            [&] {
                if (!shoot(window, file, after)) return false;
                const bool settled = after != before && after == last;
                last = after;
                return settled;
            },
            seconds);
    }
    // The host pointer's position on the desktop.
    bool pointer(int& x, int& y) const {
        std::istringstream in(output("xdotool getmouselocation --shell"));
        bool haveX = false, haveY = false;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("X=", 0) == 0) haveX = true, x = std::atoi(line.c_str() + 2);
            if (line.rfind("Y=", 0) == 0) haveY = true, y = std::atoi(line.c_str() + 2);
        }
        return haveX && haveY;
    }

    // Starts a built program in a window on this desktop, in `dir`: its
    // output in out.txt and err.txt there, its trace in trace.txt.
    // `settings`: more of the environment, as "NAME=value ...".
    pid_t startProgram(const std::string& program, const std::filesystem::path& dir,
                       const std::string& settings = "") const {
        return spawnShell("cd '" + dir.string() + "' && DISPLAY=" + display_ +
                          " KVIS_DISPLAY=window KVIS_TRACE=trace.txt " + settings + " exec '" +
                          binaryPath(program) + "' >out.txt 2>err.txt");
    }

private:
    bool start(bool windowManager, const std::string& screen) {
        const auto dir = scratchDirectory("desktop");
        const auto numberFile = dir / "display";
        display_.clear();
        server_ = spawnShell("exec Xvfb -displayfd 3 -screen 0 " + screen + " -nolisten tcp 3>'" +
                             numberFile.string() + "' >/dev/null 2>&1");
        pollUntil(
            [&] {
                const std::string text = readWholeFile(numberFile);
                if (!text.empty() && text.back() == '\n') {
                    display_ = ":" + text.substr(0, text.size() - 1);
                    return true;
                }
                return !running(server_);
            },
            20);
        if (display_.empty() || !running(server_)) return false;
        if (windowManager) {
            manager_ = spawnShell("DISPLAY=" + display_ + " exec jwm >/dev/null 2>&1");
            // jwm is up once it has said so on the root window.
            auto managing = [&] {
                return output("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos;
            };
            pollUntil([&] { return managing() || !running(manager_) || !running(server_); }, 20);
            if (!running(manager_) || !running(server_) || !managing()) return false;
        }
        return true;
    }
    void stop() {
        for (pid_t* pid : {&manager_, &server_}) {
            if (*pid > 0 && waitpid(*pid, nullptr, WNOHANG) == 0) {
                kill(*pid, SIGCONT);
                kill(*pid, SIGTERM);
                waitForExit(*pid, 5);
            }
            *pid = -1;
        }
    }
    // Whether the child `pid` still runs (a child that ended is reaped).
    static bool running(pid_t pid) { return pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0; }

    std::string display_;
    pid_t server_ = -1;
    pid_t manager_ = -1;
    bool ready_ = false;
};

}  // namespace testing_support
