// Texts between the host's UTF-8 and the PC's code page 850, the character
// set the driver draws and DOS names files in. A program that holds its
// texts as UTF-8 (as a C++ source file written today does) converts them
// before handing them to the driver, and converts what the driver hands
// back (an edit box's buffer, a file's short name) before printing it on
// the host.
#pragma once

#include <string>
#include <string_view>

namespace kvis {

// UTF-8 to code page 850: characters the code page lacks, and bytes that
// are not well-formed UTF-8, become '?'.
std::string toCodePage(std::string_view utf8);
// Code page 850 to UTF-8: every byte has its character.
std::string fromCodePage(std::string_view codePage850);

}  // namespace kvis
