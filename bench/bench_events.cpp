// How fast a user's action reaches the program, and what a wait costs.
//
// BM_ScriptedPressToEvent: a scripted `press` of a button, played when the
// program waits, queued as mouse input, dispatched to the button and
// answered by kvWaitEvent, headless.
// BM_ModalListBoxPick: a scripted `pick` in a modal list box of 500 rows
// (scrolling it into view) until kvListBox returns the row.
// BM_IdleWaitCpu: kvWaitEvent in an SDL window with no input for about one
// second, ended by key presses from xdotool; idle_cpu_percent is the
// process's CPU time over the wall time while nothing happens. Needs an X display
// (run under xvfb-run); skipped without one.
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "bench/bench_machine.h"
#include "client/kvis_client.h"
#include "driver/driver.h"
#include "machine/machine.h"

namespace {

std::string writeScript(const std::string& name, const std::string& line, std::int64_t count) {
    const std::string path = "/tmp/kvis-bench-" + name + "-" + std::to_string(::getpid()) + ".txt";
    std::ofstream out(path);
    for (std::int64_t i = 0; i < count; ++i) out << line << '\n';
    return path;
}

void bootWith(const std::string& script, machine::DisplayKind display = machine::DisplayKind::Headless) {
    machine::Settings settings;
    settings.display = display;
    settings.clock =
        display == machine::DisplayKind::Headless ? machine::ClockKind::Steady : machine::ClockKind::Real;
    settings.home = KVIS_SOURCE_DIR "/data";
    settings.scriptFile = script;
    machine::Machine& pc = bench_support::keepMachine(machine::boot(settings));
    driver::install(pc);
    kvis::kvMouseOff();
    kvis::kvSetMode(0, 0);
}

constexpr std::int64_t kPresses = 200000;

void BM_ScriptedPressToEvent(benchmark::State& state) {
    bootWith(writeScript("press", "press 120 425", kPresses));
    const std::int16_t button = kvis::kvButton(120, 425, 0, 0, 0, "   OK   ");
    for (auto _ : state) {
        const std::int16_t handle = kvis::kvWaitEvent();
        if (handle != button) state.SkipWithError("the press did not reach the button");
    }
}
BENCHMARK(BM_ScriptedPressToEvent)->Iterations(kPresses / 10)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_ModalListBoxPick(benchmark::State& state) {
    std::string rows;
    for (int i = 1; i <= 500; ++i) rows += "FILE" + std::to_string(i) + ".TXT,";
    bootWith(writeScript("pick", "pick 220 120 400", 20000));
    for (auto _ : state) {
        kvis::kvListBox(220, 120, 0, 14, 14, 15, 0, 0, 1, rows.c_str());
        if (kvis::kvResult1 != 400) state.SkipWithError("the pick did not reach the list box");
    }
}
BENCHMARK(BM_ModalListBoxPick)->Iterations(2000)->Repetitions(5)->ReportAggregatesOnly(true);

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_IdleWaitCpu(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no X display: run under xvfb-run");
        return;
    }
    bootWith("", machine::DisplayKind::Window);
    if (!kvis::kvMachine().video().hasWindow()) {
        state.SkipWithError("no window could be opened");
        return;
    }
    kvis::kvButton(120, 425, 0, 0, 0, "   OK   ");
    // The idle share is measured by the helper thread between 0.1 s and 1 s
    // into the wait, before it wakes the program (its own sleep costs nothing);
    // the whole wait, with the wake-up's repaint and present, is reported too.
    double idleCpu = 0, idleWall = 0, cpu = 0, wall = 0;
    for (auto _ : state) {
        std::thread user([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const double cpu0 = processCpuSeconds();
            const auto wall0 = std::chrono::steady_clock::now();
            std::this_thread::sleep_for(std::chrono::milliseconds(900));
            idleCpu += processCpuSeconds() - cpu0;
            idleWall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
            // The user comes back: TAB to the button, Space presses it.
            if (std::system("xdotool key Tab space >/dev/null 2>&1") != 0) return;
        });
        const double cpu0 = processCpuSeconds();
        const auto wall0 = std::chrono::steady_clock::now();
        kvis::kvWaitEvent();
        cpu += processCpuSeconds() - cpu0;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        user.join();
    }
    state.counters["idle_cpu_percent"] = 100.0 * idleCpu / idleWall;
    state.counters["whole_wait_cpu_percent"] = 100.0 * cpu / wall;
}
BENCHMARK(BM_IdleWaitCpu)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
