// The BIOS time of day: timer ticks since midnight, 1193180 / 65536 (about
// 18.2) a second, wrapping to 0 at midnight (0x1800B0 ticks a day).
//
// The real clock follows the host's local time. The steady clock makes runs
// repeatable: it starts at noon and advances by a fixed step on every read, so
// the same program and script see the same tick counts.
//
// The clock also keeps the machine's up-time, for timing finer than a tick:
// from the host's monotonic clock since the clock was made (with the machine),
// or, steady, a fixed step on every read, so repeats come at the same reads.
// The real up-time can be told to step as the steady one does for a while
// (`stepUptime`): while the user holds the mouse button in the window, so
// that a held arrow repeats at the same reads as a steady replay of the
// session does (the machine paces those reads to the host's time, see
// `uptimeLeadMs`). It never goes back.
//
// Busy waits must not burn a core: when the count is read again and again
// with no driver request in between, the real clock sleeps 2 ms a read (well
// under a tick), so no tick is missed; while driver requests come between
// the reads, a reading stays in use for a few microseconds, so drawing loops
// that read the clock for every pixel are not slowed by it.
#pragma once

#include <chrono>
#include <cstdint>

#include "machine/base/clock_kind.h"

namespace machine {

class Clock {
public:
    static constexpr std::uint32_t kTicksPerDay = 0x1800B0;
    // Steady clock: one tick per this many reads.
    static constexpr std::uint32_t kSteadyReadsPerTick = 64;
    static constexpr std::uint32_t kSteadyStart = 786432;  // 12:00:00
    // Steady up-time: milliseconds added by every read.
    static constexpr std::int64_t kSteadyMsPerUptimeRead = 10;

    explicit Clock(ClockKind kind);
    ClockKind kind() const { return kind_; }
    // `requests`: the machine's driver request count, to tell a busy wait.
    std::uint32_t read(std::uint64_t requests) {
        if (kind_ != ClockKind::Steady) return readReal(requests);
        if (++steadyReadsInTick_ == kSteadyReadsPerTick) {
            steadyReadsInTick_ = 0;
            if (++steadyTicks_ == kTicksPerDay) steadyTicks_ = 0;
        }
        return steadyTicks_;
    }
    // For tests of waits across midnight.
    void setSteadyTicks(std::uint32_t ticks) {
        steadyTicks_ = ticks % kTicksPerDay;
        steadyReadsInTick_ = 0;
    }
    // Milliseconds since the clock was made; 0 on the first steady read.
    std::int64_t uptimeMs();
    // What the next up-time read would give, leaving a steady clock as it is.
    std::int64_t peekUptimeMs() const;
    // A real clock's up-time steps by kSteadyMsPerUptimeRead a read while
    // `on`, from where it stands; off, it follows the host again once the
    // host has caught up. A steady clock always steps.
    void stepUptime(bool on);
    // How far a stepping up-time is ahead of the host's; 0 when not stepping.
    std::int64_t uptimeLeadMs() const;

private:
    // Kept out of line, so that a drawing loop's read is a few instructions
    // wherever it is inlined: the real clock's reading needs a stack frame,
    // and it may pause the program (which the browser build instruments).
    [[gnu::noinline]] std::uint32_t readReal(std::uint64_t requests);
    std::uint32_t realTicks() const;
    std::uint32_t fetch(std::uint64_t requests);
    std::int64_t hostUptimeMs() const;
    ClockKind kind_;
    std::chrono::steady_clock::time_point started_;
    std::int64_t steadyUptimeMs_ = 0;
    // The real up-time: whether it steps, its next stepped value, and the
    // last value given (it never goes back).
    bool stepping_ = false;
    std::int64_t steppedUptimeMs_ = 0;
    std::int64_t lastUptimeMs_ = 0;
    // The real clock's origin: the coarse monotonic time at which the local
    // time of day was taken, and that time of day.
    std::uint64_t originCoarseNs_ = 0;
    std::uint64_t originSinceMidnightNs_ = 0;
    // The steady count, and the reads made since it last advanced (counted
    // so, a read costs no division: drawing loops read the clock per pixel).
    std::uint32_t steadyTicks_ = kSteadyStart;
    std::uint32_t steadyReadsInTick_ = 0;
    std::uint64_t lastRequests_ = ~0ull;
    std::uint32_t idleReads_ = 0;
    // The last real reading, and how many reads have used it since.
    std::uint32_t cachedTicks_ = 0;
    std::uint32_t readsSinceFetch_ = 1000;
    std::uint64_t requestsAtFetch_ = ~0ull;
};

}  // namespace machine
