// The cost of one driver request that draws nothing: kvMouseMove with the
// pointer hidden, through the client library, the machine's interrupt and
// the real resident driver, on a headless machine without a trace.
#include <benchmark/benchmark.h>

#include "bench_machine.h"
#include "client/kvis_client.h"
#include "driver/driver.h"
#include "machine/machine.h"

namespace {

void BM_MouseMoveWithPointerHidden(benchmark::State& state) {
    bench_support::bootInStandardVga();
    std::int16_t x = 0;
    for (auto _ : state) {
        kvis::kvMouseMove(x, 150, 0);
        x = static_cast<std::int16_t>((x + 1) & 0x1FF);
    }
}
BENCHMARK(BM_MouseMoveWithPointerHidden)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
