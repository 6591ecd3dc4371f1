// filepick's path line (service 0x29 inside its dialog window), drawn in the
// regular face (colour 4) and in the bold face (colour 12): the bold face
// must cost no more than twice the regular one.
#include <benchmark/benchmark.h>

#include "bench_machine.h"
#include "client/kvis_client.h"

namespace {

void drawPathLine(benchmark::State& state, std::int16_t colour) {
    bench_support::bootInStandardVga();
    kvis::kvWindow(100, 50, 400, 455, "Select file");
    for (auto _ : state)
        benchmark::DoNotOptimize(kvis::kvText(145, 90, colour, 11, 0, 16, 0, 1, 1, "TMP\\UX\\MAIN\\DATA"));
}

void BM_PathLineRegular(benchmark::State& state) {
    drawPathLine(state, 4);
}
void BM_PathLineBold(benchmark::State& state) {
    drawPathLine(state, 12);
}
BENCHMARK(BM_PathLineRegular)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_PathLineBold)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
