// Start-up to the painted screen, and a full-screen box against memset.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench_machine.h"
#include "client/kvis_client.h"
#include "driver/driver.h"
#include "machine/machine.h"
#include "shell/shell.h"

namespace {

// Boot the machine, make the driver resident, run the start-up sequence up
// to the painted screen with the pointer shown.
void StartupToPaintedScreen(benchmark::State& state) {
    for (auto _ : state) {
        machine::Machine& pc = bench_support::keepMachine(machine::boot(bench_support::headlessSettings()));
        driver::install(pc);
        shell::shellStartup(shell::kReserveDrawdemo);
        benchmark::DoNotOptimize(pc.video().pixels()[0]);
    }
}
BENCHMARK(StartupToPaintedScreen)->Unit(benchmark::kMillisecond);

void FullScreenBox(benchmark::State& state) {
    machine::Machine& pc = bench_support::keepMachine(machine::boot(bench_support::headlessSettings()));
    driver::install(pc);
    kvis::kvSetMode(0, 0);
    std::int16_t colour = 0;
    for (auto _ : state) {
        kvis::kvBox(0, 0, 640, 480, colour, -1, 1, 0);
        colour = static_cast<std::int16_t>((colour + 1) & 15);
        benchmark::DoNotOptimize(pc.video().pixels()[0]);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 640 * 480 * 4);
}
BENCHMARK(FullScreenBox)->Unit(benchmark::kMicrosecond);

// The same bytes written with memset, for comparison.
void FullScreenMemset(benchmark::State& state) {
    std::vector<std::uint32_t> pixels(640 * 480);
    int value = 0;
    for (auto _ : state) {
        std::memset(pixels.data(), value, pixels.size() * 4);
        value = (value + 1) & 15;
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 640 * 480 * 4);
}
BENCHMARK(FullScreenMemset)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
