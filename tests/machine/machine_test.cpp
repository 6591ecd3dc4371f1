// The machine a run is: a second boot in the same process starts as clean as
// the first, two machines alive at once share nothing, and the up-time
// counts from the machine's own start.
#include "machine/machine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "machine/pc/clock.h"
#include "support/in_process.h"
#include "support/run_program.h"
#include "support/temp_tree.h"

namespace {

using testing_support::bootHeadless;
using testing_support::headlessSettings;

struct ResidentProbe : machine::ResidentCode {
    explicit ResidentProbe(bool& goneFlag) : gone(goneFlag) {}
    ~ResidentProbe() override { gone = true; }
    bool& gone;
};

TEST(MachineBoot, ASecondBootStartsClean) {
    machine::Machine& first = bootHeadless(headlessSettings(), false);
    bool firstResidentGone = false;
    first.keepResident(std::make_unique<ResidentProbe>(firstResidentGone));
    const machine::dos::ProgramImage fresh = first.dos().programImage();
    ASSERT_TRUE(first.dos().resizeMemoryBlock(fresh.pspSegment, 0x2000));
    ASSERT_EQ(first.dos().programImage().blockParagraphs, 0x2000);
    EXPECT_FALSE(first.dos().inputStatus());  // one poll that found nothing
    for (int i = 0; i < 5; ++i) (void)first.uptimeMs();

    machine::Machine& second = bootHeadless(headlessSettings(), false);
    EXPECT_TRUE(firstResidentGone);
    EXPECT_EQ(second.dos().programImage().blockParagraphs, fresh.blockParagraphs);
    // The first poll of a run is never a polling loop: a run without a
    // script would end here with "no user input" if the last run's poll
    // were remembered.
    EXPECT_FALSE(second.dos().inputStatus());
    EXPECT_EQ(second.uptimeMs(), 0);
}

// A program that polls the keyboard with no script and no window to take
// keys from ends at once, with a line that says why for the kind of run:
// headless, or a window run waiting on the text screen (the window is
// closed there).
TEST(MachineWaitWithoutInput, EndsWithTheReasonOfItsKindOfRun) {
    struct Case {
        machine::DisplayKind display;
        const char* says;
    };
    const Case cases[] = {
        {machine::DisplayKind::Headless, "a run without a window needs a script (KVIS_SCRIPT)"},
        {machine::DisplayKind::Window, "waits for a key on the text screen, where the window is closed"},
    };
    for (const Case& c : cases) {
        machine::Settings settings = headlessSettings();
        settings.display = c.display;
        machine::Machine& pc = bootHeadless(settings, false);
        testing::internal::CaptureStderr();
        int code = -1;
        try {
            while (!pc.dos().inputStatus()) {
            }
        } catch (const testing_support::ProgramExit& exit) {
            code = exit.code;
        }
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, 2) << c.says;
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
    }
}

// Two machines alive at once in one process: what one program does on its
// machine (memory, vectors, the BIOS cursor, drives, the keyboard, the
// driver's video mode, the clock) leaves the other exactly as it was.
TEST(MachineIsolation, TwoMachinesAliveAtOnceShareNoState) {
    machine::setTerminateHandler([](int code) { throw testing_support::ProgramExit{code}; });
    kvis_test::TempTree diskOne, diskTwo;
    diskOne.directory("GAMES");
    diskTwo.directory("WORK");
    machine::Settings one = headlessSettings(), two = headlessSettings();
    one.drives = {{'C', diskOne.path()}, {'D', diskOne.path()}};
    two.drives = {{'C', diskTwo.path()}};
    const std::unique_ptr<machine::Machine> a = machine::boot(one);
    const std::unique_ptr<machine::Machine> b = machine::boot(two);
    driver::install(*a);
    driver::install(*b);

    a->memory().write8(0x2000, 0x10, 0x5A);
    a->dos().setInterruptVector(0x60, {0x1234, 0x5678});
    a->bios().setCursor(0, 7, 9);
    ASSERT_EQ(a->dos().changeDirectory("GAMES"), 0);
    a->dos().selectDisk(3);
    a->input().pushKey({machine::kScanSpace, ' ', 0});
    for (int i = 0; i < 4; ++i) (void)a->uptimeMs();
    kvis::kvUseMachine(*a);
    kvis::kvUseDataSegment(a->dos().programImage().dataSegment);
    kvis::kvSetMode(0, 0);
    ASSERT_EQ(kvis::kvStatus & 0xFF, 0) << "standard VGA on the first machine";

    EXPECT_EQ(b->memory().read8(0x2000, 0x10), 0);
    const machine::dos::FarPointer vector = b->dos().getInterruptVector(0x60);
    EXPECT_EQ(vector.segment, 0);
    EXPECT_EQ(vector.offset, 0);
    EXPECT_EQ(b->bios().readCursor(0).row, 0);
    EXPECT_EQ(b->bios().readCursor(0).column, 0);
    EXPECT_EQ(b->dos().currentDisk(), 2);
    char directory[64] = {};
    ASSERT_EQ(b->dos().getCurrentDirectory(0, directory), 0);
    EXPECT_STREQ(directory, "");
    EXPECT_FALSE(b->input().hasKey());
    EXPECT_FALSE(b->video().graphics());
    EXPECT_EQ(b->driverRequests(), 0u);
    EXPECT_EQ(b->uptimeMs(), 0);

    // And the other way round: the second machine's requests reach its own
    // driver and screen only.
    kvis::kvUseMachine(*b);
    kvis::kvSetMode(-1, 0);
    EXPECT_TRUE(a->video().graphics()) << "the first machine stays in standard VGA";
    EXPECT_EQ(a->driverRequests(), 1u);
    EXPECT_EQ(a->dos().currentDisk(), 3);
    EXPECT_TRUE(a->input().hasKey());
    // The client library must not be left on a machine about to go.
    bootHeadless(headlessSettings(), false);
}

TEST(MachineUptime, SteadyReadsAdvanceByAFixedStepFromZero) {
    for (int boot = 0; boot < 2; ++boot) {
        machine::Machine& pc = bootHeadless(headlessSettings(), false);
        for (int read = 0; read < 3; ++read)
            EXPECT_EQ(pc.uptimeMs(), read * machine::Clock::kSteadyMsPerUptimeRead) << "boot " << boot;
    }
}

TEST(MachineUptime, RealUptimeCountsFromTheMachinesStart) {
    machine::Settings real = headlessSettings();
    real.clock = machine::ClockKind::Real;
    machine::Machine& first = bootHeadless(real, false);
    const std::int64_t firstStart = first.uptimeMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    EXPECT_GE(first.uptimeMs() - firstStart, 80);
    machine::Machine& second = bootHeadless(real, false);
    EXPECT_LT(second.uptimeMs(), 80);
}

// While the user holds the button the real up-time steps per read, as a
// steady replay's does, from where it stood; afterwards it never goes back.
TEST(MachineUptime, ARealUptimeStepsPerReadWhileToldAndThenFollowsTheHostAgain) {
    machine::Clock clock(machine::ClockKind::Real);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    clock.stepUptime(true);
    const std::int64_t first = clock.uptimeMs();
    EXPECT_GE(first, 30);
    constexpr std::int64_t step = machine::Clock::kSteadyMsPerUptimeRead;
    for (std::int64_t read = 1; read <= 30; ++read) ASSERT_EQ(clock.uptimeMs(), first + read * step);
    EXPECT_EQ(clock.peekUptimeMs(), first + 31 * step);
    EXPECT_GT(clock.uptimeLeadMs(), 0);  // 300 ms in a moment: ahead of the host
    clock.stepUptime(false);
    EXPECT_EQ(clock.uptimeLeadMs(), 0);
    EXPECT_GE(clock.uptimeMs(), first + 30 * step);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_GE(clock.uptimeMs(), first + 400);
    // Stepping again starts where the up-time stands.
    const std::int64_t now = clock.uptimeMs();
    clock.stepUptime(true);
    EXPECT_GE(clock.uptimeMs(), now);
}

}  // namespace

namespace {

// Played back, a `wait` holds every later action back, keys too, until the
// machine's up-time has passed it: steady, each wait for the user is 10 ms.
TEST(MachineScriptWait, KeysAfterAWaitArriveOnlyOnceItHasPassed) {
    const auto dir = testing_support::scratchDirectory("wait");
    for (const int ms : {0, 100, 1000}) {
        const auto script = testing_support::writeScript(
            dir, "wait.txt", "key a\nwait " + std::to_string(ms) + "\nkey b\nwait 0\nmove 1 2\n");
        auto settings = headlessSettings();
        settings.scriptFile = script.string();
        machine::Machine& pc = bootHeadless(settings, false);
        ASSERT_EQ(pc.input().readKey().value().ascii, 'a') << "typed ahead before the wait";
        int waits = 0;
        while (!pc.input().hasKey() && waits < 1000) {
            pc.waitForUser(machine::WaitKind::Event);
            ++waits;
        }
        ASSERT_TRUE(pc.input().hasKey()) << ms;
        EXPECT_EQ(pc.input().readKey().value().ascii, 'b');
        // One wait plays the `wait`; steady, every later one advances 10 ms.
        EXPECT_GE(waits, 1 + ms / 10) << ms;
        EXPECT_LE(waits, 3 + ms / 10) << ms;
    }
}

}  // namespace

namespace {

// The shift keys of a scripted press reach the program with the press, as
// an edit box needs them to extend its selection.
TEST(MachineScriptPointer, ShiftKeysOfAPressGoWithItsEvents) {
    const auto dir = testing_support::scratchDirectory("shift");
    const auto script =
        testing_support::writeScript(dir, "shift.txt", "click 1 2 SHIFT\ndown 3 4 CTRL\nup 5 6\n");
    auto settings = headlessSettings();
    settings.scriptFile = script.string();
    machine::Machine& pc = bootHeadless(settings, false);
    std::vector<std::string> seen;
    for (int wait = 0; wait < 3; ++wait) {
        pc.waitForUser(machine::WaitKind::Event);
        while (auto e = pc.input().next())
            seen.push_back(std::to_string(static_cast<int>(e->kind)) + "@" + std::to_string(e->x) + "," +
                           std::to_string(e->y) + "+" + std::to_string(e->key.modifiers));
    }
    using K = machine::InputEvent::Kind;
    auto event = [](K kind, int x, int y, int modifiers) {
        return std::to_string(static_cast<int>(kind)) + "@" + std::to_string(x) + "," + std::to_string(y) +
               "+" + std::to_string(modifiers);
    };
    EXPECT_EQ(seen,
              (std::vector<std::string>{
                  event(K::MouseMove, 1, 2, machine::kModShift),
                  event(K::MouseDown, 1, 2, machine::kModShift), event(K::MouseUp, 1, 2, machine::kModShift),
                  event(K::MouseMove, 3, 4, machine::kModCtrl), event(K::MouseDown, 3, 4, machine::kModCtrl),
                  event(K::MouseMove, 5, 6, 0), event(K::MouseUp, 5, 6, 0)}));
}

}  // namespace
