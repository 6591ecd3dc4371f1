#include "boot/boot.h"

#include "driver/driver.h"
#include "machine/machine.h"

namespace boot {

int runProgram(void (*programMain)()) {
    machine::Machine& pc = machine::boot(machine::settingsFromEnvironmentOrExit());
    if (pc.settings().driverResident) driver::install(pc);
    programMain();
    machine::dos::terminate(0);
}

}  // namespace boot
