// Switching among the ten video modes and clearing the screen, headless:
// one kvSetMode to the mode of the argument followed by the full-screen
// colour-0 box that the chooser paints.
#include <benchmark/benchmark.h>

#include "bench_machine.h"
#include "client/kvis_client.h"
#include "driver/driver.h"
#include "machine/machine.h"

namespace {

// Alternates between standard VGA and the mode of the argument, so that each
// iteration is a real switch; the time is per switch and clear.
void BM_SwitchAndClear(benchmark::State& state) {
    bench_support::bootInStandardVga();
    const auto code = static_cast<std::int16_t>(state.range(0));
    bool toMode = true;
    for (auto _ : state) {
        kvis::kvSetMode(toMode ? code : 0, 0);
        if (kvis::kvStatus != 0) state.SkipWithError("the mode could not be set");
        kvis::kvBox(0, 0, kvis::kvResult1, kvis::kvResult2, 0, -1, 1, 0);
        toMode = !toMode;
    }
}
BENCHMARK(BM_SwitchAndClear)
    ->ArgName("mode")
    ->Arg(0)
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->Arg(7)
    ->Arg(8)
    ->Arg(9)
    ->Arg(12)
    ->Arg(13)
    ->Arg(14)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Clearing alone, in the largest mode of each depth.
void BM_ClearScreen(benchmark::State& state) {
    bench_support::bootInStandardVga();
    kvis::kvSetMode(static_cast<std::int16_t>(state.range(0)), 0);
    for (auto _ : state) kvis::kvBox(0, 0, kvis::kvResult1, kvis::kvResult2, 0, -1, 1, 0);
}
BENCHMARK(BM_ClearScreen)
    ->ArgName("mode")
    ->Arg(4)
    ->Arg(9)
    ->Arg(14)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
