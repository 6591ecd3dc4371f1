// The BIOS time of day: timer ticks since midnight, 1193180 / 65536 (about
// 18.2) a second, wrapping to 0 at midnight (0x1800B0 ticks a day).
//
// The real clock follows the host's local time. The steady clock makes runs
// repeatable: it starts at noon and advances by a fixed step on every read, so
// the same program and script see the same tick counts.
//
// Busy waits must not burn a core: when the count is read again and again
// with no driver request in between, the real clock sleeps 2 ms a read (well
// under a tick), so no tick is missed; while driver requests come between
// the reads, a reading stays in use for a few microseconds, so drawing loops
// that read the clock for every pixel are not slowed by it.
#pragma once

#include <cstdint>

#include "machine/host/settings.h"

namespace machine {

class Clock {
public:
    static constexpr std::uint32_t kTicksPerDay = 0x1800B0;
    // Steady clock: one tick per this many reads.
    static constexpr std::uint32_t kSteadyReadsPerTick = 64;
    static constexpr std::uint32_t kSteadyStart = 786432;  // 12:00:00

    explicit Clock(ClockKind kind) : kind_(kind) {}
    ClockKind kind() const { return kind_; }
    // `requests`: the machine's driver request count, to tell a busy wait.
    std::uint32_t read(std::uint64_t requests);
    // For tests of waits across midnight.
    void setSteadyTicks(std::uint32_t ticks) {
        steadyReads_ = static_cast<std::uint64_t>(ticks) * kSteadyReadsPerTick;
    }

private:
    std::uint32_t realTicks() const;
    std::uint32_t fetch(std::uint64_t requests);
    ClockKind kind_;
    std::uint64_t steadyReads_ = static_cast<std::uint64_t>(kSteadyStart) * kSteadyReadsPerTick;
    std::uint64_t lastRequests_ = ~0ull;
    std::uint32_t idleReads_ = 0;
    // The last real reading, and how many reads have used it since.
    std::uint32_t cachedTicks_ = 0;
    std::uint32_t readsSinceFetch_ = 1000;
    std::uint64_t requestsAtFetch_ = ~0ull;
};

}  // namespace machine
