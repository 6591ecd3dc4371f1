#include "machine/host/stop_signals.h"

#include <signal.h>

#include <atomic>

namespace machine {

namespace {

// A signal handler can reach nothing but state of static duration; this
// one number is all it writes.
std::atomic<int>& pendingStop() {
    static std::atomic<int> signal{0};
    static_assert(std::atomic<int>::is_always_lock_free, "the handler may only touch lock-free state");
    return signal;
}

extern "C" void noteStop(int signal) {
    pendingStop().store(signal, std::memory_order_relaxed);
}

}  // namespace

void watchStopSignals() {
    pendingStop();  // constructed before any handler can run
    struct sigaction action {};
    action.sa_handler = noteStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // The terminal closed (SIGHUP) is the user leaving: the run ends as for
    // SIGTERM, its outputs whole.
    sigaction(SIGHUP, &action, nullptr);
}

int stopSignal() {
    return pendingStop().load(std::memory_order_relaxed);
}

}  // namespace machine
