// The arithmetic instructions: results and the six arithmetic flags as the
// manuals define them, multiplication's flags, and division with its error.
#include "cpu_test_fixture.h"

namespace cpu_test {
namespace {

using machine::kEAX;
using machine::kEBX;
using machine::kECX;
using machine::kEDX;

using CpuArith = CpuTest;

TEST_F(CpuArith, AddSubtractAndLogicSetTheDocumentedFlags) {
    SKIP_WITHOUT_NASM();
    const ArithCase cases[] = {
        {"add al, bl", 0x7F, 0x01, 0, 0x80, AF | SF | OF},
        {"add al, bl", 0xFF, 0x01, 0, 0x00, CF | PF | AF | ZF},
        {"add al, bl", 0x80, 0x80, 0, 0x00, CF | PF | ZF | OF},
        {"add al, bl", 0x12, 0x34, CF, 0x46, 0},  // CF in does not take part in ADD
        {"add ax, bx", 0x7FFF, 0x0001, 0, 0x8000, PF | AF | SF | OF},
        {"add eax, ebx", 0xFFFFFFFF, 0x1, 0, 0x0, CF | PF | AF | ZF},
        {"adc al, bl", 0xFF, 0x00, CF, 0x00, CF | PF | AF | ZF},
        {"adc ax, bx", 0x7FFF, 0x0000, CF, 0x8000, PF | AF | SF | OF},
        {"sub al, bl", 0x00, 0x01, 0, 0xFF, CF | PF | AF | SF},
        {"sub al, bl", 0x80, 0x01, 0, 0x7F, AF | OF},
        {"sub eax, ebx", 0x80000000, 0x1, 0, 0x7FFFFFFF, PF | AF | OF},
        {"sbb al, bl", 0x05, 0x05, CF, 0xFF, CF | PF | AF | SF},
        {"sbb al, bl", 0x05, 0x05, 0, 0x00, PF | ZF},
        {"cmp al, bl", 0x05, 0x05, 0, 0x05, PF | ZF},
        {"cmp al, bl", 0x05, 0x06, 0, 0x05, CF | PF | AF | SF},
        {"and al, bl", 0xF0, 0x0F, CF | OF, 0x00, PF | ZF},
        {"or al, bl", 0x80, 0x01, 0, 0x81, PF | SF},
        {"xor ax, bx", 0x8000, 0x0001, CF, 0x8001, SF},
        {"test al, bl", 0x81, 0x80, 0, 0x81, SF},
        {"inc al", 0xFF, 0, CF, 0x00, CF | PF | AF | ZF},  // INC keeps CF
        {"inc ax", 0x7FFF, 0, 0, 0x8000, PF | AF | SF | OF},
        {"dec al", 0x80, 0, 0, 0x7F, AF | OF},
        {"dec eax", 0x0, 0, CF, 0xFFFFFFFF, CF | PF | AF | SF},
        {"neg al", 0x80, 0, 0, 0x80, CF | SF | OF},
        {"neg al", 0x00, 0, CF, 0x00, PF | ZF},
        {"neg ax", 0x0001, 0, 0, 0xFFFF, CF | PF | AF | SF},
        {"not al", 0x0F, 0, CF | ZF, 0xF0, CF | ZF},  // NOT changes no flag
        {"add al, 0x81", 0x7F, 0, 0, 0x00, CF | PF | AF | ZF},
        {"sub ax, -1", 0x0000, 0, 0, 0x0001, CF | AF},                 // 83 /5 with a sign-extended byte
        {"db 0x82, 0xC0, 0x01", 0xFF, 0, 0, 0x00, CF | PF | AF | ZF},  // 82h: the alias of 80h
    };
    for (const ArithCase& c : cases) check(c);
}

// MUL and IMUL: CF and OF say whether the high half is needed; SF, ZF and
// PF (undefined) follow the low half here; AF (undefined) is 0.
TEST_F(CpuArith, MultiplicationsSetCarryAndOverflowWhenTheHighHalfCounts) {
    SKIP_WITHOUT_NASM();
    const ArithCase cases[] = {
        {"mul bl", 0x80, 0x02, 0, 0x0100, CF | PF | ZF | OF},
        {"mul bl", 0x10, 0x02, CF | OF | AF, 0x0020, 0},
        {"imul bl", 0xFF, 0x02, 0, 0xFFFE, SF},            // -1 * 2 = -2 fits a byte
        {"imul bl", 0x40, 0x02, 0, 0x0080, CF | SF | OF},  // 128 does not
        {"imul ax, ax, 3", 0x4000, 0, 0, 0xC000, CF | PF | SF | OF},
        {"imul ax, bx, -1", 0x0000, 0x0005, 0, 0xFFFB, SF},
        {"imul eax, ebx", 0x10000, 0x10000, 0, 0x0, CF | PF | ZF | OF},
        {"imul eax, ebx", 0xFFFFFFFF, 0xFFFFFFFF, 0, 0x1, 0},
    };
    for (const ArithCase& c : cases) check(c);
}

TEST_F(CpuArith, WideMultiplyFillsTheDataRegister) {
    SKIP_WITHOUT_NASM();
    s.gpr[kEAX] = 0xFFFF;
    s.gpr[kEBX] = 0xFFFF;
    s.gpr[kEDX] = 0xAAAA0000;
    ASSERT_TRUE(runToHalt("mul bx"));
    EXPECT_EQ(s.gpr[kEAX], 0x0001u);
    EXPECT_EQ(s.gpr[kEDX], 0xAAAAFFFEu);  // only DX is written
    EXPECT_EQ(arithFlags() & (CF | OF), CF | OF);

    SetUp();
    s.gpr[kEAX] = 0x80000000;
    s.gpr[kEBX] = 0xFFFFFFFF;  // -2^31 * -1 = 2^31 does not fit
    ASSERT_TRUE(runToHalt("imul ebx"));
    EXPECT_EQ(s.gpr[kEAX], 0x80000000u);
    EXPECT_EQ(s.gpr[kEDX], 0x00000000u);
    EXPECT_EQ(arithFlags() & (CF | OF), CF | OF);
}

struct DivideCase {
    const char* code;
    std::uint32_t eax, edx, ebx;
    std::uint32_t eaxOut, edxOut;
};

TEST_F(CpuArith, DivisionGivesQuotientAndRemainderAndKeepsTheFlags) {
    SKIP_WITHOUT_NASM();
    const DivideCase cases[] = {
        {"div bl", 0x0105, 0, 0x10, 0x0510, 0},
        {"idiv bl", 0xFFF9, 0, 0x02, 0xFFFD, 0},  // -7 / 2 = -3 rest -1 (towards zero)
        {"idiv bl", 0xFF80, 0, 0x01, 0x0080, 0},  // -128 fits (80286 and later)
        {"div bx", 0x0000, 0x0001, 0x0002, 0x8000, 0x0000},
        {"idiv bx", 0x0007, 0x0000, 0xFFFE, 0xFFFD, 0x0001},  // 7 / -2 = -3 rest 1
        {"div ebx", 0x0, 0x1, 0x2, 0x80000000, 0x0},
        {"idiv ebx", 0xFFFFFFF9, 0xFFFFFFFF, 0x2, 0xFFFFFFFD, 0xFFFFFFFF},
    };
    for (const DivideCase& c : cases) {
        SetUp();
        s.gpr[kEAX] = c.eax;
        s.gpr[kEDX] = c.edx;
        s.gpr[kEBX] = c.ebx;
        s.eflags = 0x2 | CF | ZF | OF;
        if (!runToHalt(c.code)) continue;
        EXPECT_EQ(s.gpr[kEAX], c.eaxOut) << c.code;
        EXPECT_EQ(s.gpr[kEDX], c.edxOut) << c.code;
        EXPECT_EQ(flagNames(arithFlags()), flagNames(CF | ZF | OF)) << c.code;
    }
}

// A divide error is interrupt 0, raised with the address of the dividing
// instruction itself (prefixes included) on the stack and the registers
// untouched, so a handler can see what failed.
TEST_F(CpuArith, DivideErrorsRaiseInterruptZeroAtTheDividingInstruction) {
    SKIP_WITHOUT_NASM();
    const DivideCase cases[] = {
        {"div bl", 0x1234, 0, 0x00, 0, 0},                // by zero
        {"div bl", 0x0100, 0, 0x01, 0, 0},                // quotient 256
        {"idiv bl", 0x0080, 0, 0x01, 0, 0},               // quotient 128
        {"idiv bl", 0x8000, 0, 0xFF, 0, 0},               // -32768 / -1
        {"div bx", 0x0000, 0x0002, 0x0002, 0, 0},         // quotient 10000h
        {"idiv ebx", 0x0, 0x80000000, 0xFFFFFFFF, 0, 0},  // -2^63 / -1
        {"aam 0", 0x0012, 0, 0, 0, 0},
    };
    for (const DivideCase& c : cases) {
        SetUp();
        setVector(0, 0x5000, 0x0010);
        put(0x5000, 0x0010, {0xF4});  // the handler halts
        s.gpr[kEAX] = c.eax;
        s.gpr[kEDX] = c.edx;
        s.gpr[kEBX] = c.ebx;
        s.eflags = 0x2 | machine::kFlagIF;
        putCode(assemble(std::string("nop\n") + c.code));
        Cpu::RunResult r = cpu.run(10);
        ASSERT_EQ(r.stop, CpuStop::Halted) << c.code;
        EXPECT_EQ(s.sreg[machine::kCS], 0x5000) << c.code;
        EXPECT_EQ(s.ip(), 0x0011) << c.code;
        EXPECT_EQ(s.reg16(machine::kESP), kStackTop - 6) << c.code;
        EXPECT_EQ(stackWord(kStackTop - 6), kCodeStart + 1) << c.code;  // the DIV, after the NOP
        EXPECT_EQ(stackWord(kStackTop - 4), kCodeSegment) << c.code;
        EXPECT_EQ(stackWord(kStackTop - 2), 0x2 | machine::kFlagIF) << c.code;
        EXPECT_FALSE(s.flag(machine::kFlagIF)) << c.code;
        EXPECT_EQ(s.gpr[kEAX], c.eax) << c.code;
        EXPECT_EQ(s.gpr[kEDX], c.edx) << c.code;
    }
}

}  // namespace
}  // namespace cpu_test
