// What the BIOS and DOS services need of the run they serve, beyond the
// machine's parts: the pacing tick of a poll, the wait for the user, the
// idle hook, the count of driver requests, the clock's tick count and the
// end of the run. The machine implements it; a service is handed it with
// the parts it acts on, so it never looks for a machine of its own.
//
// What a poll does on every call (count a tick, run the idle hook, read the
// request count) is inline here, so that a drawing loop that polls the
// keyboard for every pixel pays no call for it; the rare parts are the
// machine's.
#pragma once

#include <cstdint>
#include <functional>

namespace machine {

// What a wait for the user is waiting in; only for diagnostics and pacing.
enum class WaitKind { Event, ListBox, KeyboardPoll };

class RunControl {
public:
    virtual ~RunControl() = default;
    // Cheap, called on every driver request and poll: presents the screen at a
    // bounded rate and keeps the window responsive during long drawing. Most
    // calls only count; the clock is looked at every so many (see checkTime).
    void tick() {
        if (++ticksSinceCheck_ >= ticksPerCheck_) checkTime();
    }
    // Number of driver requests so far: lets the keyboard poll tell a polling
    // loop from the single poll after each drawing request.
    std::uint64_t driverRequests() const { return driverRequests_; }
    // Called while a program polls the keyboard or clock, so that the driver
    // can let the pointer follow the mouse.
    void setIdleHook(std::function<void()> hook) { idleHook_ = std::move(hook); }
    void runIdleHook() {
        if (idleHook_) idleHook_();
    }

    // The program waits for the user: play the next scripted action, or
    // pump the window until input arrives (briefly, so callers re-check).
    virtual void waitForUser(WaitKind kind) = 0;
    // The BIOS tick count (int 1Ah).
    virtual std::uint32_t readTicks() = 0;
    // Ends the run with `exitCode`.
    [[noreturn]] virtual void terminate(int exitCode) = 0;

protected:
    static constexpr std::uint32_t kTicksPerCheckAtStart = 256;
    static constexpr std::uint32_t kTicksPerCheckMost = 4096;
    // tick's rare part; starts by setting ticksSinceCheck_ to 0.
    virtual void checkTime() = 0;
    void countDriverRequest() { ++driverRequests_; }
    std::uint32_t ticksSinceCheck_ = 0;
    std::uint32_t ticksPerCheck_ = kTicksPerCheckAtStart;

private:
    std::uint64_t driverRequests_ = 0;
    std::function<void()> idleHook_;
};

}  // namespace machine
