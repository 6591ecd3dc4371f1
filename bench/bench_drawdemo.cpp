// drawdemo's pixel phase: 5 x 32001 pixels, each with its three random
// numbers, its driver request and its keyboard poll.
//
// PixelPhase runs the program's own pixel phase in this process on the real
// machine and driver in standard VGA, headless and (when a display can be opened, e.g.
// under Xvfb with DISPLAY set) in a window; the "frames" counter says how
// many times the window was presented while the pixels arrived. The
// "recording" runs do the same with KVIS_RECORD set, which should cost nothing.
// DrawdemoProgram runs the real binary headless, once with every pixel (the
// script is used up when the program then waits for a key, which ends the
// run with code 2) and once with a key waiting from the start (one pixel, code
// 0): the difference of the two is the pixel phase as the program runs it.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_machine.h"
#include "client/kvis_client.h"
#include "demos/drawdemo/drawdemo.h"
#include "driver/driver.h"
#include "machine/machine.h"
#include "shell/shell.h"

extern char** environ;

namespace {

constexpr int kPixels = 5 * 32001;

machine::Settings settingsFor(machine::DisplayKind display,
                              machine::ClockKind clock = machine::ClockKind::Steady) {
    machine::Settings s;
    s.display = display;
    s.clock = clock;
    s.home = std::string(KVIS_SOURCE_DIR) + "/data";
    return s;
}

// drawdemo's own pixel phase; returns how many frames the window showed
// meanwhile.
int pixelPhase(machine::Machine& pc) {
    const auto framesBefore = pc.video().framesShown();
    (void)drawdemo::pixelPhase();
    return static_cast<int>(pc.video().framesShown() - framesBefore);
}

void PixelPhase(benchmark::State& state, machine::DisplayKind display, machine::ClockKind clock,
                bool recording = false) {
    if (display == machine::DisplayKind::Window && std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no DISPLAY: run under Xvfb for the window figure");
        return;
    }
    machine::Settings settings = settingsFor(display, clock);
    // KVIS_RECORD: every keyboard poll tells the recorder of a key it finds.
    if (recording)
        settings.recordFile =
            (std::filesystem::temp_directory_path() / ("kvis-bench-record-" + std::to_string(::getpid())))
                .string();
    machine::Machine& pc = bench_support::keepMachine(machine::boot(settings));
    driver::install(pc);
    kvis::kvSetMode(0, 0);
    if (kvis::kvStatus != 0) {
        state.SkipWithError("standard VGA could not be set (no window?)");
        return;
    }
    shell::screenWidth = kvis::kvResult1;
    shell::screenHeight = kvis::kvResult2;
    int frames = 0;
    for (auto _ : state) {
        kvis::kvBox(0, 0, shell::screenWidth, shell::screenHeight, 0, -1, 1, 0);
        frames = pixelPhase(pc);
    }
    state.counters["frames"] = frames;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kPixels);
    if (recording) std::filesystem::remove(settings.recordFile);
}
// Headless runs use the steady clock by default, windows the host's clock.
BENCHMARK_CAPTURE(PixelPhase, headless, machine::DisplayKind::Headless, machine::ClockKind::Steady)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(PixelPhase, headless_recording, machine::DisplayKind::Headless, machine::ClockKind::Steady,
                  true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(PixelPhase, window_steady_clock, machine::DisplayKind::Window, machine::ClockKind::Steady)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(PixelPhase, window, machine::DisplayKind::Window, machine::ClockKind::Real)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(PixelPhase, window_recording, machine::DisplayKind::Window, machine::ClockKind::Real, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// One presentation of a changed standard VGA screen in the window: the cost
// that every frame shown during the pixel phase adds to it.
void WindowPresent(benchmark::State& state) {
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no DISPLAY: run under Xvfb for the window figure");
        return;
    }
    machine::Machine& pc =
        bench_support::keepMachine(machine::boot(settingsFor(machine::DisplayKind::Window)));
    driver::install(pc);
    kvis::kvSetMode(0, 0);
    for (auto _ : state) {
        pc.video().invalidate();
        pc.video().present();
    }
}
BENCHMARK(WindowPresent)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Runs drawdemo with `script`, headless or in a window, with the steady clock
// (so the 2-second pause costs nothing); its exit code, or -1.
int runDrawdemo(const std::filesystem::path& script, bool window) {
    const std::string program = std::string(KVIS_BIN_DIR) + "/drawdemo";
    std::vector<std::string> items;
    for (char** e = environ; *e; ++e) {
        const std::string item = *e;
        if (item.rfind("KVIS_", 0) != 0) items.push_back(item);
    }
    items.push_back(window ? "KVIS_DISPLAY=window" : "KVIS_DISPLAY=headless");
    items.push_back("KVIS_CLOCK=steady");
    items.push_back("KVIS_SCRIPT=" + script.string());
    items.push_back("KVIS_HOME=" + std::string(KVIS_SOURCE_DIR) + "/data");
    std::vector<char*> envp;
    for (auto& item : items) envp.push_back(item.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = 0;
    const bool started = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!started) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void DrawdemoProgram(benchmark::State& state, bool keyFromTheStart, bool window) {
    if (window && std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no DISPLAY: run under Xvfb for the window figure");
        return;
    }
    const auto dir = std::filesystem::temp_directory_path() /
                     ("kvis-bench-drawdemo-" + std::to_string(::getpid()) + (window ? "-w" : ""));
    std::filesystem::create_directories(dir);
    const auto script = dir / (keyFromTheStart ? "one.txt" : "all.txt");
    // A `key` after the pick is typed ahead at once. Without it the script
    // is used up at the wait for a key after the last pixel. (A `shot` there
    // would add the PNG encoding, tens of milliseconds, to the figure.)
    std::ofstream(script) << (keyFromTheStart ? "pick 220 160 1\nkey SPACE\n" : "pick 220 160 1\n");
    const int expected = keyFromTheStart ? 0 : 2;
    for (auto _ : state) {
        if (runDrawdemo(script, window) != expected) {
            state.SkipWithError("drawdemo did not end as the script expects");
            break;
        }
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK_CAPTURE(DrawdemoProgram, every_pixel_headless, false, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(DrawdemoProgram, one_pixel_headless, true, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(DrawdemoProgram, every_pixel_window, false, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(DrawdemoProgram, one_pixel_window, true, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
