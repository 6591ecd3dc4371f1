// The runner's start: `kvis run PROGRAM [ARGS]` boots the machine from its
// settings with the driver resident (unless the settings leave it out) and
// runs the DOS program at the host path PROGRAM with ARGS as its command
// tail; the program's exit code is the process's. No arguments, or others,
// print the usage on standard error and end with exit code 2.
#pragma once

namespace boot {

[[noreturn]] void runCommandLine(int argc, char** argv, const char* driverHome = nullptr);

}  // namespace boot
