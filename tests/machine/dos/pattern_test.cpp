// DOS wildcard matching against short names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/dos/dos_pattern.h"

namespace {

// Checks DOS wildcards row by row: nameTemplate() expands the pattern into fixed name and
// extension fields, and matches() compares them with a short name, so padding and a missing
// extension count as well.
struct Case {
    const char* pattern;
    const char* name;
    bool matches;
};

TEST(Pattern, TableOfMatches) {
    // Rows come in near pairs that differ in one respect, such as seven or eight '?' against an
    // eight-letter name.
    const std::vector<Case> cases = {
        {"*.*", "README.TXT", true},
        {"*.*", "MAKEFILE", true},
        {"*.*", ".", true},
        {"*.*", "..", true},
        {"*.ico", "ARROW.ICO", true},
        {"*.ico", "ARROW.BMP", false},
        {"*.ico", ".", false},
        {"*", "MAKEFILE", true},
        {"*", "README.TXT", false},  // "*" is "*." on DOS: no extension
        {"A?.TXT", "A.TXT", true},   // '?' matches the padding too
        {"A?.TXT", "AB.TXT", true},
        {"A?.TXT", "ABC.TXT", false},
        {"???????.???", "ABCDEFGH.TXT", false},
        {"????????.???", "ABCDEFGH.TXT", true},
        {"R*ME.TXT", "README.TXT", true},  // after '*' the field is all '?'
        {"readme.txt", "README.TXT", true},
        {"README", "README.TXT", false},
        {"caf\x82*.*", "CAF\x90~1.TXT", true},  // code-page letters compare upper-cased
        {".", ".", true},
        {".", "..", false},
        {"..", "..", true},
    };
    // EXPECT lets the remaining rows run after a mismatch.
    for (const Case& c : cases)
        EXPECT_EQ(machine::dos_names::matches(machine::dos_names::nameTemplate(c.pattern), c.name), c.matches)
            << "pattern " << c.pattern << ", name " << c.name;
}

}  // namespace
