// The start of a program run: the machine is built from its settings, the
// driver is made resident unless the settings leave it out, and then the
// program's main routine runs. A main routine that returns ends the program
// with exit code 0, as every way out of these programs does.
//
// `driverHome` is where the driver's own files are when KVIS_HOME is not
// set: a program built against an installed kit passes the kit's data
// directory (kvis_add_program does so); null or empty leaves the choice to
// the machine (installed beside the program, or the build tree's).
#pragma once

namespace boot {

int runProgram(void (*programMain)(), const char* driverHome = nullptr);

}  // namespace boot
