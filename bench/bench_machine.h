// A headless machine with the real driver resident, in standard VGA, as the
// benchmarks start from.
#pragma once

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

// Boots the machine, makes the driver resident and switches to standard
// VGA with the pointer hidden.
inline machine::Machine& bootInStandardVga() {
    machine::Machine& pc = machine::boot(headlessSettings());
    driver::install(pc);
    kvis::kvMouseOff();
    kvis::kvSetMode(0, 0);
    kvis::kvMouseOff();
    return pc;
}

}  // namespace bench_support
