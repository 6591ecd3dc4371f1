// The PC's character set, DOS code page 850, to and from the host's UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace machine {

// The Unicode character of one code page 850 character (0 to 127 are ASCII,
// the control codes included).
char32_t cp850ToUnicode(unsigned char c);
// DOS code page 850 to and from UTF-8, for the terminal and for scripts.
std::string cp850ToUtf8(std::string_view text);
// Characters the code page lacks become '?'.
std::string utf8ToCp850(std::string_view text);

}  // namespace machine
