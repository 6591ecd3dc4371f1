// The cost of one driver request from real-mode code: a loop on the
// machine's processor that loads the registers of the pointer move (the
// pointer hidden) and raises INT 64h, through the trap stub, the request
// record and the real resident driver, and back with IRET; beside it the
// same loop without its request (what the loop's own instructions cost), and
// the compiled program's same request (bench_request.cpp), in the same run.
#include <benchmark/benchmark.h>

#include "bench_machine.h"
#include "machine/run/real_mode.h"

namespace {

using namespace machine;

class NoDos final : public DosInterrupts {
public:
    void int21(Cpu&) override {}
    void int20(Cpu&) override {}
    std::optional<int> exitCode() const override { return std::nullopt; }
};

using Loop = std::uint8_t[16];
// loop: mov ah, 2Fh; mov cx, 150; xor dx, dx; int 64h; inc bx; and bx, 1FFh; jmp loop
constexpr Loop kLoop = {0xB4, 0x2F, 0xB9, 0x96, 0x00, 0x31, 0xD2, 0xCD,
                        0x64, 0x43, 0x81, 0xE3, 0xFF, 0x01, 0xEB, 0xF0};
// The same with two NOPs for the int 64h: eight instructions a turn.
constexpr Loop kLoopAlone = {0xB4, 0x2F, 0xB9, 0x96, 0x00, 0x31, 0xD2, 0x90,
                             0x90, 0x43, 0x81, 0xE3, 0xFF, 0x01, 0xEB, 0xF0};
constexpr std::uint64_t kLoopAloneInstructions = 8;
// Many turns a run, so that a run's own start costs little of each.
constexpr int kTurnsPerRun = 64;

void loadLoop(Machine& m, RealModeRun& run, const Loop& code) {
    for (std::uint16_t i = 0; i < sizeof code; ++i)
        m.memory().write8(0x1000, static_cast<std::uint16_t>(0x100 + i), code[i]);
    CpuState& s = run.cpu().state();
    for (const int seg : {kCS, kDS, kES, kSS}) s.sreg[seg] = 0x1000;
    s.eip = 0x100;
    s.setReg16(kESP, 0xFFFE);
}

benchmark::Counter perTurn() {
    return benchmark::Counter(kTurnsPerRun,
                              benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_RealModeMouseMoveWithPointerHidden(benchmark::State& state) {
    Machine& m = bench_support::bootInStandardVga();
    NoDos dos;
    RealModeRun run(m.runParts(), dos);
    loadLoop(m, run, kLoop);
    // The instructions of one turn, the stub's included: counted one by one
    // from the end of one request to the end of the next.
    auto stepToRequest = [&] {
        std::uint64_t steps = 0;
        const std::uint64_t requests = m.driverRequests();
        while (m.driverRequests() == requests) steps += run.cpu().run(1).executed;
        return steps;
    };
    stepToRequest();
    const std::uint64_t perRequest = stepToRequest();
    for (auto _ : state) run.cpu().run(perRequest * kTurnsPerRun);
    state.counters["instructions per turn"] = static_cast<double>(perRequest);
    state.counters["time per turn"] = perTurn();
}
BENCHMARK(BM_RealModeMouseMoveWithPointerHidden)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_RealModeLoopWithoutTheRequest(benchmark::State& state) {
    Machine& m = bench_support::bootInStandardVga();
    NoDos dos;
    RealModeRun run(m.runParts(), dos);
    loadLoop(m, run, kLoopAlone);
    for (auto _ : state) run.cpu().run(kLoopAloneInstructions * kTurnsPerRun);
    state.counters["time per turn"] = perTurn();
}
BENCHMARK(BM_RealModeLoopWithoutTheRequest)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_CompiledMouseMoveWithPointerHidden(benchmark::State& state) {
    bench_support::bootInStandardVga();
    std::int16_t x = 0;
    for (auto _ : state) {
        kvis::kvMouseMove(x, 150, 0);
        x = static_cast<std::int16_t>((x + 1) & 0x1FF);
    }
}
BENCHMARK(BM_CompiledMouseMoveWithPointerHidden)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
