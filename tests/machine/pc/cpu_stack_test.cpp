// The stack's ends: an SP of 0 that the program loaded is a full 64 KiB
// stack (a program whose header gives SS:0000, or MOV SP, 0), so its first
// push goes to FFFEh; an SP that pushes brought to 0 has used the whole
// segment, and the next push faults, as one at an SP below the operand's size.
#include <gtest/gtest.h>

#include <vector>

#include "tests/machine/pc/cpu_test_fixture.h"

namespace cpu_test {
namespace {

constexpr std::uint16_t kCode = 0x1000;
constexpr std::uint16_t kStack = 0x3000;

struct StackRun {
    Memory memory;
    RecordingHost host;
    Cpu cpu{memory, host};
    // Runs `code` (ending in HLT) from SP `sp`; the stop and the final state.
    Cpu::RunResult run(const std::vector<std::uint8_t>& code, std::uint16_t sp, std::uint16_t ss = kStack) {
        for (std::size_t i = 0; i < code.size(); ++i)
            memory.write8(kCode, static_cast<std::uint16_t>(i), code[i]);
        CpuState& s = cpu.state();
        s.sreg[machine::kCS] = kCode;
        s.sreg[machine::kSS] = ss;
        s.eip = 0;
        s.gpr[machine::kESP] = sp;
        return cpu.run(100);
    }
};

TEST(CpuStack, ALoadedSpOfZeroIsAFullSegment) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> code;
        std::uint16_t sp;
        std::uint16_t spAfter;
        std::uint16_t topWord;  // the word at SS:SP after the run
    };
    const Case cases[] = {
        {"PUSH AX from SP 0 goes to FFFEh", {0xB8, 0x34, 0x12, 0x50, 0xF4}, 0x0000, 0xFFFE, 0x1234},
        {"MOV SP,0 then PUSH", {0xBC, 0x00, 0x00, 0xB8, 0x78, 0x56, 0x50, 0xF4}, 0x0100, 0xFFFE, 0x5678},
        {"PUSHA from SP 0", {0xB8, 0x11, 0x11, 0x60, 0xF4}, 0x0000, 0xFFF0, 0x0000},  // DI (0) last
        {"POP then PUSH at the top: SP back at 0 by a pop, then a push",
         {0x58, 0x50, 0xF4},
         0xFFFE,
         0xFFFE,
         0},
        {"PUSH AX from SP 2 to 0, then POP: no push at 0", {0x50, 0x58, 0xF4}, 0x0002, 0x0002, 0},
    };
    for (const Case& c : cases) {
        StackRun r;
        const Cpu::RunResult result = r.run(c.code, c.sp);
        EXPECT_EQ(result.stop, CpuStop::Halted) << c.what;
        const CpuState& s = r.cpu.state();
        EXPECT_EQ(s.reg16(machine::kESP), c.spAfter) << c.what;
        if (c.topWord) EXPECT_EQ(r.memory.read16(kStack, s.reg16(machine::kESP)), c.topWord) << c.what;
    }
}

TEST(CpuStack, PushesThatBroughtSpToZeroHaveNoRoomLeft) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> code;
        std::uint16_t sp;
        std::uint16_t faultIp;  // where the push that faults starts
    };
    const Case cases[] = {
        {"PUSH AX twice from SP 2", {0x50, 0x50, 0xF4}, 0x0002, 0x0001},
        {"PUSH AX at SP 1", {0x50, 0xF4}, 0x0001, 0x0000},
        {"PUSHA from SP 16 to 0, then PUSH", {0x60, 0x50, 0xF4}, 0x0010, 0x0001},
        {"PUSH from SP 2, then INT 21h", {0x50, 0xCD, 0x21, 0xF4}, 0x0002, 0x0001},
    };
    for (const Case& c : cases) {
        StackRun r;
        const Cpu::RunResult result = r.run(c.code, c.sp);
        EXPECT_EQ(result.stop, CpuStop::Fault) << c.what;
        EXPECT_EQ(r.cpu.fault().kind, CpuFault::StackWrap) << c.what;
        EXPECT_EQ(r.cpu.fault().ip, c.faultIp) << c.what;
    }
}

// The caller giving a new stack (SS:0000 elsewhere, as a new program's
// loader does) after the old one filled up starts afresh.
TEST(CpuStack, ACallersNewStackStartsAfresh) {
    StackRun r;
    ASSERT_EQ(r.run({0x50, 0x50, 0xF4}, 0x0002).stop, CpuStop::Fault);
    EXPECT_EQ(r.run({0x50, 0xF4}, 0x0000, kStack + 0x1000).stop, CpuStop::Halted);
    EXPECT_EQ(r.cpu.state().reg16(machine::kESP), 0xFFFE);
}

}  // namespace
}  // namespace cpu_test
