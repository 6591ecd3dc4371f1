// Diagnostic lines made safe for a terminal.
//
// A diagnostic quotes what came from outside: script lines, file names, host
// paths, picture names. Any of these may hold bytes a terminal acts on
// (escape sequences, carriage returns), invisible characters (a byte-order
// mark), NUL bytes or broken UTF-8. The line shown keeps readable UTF-8 text
// as it is and writes every other byte as `\xHH`, as the trace writes its
// texts, so that a diagnostic always reads as what it says.
#pragma once

#include <string>
#include <string_view>

namespace machine {

// `text` with control bytes (C0, DEL), C1 controls, invisible format
// characters (byte-order mark, zero-width and direction marks) and bytes that
// are not well-formed UTF-8 written as `\xHH`, one escape a byte. NUL bytes
// are escaped like any control byte, so nothing after them is lost.
std::string escapeForDiagnostic(std::string_view text);

// One line on standard error, "kvis: " and the message escaped as above,
// written whole: the machine's and the driver's diagnostics (never standard
// output, which is the text screen).
void diagnostic(const std::string& message);

}  // namespace machine
