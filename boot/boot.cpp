#include "boot/boot.h"

#include "driver/driver.h"
#include "machine/machine.h"

namespace boot {

int runProgram(void (*programMain)(), const char* driverHome) {
    machine::endOnStopSignals();
    machine::Machine& pc =
        machine::boot(machine::settingsFromEnvironmentOrExit(driverHome ? driverHome : ""));
    if (pc.settings().driverResident) driver::install(pc);
    programMain();
    machine::dos::terminate(0);
}

}  // namespace boot
