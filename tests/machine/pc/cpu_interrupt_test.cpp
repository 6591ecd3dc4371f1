// Interrupts: INT n, INT3, INTO, BOUND and IRET through the vector table;
// hardware interrupts and when they are taken; HLT; single-stepping; the
// host trap and stopping a run from it.
#include "cpu_test_fixture.h"

namespace cpu_test {
namespace {

using machine::kCS;
using machine::kEAX;
using machine::kESP;

class CpuInterrupt : public CpuTest {
protected:
    static constexpr std::uint16_t kHandlerSegment = 0x5000;
    // A handler that halts, so a test sees where it stopped.
    void haltingHandler(std::uint8_t vector, std::uint16_t offset = 0x0020) {
        setVector(vector, kHandlerSegment, offset);
        put(kHandlerSegment, offset, {0xF4});
    }
    bool inHandlerAt(std::uint16_t offset) const {
        return s.sreg[kCS] == kHandlerSegment && s.ip() == offset;
    }
};

struct SoftwareInterruptCase {
    const char* code;
    std::uint8_t vector;
    std::uint32_t flagsIn;
    std::uint16_t returnOffset;  // the IP pushed, from the start of the code
};

TEST_F(CpuInterrupt, SoftwareInterruptsPushFlagsCsIpAndClearIfAndTf) {
    SKIP_WITHOUT_NASM();
    const SoftwareInterruptCase cases[] = {
        {"int 0x21", 0x21, 0, 2},
        {"int3", 3, 0, 1},
        {"int 3", 3, 0, 2},
        {"into", 4, OF, 1},
        {"db 0xF1", 1, 0, 1},  // ICEBP
        {"mov bx, 5\nbound bx, [limits]\nlimits: dw 0, 4", 5, 0,
         3},  // BOUND: the address of the BOUND itself
        {"mov bx, -1\nbound bx, [limits]\nlimits: dw 0, 4", 5, 0, 3},
    };
    for (const SoftwareInterruptCase& c : cases) {
        SetUp();
        s.sreg[machine::kDS] = kCodeSegment;  // BOUND's limits are in the code
        haltingHandler(c.vector);
        s.eflags = 0x2 | IF | c.flagsIn;
        putCode(assemble(std::string("org 0x100\n") + c.code));
        ASSERT_EQ(cpu.run(10).stop, CpuStop::Halted) << c.code;
        EXPECT_TRUE(inHandlerAt(0x0021)) << c.code;
        EXPECT_EQ(s.reg16(kESP), kStackTop - 6) << c.code;
        EXPECT_EQ(stackWord(kStackTop - 6), kCodeStart + c.returnOffset) << c.code;
        EXPECT_EQ(stackWord(kStackTop - 4), kCodeSegment) << c.code;
        EXPECT_EQ(stackWord(kStackTop - 2), 0x2 | IF | c.flagsIn) << c.code;
        EXPECT_FALSE(s.flag(machine::kFlagIF)) << c.code;
    }
}

TEST_F(CpuInterrupt, IntoAndBoundWithinLimitsDoNothing) {
    SKIP_WITHOUT_NASM();
    s.sreg[machine::kDS] = kCodeSegment;
    haltingHandler(4);
    haltingHandler(5);
    ASSERT_TRUE(runToHalt("org 0x100\ninto\nmov bx, 4\nbound bx, [limits]\nmov ax, 7\nhlt\nlimits: dw 0, 4"));
    EXPECT_EQ(s.sreg[kCS], kCodeSegment);
    EXPECT_EQ(s.reg16(kEAX), 7);
}

TEST_F(CpuInterrupt, IretReturnsAndRestoresTheFlags) {
    SKIP_WITHOUT_NASM();
    setVector(0x60, kHandlerSegment, 0x0000);
    put(kHandlerSegment, 0, assemble("mov ax, 0x1234\niret"));
    s.eflags = 0x2 | IF | DF | CF;
    ASSERT_TRUE(runToHalt("int 0x60\nmov bx, ax"));
    EXPECT_EQ(s.sreg[kCS], kCodeSegment);
    EXPECT_EQ(s.reg16(machine::kEBX), 0x1234);
    EXPECT_EQ(s.eflags, 0x2u | IF | DF | CF);
    EXPECT_EQ(s.reg16(kESP), kStackTop);
}

TEST_F(CpuInterrupt, IretdPopsThirtyTwoBitWords) {
    SKIP_WITHOUT_NASM();
    // CS 1010h, IP 20h: the HLT 20h bytes into the code
    ASSERT_TRUE(
        runToHalt("push dword 0x00000245\npush dword 0x00001010\npush dword 0x00000020\niretd"
                  "\ntimes 0x20-($-$$) db 0\nhlt"));
    EXPECT_EQ(s.sreg[kCS], 0x1010);
    EXPECT_EQ(s.ip(), 0x21);
    EXPECT_EQ(s.eflags, 0x247u);
    EXPECT_EQ(s.reg16(kESP), kStackTop);
}

TEST_F(CpuInterrupt, HardwareInterruptWaitsForIf) {
    haltingHandler(0x08);
    putCode({0x90, 0x90, 0xFB, 0x90, 0x90});  // NOP, NOP, STI, NOP, NOP
    cpu.requestInterrupt(0x08);
    EXPECT_EQ(cpu.run(2).stop, CpuStop::Budget);
    EXPECT_EQ(s.sreg[kCS], kCodeSegment);  // IF clear: not taken
    // STI holds the interrupt off for one more instruction, then it is taken.
    Cpu::RunResult r = cpu.run(2);
    EXPECT_EQ(r.stop, CpuStop::Budget);
    EXPECT_EQ(s.sreg[kCS], kCodeSegment);
    r = cpu.run(1);
    EXPECT_EQ(r.stop, CpuStop::Halted);
    EXPECT_TRUE(inHandlerAt(0x0021));
    EXPECT_EQ(stackWord(kStackTop - 6), kCodeStart + 4);  // after STI and the NOP behind it
    EXPECT_EQ(stackWord(kStackTop - 2), 0x2 | IF);
}

TEST_F(CpuInterrupt, MovAndPopSsHoldOffAnInterruptForOneInstruction) {
    const std::vector<std::uint8_t> programs[] = {
        {0x8E, 0xD0, 0x90, 0x90},  // MOV SS, AX
        {0x17, 0x90, 0x90},        // POP SS
    };
    for (const auto& program : programs) {
        SetUp();
        s.gpr[kEAX] = kStackSegment;
        s.gpr[kESP] = 0xFF00;
        memory.write16(kStackSegment, 0xFF00, kStackSegment);  // what POP SS takes
        s.eflags = 0x2 | IF;
        haltingHandler(0x09);
        putCode(program);
        cpu.run(1);
        cpu.requestInterrupt(0x09);
        cpu.run(1);  // the instruction after the SS load
        EXPECT_EQ(s.sreg[kCS], kCodeSegment);
        cpu.run(1);
        EXPECT_EQ(s.sreg[kCS], kHandlerSegment);
    }
}

TEST_F(CpuInterrupt, PendingInterruptsAreTakenOldestFirstAndOnlyOnceEach) {
    haltingHandler(0x08, 0x0020);
    haltingHandler(0x09, 0x0030);
    put(kHandlerSegment, 0x0031, {0x90});
    s.eflags = 0x2 | IF;
    putCode({0x90, 0x90});
    cpu.requestInterrupt(0x08);
    cpu.requestInterrupt(0x09);
    cpu.requestInterrupt(0x08);  // already waiting
    ASSERT_EQ(cpu.run(5).stop, CpuStop::Halted);
    EXPECT_TRUE(inHandlerAt(0x0021));
    s.eflags |= IF;  // the handler lets the next one in
    ASSERT_EQ(cpu.run(5).stop, CpuStop::Halted);
    EXPECT_TRUE(inHandlerAt(0x0031));
    s.eflags |= IF;
    Cpu::RunResult r = cpu.run(1);  // nothing left: the handler's code after HLT runs
    EXPECT_EQ(r.stop, CpuStop::Budget);
    EXPECT_EQ(r.executed, 1u);
    EXPECT_TRUE(inHandlerAt(0x0032));
}

TEST_F(CpuInterrupt, HaltReturnsAtOnceAndAPendingInterruptEndsIt) {
    haltingHandler(0x08);
    s.eflags = 0x2 | IF;
    putCode({0xF4, 0x40});  // HLT, INC AX
    Cpu::RunResult r = cpu.run(100);
    EXPECT_EQ(r.stop, CpuStop::Halted);
    EXPECT_EQ(r.executed, 1u);
    EXPECT_EQ(s.ip(), kCodeStart + 1);
    // A later run goes on after the HLT.
    r = cpu.run(1);
    EXPECT_EQ(r.stop, CpuStop::Budget);
    EXPECT_EQ(s.reg16(kEAX), 1);

    SetUp();
    haltingHandler(0x08);
    cpu.requestInterrupt(0x08);
    putCode({0xFB, 0xF4, 0x40});  // STI; HLT: the interrupt comes after the HLT
    r = cpu.run(100);
    EXPECT_EQ(r.stop, CpuStop::Halted);
    EXPECT_TRUE(inHandlerAt(0x0021));  // the handler's own HLT
    EXPECT_EQ(stackWord(kStackTop - 6), kCodeStart + 2);
}

TEST_F(CpuInterrupt, HaltWithInterruptsOffStaysHalted) {
    putCode({0xF4});
    cpu.requestInterrupt(0x08);
    EXPECT_EQ(cpu.run(10).stop, CpuStop::Halted);
    EXPECT_EQ(s.sreg[kCS], kCodeSegment);
}

// TF at the start of an instruction decides: the instruction that sets it
// (POPF) is not trapped, the one that clears it is; INT clears TF for its
// handler and is not trapped itself; the handler's IRET brings TF back.
TEST_F(CpuInterrupt, TrapFlagRaisesInterruptOneAfterEachInstruction) {
    SKIP_WITHOUT_NASM();
    setVector(1, kHandlerSegment, 0);
    put(kHandlerSegment, 0, assemble("inc dx\niret"));
    setVector(0x70, kHandlerSegment, 0x40);
    put(kHandlerSegment, 0x40, assemble("iret"));
    ASSERT_TRUE(
        runToHalt("pushf\npop ax\nor ax, 0x100\npush ax\npopf\n"
                  "nop\nint 0x70\nnop\n"
                  "pushf\npop ax\nand ax, ~0x100\npush ax\npopf"));
    // Trapped: NOP, NOP and the five instructions that clear TF.
    EXPECT_EQ(s.reg16(machine::kEDX), 7);
    EXPECT_FALSE(s.flag(machine::kFlagTF));
}

// A load of SS holds the single-step trap off until after the next
// instruction (so that SS:SP change together); STI does not.
TEST_F(CpuInterrupt, TheTrapAfterAnSsLoadComesAfterTheNextInstruction) {
    SKIP_WITHOUT_NASM();
    setVector(1, kHandlerSegment, 0);
    put(kHandlerSegment, 0, {0xF4});
    const std::pair<const char*, std::uint16_t> cases[] = {
        {"mov ss, ax\nnop\nnop", 3},  // MOV SS (2 bytes), NOP: trapped after the NOP
        {"sti\nnop", 1},              // trapped after STI itself
    };
    for (auto [code, after] : cases) {
        SetUp();
        s.gpr[kEAX] = kStackSegment;
        s.eflags = 0x2 | TF;
        putCode(assemble(code));
        ASSERT_EQ(cpu.run(10).stop, CpuStop::Halted) << code;
        EXPECT_TRUE(inHandlerAt(1)) << code;
        EXPECT_EQ(stackWord(kStackTop - 6), kCodeStart + after) << code;
    }
}

TEST_F(CpuInterrupt, TrapFlagStepsARepeatedStringOneIterationAtATime) {
    SKIP_WITHOUT_NASM();
    setVector(1, kHandlerSegment, 0);
    put(kHandlerSegment, 0, assemble("inc dx\niret"));
    s.gpr[machine::kECX] = 3;
    s.eflags = 0x2 | TF;
    putCode(assemble("rep stosb"));
    EXPECT_EQ(cpu.run(1).executed, 1u);
    EXPECT_EQ(s.reg16(machine::kECX), 2);
    EXPECT_EQ(s.sreg[kCS], kHandlerSegment);
    EXPECT_EQ(stackWord(kStackTop - 6), kCodeStart);  // the REP STOSB again, to go on
    cpu.run(2);                                       // the handler
    EXPECT_EQ(cpu.run(1).executed, 1u);
    EXPECT_EQ(s.reg16(machine::kECX), 1);
    EXPECT_EQ(s.reg16(machine::kEDX), 1);
}

// An interrupt between two iterations of a repeated string returns to the
// instruction (its prefixes included), which then goes on with the count left.
TEST_F(CpuInterrupt, AnInterruptBetweenRepIterationsResumesTheString) {
    SKIP_WITHOUT_NASM();
    setVector(0x08, kHandlerSegment, 0);
    put(kHandlerSegment, 0, assemble("inc dx\niret"));
    s.eflags = 0x2 | IF;
    s.gpr[machine::kECX] = 10;
    s.gpr[kEAX] = 0x33;
    putCode(assemble("es rep stosb\nhlt"));
    ASSERT_EQ(cpu.run(4).stop, CpuStop::Budget);
    cpu.requestInterrupt(0x08);
    ASSERT_EQ(cpu.run(100).stop, CpuStop::Halted);
    EXPECT_EQ(s.reg16(machine::kEDX), 1);
    EXPECT_EQ(s.reg16(machine::kECX), 0);
    EXPECT_EQ(s.reg16(machine::kEDI), 10);
    EXPECT_EQ(stackWord(kStackTop - 6), kCodeStart);  // the ES prefix
    EXPECT_EQ(memory.read8(kDataSegment, 9), 0x33);
}

TEST_F(CpuInterrupt, TheTrapCallsTheHostWithIpPastItsFourBytes) {
    std::uint16_t ipSeen = 0;
    host.onCallback = [&](Cpu& c, std::uint16_t) {
        ipSeen = c.state().ip();
        c.state().setReg16(kEAX, 0xBEEF);
    };
    putCode({0xFE, 0x38, 0x34, 0x12, 0x40});  // trap 1234h, INC AX
    Cpu::RunResult r = cpu.run(2);
    EXPECT_EQ(r.executed, 2u);
    ASSERT_EQ(host.callbacks, std::vector<std::uint16_t>{0x1234});
    EXPECT_EQ(ipSeen, kCodeStart + 4);
    EXPECT_EQ(s.reg16(kEAX), 0xBEF0);
}

// The machine's entry points: a trap followed by IRET, reached through a
// vector. The service may move CS:IP, and may stop the run.
TEST_F(CpuInterrupt, AVectorToATrapRunsTheServiceAndReturnsLikeIret) {
    setVector(0x21, 0xF000, 0x0100);
    put(0xF000, 0x0100, {0xFE, 0x38, 0x21, 0x00, 0xCF});  // trap 21h, IRET
    host.onCallback = [&](Cpu& c, std::uint16_t) { c.state().setReg8(machine::kEAX, 0x42); };
    putCode({0xCD, 0x21, 0xF4});  // INT 21h, HLT
    Cpu::RunResult r = cpu.run(100);
    EXPECT_EQ(r.stop, CpuStop::Halted);
    EXPECT_EQ(r.executed, 4u);  // INT, trap, IRET, HLT
    EXPECT_EQ(s.reg8(machine::kEAX), 0x42);
    EXPECT_EQ(s.sreg[kCS], kCodeSegment);
    EXPECT_EQ(s.reg16(kESP), kStackTop);
}

TEST_F(CpuInterrupt, ACallbackThatStopsEndsTheRunAfterItsInstruction) {
    host.onCallback = [&](Cpu& c, std::uint16_t) {
        c.stop();
        c.state().eip = 0x0200;  // and sends the program elsewhere
    };
    putCode({0xFE, 0x38, 0x01, 0x00});
    Cpu::RunResult r = cpu.run(100);
    EXPECT_EQ(r.stop, CpuStop::Stopped);
    EXPECT_EQ(r.executed, 1u);
    EXPECT_EQ(s.ip(), 0x0200);
    // The next run goes on from there.
    r = cpu.run(1);
    EXPECT_EQ(r.stop, CpuStop::Budget);
    EXPECT_EQ(s.ip(), 0x0202);  // 0000h there: ADD [BX+SI], AL
}

TEST_F(CpuInterrupt, InterruptCallEntersTheVectorAsTheInstructionWould) {
    haltingHandler(0x1C);
    s.eflags = 0x2 | IF | TF;
    cpu.interrupt(0x1C);
    EXPECT_TRUE(inHandlerAt(0x0020));
    EXPECT_EQ(stackWord(kStackTop - 6), kCodeStart);
    EXPECT_EQ(stackWord(kStackTop - 2), 0x2 | IF | TF);
    EXPECT_FALSE(s.flag(machine::kFlagTF));
    EXPECT_EQ(cpu.run(5).stop, CpuStop::Halted);
}

TEST_F(CpuInterrupt, PortsReachTheHostByteByByte) {
    SKIP_WITHOUT_NASM();
    host.portValues = {{0x60, 0x1C}, {0x3DA, 0x08}, {0x3DB, 0x80}};
    ASSERT_TRUE(
        runToHalt("in al, 0x60\nmov bl, al\nmov dx, 0x3DA\nin ax, dx\n"
                  "mov al, 0x20\nout 0x20, al\nmov ax, 0x1234\nout dx, ax"));
    EXPECT_EQ(s.reg8(machine::kEBX), 0x1C);
    EXPECT_EQ((std::vector<std::uint16_t>{0x60, 0x3DA, 0x3DB}), host.portsRead);
    using Write = std::pair<std::uint16_t, std::uint8_t>;
    EXPECT_EQ((std::vector<Write>{{0x20, 0x20}, {0x3DA, 0x34}, {0x3DB, 0x12}}), host.portsWritten);
}

TEST_F(CpuInterrupt, APortAccessMayStopTheRunWithinARepeatedString) {
    SKIP_WITHOUT_NASM();
    int accesses = 0;
    host.onPortAccess = [&] {
        if (++accesses == 2) cpu.stop();
    };
    s.gpr[machine::kECX] = 5;
    s.gpr[machine::kEDX] = 0x300;
    putCode(assemble("rep insb\nhlt"));
    Cpu::RunResult r = cpu.run(100);
    EXPECT_EQ(r.stop, CpuStop::Stopped);
    EXPECT_EQ(r.executed, 2u);
    EXPECT_EQ(s.reg16(machine::kECX), 3);
    EXPECT_EQ(s.ip(), kCodeStart);  // the REP INSB goes on at the next run
    r = cpu.run(100);
    EXPECT_EQ(r.stop, CpuStop::Halted);
    EXPECT_EQ(r.executed, 3u + 1u);  // its three iterations, then the HLT
    EXPECT_EQ(s.reg16(machine::kEDI), 5);
}

}  // namespace
}  // namespace cpu_test
