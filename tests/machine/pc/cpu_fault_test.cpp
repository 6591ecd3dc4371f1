// The faults that stop a run: undefined opcodes, x87 instructions, code in
// the vector table and stacks that wrap. Each leaves the state as it was
// before the faulting instruction and names its CS:IP; the 8086's aliases
// that a 386 still runs are not faults.
#include <cstring>

#include "cpu_test_fixture.h"

namespace cpu_test {
namespace {

using machine::kCS;
using machine::kEAX;
using machine::kESP;

// Compares general registers, EIP, EFLAGS and segment registers. The arrays are compared one by
// one, not the whole struct, so padding bytes cannot count as a difference. Memory is not looked
// at.
bool sameState(const CpuState& a, const CpuState& b) {
    return std::memcmp(a.gpr, b.gpr, sizeof a.gpr) == 0 && a.eip == b.eip && a.eflags == b.eflags &&
           std::memcmp(a.sreg, b.sreg, sizeof a.sreg) == 0;
}

struct FaultCase {
    const char* what;
    std::vector<std::uint8_t> code;
    CpuFault kind;
};

// Runs each case from a fresh machine, with the code under test placed second so that a fault
// address of the run's start would be noticed.
class CpuFaults : public CpuTest {
protected:
    // A NOP, then the code: the fault is at the second instruction.
    void expectFault(const FaultCase& c) {
        // gtest calls SetUp once for each test, not for each case, so a loop over cases has to
        // reset the machine itself.
        SetUp();
        s.gpr[kEAX] = 0x0001;  // LMSW AX would switch protection on
        put(kCodeSegment, kCodeStart, {0x90});
        put(kCodeSegment, kCodeStart + 1, c.code);
        // Runs only the NOP, so the copy taken next is the state right before the faulting
        // instruction, with IP already at kCodeStart + 1.
        cpu.run(1);
        CpuState before = s;
        Cpu::RunResult r = cpu.run(10);
        EXPECT_EQ(r.stop, CpuStop::Fault) << c.what;
        // A faulting instruction does not count as executed, and the ten instructions allowed do
        // not carry the run past it.
        EXPECT_EQ(r.executed, 0u) << c.what;
        EXPECT_EQ(cpu.fault().kind, c.kind) << c.what;
        EXPECT_EQ(cpu.fault().cs, kCodeSegment) << c.what;
        // The address is that of the first byte, prefixes included: FLD behind 66h 2Eh must report
        // the 66h.
        EXPECT_EQ(cpu.fault().ip, kCodeStart + 1) << c.what;
        EXPECT_TRUE(sameState(before, s)) << c.what;
    }
};

TEST_F(CpuFaults, UndefinedOpcodesAndX87InstructionsStopAtTheirFirstByte) {
    // Fifteen prefixes and the NOP make 16 bytes, one more than the 15 an instruction may have.
    const std::vector<std::uint8_t> tooManyPrefixes(15, 0x26);
    std::vector<std::uint8_t> prefixed = tooManyPrefixes;
    prefixed.push_back(0x90);
    // Where a name gives /n, n is bits 3 to 5 of the second byte: D0h is 11 010 000, so FE D0 is
    // FE /2. The top two bits set mean a register operand, which is what makes LEA, LES, BOUND and
    // CALL FAR undefined here.
    const FaultCase cases[] = {
        {"ARPL", {0x63, 0xC0}, CpuFault::UndefinedOpcode},
        {"UD2", {0x0F, 0x0B}, CpuFault::UndefinedOpcode},
        {"CPUID (not a 386 instruction)", {0x0F, 0xA2}, CpuFault::UndefinedOpcode},
        {"SLDT (protected mode)", {0x0F, 0x00, 0xC0}, CpuFault::UndefinedOpcode},
        {"MOV EAX, CR0", {0x0F, 0x20, 0xC0}, CpuFault::UndefinedOpcode},
        {"BSWAP (486)", {0x0F, 0xC8}, CpuFault::UndefinedOpcode},
        {"LMSW with PE set", {0x0F, 0x01, 0xF0}, CpuFault::UndefinedOpcode},
        {"FE /2", {0xFE, 0xD0}, CpuFault::UndefinedOpcode},
        {"FF /7", {0xFF, 0xF8}, CpuFault::UndefinedOpcode},
        {"CALL FAR to a register", {0xFF, 0xD8}, CpuFault::UndefinedOpcode},
        {"MOV CS, AX", {0x8E, 0xC8}, CpuFault::UndefinedOpcode},
        {"MOV AX, segment 6", {0x8C, 0xF0}, CpuFault::UndefinedOpcode},
        {"C6 /1", {0xC6, 0xC8, 0x00}, CpuFault::UndefinedOpcode},
        {"8F /1", {0x8F, 0xC8}, CpuFault::UndefinedOpcode},
        {"LEA from a register", {0x8D, 0xC0}, CpuFault::UndefinedOpcode},
        {"LES from a register", {0xC4, 0xC0}, CpuFault::UndefinedOpcode},
        {"BOUND with a register", {0x62, 0xC0}, CpuFault::UndefinedOpcode},
        {"BT group /0", {0x0F, 0xBA, 0xC0, 0x01}, CpuFault::UndefinedOpcode},
        {"more prefixes than an instruction may have", prefixed, CpuFault::UndefinedOpcode},
        {"FADD", {0xD8, 0xC1}, CpuFault::X87},
        {"FNINIT", {0xDB, 0xE3}, CpuFault::X87},
        {"FLD with prefixes", {0x66, 0x2E, 0xDD, 0x06, 0x00, 0x00}, CpuFault::X87},
    };
    for (const FaultCase& c : cases) expectFault(c);
}

// What the 8086 decoded loosely and a 386 still runs.
TEST_F(CpuFaults, TheOldAliasesRun) {
    struct Alias {
        const char* what;
        std::vector<std::uint8_t> code;
        // The whole of AX after the run, so a change to AH would show as well.
        std::uint16_t axOut;
    };
    // AX starts as 0010h. ADD gives 11h, the shift gives 20h, and SALC fills AL with copies of CF:
    // 00h or FFh. In the TEST case 10h AND 10h is not zero, so the JZ (74h 01h) falls through to
    // INC AX; had TEST written its result or skipped its immediate byte, the outcome would not be
    // checked by this value alone.
    const Alias cases[] = {
        {"82 /0: ADD AL, 1", {0x82, 0xC0, 0x01}, 0x0011},
        {"SALC with CF clear", {0xD6}, 0x0000},
        {"SALC with CF set", {0xF9, 0xD6}, 0x00FF},
        {"F6 /1: TEST AL, imm", {0xF6, 0xC8, 0x10, 0x74, 0x01, 0x40}, 0x0011},  // ZF clear: INC AX runs
        {"D0 /6: SAL AL, 1", {0xD0, 0xF0}, 0x0020},
        {"WAIT", {0x9B}, 0x0010},
        {"LOCK ADD", {0xF0, 0x04, 0x01}, 0x0011},
    };
    for (const Alias& c : cases) {
        SetUp();
        s.gpr[kEAX] = 0x0010;
        std::vector<std::uint8_t> code = c.code;
        // The HLT at the end makes CpuStop::Halted the proof that the alias was decoded at its
        // right length and run.
        code.push_back(0xF4);
        putCode(code);
        EXPECT_EQ(cpu.run(10).stop, CpuStop::Halted) << c.what;
        EXPECT_EQ(s.reg16(kEAX), c.axOut) << c.what;
    }
}

TEST_F(CpuFaults, CodeInTheVectorTableStopsTheRunWhereItWouldRun) {
    struct TableCase {
        const char* what;
        std::vector<std::uint8_t> code;
        std::uint16_t cs, ip;
    };
    // The check goes by linear address, not by segment: 0030h * 16 + F0h = 3F0h is inside the
    // table, and FFFF0h + 10h = 100000h wraps to 0. The INT finds zeros in its vector and so goes
    // to 0000:0000.
    const TableCase cases[] = {
        {"JMP FAR 0000:0100", {0xEA, 0x00, 0x01, 0x00, 0x00}, 0x0000, 0x0100},
        {"JMP FAR 0030:00F0 (linear 3F0h)", {0xEA, 0xF0, 0x00, 0x30, 0x00}, 0x0030, 0x00F0},
        {"JMP FAR FFFF:0010 (linear 0 past the wrap)", {0xEA, 0x10, 0x00, 0xFF, 0xFF}, 0xFFFF, 0x0010},
        {"INT 80h through an empty vector", {0xCD, 0x80}, 0x0000, 0x0000},
    };
    for (const TableCase& c : cases) {
        SetUp();
        putCode(c.code);
        Cpu::RunResult r = cpu.run(10);
        EXPECT_EQ(r.stop, CpuStop::Fault) << c.what;
        // The jump or INT itself completes and is counted; the fault comes when the next
        // instruction would be fetched, so CS:IP names the target and not the jump.
        EXPECT_EQ(r.executed, 1u) << c.what;
        EXPECT_EQ(cpu.fault().kind, CpuFault::VectorTable) << c.what;
        EXPECT_EQ(cpu.fault().cs, c.cs) << c.what;
        EXPECT_EQ(cpu.fault().ip, c.ip) << c.what;
    }
    // Just past the table is ordinary memory.
    SetUp();
    // 0040:0000 is linear 400h, the first byte after 256 vectors of 4 bytes.
    put(0x0040, 0x0000, {0xF4});
    putCode({0xEA, 0x00, 0x00, 0x40, 0x00});
    EXPECT_EQ(cpu.run(10).stop, CpuStop::Halted);
}

TEST_F(CpuFaults, AStackThatWouldWrapStopsTheRunUnchanged) {
    struct StackCase {
        const char* what;
        std::vector<std::uint8_t> code;
        std::uint16_t sp;
    };
    // Each SP leaves less room than the instruction needs. PUSHA takes 16 bytes and has 14; INT
    // takes 6 and has 4; ENTER 0, 2 pushes BP and two frame pointers, 6 bytes, and has 4. On the
    // way up, POPA from FFF2h would end at 10002h, and POP AX at FFFFh would need a byte past the
    // segment's end.
    const StackCase cases[] = {
        {"PUSH AX at SP 1", {0x50}, 0x0001},
        {"PUSH EAX at SP 2", {0x66, 0x50}, 0x0002},
        {"CALL FAR at SP 2", {0x9A, 0x00, 0x00, 0x00, 0x20}, 0x0002},
        {"PUSHA at SP 14", {0x60}, 0x000E},
        {"INT 21h at SP 4", {0xCD, 0x21}, 0x0004},
        {"ENTER 0, 2 at SP 4", {0xC8, 0x00, 0x00, 0x02}, 0x0004},
        {"POP AX at SP FFFFh", {0x58}, 0xFFFF},
        {"RETF at SP FFFEh", {0xCB}, 0xFFFE},
        {"IRET at SP FFFCh", {0xCF}, 0xFFFC},
        {"POPA at SP FFF2h", {0x61}, 0xFFF2},
        {"POP EAX at SP FFFEh", {0x66, 0x58}, 0xFFFE},
    };
    for (const StackCase& c : cases) {
        SetUp();
        s.gpr[kESP] = c.sp;
        putCode(c.code);
        // Several of these move more than one word, so the comparison below also shows that no
        // register was changed by a part that would still have fitted.
        CpuState before = s;
        Cpu::RunResult r = cpu.run(10);
        EXPECT_EQ(r.stop, CpuStop::Fault) << c.what;
        EXPECT_EQ(cpu.fault().kind, CpuFault::StackWrap) << c.what;
        EXPECT_EQ(cpu.fault().ip, kCodeStart) << c.what;
        EXPECT_TRUE(sameState(before, s)) << c.what;
    }
}

// A .COM program ends with RET from SP FFFEh to the PSP's INT 20h: SP
// reaches 0, which is a full stack, not a wrap.
TEST_F(CpuFaults, PoppingTheLastWordOfTheSegmentIsNoWrap) {
    // A HLT takes the place of the PSP's INT 20h, so the run ends where the RET lands.
    put(kCodeSegment, 0x0000, {0xF4});
    memory.write16(kStackSegment, 0xFFFE, 0x0000);
    s.gpr[kESP] = 0xFFFE;
    putCode({0xC3});  // RET
    EXPECT_EQ(cpu.run(10).stop, CpuStop::Halted);
    // RET goes to 0000h and the one-byte HLT there moves IP on to 1, while SP goes from FFFEh to
    // 10000h, kept as 0000h in 16 bits.
    EXPECT_EQ(s.ip(), 0x0001);
    EXPECT_EQ(s.reg16(kESP), 0x0000);
}

// SP 0 is the top of a stack that fills its segment: pushes from there, an
// interrupt's among them, go to SS:FFFE and below.
TEST_F(CpuFaults, PushingAtSpZeroGoesToTheSegmentsTop) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> code;
        std::uint16_t spAfter;
        std::uint16_t wordAtFffe;
    };
    // The word at FFFEh is the first one pushed, or the upper half of a doubleword. PUSH EAX puts
    // 1234h at FFFCh and the zero high word at FFFEh; INT pushes FLAGS first, then CS and IP,
    // which leaves SP at FFFAh.
    const Case cases[] = {
        {"PUSH AX", {0x50}, 0xFFFE, 0x1234},
        {"PUSH EAX", {0x66, 0x50}, 0xFFFC, 0x0000},
        {"PUSHF", {0x9C}, 0xFFFE, 0x0002},
        {"INT 21h", {0xCD, 0x21}, 0xFFFA, 0x0002},
    };
    for (const Case& c : cases) {
        SetUp();
        setVector(0x21, 0x5000, 0x0000);
        put(0x5000, 0x0000, {0xF4});
        s.eflags = 0x0002;
        s.gpr[kEAX] = 0x00001234;
        s.gpr[kESP] = 0x0000;
        putCode(c.code);
        // One instruction is enough: SP and the pushed word are checked before the INT's handler
        // has run.
        const Cpu::RunResult r = cpu.run(1);
        EXPECT_NE(r.stop, CpuStop::Fault) << c.what;
        EXPECT_EQ(s.reg16(kESP), c.spAfter) << c.what;
        EXPECT_EQ(memory.read16(kStackSegment, 0xFFFE), c.wordAtFffe) << c.what;
    }
}

TEST_F(CpuFaults, InterruptWithoutStackRoomIsReportedByTheNextRun) {
    setVector(0x1C, 0x5000, 0x0000);
    s.gpr[kESP] = 0x0004;
    CpuState before = s;
    // An interrupt needs 6 bytes and SP 4 leaves 4. The call itself changes no register; the fault
    // shows in the next run, which stops before it executes anything.
    cpu.interrupt(0x1C);
    EXPECT_TRUE(sameState(before, s));
    Cpu::RunResult r = cpu.run(10);
    EXPECT_EQ(r.stop, CpuStop::Fault);
    EXPECT_EQ(r.executed, 0u);
    EXPECT_EQ(cpu.fault().kind, CpuFault::StackWrap);
}

TEST_F(CpuFaults, ANewRunClearsTheLastFault) {
    putCode({0x63, 0xC0});
    ASSERT_EQ(cpu.run(1).stop, CpuStop::Fault);
    // Overwrites the undefined opcode at the same address, where the fault left IP, so the next
    // run meets a HLT there.
    putCode({0xF4});  // the program's memory is mended
    EXPECT_EQ(cpu.run(1).stop, CpuStop::Halted);
    EXPECT_EQ(cpu.fault().kind, CpuFault::None);
}

}  // namespace
}  // namespace cpu_test
