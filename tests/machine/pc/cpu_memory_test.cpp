// How the processor finds memory: the 16-bit and 32-bit addressing forms
// with their default segments, overrides, offsets that wrap at 64 KiB inside
// a segment, linear addresses that wrap at 1 MiB; then the string
// instructions with their repeat prefixes.
#include "cpu_test_fixture.h"

namespace cpu_test {
namespace {

using machine::kDS;
using machine::kEAX;
using machine::kEBP;
using machine::kEBX;
using machine::kECX;
using machine::kEDI;
using machine::kES;
using machine::kESI;
using machine::kESP;
using machine::kFS;
using machine::kGS;
using machine::kSS;

// Gives ES, FS and GS values of their own, so that a program which goes through the wrong one of
// them reads or writes another place. Several tests call SetUp again halfway to start a second
// program from fresh registers.
class CpuMemory : public CpuTest {
protected:
    static constexpr std::uint16_t kExtraSegment = 0x4000;
    static constexpr std::uint16_t kFsSegment = 0x6000;
    static constexpr std::uint16_t kGsSegment = 0x7000;
    void SetUp() override {
        // The base runs first, so nothing it puts in the segment registers can replace the three
        // set below.
        CpuTest::SetUp();
        s.sreg[kES] = kExtraSegment;
        s.sreg[kFS] = kFsSegment;
        s.sreg[kGS] = kGsSegment;
    }
};

// One row of the table: the program, the registers it starts with, and the place worked out by
// hand. The test writes its marker straight to segment:offset, so the expected address does not
// depend on the processor's own arithmetic.
struct AddressCase {
    const char* code;  // loads AX from the operand
    std::uint32_t bx, bp, si, di;
    std::uint16_t segment, offset;  // where the word is
};

TEST_F(CpuMemory, AddressingFormsReachTheirSegmentAndOffset) {
    SKIP_WITHOUT_NASM();
    // Two sums traced: BX FFF0h + SI 10h + 10h is 10010h, which a 16-bit form cuts to 0010h. With
    // 32-bit addressing EBX 0 + 12345h is not cut, and the same linear byte is named by a segment
    // 1000h higher (10000h bytes) at offset 2345h.
    const AddressCase cases[] = {
        {"mov ax, [bx+si]", 0x100, 0, 0x20, 0, kDataSegment, 0x120},
        {"mov ax, [bx+di+5]", 0x100, 0, 0, 0x30, kDataSegment, 0x135},
        {"mov ax, [bp+si]", 0, 0x200, 0x02, 0, kStackSegment, 0x202},  // BP: the stack segment
        {"mov ax, [bp+di-2]", 0, 0x200, 0, 0x10, kStackSegment, 0x20E},
        {"mov ax, [si+0x1000]", 0, 0, 0x10, 0, kDataSegment, 0x1010},
        {"mov ax, [di]", 0, 0, 0, 0x44, kDataSegment, 0x44},
        {"mov ax, [bp+0]", 0, 0x300, 0, 0, kStackSegment, 0x300},
        {"mov ax, [0x1234]", 0, 0, 0, 0, kDataSegment, 0x1234},
        {"mov ax, [bx-1]", 0x0000, 0, 0, 0, kDataSegment, 0xFFFF},  // the sum wraps at 64 KiB
        {"mov ax, [bx+si+0x10]", 0xFFF0, 0, 0x0010, 0, kDataSegment, 0x0010},
        {"mov ax, [es:bx]", 0x50, 0, 0, 0, kExtraSegment, 0x50},
        {"mov ax, [ds:bp+2]", 0, 0x60, 0, 0, kDataSegment, 0x62},  // an override beats BP's default
        {"mov ax, [fs:si]", 0, 0, 0x70, 0, kFsSegment, 0x70},
        {"mov ax, [gs:0x80]", 0, 0, 0, 0, kGsSegment, 0x80},
        {"mov ax, [cs:di]", 0, 0, 0, 0x200, kCodeSegment, 0x200},
        // 32-bit address size: any register as base, a scaled index.
        {"mov ax, [ebx+esi*4+8]", 0x100, 0, 0x10, 0, kDataSegment, 0x148},
        {"mov ax, [ebp+edi*2]", 0, 0x400, 0, 0x08, kStackSegment, 0x410},
        {"mov ax, [edi*8+0x20]", 0, 0, 0, 0x3, kDataSegment, 0x38},  // no base
        {"mov ax, [esi]", 0, 0, 0x500, 0, kDataSegment, 0x500},
        {"mov ax, [ebx+0x12345]", 0x0, 0, 0, 0, kDataSegment + 0x1000, 0x2345},  // past 64 KiB
        {"mov ax, [gs:ebx+ebx]", 0x40, 0, 0, 0, kGsSegment, 0x80},
    };
    for (const AddressCase& c : cases) {
        // Each row needs a fresh start: after a row that passes, AX still holds A55Ah, the very
        // value the next row looks for.
        SetUp();
        s.gpr[kEBX] = c.bx;
        s.gpr[kEBP] = c.bp;
        s.gpr[kESI] = c.si;
        s.gpr[kEDI] = c.di;
        memory.write16(c.segment, c.offset, 0xA55A);
        // Goes on to the next row where ASSERT_TRUE would end the test, so one failing form does
        // not hide the others.
        if (!runToHalt(c.code)) continue;
        EXPECT_EQ(s.reg16(kEAX), 0xA55A) << c.code;
    }
}

// The 16-bit forms cannot use SP as a base, so this default can only be tested with a 32-bit
// address.
TEST_F(CpuMemory, ESPBasedAddressesUseTheStackSegment) {
    SKIP_WITHOUT_NASM();
    s.gpr[kESP] = 0x1000;
    memory.write16(kStackSegment, 0x1004, 0x4321);
    ASSERT_TRUE(runToHalt("mov ax, [esp+4]"));
    EXPECT_EQ(s.reg16(kEAX), 0x4321);
}

TEST_F(CpuMemory, AWordAtTheEndOfASegmentWrapsToItsStart) {
    SKIP_WITHOUT_NASM();
    memory.write8(kDataSegment, 0xFFFF, 0x34);
    memory.write8(kDataSegment, 0x0000, 0x12);
    memory.write8(kDataSegment + 0x1000, 0x0000, 0xEE);  // the byte after it in linear memory
    // The load must come before the store, which overwrites both bytes it reads. The store begins
    // at FFFEh, so two of its bytes fall on each side of the wrap.
    ASSERT_TRUE(runToHalt("mov ax, [0xFFFF]\nmov dword [0xFFFE], 0x11223344"));
    // A read that ran on in linear memory would give EE34h.
    EXPECT_EQ(s.reg16(kEAX), 0x1234);
    EXPECT_EQ(memory.read8(kDataSegment, 0xFFFE), 0x44);
    EXPECT_EQ(memory.read8(kDataSegment, 0xFFFF), 0x33);
    EXPECT_EQ(memory.read8(kDataSegment, 0x0000), 0x22);
    EXPECT_EQ(memory.read8(kDataSegment, 0x0001), 0x11);
    EXPECT_EQ(memory.read8(kDataSegment + 0x1000, 0x0000), 0xEE);
}

TEST_F(CpuMemory, LinearAddressesWrapAtOneMegabyte) {
    SKIP_WITHOUT_NASM();
    s.sreg[kDS] = 0xFFFF;
    memory.data()[0x00005] = 0x77;  // FFFF:0015 is linear 10_0005h, which wraps to 5
    ASSERT_TRUE(runToHalt("mov al, [0x15]\nmov byte [0x16], 0x66"));
    EXPECT_EQ(s.reg8(kEAX), 0x77);
    // FFFF0h + 16h is 100006h, which wraps to 6: stores wrap as loads do.
    EXPECT_EQ(memory.data()[0x00006], 0x66);
}

TEST_F(CpuMemory, StackWordsWrapInsideTheStackSegment) {
    SKIP_WITHOUT_NASM();
    // PUSH takes 2 off SP before it writes, so the word lands at offset 0, the last step before SP
    // itself would wrap.
    s.gpr[kESP] = 0x0002;
    s.gpr[kEAX] = 0x1234;
    memory.write8(kStackSegment, 0xFFFF, 0x56);
    s.gpr[kEBP] = 0xFFFF;
    // PUSH writes at SS:0000; BP addressing at FFFFh reads FFFFh and 0000h of SS.
    ASSERT_TRUE(runToHalt("push ax\nmov ax, [bp]"));
    EXPECT_EQ(s.reg16(kESP), 0x0000);
    EXPECT_EQ(memory.read16(kStackSegment, 0x0000), 0x1234);
    // The low byte is the 56h at FFFFh; the high byte is 34h, the low half of the word just pushed
    // at 0000h.
    EXPECT_EQ(s.reg16(kEAX), 0x3456);
}

// ---- string instructions

TEST_F(CpuMemory, RepMovsCopiesForwardAndBackward) {
    SKIP_WITHOUT_NASM();
    put(kDataSegment, 0x10, {1, 2, 3, 4, 5, 6});
    s.gpr[kESI] = 0x10;
    s.gpr[kEDI] = 0x20;
    s.gpr[kECX] = 3;
    ASSERT_TRUE(runToHalt("rep movsw"));
    EXPECT_EQ(memory.read16(kExtraSegment, 0x20), 0x0201);
    EXPECT_EQ(memory.read16(kExtraSegment, 0x24), 0x0605);
    EXPECT_EQ(s.reg16(kESI), 0x16);
    EXPECT_EQ(s.reg16(kEDI), 0x26);
    EXPECT_EQ(s.reg16(kECX), 0);

    // The second half puts no source bytes of its own: it copies the six written at DS:10h above,
    // so SetUp has to leave memory as it is.
    SetUp();
    s.gpr[kESI] = 0x15;
    s.gpr[kEDI] = 0x35;
    s.gpr[kECX] = 6;
    ASSERT_TRUE(runToHalt("std\nrep movsb\ncld"));
    EXPECT_EQ(memory.read8(kExtraSegment, 0x30), 1);
    EXPECT_EQ(memory.read8(kExtraSegment, 0x35), 6);
    // Both indexes start on the last byte and end one below the first: 15h - 6 is 0Fh.
    EXPECT_EQ(s.reg16(kESI), 0x0F);
    EXPECT_EQ(s.reg16(kEDI), 0x2F);
}

TEST_F(CpuMemory, ASegmentOverrideMovesTheSourceButNeverTheDestination) {
    SKIP_WITHOUT_NASM();
    put(kFsSegment, 0x10, {0xAB});
    s.gpr[kESI] = 0x10;
    s.gpr[kEDI] = 0x40;
    ASSERT_TRUE(runToHalt("fs movsb"));
    EXPECT_EQ(memory.read8(kExtraSegment, 0x40), 0xAB);
    // Had the override moved the destination too, the byte would have landed here.
    EXPECT_EQ(memory.read8(kFsSegment, 0x40), 0x00);
}

TEST_F(CpuMemory, RepWithCountZeroDoesNothing) {
    SKIP_WITHOUT_NASM();
    s.gpr[kEDI] = 0x40;
    // FFh differs from the zero byte at ES:40h, so a stray STOSB would show in memory and a stray
    // SCASB would clear ZF. CX is not set here: the test counts on SetUp leaving it 0.
    s.gpr[kEAX] = 0xFF;
    s.eflags = 0x2 | ZF;
    putCode(assemble("rep stosb\nrepne scasb\nhlt"));
    Cpu::RunResult r = cpu.run(10);
    EXPECT_EQ(r.stop, CpuStop::Halted);
    EXPECT_EQ(r.executed, 3u);  // each empty REP counts as one instruction
    EXPECT_EQ(s.reg16(kEDI), 0x40);
    EXPECT_EQ(memory.read8(kExtraSegment, 0x40), 0x00);
    EXPECT_TRUE(s.flag(machine::kFlagZF));  // SCAS never compared
}

TEST_F(CpuMemory, RepeCmpsStopsAtTheFirstDifferenceAndRepneScasAtTheFirstMatch) {
    SKIP_WITHOUT_NASM();
    put(kDataSegment, 0x10, {'a', 'b', 'c', 'd'});
    put(kExtraSegment, 0x20, {'a', 'b', 'x', 'd'});
    s.gpr[kESI] = 0x10;
    s.gpr[kEDI] = 0x20;
    s.gpr[kECX] = 4;
    ASSERT_TRUE(runToHalt("repe cmpsb"));
    // The count drops for the differing pair as well: 4 - 3 leaves 1, and SI stands one past the
    // 'c'.
    EXPECT_EQ(s.reg16(kECX), 1);  // 'c' against 'x' was the third
    EXPECT_EQ(s.reg16(kESI), 0x13);
    EXPECT_FALSE(s.flag(machine::kFlagZF));
    EXPECT_TRUE(s.flag(machine::kFlagCF));  // 'c' is below 'x'

    SetUp();
    put(kExtraSegment, 0x20, {'h', 'e', 'l', 'l', 'o'});
    s.gpr[kEDI] = 0x20;
    s.gpr[kECX] = 5;
    s.gpr[kEAX] = 'l';
    ASSERT_TRUE(runToHalt("repne scasb"));
    // The first 'l' is at 22h; DI has already moved past it when the repeat ends.
    EXPECT_EQ(s.reg16(kEDI), 0x23);
    EXPECT_EQ(s.reg16(kECX), 2);
    EXPECT_TRUE(s.flag(machine::kFlagZF));
}

TEST_F(CpuMemory, LodsAndStosMoveThroughTheAccumulator) {
    SKIP_WITHOUT_NASM();
    put(kDataSegment, 0x10, {0x11, 0x22, 0x33, 0x44});
    s.gpr[kESI] = 0x10;
    s.gpr[kEDI] = 0x80;
    ASSERT_TRUE(runToHalt("lodsw\nstosw\nlodsd\nstosd"));
    // LODSD starts at 12h, where LODSW left SI, and takes two bytes beyond the four put there,
    // which must be zero.
    EXPECT_EQ(s.gpr[kEAX], 0x00004433u);  // LODSD read 33 44 00 00
    EXPECT_EQ(memory.read16(kExtraSegment, 0x80), 0x2211);
    EXPECT_EQ(s.reg16(kESI), 0x16);
    EXPECT_EQ(s.reg16(kEDI), 0x86);
}

TEST_F(CpuMemory, SixteenBitIndexesWrapAndThirtyTwoBitOnesDoNot) {
    SKIP_WITHOUT_NASM();
    s.gpr[kEDI] = 0xFFFF;
    s.gpr[kECX] = 2;
    s.gpr[kEAX] = 0x5A;
    ASSERT_TRUE(runToHalt("rep stosb"));
    // Compares all 32 bits: the wrap from FFFFh to 0 must not carry into the upper half of EDI.
    EXPECT_EQ(s.gpr[kEDI], 0x0001u);
    EXPECT_EQ(memory.read8(kExtraSegment, 0xFFFF), 0x5A);
    EXPECT_EQ(memory.read8(kExtraSegment, 0x0000), 0x5A);

    SetUp();
    s.gpr[kEDI] = 0xFFFF;
    // Read as a 16-bit count this would be 2. In full, the bytes run from FFFFh to 20000h, and EDI
    // ends at FFFFh + 10002h = 20001h.
    s.gpr[kECX] = 0x10002;  // a 32-bit count
    s.gpr[kEAX] = 0x5A;
    ASSERT_TRUE(runToHalt("a32 rep stosb"));
    EXPECT_EQ(s.gpr[kEDI], 0x20001u);
    EXPECT_EQ(s.gpr[kECX], 0u);
    EXPECT_EQ(memory.read8(kExtraSegment + 0x2000, 0x0000), 0x5A);  // ES:20000h
}

TEST_F(CpuMemory, ARepeatedStringCutByTheBudgetGoesOnWhereItStopped) {
    SKIP_WITHOUT_NASM();
    s.gpr[kECX] = 10;
    s.gpr[kEAX] = 0x77;
    putCode(assemble("es rep stosb\nhlt"));
    // Each iteration uses up one unit of the budget, so the run stops inside the string with 10 -
    // 4 = 6 to go.
    Cpu::RunResult r = cpu.run(4);
    EXPECT_EQ(r.stop, CpuStop::Budget);
    EXPECT_EQ(r.executed, 4u);
    EXPECT_EQ(s.reg16(kECX), 6);
    EXPECT_EQ(s.ip(), kCodeStart);  // on the prefix, so that it runs again whole
    r = cpu.run(100);
    EXPECT_EQ(r.stop, CpuStop::Halted);
    // Six iterations remain, then the HLT.
    EXPECT_EQ(r.executed, 6u + 1u);
    // 4 + 6 from a DI of 0: no iteration was lost or done twice at the cut.
    EXPECT_EQ(s.reg16(kEDI), 10);
}

}  // namespace
}  // namespace cpu_test
