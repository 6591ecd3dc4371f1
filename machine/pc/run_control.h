// What the BIOS and DOS services need of the run they serve, beyond the
// machine's parts: the pacing tick of a poll, the machine's work that the
// pace follows, the wait for the user, the idle hook, the count of driver
// requests, the clock's tick count, the pointer's move and the end of the
// run. The machine implements it; a service is handed it with
// the parts it acts on, so it never looks for a machine of its own.
//
// What a poll does on every call (count a tick, run the idle hook, read the
// request count) is inline here, so that a drawing loop that polls the
// keyboard for every pixel pays no call for it; the rare parts are the
// machine's.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

namespace machine {

// What a wait for the user is waiting in; only for diagnostics and pacing.
enum class WaitKind { Event, ListBox, KeyboardPoll };

class RunControl {
public:
    virtual ~RunControl() = default;
    // Cheap, called on every driver request and poll: presents the screen at a
    // bounded rate and keeps the window responsive during long drawing. Most
    // calls only count; the clock is looked at every so many (see checkTime).
    // Each call is also work of the machine's: kInstructionsPerCall.
    void tick() {
        work_ += kInstructionsPerCall;
        if (++ticksSinceCheck_ >= ticksPerCheck_) checkTime();
    }
    // The machine's work, in instructions: a DOS program's instructions as
    // its processor executes them, and for a compiled program's driver
    // request, DOS or BIOS call a fixed number each. With the real clock the
    // machine is paced so that its work follows the host's time at the
    // machine's speed (KVIS_SPEED); the steady clock and `max` do not wait.
    static constexpr std::uint64_t kInstructionsPerCall = 100;
    void addWork(std::uint64_t instructions) { work_ += instructions; }
    std::uint64_t work() const { return work_; }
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
    // The program moves the pointer: the mouse is there.
    virtual void movePointer(int x, int y) = 0;
    // Ends the run with `exitCode`.
    [[noreturn]] virtual void terminate(int exitCode) = 0;
    // Ends the run with one line on standard error and exit code 2.
    [[noreturn]] void fail(const std::string& message) {
        endWithFailure(message);
        std::abort();  // endWithFailure does not return
    }

protected:
    static constexpr std::uint32_t kTicksPerCheckAtStart = 256;
    static constexpr std::uint32_t kTicksPerCheckMost = 4096;
    // fail's own part, which ends the run.
    virtual void endWithFailure(const std::string& message) = 0;
    // tick's rare part; starts by setting ticksSinceCheck_ to 0.
    virtual void checkTime() = 0;
    void countDriverRequest() { ++driverRequests_; }
    std::uint32_t ticksSinceCheck_ = 0;
    std::uint32_t ticksPerCheck_ = kTicksPerCheckAtStart;

private:
    std::uint64_t work_ = 0;
    std::uint64_t driverRequests_ = 0;
    std::function<void()> idleHook_;
};

}  // namespace machine
