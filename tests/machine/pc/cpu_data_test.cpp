// Moving data: sign and zero extension, conversions, bit tests and scans,
// far pointers, the extra segments, 32-bit operands through the operand-size
// prefix, the flags on the stack, and the few system instructions real-mode
// code may use.
#include "cpu_test_fixture.h"

namespace cpu_test {
namespace {

using machine::kDS;
using machine::kEAX;
using machine::kEBX;
using machine::kECX;
using machine::kEDX;
using machine::kES;
using machine::kESI;
using machine::kESP;
using machine::kFS;
using machine::kGS;
using machine::kSS;

using CpuData = CpuTest;

TEST_F(CpuData, ExtensionsAndConversionsFillTheUpperBits) {
    SKIP_WITHOUT_NASM();
    const ArithCase cases[] = {
        {"movzx eax, bl", 0xFFFFFFFF, 0x80, 0, 0x00000080, 0},
        {"movsx eax, bl", 0, 0x80, 0, 0xFFFFFF80, 0},
        {"movsx ax, bl", 0x12345678, 0x7F, 0, 0x1234007F, 0},
        {"movzx eax, bx", 0, 0xFFFF8001, 0, 0x00008001, 0},
        {"movsx eax, bx", 0, 0x8001, 0, 0xFFFF8001, 0},
        {"cbw", 0x12340080, 0, 0, 0x1234FF80, 0},
        {"cwde", 0x00008000, 0, 0, 0xFFFF8000, 0},
        {"cwd\nmov eax, edx", 0x8000, 0, 0, 0xFFFF, 0},
        {"cdq\nmov eax, edx", 0x7FFFFFFF, 0, 0, 0x0, 0},
        {"xchg eax, ebx", 1, 2, 0, 2, 0},
        {"lea eax, [ebx+ebx*2+5]", 0, 0x10, 0, 0x35, 0},
        {"lea ax, [bx+0xFFFF]", 0xAAAA0000, 0x2, 0, 0xAAAA0001, 0},  // the sum wraps at 16 bits
        {"lahf", 0, 0, CF | ZF | SF, 0xC300, CF | ZF | SF},
        {"mov ah, 0xD5\nsahf", 0, 0, 0, 0xD500, CF | PF | AF | ZF | SF},
        {"db 0x66\nmov ax, 0x1234\ndw 0x5678", 0, 0, 0, 0x56781234, 0},  // MOV EAX, imm32 by prefix
    };
    for (const ArithCase& c : cases) check(c);
}

struct BitCase {
    const char* code;
    std::uint32_t eax, ebx;
    std::uint32_t eaxOut;
    bool carry;
};

TEST_F(CpuData, BitTestsOnRegistersCopyTheBitToCarry) {
    SKIP_WITHOUT_NASM();
    const BitCase cases[] = {
        {"bt eax, ebx", 0x00000004, 2, 0x00000004, true},
        {"bt eax, ebx", 0x00000004, 34, 0x00000004, true},  // a register operand takes the bit mod 32
        {"bts eax, 31", 0, 0, 0x80000000, false},
        {"btr ax, bx", 0xFFFF, 15, 0x7FFF, true},
        {"btc eax, ebx", 0x1, 0, 0x0, true},
        {"btc ax, 3", 0x0, 0, 0x8, false},
    };
    for (const BitCase& c : cases) {
        SetUp();
        s.gpr[kEAX] = c.eax;
        s.gpr[kEBX] = c.ebx;
        if (!runToHalt(c.code)) continue;
        EXPECT_EQ(s.gpr[kEAX], c.eaxOut) << c.code;
        EXPECT_EQ(s.flag(machine::kFlagCF), c.carry) << c.code;
    }
}

// With the operand in memory a register bit number reaches any word: the
// address moves by whole words, backwards for a negative number.
TEST_F(CpuData, BitTestsInMemoryReachPastTheOperand) {
    SKIP_WITHOUT_NASM();
    s.gpr[kEBX] = 35;  // bit 3 of the dword at 104h
    ASSERT_TRUE(runToHalt("bts dword [0x100], ebx"));
    EXPECT_EQ(memory.read8(kDataSegment, 0x104), 0x08);
    EXPECT_FALSE(s.flag(machine::kFlagCF));

    SetUp();
    memory.write16(kDataSegment, 0x0FE, 0x8080);  // bits 15 and 7 of the word at 0FEh
    s.gpr[kEBX] = 0xFFFF;                         // -1 as a 16-bit bit number: bit 15 of the word before
    ASSERT_TRUE(runToHalt("btr word [0x100], bx"));
    EXPECT_TRUE(s.flag(machine::kFlagCF));
    EXPECT_EQ(memory.read16(kDataSegment, 0x0FE), 0x0080);

    SetUp();
    memory.write8(kDataSegment, 0x100, 0x00);
    ASSERT_TRUE(runToHalt("bts word [0x100], 17"));  // an immediate is taken mod 16
    EXPECT_EQ(memory.read8(kDataSegment, 0x100), 0x02);
}

TEST_F(CpuData, BitScansFindTheLowestAndHighestSetBit) {
    SKIP_WITHOUT_NASM();
    const ArithCase cases[] = {
        {"bsf eax, ebx", 0xDEAD, 0x00018000, 0, 15, 0},
        {"bsr eax, ebx", 0xDEAD, 0x00018000, 0, 16, 0},
        {"bsf ax, bx", 0xDEAD, 0x0001, 0, 0, 0},
        {"bsr ax, bx", 0xDEAD, 0x8000, 0, 15, 0},
        // A zero source sets ZF and leaves the destination.
        {"bsf eax, ebx", 0xDEAD, 0, 0, 0xDEAD, PF | ZF},
        {"bsr ax, bx", 0xBEEF, 0, CF, 0xBEEF, PF | ZF},
    };
    for (const ArithCase& c : cases) {
        SetUp();
        s.gpr[kEAX] = c.eax;
        s.gpr[kEBX] = c.ebx;
        s.eflags = 0x2 | c.flagsIn;
        if (!runToHalt(c.code)) continue;
        EXPECT_EQ(s.gpr[kEAX], c.eaxOut) << c.code;
        EXPECT_EQ(s.flag(machine::kFlagZF), (c.flagsOut & ZF) != 0) << c.code;
    }
}

TEST_F(CpuData, FarPointersLoadASegmentAndAnOffset) {
    SKIP_WITHOUT_NASM();
    memory.write16(kDataSegment, 0x20, 0x1234);
    memory.write16(kDataSegment, 0x22, 0x5000);
    memory.write16(kDataSegment, 0x30, 0x5678);
    memory.write16(kDataSegment, 0x32, 0x9ABC);
    memory.write16(kDataSegment, 0x34, 0x6000);
    ASSERT_TRUE(runToHalt("les bx, [0x20]\nlfs cx, [0x20]\nlgs dx, [0x20]\nlss esi, [0x30]\nlds ax, [0x20]"));
    EXPECT_EQ(s.reg16(kEBX), 0x1234);
    EXPECT_EQ(s.sreg[kES], 0x5000);
    EXPECT_EQ(s.sreg[kFS], 0x5000);
    EXPECT_EQ(s.sreg[kGS], 0x5000);
    EXPECT_EQ(s.gpr[kESI], 0x9ABC5678u);
    EXPECT_EQ(s.sreg[kSS], 0x6000);
    EXPECT_EQ(s.reg16(kEAX), 0x1234);
    EXPECT_EQ(s.sreg[kDS], 0x5000);
}

TEST_F(CpuData, TheExtraSegmentsGoOnTheStackLikeTheOthers) {
    SKIP_WITHOUT_NASM();
    s.sreg[kFS] = 0x1111;
    s.sreg[kGS] = 0x2222;
    ASSERT_TRUE(runToHalt("push fs\npush gs\npop fs\npop gs\npush dword 0x12345678\npop eax"));
    EXPECT_EQ(s.sreg[kFS], 0x2222);
    EXPECT_EQ(s.sreg[kGS], 0x1111);
    EXPECT_EQ(s.gpr[kEAX], 0x12345678u);
    EXPECT_EQ(s.reg16(kESP), kStackTop);
}

TEST_F(CpuData, OperandSizePrefixWidensPushesAndArithmetic) {
    SKIP_WITHOUT_NASM();
    s.gpr[kEAX] = 0x89ABCDEF;
    ASSERT_TRUE(runToHalt("push eax\npop ebx\nadd ebx, 0x10000\nmov [0x40], ebx\nmov ecx, [0x40]"));
    EXPECT_EQ(s.gpr[kEBX], 0x89ACCDEFu);
    EXPECT_EQ(s.gpr[kECX], 0x89ACCDEFu);
    EXPECT_EQ(s.reg16(kESP), kStackTop);
}

TEST_F(CpuData, ThirtyTwoBitCallsAndSegmentPushesUseFourByteSlots) {
    SKIP_WITHOUT_NASM();
    s.sreg[kDS] = 0xABCD;
    ASSERT_TRUE(
        runToHalt("o32 push ds\npop ebx\ncall dword sub\njmp end\nsub: mov ecx, [ss:esp]\no32 ret\nend:"));
    EXPECT_EQ(s.gpr[kEBX], 0x0000ABCDu);
    EXPECT_EQ(s.gpr[kECX], kCodeStart + 2u + 2u + 6u);  // after PUSH, POP and the 6-byte CALL
    EXPECT_EQ(s.reg16(kESP), kStackTop);
}

// POP with an ESP-based destination addresses it with ESP after the pop.
TEST_F(CpuData, PopIntoAnEspAddressUsesTheIncrementedEsp) {
    SKIP_WITHOUT_NASM();
    s.gpr[kESP] = 0x1000;
    memory.write16(kStackSegment, 0x1000, 0x4242);
    ASSERT_TRUE(runToHalt("pop word [esp]"));
    EXPECT_EQ(memory.read16(kStackSegment, 0x1002), 0x4242);
    EXPECT_EQ(s.reg16(kESP), 0x1002);
}

TEST_F(CpuData, XlatLooksUpAlInTheTable) {
    SKIP_WITHOUT_NASM();
    put(kDataSegment, 0x200, {10, 20, 30, 40});
    s.gpr[kEBX] = 0x200;
    s.gpr[kEAX] = 2;
    ASSERT_TRUE(runToHalt("xlatb"));
    EXPECT_EQ(s.reg8(kEAX), 30);
}

// The flags image on the stack: bit 1 always set, bits 3, 5 and 15 clear;
// IOPL and NT can be changed in real mode, as on a 386.
TEST_F(CpuData, PopfKeepsTheReservedBitsAndLetsIoplChange) {
    SKIP_WITHOUT_NASM();
    // Every bit but TF (which would single-step what follows).
    ASSERT_TRUE(runToHalt("push word 0xFEFF\npopf\npushf\npop ax\npush word 0\npopf\npushf\npop bx"));
    EXPECT_EQ(s.reg16(kEAX), 0x7ED7);
    EXPECT_EQ(s.reg16(kEBX), 0x0002);
}

TEST_F(CpuData, SystemInstructionsOfRealModeWork) {
    SKIP_WITHOUT_NASM();
    ASSERT_TRUE(
        runToHalt("smsw ax\nsidt [0x50]\nmov word [0x60], 0x27\nmov dword [0x62], 0x1000\n"
                  "lgdt [0x60]\nsgdt [0x70]\nclts"));
    EXPECT_EQ(s.reg16(kEAX) & 1, 0);                       // protection off
    EXPECT_EQ(memory.read16(kDataSegment, 0x50), 0x03FF);  // the vector table: 1 KiB at 0
    EXPECT_EQ(memory.read16(kDataSegment, 0x52), 0x0000);
    EXPECT_EQ(memory.read16(kDataSegment, 0x70), 0x0027);
    EXPECT_EQ(memory.read16(kDataSegment, 0x72), 0x1000);
}

}  // namespace
}  // namespace cpu_test
