#include "machine/clock.h"

#include <chrono>
#include <ctime>
#include <thread>
#include <utility>

namespace machine {

namespace {
constexpr double kTicksPerSecond = 1193180.0 / 65536.0;
// Reads in a row with no driver request before the clock counts as polled.
constexpr std::uint32_t kBusyReads = 256;
}  // namespace

std::uint32_t Clock::realTicks() const {
    // Local time of day is taken once; after that the monotonic clock (cheap,
    // through the vDSO) advances it, so a read makes no system call.
    using namespace std::chrono;
    static const auto origin = [] {
        auto now = system_clock::now();
        std::time_t t = system_clock::to_time_t(now);
        std::tm local{};
        localtime_r(&t, &local);
        double fraction =
            static_cast<double>(duration_cast<microseconds>(now.time_since_epoch()).count() % 1000000) / 1e6;
        double secondsSinceMidnight = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + fraction;
        return std::pair{steady_clock::now(), secondsSinceMidnight};
    }();
    double seconds = origin.second + duration<double>(steady_clock::now() - origin.first).count();
    auto ticks = static_cast<std::uint64_t>(seconds * kTicksPerSecond);
    return static_cast<std::uint32_t>(ticks % kTicksPerDay);
}

std::uint32_t Clock::read(std::uint64_t requests) {
    if (kind_ == ClockKind::Steady) {
        ++steadyReads_;
        return static_cast<std::uint32_t>((steadyReads_ / kSteadyReadsPerTick) % kTicksPerDay);
    }
    if (requests != lastRequests_) {
        lastRequests_ = requests;
        idleReads_ = 0;
        return realTicks();
    }
    if (++idleReads_ < kBusyReads) return realTicks();
    // A polling loop: sleep a little, well under one tick (55 ms), so the
    // caller still sees every tick.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return realTicks();
}

}  // namespace machine
