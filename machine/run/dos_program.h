// A DOS program from a host path, run on the machine: what `kvis run` does
// below the driver.
//
// `programSettings` gives the program's folder as drive C (and C's current
// directory) unless the settings map drives of their own. `runDosProgram`
// reads the file, finds the name DOS knows it by, builds its command tail
// from the arguments and runs it to its end: the program's exit code ends
// the process. A program that cannot be read or loaded ends the run with one
// line naming it and exit code 2.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "machine/run/run_parts.h"

namespace machine {

// `settings` with drive C at the folder of `programPath` when they map no
// drives. Fails with one line when the program's folder cannot be found.
Result<Settings> programSettings(Settings settings, const std::string& programPath);

// The DOS command tail of `arguments`: each after one space, at most 126
// characters (the PSP's room); nullopt when they do not fit.
std::optional<std::string> commandTail(const std::vector<std::string>& arguments);

[[noreturn]] void runDosProgram(const RunParts& parts, const std::string& programPath,
                                const std::vector<std::string>& arguments);

}  // namespace machine
