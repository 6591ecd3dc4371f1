// INT 21h's own answers: unknown functions, the version, vectors, drives,
// Ctrl+Break checking, and a date and time that the steady clock keeps the
// same from run to run.
#include "kernel_fixture.h"

namespace {

using namespace kernel_test;

TEST_F(Kernel, UnknownFunctionsAnswerInvalidFunction) {
    // FCB services, networking, code pages and others this DOS leaves out,
    // and sub-functions it does not know, each with hostile registers.
    const std::uint16_t calls[] = {0x0F00, 0x1300, 0x2400, 0x5D0A, 0x6C00,
                                   0x7000, 0xFFFF, 0x4402, 0x4B05, 0x4302};
    for (std::uint16_t function : calls) {
        // With DS and the other arguments at FFFFh, a function that used its pointers or counts
        // before refusing would work on nonsense. DS is put back at the end of each round.
        state.sreg[kDS] = 0xFFFF;
        call(function, 0xFFFF, 0xFFFF, 0xFFFF);
        EXPECT_TRUE(carry()) << std::hex << function;
        EXPECT_EQ(ax(), 0x0001) << std::hex << function;
        state.sreg[kDS] = psp;
    }
}

TEST_F(Kernel, VersionIsDosFive) {
    call(0x3000);
    EXPECT_EQ(ax(), 0x0005) << "AL major 5, AH minor 0";
}

TEST_F(Kernel, AVectorSetIsTheVectorGot) {
    struct Case {
        std::uint8_t vector;
        std::uint16_t segment, offset;
    };
    for (const Case& c :
         {Case{0x1C, 0x1234, 0x5678}, Case{0x00, 0xFFFF, 0xFFFF}, Case{0xFF, 0x0000, 0x0001}}) {
        // 25h takes the new vector from DS:DX, so DS holds the case's segment just for that call.
        state.sreg[kDS] = c.segment;
        call(static_cast<std::uint16_t>(0x2500 | c.vector), 0, 0, c.offset);
        state.sreg[kDS] = psp;
        // The table at segment 0 has four bytes for each vector, offset first. Vector 1Ch is at
        // 0070h and 0072h, and FFh, the last, is at 03FCh.
        EXPECT_EQ(memory().read16(0, static_cast<std::uint16_t>(c.vector * 4)), c.offset);
        EXPECT_EQ(memory().read16(0, static_cast<std::uint16_t>(c.vector * 4 + 2)), c.segment);
        call(static_cast<std::uint16_t>(0x3500 | c.vector));
        EXPECT_EQ(state.sreg[kES], c.segment) << int(c.vector);
        EXPECT_EQ(state.reg16(kEBX), c.offset) << int(c.vector);
    }
}

TEST_F(Kernel, SelectingADriveThatDoesNotExistKeepsTheCurrentOne) {
    call(0x1900);
    EXPECT_EQ(state.reg8(0), 2) << "C:";
    // Drives count from 0 here, so 3 is D: and 25 is Z:, while 200 is beyond the letters. The
    // answer is 26 in each case, so it does not tell whether the drive was taken; only 19h does.
    for (std::uint8_t drive : {std::uint8_t(3), std::uint8_t(25), std::uint8_t(200)}) {
        call(0x0E00, 0, 0, drive);
        EXPECT_EQ(state.reg8(0), 26) << "the number of drive letters";
        call(0x1900);
        EXPECT_EQ(state.reg8(0), 2) << int(drive);
    }
    call(0x0E00, 0, 0, 0);  // A:, the empty floppy drive, exists
    call(0x1900);
    EXPECT_EQ(state.reg8(0), 0);
}

TEST_F(Kernel, BreakCheckingIsKept) {
    call(0x3300);
    EXPECT_EQ(state.reg8(2), 0);
    call(0x3301, 0, 0, 1);
    call(0x3300);
    EXPECT_EQ(state.reg8(2), 1);
    call(0x3305);
    // The start drive counts from 1, so C: is 3 here but 2 in the answer of 19h.
    EXPECT_EQ(state.reg8(2), 3) << "started from C:";
    call(0x33FE);
    // An unknown sub-function of 33h answers with FFh in AL, unlike the unknown functions above,
    // which set carry and AX.
    EXPECT_EQ(state.reg8(0), 0xFF);
}

TEST_F(Kernel, TheSteadyClocksDateIsFixed) {
    call(0x2A00);
    EXPECT_EQ(state.reg16(kECX), 1994);
    // Byte registers 6 and 2 are DH, the month, and DL, the day. AL is the day of the week, with
    // Sunday as 0.
    EXPECT_EQ(state.reg8(6), 6);
    EXPECT_EQ(state.reg8(2), 1);
    EXPECT_EQ(state.reg8(0), 3) << "1 June 1994 was a Wednesday";
}

TEST_F(Kernel, SetDateTakesValidDatesOnly) {
    struct Case {
        std::uint16_t year;
        std::uint8_t month, day;
        bool valid;
        std::uint8_t weekday;
    };
    // The years 1980 and 2099 are the first and last allowed, and their neighbours 1979 and 2100
    // are refused. 29 February is valid in 2000, a leap year, but not in 1999.
    const Case cases[] = {
        {2000, 2, 29, true, 2},   {1999, 2, 29, false, 0}, {1980, 1, 1, true, 2},
        {1979, 12, 31, false, 0}, {2099, 12, 31, true, 4}, {2100, 1, 1, false, 0},
        {1994, 13, 1, false, 0},  {1994, 4, 31, false, 0}, {1994, 4, 0, false, 0},
    };
    for (const Case& c : cases) {
        // The month goes in DH and the day in DL, so 29 February is 021Dh.
        call(0x2B00, 0, c.year, static_cast<std::uint16_t>((c.month << 8) | c.day));
        EXPECT_EQ(state.reg8(0), c.valid ? 0 : 0xFF) << c.year << "-" << int(c.month) << "-" << int(c.day);
        if (!c.valid) continue;
        call(0x2A00);
        EXPECT_EQ(state.reg16(kECX), c.year);
        EXPECT_EQ(state.reg16(kEDX), (c.month << 8) | c.day);
        EXPECT_EQ(state.reg8(0), c.weekday) << c.year << "-" << int(c.month) << "-" << int(c.day);
    }
}

// Stores the 32-bit count at 0040:006C with the low word first, so 1800AFh becomes 00AFh there and
// 0018h at 006Eh.
void setBiosTicks(Memory& memory, std::uint32_t ticks) {
    memory.write16(0x40, 0x6C, static_cast<std::uint16_t>(ticks));
    memory.write16(0x40, 0x6E, static_cast<std::uint16_t>(ticks >> 16));
}

TEST_F(Kernel, TimeIsTheBiosTickCount) {
    struct Case {
        std::uint32_t ticks;
        std::uint16_t cx, dx;  // hours:minutes, seconds:hundredths
    };
    // Each register packs two numbers: 0B3Bh is 11 and 59, and 3710h is 55 and 16.
    const Case cases[] = {
        {0, 0x0000, 0x0000},
        {786432, 0x0B3B, 0x3710},    // 11:59:55.16, at 18.2 ticks a second
        {0x1800AF, 0x173B, 0x3B5E},  // the last tick of the day: 23:59:59.94
    };
    for (const Case& c : cases) {
        setBiosTicks(memory(), c.ticks);
        call(0x2C00);
        EXPECT_EQ(state.reg16(kECX), c.cx) << c.ticks;
        EXPECT_EQ(state.reg16(kEDX), c.dx) << c.ticks;
    }
}

TEST_F(Kernel, SetTimeTakesValidTimesOnlyAndSetsTheTicks) {
    // CX is hour and minute, DX second and hundredths. Each of the first four calls has one field
    // just past its range, or at 24 for the hour, and the others valid, so each limit is tested
    // alone.
    EXPECT_EQ(call(0x2D00, 0, 0x1817, 0).reg8(0), 0xFF) << "hour 24";
    EXPECT_EQ(call(0x2D00, 0, 0x0A3C, 0).reg8(0), 0xFF) << "minute 60";
    EXPECT_EQ(call(0x2D00, 0, 0x0A00, 0x3C00).reg8(0), 0xFF) << "second 60";
    EXPECT_EQ(call(0x2D00, 0, 0x0A00, 0x0064).reg8(0), 0xFF) << "hundredths 100";
    EXPECT_EQ(call(0x2D00, 0, 0x172A, 0x1E00).reg8(0), 0) << "23:42:30.00";
    EXPECT_EQ(memory().read16(0x40, 0x6E), 0x0017) << "the BIOS count holds the time";
    call(0x2C00);
    EXPECT_EQ(state.reg16(kECX), 0x172A);
    // A tick is about 5.5 hundredths, so the time set rarely falls on one. Rounding down would
    // read back as second 29, so the count is rounded up; the hundredths may differ and are not
    // compared.
    EXPECT_EQ(state.reg8(6), 30) << "read back from its tick: never before the time set";
}

TEST_F(Kernel, AMidnightTheTimerPassedMovesTheDateOnOnce) {
    // The byte at 0040:0070 is the BIOS's mark that midnight has passed. The first date call adds
    // a day and clears it; if it stayed set, the second call would add another and give 3 June.
    memory().write8(0x40, 0x70, 1);
    call(0x2A00);
    EXPECT_EQ(state.reg16(kEDX), 0x0602) << "2 June";
    EXPECT_EQ(memory().read8(0x40, 0x70), 0) << "DOS took the flag";
    call(0x2A00);
    EXPECT_EQ(state.reg16(kEDX), 0x0602);
}

}  // namespace
