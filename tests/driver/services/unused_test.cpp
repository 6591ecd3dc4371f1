// The services that no program calls: each is accepted without effect on the
// screen or the driver, and answers only where it is documented to (0x0C
// reads a pixel back, 0x0E answers zeros).
#include <gtest/gtest.h>

#include <vector>

#include "client/kvis_client.h"
#include "driver/driver.h"
#include "machine/machine.h"
#include "support/in_process.h"

namespace {

using namespace kvis;

// Installs the driver on a headless machine but sets no graphics mode. Tests that draw call
// switchTo afterwards, and PixelReadBackOutside uses the gap to read a pixel before any switch.
void bootWithDriver() {
    machine::Settings settings;
    settings.display = machine::DisplayKind::Headless;
    settings.clock = machine::ClockKind::Steady;
    settings.home = KVIS_SOURCE_DIR "/data";
    driver::install(testing_support::keepMachine(machine::boot(settings)));
}

// Checks only the low byte of kvStatus. The ASSERT leaves this helper alone, so after a failed
// switch the calling test still runs on.
void switchTo(std::int16_t mode) {
    kvSetMode(mode, 0);
    ASSERT_EQ(kvStatus & 0xFF, 0) << "mode " << mode;
}

// Slots count from 1 and are 16 bits, low byte first: slot 1 is bytes 1 and 2, slot 3 is bytes 5
// and 6. Byte 0 belongs to no slot, and k = 0 would read before the record. An 8-byte record holds
// slots up to 3.
std::uint16_t slot(const std::uint8_t* record, int k) {
    return static_cast<std::uint16_t>(record[2 * k - 1] | (record[2 * k] << 8));
}

// Copies the pixels out, so a picture taken earlier stays as it was while the services run.
std::vector<std::uint32_t> screen() {
    const machine::Video& video = kvis::kvMachine().video();
    const auto* p = video.pixels();
    return {p, p + static_cast<std::size_t>(video.width()) * static_cast<std::size_t>(video.height())};
}

class PixelReadBack : public ::testing::TestWithParam<std::int16_t> {};

TEST_P(PixelReadBack, GivesTheColourNumberEachPixelWasDrawnWith) {
    bootWithDriver();
    // Every mode is entered from mode 0, so for parameter 0 the next switch repeats the mode
    // already set.
    kvSetMode(0, 0);
    switchTo(GetParam());
    // The colour doubles as the x position, so a read of the wrong column gives the wrong number.
    // All sixteen are drawn before the first is read.
    for (std::int16_t colour = 0; colour < 16; ++colour) kvPutPixel(colour, 7, colour, -1);
    for (std::int16_t colour = 0; colour < 16; ++colour) {
        std::uint8_t record[8] = {};
        kvService0C(colour, 7, record);
        EXPECT_EQ(slot(record, 1), colour) << "mode " << GetParam();
        // Slot 2 holds 0xFFFF for a pixel on the screen as well as off it, so only slot 1 tells
        // the two apart.
        EXPECT_EQ(slot(record, 2), 0xFFFF);
    }
}

// A 16-colour, a 256-colour, a 64k-colour and a 16M-colour mode.
INSTANTIATE_TEST_SUITE_P(Modes, PixelReadBack, ::testing::Values(0, 2, 12, 7));

TEST(PixelReadBackOutside, NoPixelOffTheScreenOrBeforeTheFirstModeSwitch) {
    bootWithDriver();
    std::uint8_t record[8] = {};
    kvService0C(0, 0, record);
    EXPECT_EQ(slot(record, 1), 0xFFFF) << "no graphics mode yet";
    switchTo(0);
    // Mode 0 is 640 x 480, so x 640 and y 480 are the first positions beyond the edges. The last
    // pair takes the extremes of a 16-bit coordinate.
    const std::int16_t outside[][2] = {{-1, 0}, {0, -1}, {640, 0}, {0, 480}, {-32768, 32767}};
    for (const auto& point : outside) {
        kvService0C(point[0], point[1], record);
        EXPECT_EQ(slot(record, 1), 0xFFFF) << point[0] << ", " << point[1];
        EXPECT_EQ(slot(record, 2), 0xFFFF);
    }
}

TEST(UnusedServices, LeaveTheScreenAndEveryFieldAsTheyWere) {
    bootWithDriver();
    switchTo(0);
    kvBox(10, 10, 100, 100, 4, -1, 1, 0);
    const std::vector<std::uint32_t> before = screen();
    const std::uint8_t numbers[] = {0x00, 0x01, 0x0D, 0x11, 0x15, 0x17, 0x18, 0x19, 0x1C,
                                    0x1E, 0x1F, 0x28, 0x33, 0x34, 0x46, 0x47, 0x80, 0xFF};
    static const char kText[] = "text";
    for (std::uint8_t number : numbers) {
        machine::Registers regs;
        // The service number goes into the high byte and a filler into the low one: 0x0D gives
        // 0x0D5A.
        regs.ax = static_cast<std::uint16_t>(number << 8 | 0x5A);
        regs.bx = 20;
        regs.cx = 30;
        regs.dx = 0x0304;
        regs.si = 5;
        regs.di = 60;
        regs.es = 0xFFFF;
        regs.ds = 0x1234;
        regs.bp = 0;
        regs.textEsSi = kText;
        regs.textDsDi = kText;
        regs.set = 0x0FFF;
        // Taken before the call, because the service answers by changing regs itself.
        const machine::Registers sent = regs;
        kvis::kvMachine().interrupt(machine::kDriverVector, regs);
        SCOPED_TRACE(number);
        EXPECT_EQ(regs.ax, sent.ax);
        EXPECT_EQ(regs.bx, sent.bx);
        EXPECT_EQ(regs.cx, sent.cx);
        EXPECT_EQ(regs.dx, sent.dx);
        EXPECT_EQ(regs.si, sent.si);
        EXPECT_EQ(regs.di, sent.di);
        EXPECT_EQ(regs.es, sent.es);
        EXPECT_EQ(regs.ds, sent.ds);
        EXPECT_EQ(regs.bp, sent.bp);
    }
    // Through the client too, with the function number 0 of selectors
    // outside their tables.
    kvService0D(1, 2, 3, 4);
    kvService11(1, 2, 300, 400, 5, -1);
    kvService15(1, 2, 3, 4, 1, "a", 9, "b");
    kvService17(1, 2, 3, "a");
    kvService18(1, 2, 3, 4, 0, "a", "b");
    kvService19(1, 2, 3, 4, "a");
    kvService1C(1, 2, 3, 4, 0, "a");
    kvService1E(1, 2, 3, 4, 5, 6);
    kvService1F(1, 2, 3, 4, "a");
    kvService28("a");
    kvService33(1);
    kvService34(1, 2, 3);
    kvService46();
    // Other calls here pass 1 where this one passes 6. With 6 nothing may appear, although the
    // corners span the whole screen.
    kvBox(0, 0, 640, 480, 15, -1, 6, 0);
    kvListBox(0, 0, 5, 3, 3, 4, 0, 0, 0, "a,b,");
    EXPECT_TRUE(screen() == before) << "an unused service drew on the screen";
}

TEST(UnusedServices, Service0EAnswersZerosAndTheDriverCarriesOn) {
    bootWithDriver();
    switchTo(0);
    // Filled with a non-zero pattern, so the zeros in bytes 1 to 6 must come from the service,
    // while bytes 0 and 7 show that it writes nothing outside the three slots.
    std::uint8_t record[8] = {0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5};
    kvService0E(1, record);
    EXPECT_EQ(slot(record, 1), 0);
    EXPECT_EQ(slot(record, 2), 0);
    EXPECT_EQ(slot(record, 3), 0);
    EXPECT_EQ(record[0], 0xA5);
    EXPECT_EQ(record[7], 0xA5);
    // The services in use still work afterwards.
    kvPutPixel(3, 3, 9, -1);
    kvService0C(3, 3, record);
    EXPECT_EQ(slot(record, 1), 9);
}

}  // namespace
