/*
 * Stop signals are set up before the boot, and the client library gets its machine before
 * programMain runs, which may then make requests at once.
 */
#include "boot/boot.h"

#include "client/kvis_client.h"
#include "driver/driver.h"
#include "machine/machine.h"

namespace boot {

int runProgram(void (*programMain)(), const char* driverHome) {
    machine::endOnStopSignals();
    const std::unique_ptr<machine::Machine> pc =
        machine::boot(machine::settingsFromEnvironmentOrExit(driverHome ? driverHome : ""));
    if (pc->settings().driverResident) driver::install(*pc);
    kvis::kvUseMachine(*pc);
    programMain();
    pc->dos().terminate(0);
}

}  // namespace boot
