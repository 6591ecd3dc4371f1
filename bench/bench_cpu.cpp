// The processor's speed on a loop that mixes loads, stores, arithmetic and
// branches, as compiled real-mode code does; items per second are
// instructions per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "machine/pc/cpu.h"
#include "machine/pc/memory.h"

namespace {

constexpr std::uint16_t kCodeSegment = 0x1000;
constexpr std::uint16_t kDataSegment = 0x2000;
constexpr std::uint16_t kStackSegment = 0x3000;

// The loop, endless (CX counts an inner round of 4096, then it starts again):
//   start: mov cx, 1000h
//   again: mov ax, [si]      ; load
//          add ax, bx
//          mov [di], ax      ; store
//          inc si
//          and si, 00FFh
//          add di, 2
//          and di, 01FFh
//          xor bx, ax
//          cmp ax, 8000h
//          jb skip           ; a branch taken about half the time
//          inc dx
//   skip:  dec cx
//          jnz again
//          jmp start
const std::vector<std::uint8_t> kMixedLoop = {
    0xB9, 0x00, 0x10, 0x8B, 0x04, 0x01, 0xD8, 0x89, 0x05, 0x46, 0x81, 0xE6, 0xFF, 0x00, 0x83, 0xC7, 0x02,
    0x81, 0xE7, 0xFF, 0x01, 0x31, 0xC3, 0x3D, 0x00, 0x80, 0x72, 0x01, 0x42, 0x49, 0x75, 0xE3, 0xEB, 0xDE,
};

class NoServices : public machine::CpuHost {
public:
    void callback(machine::Cpu&, std::uint16_t) override {}
};

void BM_CpuMixedLoop(benchmark::State& state) {
    machine::Memory memory;
    NoServices host;
    machine::Cpu cpu(memory, host);
    for (std::size_t i = 0; i < kMixedLoop.size(); ++i)
        memory.write8(kCodeSegment, static_cast<std::uint16_t>(i), kMixedLoop[i]);
    for (std::uint16_t i = 0; i < 0x200; ++i)
        memory.write8(kDataSegment, i, static_cast<std::uint8_t>(i * 37 + 11));
    machine::CpuState& s = cpu.state();
    s.sreg[machine::kCS] = kCodeSegment;
    s.sreg[machine::kDS] = s.sreg[machine::kES] = kDataSegment;
    s.sreg[machine::kSS] = kStackSegment;
    s.gpr[machine::kESP] = 0xFFFE;
    s.eip = 0;
    constexpr std::uint64_t kSlice = 1'000'000;
    std::uint64_t executed = 0;
    for (auto _ : state) {
        machine::Cpu::RunResult r = cpu.run(kSlice);
        if (r.stop != machine::CpuStop::Budget) {
            state.SkipWithError("the loop stopped before its budget");
            break;
        }
        executed += r.executed;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(executed));
}
BENCHMARK(BM_CpuMixedLoop)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
