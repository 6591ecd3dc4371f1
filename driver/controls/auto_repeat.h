// The auto-repeat of a held mouse button: a press acts once at once, then
// again after a delay, then at a steady interval while the button is held.
//
// The holder calls `start` when the press acts and `due` from its idle
// calls; the first idle call after `start` only sets the clock going, so the
// delay counts from when the wait first idles, not from the press's own time.
#pragma once

#include <cstdint>

namespace driver {

class AutoRepeat {
public:
    static constexpr std::int64_t kDelayMs = 400;
    static constexpr std::int64_t kIntervalMs = 100;

    void start() { nextMs_ = -1; }
    // True when the held press should act again at `nowMs`.
    bool due(std::int64_t nowMs) {
        if (nextMs_ < 0) {
            nextMs_ = nowMs + kDelayMs;
            return false;
        }
        if (nowMs < nextMs_) return false;
        nextMs_ = nowMs + kIntervalMs;
        return true;
    }

private:
    std::int64_t nextMs_ = -1;  // -1: the first repeat is not scheduled yet
};

}  // namespace driver
