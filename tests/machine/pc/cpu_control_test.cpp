// Transfers of control: the sixteen conditions, near and far calls and
// returns, loops, indirect jumps; and the stack frames of ENTER, LEAVE,
// PUSHA and POPA.
#include "cpu_test_fixture.h"

namespace cpu_test {
namespace {

using machine::kCS;
using machine::kEAX;
using machine::kEBP;
using machine::kEBX;
using machine::kECX;
using machine::kESP;

using CpuControl = CpuTest;

// One row gives the flag bits set before the jump and whether the jump must be taken with those
// set.
struct ConditionCase {
    const char* jump;
    std::uint32_t flags;
    bool taken;
};

TEST_F(CpuControl, ConditionalJumpsTestTheirFlags) {
    SKIP_WITHOUT_NASM();
    const ConditionCase cases[] = {
        {"jo", OF, true},
        {"jo", 0, false},
        {"jno", 0, true},
        {"jb", CF, true},
        {"jae", CF, false},
        {"je", ZF, true},
        {"jne", ZF, false},
        {"jbe", ZF, true},
        {"jbe", CF, true},
        {"jbe", 0, false},
        {"ja", 0, true},
        {"ja", CF, false},
        {"js", SF, true},
        {"jns", SF, false},
        {"jp", PF, true},
        {"jnp", PF, false},
        {"jl", SF, true},
        {"jl", SF | OF, false},
        {"jl", OF, true},
        {"jge", SF | OF, true},
        {"jle", ZF, true},
        {"jle", SF, true},
        {"jle", SF | OF, false},
        {"jg", SF | OF, true},
        {"jg", ZF | SF | OF, false},
    };
    for (const ConditionCase& c : cases) {
        // The two keywords make NASM encode the 8-bit displacement form (70h to 7Fh) and the
        // two-byte 0F 8x form, so each row exercises both encodings of its condition.
        for (const char* reach : {"short", "near"}) {
            // GoogleTest calls SetUp once per test, so every further program in the same body
            // calls it again to start from the fixture's initial state.
            SetUp();
            s.eflags = 0x2 | c.flags;
            // AX = 1 when the jump is taken, 2 when it falls through.
            std::string code =
                std::string(c.jump) + " " + reach + " taken\nmov ax, 2\njmp done\ntaken: mov ax, 1\ndone:";
            if (!runToHalt(code)) continue;
            EXPECT_EQ(s.reg16(kEAX), c.taken ? 1 : 2) << code << " with " << flagNames(c.flags);
        }
    }
}

TEST_F(CpuControl, SetccStoresTheConditionAsAByte) {
    SKIP_WITHOUT_NASM();
    s.eflags = 0x2 | CF | ZF;
    // The 0xFF here and the 0xFFFF in AX make a false condition visible: SETcc must write a zero
    // byte, not leave the old one.
    memory.write8(kDataSegment, 0x10, 0xFF);
    // MOV changes no flags, so CF and ZF still hold when the SETcc run. CF gives AL = 1, ZF makes
    // SETNZ store AH = 0, and AX ends as 0x0001.
    ASSERT_TRUE(runToHalt("mov ax, 0xFFFF\nsetc al\nsetnz ah\nsetbe bl\nseto [0x10]"));
    EXPECT_EQ(s.reg16(kEAX), 0x0001);
    EXPECT_EQ(s.reg8(kEBX), 1);
    EXPECT_EQ(memory.read8(kDataSegment, 0x10), 0);
}

TEST_F(CpuControl, NearAndFarCallsReturnWhereTheyCameFrom) {
    SKIP_WITHOUT_NASM();
    // ORG makes the labels equal to their offsets in the segment, which matters because BX and
    // far_ptr hold them as absolute addresses.
    const char* program = R"(org 0x100
        call near_sub          ; AX += 1
        call far [far_ptr]     ; AX += 0x10
        mov bx, near_sub
        call bx                ; AX += 1
        push cs
        call far_sub_direct    ; a far procedure reached by a near call after PUSH CS
        jmp end
    near_sub:
        inc ax
        ret
    far_sub:
        add ax, 0x10
        retf
    far_sub_direct:
        add ax, 0x100
        retf
    far_ptr: dw far_sub, 0x1000
    end:)";
    // far_ptr lies among the code bytes, so DS must name the code segment for the indirect far
    // call to read it.
    s.sreg[machine::kDS] = kCodeSegment;
    ASSERT_TRUE(runToHalt(program));
    // 1 + 0x10 + 1 + 0x100 = 0x112; each subroutine adds a distinct amount, so a skipped or
    // repeated call shows in the sum.
    EXPECT_EQ(s.reg16(kEAX), 0x0112);
    EXPECT_EQ(s.reg16(kESP), kStackTop);
}

TEST_F(CpuControl, ReturnsReleaseTheirArguments) {
    SKIP_WITHOUT_NASM();
    // The two pushes take 4 bytes and the call 2 more; RET 4 pops IP and then drops the 4 bytes of
    // arguments.
    ASSERT_TRUE(runToHalt("push 1\npush 2\ncall sub\njmp end\nsub: ret 4\nend:"));
    EXPECT_EQ(s.reg16(kESP), kStackTop);
    SetUp();
    // PUSH CS before a near call builds a far return frame. RETF 2 pops IP and CS, then drops the
    // one argument word, 6 bytes in all.
    ASSERT_TRUE(runToHalt("push 1\npush cs\ncall sub\njmp end\nsub: retf 2\nend:"));
    EXPECT_EQ(s.reg16(kESP), kStackTop);
}

TEST_F(CpuControl, FarJumpsAndCallsLoadCs) {
    SKIP_WITHOUT_NASM();
    put(0x4000, 0x0010, {0xF4});
    ASSERT_EQ(runCode(assemble("jmp 0x4000:0x0010"), 10).stop, CpuStop::Halted);
    EXPECT_EQ(s.sreg[kCS], 0x4000);
    // IP stands just past the one-byte HLT: 0x0010 + 1.
    EXPECT_EQ(s.ip(), 0x0011);

    SetUp();
    put(0x4000, 0x0010, {0xCB});  // RETF
    ASSERT_TRUE(runToHalt("call 0x4000:0x0010"));
    EXPECT_EQ(s.sreg[kCS], kCodeSegment);
    // RETF moves SP but does not erase the stack, so the words the call pushed can still be read
    // below the top: CS first, then the return IP. The 5 is the call's length: an opcode, a 2-byte
    // offset and a 2-byte segment.
    EXPECT_EQ(stackWord(kStackTop - 2), kCodeSegment);
    EXPECT_EQ(stackWord(kStackTop - 4), kCodeStart + 5);
}

struct LoopCase {
    const char* code;
    std::uint32_t cx, flags;
    std::uint16_t axOut, cxOut;
    std::uint64_t steps = 1000;  // enough to reach the HLT after the code
};

TEST_F(CpuControl, LoopsCountCxAndJcxzTestsIt) {
    SKIP_WITHOUT_NASM();
    // In the CMP row AX reaches 3 on the third pass, which sets ZF and ends LOOPNE with CX at 9 -
    // 3 = 6.
    const LoopCase cases[] = {
        {"again: inc ax\nloop again", 5, 0, 5, 0},
        {"again: inc ax\nloop again", 0, 0, 0x0001, 0xFFFF, 2},  // CX 0: LOOP goes round 65536 times
        {"again: inc ax\nloope again", 5, ZF, 1, 4},             // INC AX clears ZF
        {"again: inc ax\nloopne again", 5, 0, 5, 0},
        {"again: inc ax\ncmp ax, 3\nloopne again", 9, 0, 3, 6},
        {"jcxz skip\ninc ax\nskip:", 0, 0, 0, 0},
        {"jcxz skip\ninc ax\nskip:", 1, 0, 1, 1},
    };
    for (const LoopCase& c : cases) {
        SetUp();
        s.gpr[kECX] = c.cx;
        s.eflags = 0x2 | c.flags;
        putCode(assemble(std::string(c.code) + "\nhlt"));
        // A step limit is used here and no halt is demanded, because the row with CX 0 must stop
        // after one INC and one LOOP, with CX wrapped to 0xFFFF and the loop still going.
        cpu.run(c.steps);
        EXPECT_EQ(s.reg16(kEAX), c.axOut) << c.code;
        EXPECT_EQ(s.reg16(kECX), c.cxOut) << c.code;
    }
}

TEST_F(CpuControl, IndirectJumpsTakeTheirTargetFromRegisterOrMemory) {
    SKIP_WITHOUT_NASM();
    s.sreg[machine::kDS] = kCodeSegment;
    // The HLT after each jump catches a fall-through: the program would stop there before AX gets
    // its 7. DS names the code segment so that [ptr] reads the word stored beside the code.
    ASSERT_TRUE(
        runToHalt("org 0x100\nmov bx, target\njmp bx\nhlt\ntarget: jmp [ptr]\nhlt\n"
                  "ptr: dw last\nlast: mov ax, 7"));
    EXPECT_EQ(s.reg16(kEAX), 7);
}

TEST_F(CpuControl, EnterAndLeaveBuildAndDropAFrame) {
    SKIP_WITHOUT_NASM();
    s.gpr[kEBP] = 0x1234;
    // BX and CX keep copies of BP and SP as ENTER left them, since LEAVE undoes both before the
    // checks run.
    ASSERT_TRUE(runToHalt("enter 8, 0\nmov bx, bp\nmov cx, sp\nleave"));
    EXPECT_EQ(s.reg16(kEBX), kStackTop - 2);      // BP: where the old BP was pushed
    EXPECT_EQ(s.reg16(kECX), kStackTop - 2 - 8);  // SP: below the locals
    EXPECT_EQ(s.reg16(kEBP), 0x1234);
    EXPECT_EQ(s.reg16(kESP), kStackTop);

    // Nesting level 2: the outer frame pointer is copied into the new frame.
    SetUp();
    s.gpr[kEBP] = 0xFF00;
    // ENTER steps BP down by 2 before it reads the outer frame: 0xFF00 - 2 = 0xFEFE.
    memory.write16(kStackSegment, 0xFEFE, 0xAAAA);  // the outer frame's display
    ASSERT_TRUE(runToHalt("enter 4, 2"));
    EXPECT_EQ(stackWord(kStackTop - 2), 0xFF00);         // old BP
    EXPECT_EQ(stackWord(kStackTop - 4), 0xAAAA);         // copied from [BP-2]
    EXPECT_EQ(stackWord(kStackTop - 6), kStackTop - 2);  // the new frame itself
    EXPECT_EQ(s.reg16(kEBP), kStackTop - 2);
    // Three words are pushed (6 bytes), then 4 bytes of locals are reserved.
    EXPECT_EQ(s.reg16(kESP), kStackTop - 6 - 4);
}

TEST_F(CpuControl, PushaAndPopaKeepTheOrderAndSkipSp) {
    SKIP_WITHOUT_NASM();
    // Each register gets a value that names its number: AX (0) 0x1111, BP (5) 0x6666, DI (7)
    // 0x8888. SP is left alone because the program needs its stack.
    for (int r = 0; r < 8; ++r)
        if (r != kESP) s.gpr[r] = 0x1111u * static_cast<std::uint32_t>(r + 1);
    // 0xFFEE is where PUSHA left SP, 16 bytes below the top, so POPA reads the same eight words.
    // AX and BP are cleared to show that POPA restores them.
    ASSERT_TRUE(runToHalt("pusha\nmov ax, 0\nmov sp, 0xFFEE\nmov bp, 0\npopa"));
    EXPECT_EQ(stackWord(kStackTop - 2), 0x1111);      // AX first
    EXPECT_EQ(stackWord(kStackTop - 10), kStackTop);  // SP as it was
    EXPECT_EQ(stackWord(kStackTop - 16), 0x8888);     // DI last
    EXPECT_EQ(s.reg16(kEAX), 0x1111);
    EXPECT_EQ(s.reg16(kEBP), 0x6666);
    EXPECT_EQ(s.reg16(kESP), kStackTop);
}

TEST_F(CpuControl, PushSpPushesTheValueBeforeThePush) {
    SKIP_WITHOUT_NASM();
    // The 8086 stored SP after the decrement; from the 286 on, the old value is stored, and that
    // is what is expected here.
    ASSERT_TRUE(runToHalt("push sp\npop ax"));
    EXPECT_EQ(s.reg16(kEAX), kStackTop);
}

}  // namespace
}  // namespace cpu_test
