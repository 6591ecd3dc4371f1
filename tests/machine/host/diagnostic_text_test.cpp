/*
 * Runs escapeForDiagnostic over a table of byte strings and compares each result with the exact
 * text expected: well-formed printable UTF-8 passes unchanged, while control characters, invisible
 * or direction-changing characters and malformed sequences come out as \xHH, byte by byte.
 */
#include "machine/host/diagnostic_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DiagnosticText, ReadableUtf8StaysAndEveryOtherByteIsEscaped) {
    using namespace std::string_literals;
    // The s suffix keeps the NUL inside its text, where a plain literal would end. Two literals
    // are split because a hex escape takes in every hex digit after it, here 31 or A.
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"plain C:\\IMAGES\\KITE.BMP", "plain C:\\IMAGES\\KITE.BMP"},
        {"Bl\xC3\xBCte \xE2\x82\xAC \xF0\x9F\x8C\xBB", "Bl\xC3\xBCte \xE2\x82\xAC \xF0\x9F\x8C\xBB"},
        {"a\0b"s, "a\\x00b"},
        {"\x1B[31mred\r\n\t", "\\x1B[31mred\\x0D\\x0A\\x09"},
        {"del\x7F", "del\\x7F"},
        {"\xEF\xBB\xBFwiggle", "\\xEF\\xBB\\xBFwiggle"},  // byte-order mark
        {"\xC2\x9B"
         "31m",
         "\\xC2\\x9B31m"},                                    // C1 control
        {"x\xE2\x80\xAEtxt.exe", "x\\xE2\\x80\\xAEtxt.exe"},  // right-to-left override
        {"zero\xE2\x80\x8Bwidth", "zero\\xE2\\x80\\x8Bwidth"},
        {"\xFF\xFE", "\\xFF\\xFE"},                    // never UTF-8
        {"\xC0\xAF", "\\xC0\\xAF"},                    // overlong '/'
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},           // a surrogate
        {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // past U+10FFFF
        {"cut \xE2\x82", "cut \\xE2\\x82"},            // cut off at the end
        {"\xE2\x82"
         "A",
         "\\xE2\\x82A"},  // cut off before ASCII
        {"\x80stray", "\\x80stray"},
    };
    for (const auto& c : cases) EXPECT_EQ(machine::escapeForDiagnostic(c.text), c.shown);
}

}  // namespace
