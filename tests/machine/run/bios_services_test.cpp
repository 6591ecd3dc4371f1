// The BIOS at the register level: each service on a caller's registers, over
// the machine's text screen, clock, keyboard and mouse.
#include "machine/run/bios_services.h"

#include <gtest/gtest.h>

#include "support/in_process.h"

namespace {

using namespace machine;
using testing_support::textAttribute;
using testing_support::textRow;

// AH, the high byte, picks the service and AL carries its argument, so 0x0941 is service 09h with
// 'A'. Other registers a service reads are set by the test itself. The byte registers used below
// go by the processor's numbering: 0 is AL, 1 CL, 4 AH, 5 CH, 6 DH and 7 BH.
CpuState withAx(std::uint16_t ax) {
    CpuState s;
    s.setReg16(kEAX, ax);
    return s;
}

class Bios : public ::testing::Test {
protected:
    void SetUp() override { boot(testing_support::headlessSettings()); }
    // A test may boot a second time with other settings. The services are then rebuilt over the
    // new machine's parts, so that machine_ and bios_ speak of the same machine.
    void boot(Settings s) {
        machine_ = &testing_support::bootHeadless(std::move(s), false);
        bios_ = std::make_unique<BiosServices>(machine_->runParts());
    }
    // Points at the machine that bootHeadless hands out by reference; the fixture does not own it.
    Machine* machine_ = nullptr;
    std::unique_ptr<BiosServices> bios_;
};

TEST_F(Bios, CursorSetIsCursorRead) {
    struct Case {
        std::uint8_t page, row, column;
    };
    // Row 24, column 79 is the last cell of the 80 by 25 screen and travels as DX = 184Fh, row in
    // DH and column in DL.
    for (const Case& c : {Case{0, 0, 0}, Case{0, 24, 79}, Case{3, 10, 5}}) {
        CpuState set = withAx(0x0200);
        set.setReg8(7, c.page);
        set.setReg16(kEDX, static_cast<std::uint16_t>((c.row << 8) | c.column));
        bios_->int10(set);
        CpuState read = withAx(0x0300);
        read.setReg8(7, c.page);
        bios_->int10(read);
        EXPECT_EQ(read.reg16(kEDX), (c.row << 8) | c.column) << "page " << int(c.page);
        EXPECT_EQ(read.reg16(kECX), 0x0607);
    }
}

TEST_F(Bios, VideoStateIsTheColourTextMode) {
    CpuState s = withAx(0x0F00);
    // BH starts at 5 so that the 0 found afterwards can only have been written by the service.
    s.setReg8(7, 5);
    bios_->int10(s);
    EXPECT_EQ(s.reg16(kEAX), 0x5003) << "80 columns, mode 3";
    EXPECT_EQ(s.reg8(7), 0) << "page 0";
}

TEST_F(Bios, WriteCharacterTeletypeAndReadBack) {
    CpuState put = withAx(0x0941);  // 'A' x 3 in attribute 1Eh at 0,0
    put.setReg16(kEBX, 0x001E);
    put.setReg16(kECX, 3);
    bios_->int10(put);
    // textRow and textAttribute count from 1, so this is the BIOS's row 0.
    EXPECT_EQ(textRow(1), "AAA");
    EXPECT_EQ(textAttribute(1, 3), 0x1E);
    EXPECT_EQ(textAttribute(1, 4), 0x07);
    // Service 09h left the cursor at 0,0, so "hi" covers the first two of the three A's and the
    // third stays. The carriage return and line feed lead to the next row, where the backspace
    // puts the cursor on the 'k' and 'K' replaces it.
    for (char c : std::string("hi\r\nok\bK")) {
        CpuState t = withAx(static_cast<std::uint16_t>(0x0E00 | static_cast<std::uint8_t>(c)));
        bios_->int10(t);
    }
    EXPECT_EQ(textRow(1), "hiA");
    EXPECT_EQ(textRow(2), "oK") << "backspace moved the cursor back";
    CpuState read = withAx(0x0800);
    bios_->int10(read);
    EXPECT_EQ(read.reg16(kEAX), 0x0720) << "the blank under the cursor";
}

TEST_F(Bios, ScrollUpAndDown) {
    // Puts '1', '2' and '3' at the start of rows 0 to 2. The cursor is set for each one because
    // service 09h does not move it.
    for (int row = 0; row < 3; ++row) {
        CpuState at = withAx(0x0200);
        at.setReg16(kEDX, static_cast<std::uint16_t>(row << 8));
        bios_->int10(at);
        CpuState put = withAx(static_cast<std::uint16_t>(0x0900 | ('1' + row)));
        put.setReg16(kEBX, 0x0007);
        put.setReg16(kECX, 1);
        bios_->int10(put);
    }
    CpuState down = withAx(0x0701);  // one line down in rows 0-2, columns 0-79
    // BH is the attribute for the line that comes in blank, which is why 17h is expected in the
    // top row. The '3' is pushed out of the window and lost.
    down.setReg16(kEBX, 0x1700);
    down.setReg16(kECX, 0x0000);
    down.setReg16(kEDX, 0x024F);
    bios_->int10(down);
    EXPECT_EQ(textRow(1), "");
    EXPECT_EQ(textAttribute(1, 1), 0x17);
    EXPECT_EQ(textRow(2), "1");
    EXPECT_EQ(textRow(3), "2");
    // Two lines up from blank, '1', '2' leaves '2' on top and blanks below it; the '3' does not
    // come back.
    CpuState up = withAx(0x0602);
    up.setReg16(kEBX, 0x0700);
    up.setReg16(kECX, 0x0000);
    up.setReg16(kEDX, 0x024F);
    bios_->int10(up);
    EXPECT_EQ(textRow(1), "2");
    EXPECT_EQ(textRow(2), "");
}

TEST_F(Bios, TheTickCountIsTheBiosDataAreas) {
    CpuState set = withAx(0x0100);
    set.setReg16(kECX, 0x0012);
    set.setReg16(kEDX, 0x3456);
    bios_->int1A(set);
    EXPECT_EQ(machine_->memory().read16(0x40, 0x6C), 0x3456);
    EXPECT_EQ(machine_->memory().read16(0x40, 0x6E), 0x0012);
    // The midnight flag is raised by hand in the data area. The first read reports it in AL and
    // clears it, so the second must find 0.
    machine_->memory().write8(0x40, 0x70, 1);
    CpuState read = withAx(0x0000);
    bios_->int1A(read);
    EXPECT_EQ(read.reg16(kECX), 0x0012);
    EXPECT_EQ(read.reg16(kEDX), 0x3456);
    EXPECT_EQ(read.reg8(0), 1) << "midnight passed";
    CpuState again = withAx(0x0000);
    bios_->int1A(again);
    EXPECT_EQ(again.reg8(0), 0) << "the flag is cleared by the read";
    CpuState time = withAx(0x0200);
    machine_->memory().write16(0x40, 0x6C, 0x0100);  // 0C0100h ticks: 43209.9 s, 12:00:09
    machine_->memory().write16(0x40, 0x6E, 0x000C);
    bios_->int1A(time);
    // The time comes back in BCD, hours in CH, minutes in CL and seconds in DH, so twelve o'clock
    // reads 12h and not 0Ch.
    EXPECT_EQ(time.reg8(5), 0x12);
    EXPECT_EQ(time.reg8(1), 0x00);
    EXPECT_EQ(time.reg8(6), 0x09);
    EXPECT_FALSE(time.flag(kFlagCF));
}

TEST_F(Bios, KeyboardLooksAndReads) {
    CpuState none = withAx(0x0100);
    bios_->int16(none);
    EXPECT_TRUE(none.flag(kFlagZF)) << "no key";
    // The key is scan code 1Ch with character 0Dh, which the services return as AH and AL. Service
    // 01h only looks, and service 00h takes the key out of the queue.
    machine_->input().pushKey({0x1C, 0x0D, 0});
    CpuState look = withAx(0x0100);
    bios_->int16(look);
    EXPECT_FALSE(look.flag(kFlagZF));
    EXPECT_EQ(look.reg16(kEAX), 0x1C0D);
    EXPECT_TRUE(machine_->input().hasKey()) << "a look leaves the key";
    CpuState read = withAx(0x0000);
    bios_->int16(read);
    EXPECT_EQ(read.reg16(kEAX), 0x1C0D);
    EXPECT_FALSE(machine_->input().hasKey());
}

// Without a window or a script no key can ever come, so the wait has to end the run with code 2
// instead of hanging. The exit arrives here as a ProgramExit exception, and FAIL is reached only
// if the service returns.
TEST_F(Bios, AWaitForAKeyWithNoScriptEndsTheRun) {
    CpuState read = withAx(0x1000);
    try {
        bios_->int16(read);
        FAIL() << "the wait returned with no key";
    } catch (const testing_support::ProgramExit& exit) {
        EXPECT_EQ(exit.code, 2);
    }
}

TEST_F(Bios, MousePresenceFollowsTheSetting) {
    for (const bool present : {true, false}) {
        Settings s = testing_support::headlessSettings();
        s.mousePresent = present;
        boot(s);
        CpuState reset = withAx(0x0000);
        bios_->int33(reset);
        EXPECT_EQ(reset.reg16(kEAX), present ? 0xFFFF : 0x0000);
        if (present) {
            // BX is the number of buttons, checked only when the reset has reported a mouse.
            EXPECT_EQ(reset.reg16(kEBX), 2);
        }
    }
}

TEST_F(Bios, MousePositionRangeAndMotion) {
    CpuState reset = withAx(0x0000);
    bios_->int33(reset);
    CpuState place = withAx(0x0004);
    place.setReg16(kECX, 100);
    place.setReg16(kEDX, 50);
    bios_->int33(place);
    machine_->input().pushClick(130, 40);
    machine_->input().next();  // the move; the button still down
    machine_->input().next();
    CpuState where = withAx(0x0003);
    bios_->int33(where);
    EXPECT_EQ(where.reg16(kECX), 130);
    EXPECT_EQ(where.reg16(kEDX), 40);
    EXPECT_EQ(where.reg16(kEBX), 1) << "the left button is down";
    // The motion expected is 130 and 40, not the 30 and -10 from where service 04h put the
    // pointer: placing it does not count as a starting point. The counts are signed, hence the
    // casts.
    CpuState motion = withAx(0x000B);
    bios_->int33(motion);
    EXPECT_EQ(static_cast<std::int16_t>(motion.reg16(kECX)), 130);
    EXPECT_EQ(static_cast<std::int16_t>(motion.reg16(kEDX)), 40);
    // The limits are put in order, so 200 and 150 mean 150 to 200 and the pointer at 130 is
    // brought up to 150. Vertically, 40 is brought down to the new limit of 30.
    CpuState rangeX = withAx(0x0007);
    rangeX.setReg16(kECX, 200);
    rangeX.setReg16(kEDX, 150);  // given the wrong way round
    bios_->int33(rangeX);
    CpuState rangeY = withAx(0x0008);
    rangeY.setReg16(kECX, 0);
    rangeY.setReg16(kEDX, 30);
    bios_->int33(rangeY);
    CpuState clamped = withAx(0x0003);
    bios_->int33(clamped);
    EXPECT_EQ(clamped.reg16(kECX), 150);
    EXPECT_EQ(clamped.reg16(kEDX), 30);
}

TEST_F(Bios, AReadFromTheEmptyFloppyFailsWithACarry) {
    // One sector from cylinder 0, head 0, sector 1 of drive 0, into the buffer at ES:BX. The test
    // asks only for some error code in AH, not a particular one.
    CpuState read = withAx(0x0201);
    read.setReg16(kECX, 0x0001);
    read.setReg16(kEDX, 0x0000);
    read.sreg[kES] = 0x2000;
    bios_->int13(read);
    EXPECT_TRUE(read.flag(kFlagCF));
    EXPECT_NE(read.reg8(4), 0);
    CpuState reset = withAx(0x0000);
    // Carry is set beforehand to show that a successful reset clears it.
    reset.setFlag(kFlagCF, true);
    bios_->int13(reset);
    EXPECT_FALSE(reset.flag(kFlagCF));
    EXPECT_EQ(reset.reg8(4), 0);
}

}  // namespace
