// A headless machine with the real driver resident, in standard VGA, as the
// benchmarks start from.
#pragma once

#include <memory>

#include "client/kvis_client.h"
#include "driver/driver.h"
#include "machine/machine.h"

namespace bench_support {

inline machine::Settings headlessSettings() {
    machine::Settings settings;
    settings.display = machine::DisplayKind::Headless;
    settings.clock = machine::ClockKind::Steady;
    settings.home = KVIS_SOURCE_DIR "/data";
    return settings;
}

// Keeps a benchmark's machine until the next one replaces it, and hands it
// to the client library as a program's start does.
inline machine::Machine& keepMachine(std::unique_ptr<machine::Machine> booted) {
    static std::unique_ptr<machine::Machine> kept;
    kept = std::move(booted);
    kvis::kvUseMachine(*kept);
    return *kept;
}

// Boots the machine, makes the driver resident and switches to standard
// VGA with the pointer hidden.
inline machine::Machine& bootInStandardVga() {
    machine::Machine& pc = keepMachine(machine::boot(headlessSettings()));
    driver::install(pc);
    kvis::kvMouseOff();
    kvis::kvSetMode(0, 0);
    kvis::kvMouseOff();
    return pc;
}

}  // namespace bench_support
