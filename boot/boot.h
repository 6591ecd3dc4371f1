// The start of a program run: the machine is built from its settings, the
// driver is made resident unless the settings leave it out, and then the
// program's main routine runs. A main routine that returns ends the program
// with exit code 0, as every way out of these programs does.
#pragma once

namespace boot {

int runProgram(void (*programMain)());

}  // namespace boot
