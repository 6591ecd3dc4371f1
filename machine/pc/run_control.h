// What the BIOS and DOS services need of the run they serve, beyond the
// machine's parts: the pacing tick of a poll, the wait for the user, the
// idle hook, the count of driver requests, the clock's tick count and the
// end of the run. The machine implements it; a service is handed it with
// the parts it acts on, so it never looks for a machine of its own.
#pragma once

#include <cstdint>

namespace machine {

// What a wait for the user is waiting in; only for diagnostics and pacing.
enum class WaitKind { Event, ListBox, KeyboardPoll };

class RunControl {
public:
    virtual ~RunControl() = default;
    // Cheap, on every poll: presents the screen at a bounded rate and keeps
    // the window responsive.
    virtual void tick() = 0;
    // The program waits for the user: play the next scripted action, or
    // pump the window until input arrives (briefly, so callers re-check).
    virtual void waitForUser(WaitKind kind) = 0;
    // Called while a program polls the keyboard or clock.
    virtual void runIdleHook() = 0;
    virtual std::uint64_t driverRequests() const = 0;
    // The BIOS tick count (int 1Ah).
    virtual std::uint32_t readTicks() = 0;
    // Ends the run with `exitCode`.
    [[noreturn]] virtual void terminate(int exitCode) = 0;
};

}  // namespace machine
