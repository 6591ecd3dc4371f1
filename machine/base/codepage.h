// The PC's character set, DOS code page 850, to and from the host's UTF-8:
// the machine's one codec, for the terminal, scripts, diagnostics, the
// window's typed text and the short names of host files.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace machine {

// The Unicode character of one code page 850 character (0 to 127 are ASCII,
// the control codes included).
char32_t cp850ToUnicode(unsigned char c);
// The code page 850 character of a Unicode character, or -1 when the code
// page lacks it.
int cp850Of(char32_t codePoint);
// DOS code page 850 to and from UTF-8, for the terminal and for scripts.
std::string cp850ToUtf8(std::string_view text);
// Characters the code page lacks, and each byte that is not part of a
// well-formed sequence, become '?'.
std::string utf8ToCp850(std::string_view text);

// Appends the UTF-8 form of a code point (up to U+10FFFF).
void appendUtf8(std::string& out, char32_t codePoint);
// How strictly a UTF-8 sequence is read: Strict takes only well-formed
// sequences; Lenient also takes overlong forms, surrogates and values up
// to 0x1FFFFF, as some tools write them (host file names are read so, which
// keeps the short names given to such names as they always were).
enum class Utf8Reading { Strict, Lenient };
// Length of the UTF-8 sequence at `at` (1 to 4), with its code point; 0
// when the bytes there are not one (stray continuation bytes, a cut-off
// sequence, and when Strict overlong forms, surrogates, values past
// U+10FFFF).
std::size_t utf8SequenceAt(std::string_view text, std::size_t at, char32_t& codePoint,
                           Utf8Reading reading = Utf8Reading::Strict);

}  // namespace machine
