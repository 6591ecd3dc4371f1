// The machine's one code path with a display, run on an in-memory display:
// the frames a program's drawing and its waits give the display, the pumps
// that keep it answering, and the up-time while the user holds the button.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "client/kvis_client.h"
#include "machine/host/display/display_memory.h"
#include "machine/machine.h"
#include "machine/pc/clock.h"
#include "support/in_process.h"

namespace {

using testing_support::ProgramExit;

// A machine with the driver resident in standard VGA, showing on `screen`.
machine::Machine& bootOn(const std::shared_ptr<machine::MemoryScreen>& screen,
                         machine::ClockKind clock = machine::ClockKind::Steady) {
    // Turns the end of a program into an exception, so a test can check the exit code and the test
    // process lives on.
    machine::setTerminateHandler([](int code) { throw ProgramExit{code}; });
    machine::Settings settings = testing_support::headlessSettings();
    settings.clock = clock;
    machine::Machine& pc =
        testing_support::keepMachine(machine::boot(settings, machine::memoryDisplayOpener(screen)));
    // The driver has to be resident before the mode is set, because setting the mode is a request
    // to it. The mode set also shows a frame, so tests take their base count of frames after this
    // function returns.
    driver::install(pc);
    kvis::kvUseDataSegment(pc.dos().programImage().dataSegment);
    kvis::kvMouseOff();
    kvis::kvSetMode(0, 0);
    return pc;
}

// Only presses and releases name a button; a move leaves it at its default.
machine::InputEvent mouse(machine::InputEvent::Kind kind, int x, int y) {
    machine::InputEvent e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    if (kind == machine::InputEvent::Kind::MouseDown || kind == machine::InputEvent::Kind::MouseUp)
        e.button = machine::kButtonLeft;
    return e;
}

// Draws single pixels until `done` says so or a generous bound passes.
template <typename Done>
void drawUntil(Done done) {
    // Measured on the host's clock, not the machine's, so the bound holds whatever clock the
    // machine runs on. Reaching it is not a failure here: the caller checks its condition again
    // afterwards.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Goes along each row and then down: n = 641 is column 1 of row 1, and after 640 * 480 pixels
    // it starts again at the top. Pixel 0 is drawn first.
    for (int n = 0; !done() && std::chrono::steady_clock::now() < giveUp; ++n)
        kvis::kvPutPixel(static_cast<std::int16_t>(n % 640), static_cast<std::int16_t>(n / 640 % 480), 4, -1);
}

TEST(MachinePacing, AWaitForTheUserShowsWhatWasDrawn) {
    auto screen = std::make_shared<machine::MemoryScreen>();
    screen->userActs = true;
    machine::Machine& pc = bootOn(screen);
    // The low byte of the status is 0 when the mode set succeeded; the pixel checks below rely on
    // that mode.
    ASSERT_EQ(kvis::kvStatus & 0xFF, 0);
    const std::uint64_t afterModeSet = screen->framesShown;
    ASSERT_GE(afterModeSet, 1u) << "the new mode's screen is shown";
    kvis::kvBox(10, 10, 50, 50, 4, -1, 1, 0);
    EXPECT_EQ(screen->framesShown, afterModeSet)
        << "a display that takes no progress frames waits for a wait";

    // The wait needs something to return for: with a user who acts but has nothing pending, it
    // would end the run instead.
    screen->pending.push_back(mouse(machine::InputEvent::Kind::MouseMove, 300, 200));
    pc.waitForUser(machine::WaitKind::Event);
    EXPECT_EQ(screen->framesShown, afterModeSet + 1);
    ASSERT_EQ(screen->width, 640);
    ASSERT_EQ(screen->height, 480);
    const std::uint32_t red = pc.video().rgbOf(pc.video().colourValue(4));
    // The frame is stored row by row, so the index is row * width + column. Point (20, 20) lies
    // within the box from 10 to 50 and (100, 100) outside it. The mask drops the top byte, which
    // is not part of the colour.
    EXPECT_EQ(screen->lastFrame[20 * 640 + 20] & 0xFFFFFF, red);
    EXPECT_EQ(screen->lastFrame[100 * 640 + 100] & 0xFFFFFF, 0u);
    EXPECT_TRUE(pc.input().nextMouse().has_value()) << "the pumped event reached the input queue";
}

TEST(MachinePacing, ADrawingProgramFeedsProgressFramesToADisplayThatTakesThem) {
    auto screen = std::make_shared<machine::MemoryScreen>();
    screen->wantsFrames = true;
    bootOn(screen);
    const std::uint64_t afterModeSet = screen->framesShown;
    drawUntil([&] { return screen->framesShown > afterModeSet; });
    EXPECT_GT(screen->framesShown, afterModeSet) << "no progress frame while the program drew";
    // The first pixel drawn is at index 0, so a frame composed during the drawing must have it
    // set.
    EXPECT_NE(screen->lastFrame[0] & 0xFFFFFF, 0u) << "the progress frame shows the drawing";
}

TEST(MachinePacing, ADrawingProgramStillPumpsADisplayThatTakesNoFrames) {
    auto screen = std::make_shared<machine::MemoryScreen>();
    bootOn(screen);
    const std::uint64_t afterModeSet = screen->framesShown;
    const std::uint64_t pumpsBefore = screen->pumps;
    // Asks for at least three pumps, so that a single one at the start of the drawing is not
    // enough.
    drawUntil([&] { return screen->pumps > pumpsBefore + 2; });
    EXPECT_GT(screen->pumps, pumpsBefore + 2) << "the display was not kept answering during the drawing";
    // Pumping and showing are separate: this display is kept answering without a frame being
    // composed for it.
    EXPECT_EQ(screen->framesShown, afterModeSet) << "frames composed that nobody takes";
}

TEST(MachineHold, WhileTheUserHoldsTheButtonEachUptimeReadStepsAndTheReleaseEndsTheWait) {
    auto screen = std::make_shared<machine::MemoryScreen>();
    screen->userActs = true;
    // Needs the real clock: a steady one advances by a fixed step per read anyway, and the test
    // would prove nothing about the held button.
    machine::Machine& pc = bootOn(screen, machine::ClockKind::Real);
    screen->pending.push_back(mouse(machine::InputEvent::Kind::MouseMove, 100, 100));
    screen->pending.push_back(mouse(machine::InputEvent::Kind::MouseDown, 100, 100));
    pc.waitForUser(machine::WaitKind::Event);
    // Empties the queue so that only the button state is left. That state must outlast the reading
    // of its events, as the check below requires.
    while (pc.input().nextMouse()) {
    }
    ASSERT_EQ(pc.input().buttons() & machine::kButtonLeft, machine::kButtonLeft);

    // This read only sets the starting point. Each of the five that follow must be exactly one
    // step later, however little time has passed on the host.
    std::int64_t last = pc.uptimeMs();
    for (int read = 0; read < 5; ++read) {
        const std::int64_t now = pc.uptimeMs();
        EXPECT_EQ(now - last, machine::Clock::kSteadyMsPerUptimeRead) << "read " << read;
        last = now;
    }

    // The up-time is now ahead of the host's: the wait would last until the
    // host caught up, but the release ends it at once.
    screen->pending.push_back(mouse(machine::InputEvent::Kind::MouseUp, 100, 100));
    pc.waitForUser(machine::WaitKind::Event);
    while (pc.input().nextMouse()) {
    }
    EXPECT_EQ(pc.input().buttons() & machine::kButtonLeft, 0);
    // Shows that the wait took the release from the display and did not return for some other
    // reason.
    EXPECT_TRUE(screen->pending.empty());
}

TEST(MachineHold, AUserWithNothingMoreToDoHasClosedTheWindow) {
    auto screen = std::make_shared<machine::MemoryScreen>();
    screen->userActs = true;
    machine::Machine& pc = bootOn(screen);
    // Caught by hand because the exit code matters as well as the exception. Here a user who has
    // run out of events ends the run with 0; in the next test nobody acts at all and the code is
    // 2.
    try {
        pc.waitForUser(machine::WaitKind::Event);
        ADD_FAILURE() << "the wait returned with no user left";
    } catch (const ProgramExit& exit) {
        EXPECT_EQ(exit.code, 0) << "closing the window ends the run as it does";
    }
}

TEST(MachineHold, AHeadlessRunWithoutAScriptEndsAtItsFirstWait) {
    auto screen = std::make_shared<machine::MemoryScreen>();
    machine::Machine& pc = bootOn(screen);
    try {
        pc.waitForUser(machine::WaitKind::Event);
        ADD_FAILURE() << "the wait returned with nobody to give input";
    } catch (const ProgramExit& exit) {
        EXPECT_EQ(exit.code, 2);
    }
}

}  // namespace
