// The machine's processor beside unicorn (Debian's libunicorn, a JIT-compiling
// core) on the same real-mode loop as bench_cpu.cpp, in the same run, so that
// their ratio is measured on one machine at one time; items per second are
// instructions per second. Unicorn is bounded by its instruction count, which
// costs it a hook call per instruction: that is the price of running it for a
// given number of instructions, as the processor runs for a budget.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "machine/pc/cpu.h"
#include "machine/pc/memory.h"

#ifdef KVIS_HAVE_UNICORN
#include <unicorn/unicorn.h>
#endif

namespace {

constexpr std::uint16_t kCodeSegment = 0x1000;
constexpr std::uint16_t kDataSegment = 0x2000;
constexpr std::uint16_t kStackSegment = 0x3000;
constexpr std::uint64_t kSlice = 1'000'000;

// bench_cpu.cpp's loop, byte for byte (loads, stores, arithmetic, a branch
// taken about half the time, an inner round of 4096, endless).
const std::vector<std::uint8_t> kMixedLoop = {
    0xB9, 0x00, 0x10, 0x8B, 0x04, 0x01, 0xD8, 0x89, 0x05, 0x46, 0x81, 0xE6, 0xFF, 0x00, 0x83, 0xC7, 0x02,
    0x81, 0xE7, 0xFF, 0x01, 0x31, 0xC3, 0x3D, 0x00, 0x80, 0x72, 0x01, 0x42, 0x49, 0x75, 0xE3, 0xEB, 0xDE,
};

void loadProgram(std::uint8_t* memory) {
    for (std::size_t i = 0; i < kMixedLoop.size(); ++i) memory[kCodeSegment * 16u + i] = kMixedLoop[i];
    for (std::uint32_t i = 0; i < 0x200; ++i)
        memory[kDataSegment * 16u + i] = static_cast<std::uint8_t>(i * 37 + 11);
}

class NoServices : public machine::CpuHost {
public:
    void callback(machine::Cpu&, std::uint16_t) override {}
};

void BM_OursMixedLoop(benchmark::State& state) {
    machine::Memory memory;
    NoServices host;
    machine::Cpu cpu(memory, host);
    loadProgram(memory.data());
    machine::CpuState& s = cpu.state();
    s.sreg[machine::kCS] = kCodeSegment;
    s.sreg[machine::kDS] = s.sreg[machine::kES] = kDataSegment;
    s.sreg[machine::kSS] = kStackSegment;
    s.gpr[machine::kESP] = 0xFFFE;
    std::uint64_t executed = 0;
    for (auto _ : state) {
        const machine::Cpu::RunResult r = cpu.run(kSlice);
        if (r.stop != machine::CpuStop::Budget) {
            state.SkipWithError("the loop stopped before its budget");
            break;
        }
        executed += r.executed;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(executed));
}
BENCHMARK(BM_OursMixedLoop)->Unit(benchmark::kMillisecond);

void BM_UnicornMixedLoop(benchmark::State& state) {
#ifdef KVIS_HAVE_UNICORN
    std::vector<std::uint8_t> memory(machine::Memory::kSize, 0);
    loadProgram(memory.data());
    uc_engine* uc = nullptr;
    if (uc_open(UC_ARCH_X86, UC_MODE_16, &uc) != UC_ERR_OK ||
        uc_mem_map_ptr(uc, 0, machine::Memory::kSize, UC_PROT_ALL, memory.data()) != UC_ERR_OK) {
        state.SkipWithError("unicorn did not start");
        return;
    }
    const std::uint32_t cs = kCodeSegment, ds = kDataSegment, ss = kStackSegment, sp = 0xFFFE, ip = 0;
    uc_reg_write(uc, UC_X86_REG_DS, &ds);
    uc_reg_write(uc, UC_X86_REG_ES, &ds);
    uc_reg_write(uc, UC_X86_REG_SS, &ss);
    uc_reg_write(uc, UC_X86_REG_ESP, &sp);
    std::uint64_t executed = 0;
    for (auto _ : state) {
        // Each slice starts at the loop's start, which sets its own counter.
        uc_reg_write(uc, UC_X86_REG_CS, &cs);
        uc_reg_write(uc, UC_X86_REG_EIP, &ip);
        if (uc_emu_start(uc, kCodeSegment * 16u, 0, 0, kSlice) != UC_ERR_OK) {
            state.SkipWithError("unicorn stopped with an error");
            break;
        }
        executed += kSlice;
    }
    uc_close(uc);
    state.SetItemsProcessed(static_cast<std::int64_t>(executed));
#else
    state.SkipWithError("libunicorn-dev is not installed: nothing to compare with");
    for (auto _ : state) {
    }
#endif
}
BENCHMARK(BM_UnicornMixedLoop)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
