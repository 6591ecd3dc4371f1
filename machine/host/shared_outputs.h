// Outputs that are one file under two names: the trace and the recording
// named as each other, as the script, or as the regular file that standard
// output or standard error goes to (`/dev/stdout` with `>log`). Two writers
// of one file overwrite each other from their own offsets, and opening an
// output empties the file first (the script, a log appended to), so such
// settings are refused before anything is opened. Pipes and terminals shared
// by several outputs (`/dev/stdout` into `| less`) are no such file: their
// writes follow one another.
#pragma once

#include <string>

#include "machine/base/result.h"

namespace machine {

// Fails, naming both in one line, when the trace (`traceFile`, KVIS_TRACE)
// or the recording (`recordFile`, KVIS_RECORD) is the same file as the
// other, as the script (`scriptFile`) or as the regular file of standard
// output or standard error. Empty names name nothing.
Result<void> refuseSharedOutputs(const std::string& traceFile, const std::string& recordFile,
                                 const std::string& scriptFile);

}  // namespace machine
