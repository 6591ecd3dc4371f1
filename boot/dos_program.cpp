/*
 * Runs a DOS program named on the command line: the environment's settings are adapted to that
 * program, a machine is booted from them, the driver is installed if they ask for it, and
 * runDosProgram takes over.
 */
#include "boot/dos_program.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "machine/machine.h"
#include "machine/run/dos_program.h"

namespace boot {

namespace {

[[noreturn]] void usage() {
    machine::diagnostic("usage: kvis run PROGRAM [ARGS]  (PROGRAM: a DOS .COM or .EXE file; see man kvis)");
    std::exit(2);
}

}  // namespace

void runCommandLine(int argc, char** argv, const char* driverHome) {
    if (argc < 3 || std::string(argv[1]) != "run") usage();
    const std::string program = argv[2];
    // For `kvis run A.COM X Y` argc is 5 and this holds X and Y; with argc 3 it is empty.
    std::vector<std::string> arguments(argv + 3, argv + argc);
    machine::endOnStopSignals();
    auto settings = machine::programSettings(
        machine::settingsFromEnvironmentOrExit(driverHome ? driverHome : ""), program);
    if (!settings) {
        machine::diagnostic(settings.error());
        std::exit(2);
    }
    const std::unique_ptr<machine::Machine> pc = machine::boot(std::move(settings).value());
    if (pc->settings().driverResident) driver::install(*pc);
    machine::runDosProgram(pc->runParts(), program, arguments);
}

}  // namespace boot
