// The start-up sequence: the presence test, the status rules of the first
// mode switch, and what the failure exits leave on the text screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/shell.h"
#include "support/in_process.h"

namespace {

using testing_support::bootHeadless;
using testing_support::headlessSettings;
using testing_support::ProgramExit;
using testing_support::textRow;

// A stand-in driver: answers the mode switch with a chosen status word and
// records the function numbers it was sent.
struct FakeDriver {
    // Returned whole in AX, so a case can also set the high byte.
    std::uint16_t status = 0;
    std::vector<std::uint8_t> functions;

    // Static because the machine is given a plain function, with the object passed back through
    // `self`. Each call is recorded before it is looked at, so functions without an answer here
    // still show up in the order check.
    static void entry(void* self, machine::Registers& regs) {
        auto& d = *static_cast<FakeDriver*>(self);
        d.functions.push_back(regs.ah());
        if (regs.ah() == 0x0A) {
            regs.ax = d.status;
            regs.cx = 640;
            regs.dx = 480;
        }
    }
    // Registers the entry point at 0900:0000 and then aims the driver's interrupt vector at it,
    // which is what makes start-up find a driver. The machine must already be booted, and it keeps
    // a raw pointer to this object, so the object has to outlive the driver calls.
    void install() {
        kvis::kvMachine().registerEntryPoint(0x0900, 0, entry, this);
        kvis::kvMachine().dos().setInterruptVector(machine::kDriverVector, {0x0900, 0});
    }
};

struct StartupOutcome {
    bool exited = false;
    // Stays 0 when start-up returns normally, and the failure exits give 0 too, so only `exited`
    // tells the two apart.
    int exitCode = 0;
    std::string terminal;
};

// Needs bootHeadless first, since that installs the handler that throws ProgramExit. Catching it
// here lets both outcomes reach the end of the output capture.
StartupOutcome runStartup() {
    StartupOutcome outcome;
    testing::internal::CaptureStdout();
    try {
        shell::shellStartup(shell::kReserveDrawdemo);
    } catch (const ProgramExit& e) {
        outcome.exited = true;
        outcome.exitCode = e.code;
    }
    outcome.terminal = testing::internal::GetCapturedStdout();
    return outcome;
}

struct StatusCase {
    std::uint16_t status;
    const char* message;  // null: start-up goes on
};

void PrintTo(const StatusCase& c, std::ostream* os) {
    *os << "status word " << c.status;
}

class StartupStatus : public ::testing::TestWithParam<StatusCase> {};

// Only the low byte counts: 1, 2 and 3 end the program, anything else is success.
TEST_P(StartupStatus, LowByteDecides) {
    const auto& c = GetParam();
    // Booted without the real driver, so that the fake's vector is the one in use.
    bootHeadless(headlessSettings(), false);
    FakeDriver fake;
    fake.status = c.status;
    fake.install();
    const auto outcome = runStartup();
    if (c.message) {
        EXPECT_TRUE(outcome.exited);
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.terminal, std::string(c.message) + "\n");
        // The message has to be on the emulated text screen as well as on the terminal.
        EXPECT_EQ(textRow(1), c.message);
        // Nothing after the switch: no paint, no pointer.
        EXPECT_EQ(fake.functions, (std::vector<std::uint8_t>{0x2E, 0x0A}));
    } else {
        EXPECT_FALSE(outcome.exited);
        EXPECT_EQ(outcome.terminal, "");
        // The full order on success: hide the pointer, switch the mode, paint the box, move the
        // pointer, show it.
        EXPECT_EQ(fake.functions, (std::vector<std::uint8_t>{0x2E, 0x0A, 0x10, 0x2F, 0x2D}));
        EXPECT_EQ(shell::screenWidth, 640);
        EXPECT_EQ(shell::screenHeight, 480);
    }
}

// The high bytes are there to be ignored: 0x0A01 has low byte 1 and fails like 0x0001, while
// 0x0A00 has low byte 0 and succeeds. 0x0004 and 0x00FF show that a low byte other than 1, 2 or 3
// is no failure.
INSTANTIATE_TEST_SUITE_P(StatusWords, StartupStatus,
                         ::testing::Values(StatusCase{0x0000, nullptr}, StatusCase{0x0A00, nullptr},
                                           StatusCase{0x0004, nullptr}, StatusCase{0x00FF, nullptr},
                                           StatusCase{0x0001, "Standard VGA videomode could not be set"},
                                           StatusCase{0x0A01, "Standard VGA videomode could not be set"},
                                           StatusCase{0x0002, "Mouse driver not found"},
                                           StatusCase{0xFF02, "Mouse driver not found"},
                                           StatusCase{0x0003, "Cursor.f16 file not found"}),
                         [](const ::testing::TestParamInfo<StatusCase>& p) {
                             // Written in decimal, so 0x0A01 appears as Status2561.
                             return "Status" + std::to_string(p.param.status);
                         });

TEST(Startup, AnyVectorButZeroCountsAsInstalled) {
    bootHeadless(headlessSettings(), false);
    EXPECT_EQ(shell::driverInstalled(), 0);
    // A segment alone, an offset alone and both together. The test puts no driver code at these
    // addresses, so the vector's value is what decides.
    for (machine::dos::FarPointer v : {machine::dos::FarPointer{0x1234, 0}, machine::dos::FarPointer{0, 1},
                                       machine::dos::FarPointer{0xFFFF, 0xFFFF}}) {
        kvis::kvMachine().dos().setInterruptVector(machine::kDriverVector, v);
        EXPECT_EQ(shell::driverInstalled(), 1) << v.segment << ":" << v.offset;
    }
}

TEST(Startup, MissingDriverReportsAtTheCursorRowWithoutClearing) {
    auto settings = headlessSettings();
    settings.startRow = 10;
    bootHeadless(settings, false);
    // Something already on the screen stays.
    kvis::kvMachine().memory().write8(machine::kColourTextSegment, 0, 'Z');
    const auto outcome = runStartup();
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.terminal, "K_VIS not installed\n");
    EXPECT_EQ(textRow(10), "K_VIS not installed");
    EXPECT_EQ(textRow(1), "Z");
    // BIOS rows count from 0 and textRow's from 1, so row 10 here is the line just below the
    // message.
    EXPECT_EQ(kvis::kvMachine().bios().readCursor(0).row, 10);
    EXPECT_EQ(kvis::kvMachine().bios().readCursor(0).column, 0);
}

TEST(Startup, MissingDriverOnRow25ScrollsTheMessageUp) {
    auto settings = headlessSettings();
    settings.startRow = 25;
    bootHeadless(settings, false);
    const auto outcome = runStartup();
    EXPECT_EQ(outcome.terminal, "K_VIS not installed\n");
    EXPECT_EQ(textRow(24), "K_VIS not installed");
    // The line feed after the message on the last row scrolls the screen by one, leaving row 25
    // blank with the cursor on it.
    EXPECT_EQ(textRow(25), "");
    EXPECT_EQ(kvis::kvMachine().bios().readCursor(0).row, 24);
    EXPECT_EQ(kvis::kvMachine().bios().readCursor(0).column, 0);
}

TEST(Startup, MissingMouseClearsTheTextScreenFirst) {
    auto settings = headlessSettings();
    settings.mousePresent = false;
    settings.startRow = 7;
    bootHeadless(settings, true);
    // A text row takes 80 cells of 2 bytes, so offset 160 * 5 is the first cell of row 6, which is
    // checked below.
    kvis::kvMachine().memory().write8(machine::kColourTextSegment, 160 * 5, 'Q');
    const auto outcome = runStartup();
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.terminal, "Mouse driver not found\n");
    EXPECT_EQ(textRow(1), "Mouse driver not found");
    EXPECT_EQ(textRow(6), "") << "the screen was cleared";
    // Clearing must also reset the attribute, to 7, light grey on black.
    EXPECT_EQ(testing_support::textAttribute(6, 1), 7);
    EXPECT_EQ(kvis::kvMachine().bios().readCursor(0).row, 1);
    EXPECT_FALSE(kvis::kvMachine().video().graphics()) << "the driver stayed in text mode";
}

TEST(Startup, MemoryBlockKeepsTheProgramAndTheReserve) {
    bootHeadless(headlessSettings(), true);
    runStartup();
    const auto image = kvis::kvMachine().dos().programImage();
    // The sizes are in 16-byte paragraphs. The block runs from the code segment to the end of the
    // stack, plus the reserve passed to shellStartup, so it is read after start-up has run.
    EXPECT_EQ(image.blockParagraphs, image.stackEnd - image.codeSegment + shell::kReserveDrawdemo);
}

}  // namespace
