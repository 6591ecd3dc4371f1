#include "machine/pc/clock.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <ctime>

#include "machine/host/pause.h"

namespace machine {

namespace {
// Reads in a row with no driver request before the clock counts as polled.
constexpr std::uint32_t kBusyReads = 256;

// A few nanoseconds through the vDSO, a few milliseconds fine: far finer
// than a 55 ms tick.
std::uint64_t coarseNanoseconds() {
    timespec ts{};
    // Hosts without the coarse clock (the browser's) have the fine one.
    if (clock_gettime(CLOCK_MONOTONIC_COARSE, &ts) != 0) clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<std::uint64_t>(ts.tv_nsec);
}

std::uint64_t localNanosecondsSinceMidnight() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    return (static_cast<std::uint64_t>(local.tm_hour) * 3600 + static_cast<std::uint64_t>(local.tm_min) * 60 +
            static_cast<std::uint64_t>(local.tm_sec)) *
               1000000000ull +
           static_cast<std::uint64_t>(duration_cast<nanoseconds>(now.time_since_epoch()).count() %
                                      1000000000);
}

}  // namespace

Clock::Clock(ClockKind kind) : kind_(kind), started_(std::chrono::steady_clock::now()) {
    if (kind_ == ClockKind::Real) {
        // The local time of day is taken once; the coarse monotonic clock
        // advances it, so a read makes no system call.
        originCoarseNs_ = coarseNanoseconds();
        originSinceMidnightNs_ = localNanosecondsSinceMidnight();
    }
}

std::int64_t Clock::hostUptimeMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started_)
        .count();
}

std::int64_t Clock::uptimeMs() {
    if (kind_ == ClockKind::Steady) {
        const std::int64_t now = steadyUptimeMs_;
        steadyUptimeMs_ += kSteadyMsPerUptimeRead;
        return now;
    }
    if (stepping_) {
        lastUptimeMs_ = steppedUptimeMs_;
        steppedUptimeMs_ += kSteadyMsPerUptimeRead;
    } else {
        lastUptimeMs_ = std::max(hostUptimeMs(), lastUptimeMs_);
    }
    return lastUptimeMs_;
}

std::int64_t Clock::peekUptimeMs() const {
    if (kind_ == ClockKind::Steady) return steadyUptimeMs_;
    if (stepping_) return steppedUptimeMs_;
    return std::max(hostUptimeMs(), lastUptimeMs_);
}

void Clock::stepUptime(bool on) {
    if (kind_ == ClockKind::Steady || on == stepping_) return;
    stepping_ = on;
    // The first stepped read gives the up-time as it stands; after the last
    // one, the host's time takes over when it has passed what was given.
    if (on) steppedUptimeMs_ = std::max(hostUptimeMs(), lastUptimeMs_);
}

std::int64_t Clock::uptimeLeadMs() const {
    if (kind_ == ClockKind::Steady || !stepping_) return 0;
    return steppedUptimeMs_ - hostUptimeMs();
}

std::uint32_t Clock::realTicks() const {
    const std::uint64_t ns = originSinceMidnightNs_ + (coarseNanoseconds() - originCoarseNs_);
    // 1193180 / 65536 ticks a second, in whole microseconds: a day's worth
    // (8.64e10 us x 1193180) stays well inside 64 bits.
    const std::uint64_t ticks = ns / 1000 * 1193180u / (65536ull * 1000000u);
    return static_cast<std::uint32_t>(ticks % kTicksPerDay);
}

std::uint32_t Clock::readReal(std::uint64_t requests) {
    // While the program draws (driver requests between reads), a tick count
    // a few microseconds old is as good as a fresh one: drawdemo reads the
    // clock three times a pixel.
    ++readsSinceFetch_;
    const bool drawing = requests != requestsAtFetch_;
    if (readsSinceFetch_ < 4 || (drawing && readsSinceFetch_ < 64)) {
        if (requests != lastRequests_) {
            lastRequests_ = requests;
            idleReads_ = 0;
        }
        return cachedTicks_;
    }
    if (requests != lastRequests_) {
        lastRequests_ = requests;
        idleReads_ = 0;
    } else if (++idleReads_ >= kBusyReads) {
        // A polling loop: sleep a little, well under one tick (55 ms), so the
        // caller still sees every tick.
        pauseProgram(2);
    }
    return fetch(requests);
}

std::uint32_t Clock::fetch(std::uint64_t requests) {
    readsSinceFetch_ = 0;
    requestsAtFetch_ = requests;
    cachedTicks_ = realTicks();
    return cachedTicks_;
}

}  // namespace machine
