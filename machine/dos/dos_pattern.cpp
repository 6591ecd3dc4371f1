/*
 * Turns patterns and names into the same fixed 11-byte layout, so that matching is a byte-by-byte
 * comparison without backtracking. Wildcards are expanded while a template is built, which leaves
 * '?' as the one special byte the comparison has to know.
 */
#include "machine/dos/dos_pattern.h"

#include <string>

#include "machine/dos/dos_short_names.h"

namespace machine::dos_names {

namespace {

// Fills `field` from `part`: bytes up to the field's width, '*' expanding to
// '?' for the rest of the field, and whatever follows a '*' ignored.
void fillField(char* field, std::size_t width, std::string_view part) {
    for (std::size_t i = 0; i < width; ++i) field[i] = ' ';
    for (std::size_t i = 0; i < width && i < part.size(); ++i) {
        if (part[i] == '*') {
            for (std::size_t j = i; j < width; ++j) field[j] = '?';
            return;
        }
        field[i] = part[i];
    }
}

}  // namespace

NameTemplate nameTemplate(std::string_view patternOrName) {
    NameTemplate t;
    t.fill(' ');
    // Split at the dot, "." would come out as all blanks, so these two are laid out by hand.
    if (patternOrName == "." || patternOrName == "..") {
        for (std::size_t i = 0; i < patternOrName.size(); ++i) t[i] = '.';
        return t;
    }
    std::string upper = upperCaseCp850(patternOrName);
    std::string_view text = upper;
    std::size_t dot = text.find('.');
    // The first dot splits: "A.B.C" gets "B.C" as its extension field. Without a dot the whole
    // text is base.
    fillField(t.data(), 8, text.substr(0, dot));
    if (dot != std::string_view::npos) fillField(t.data() + 8, 3, text.substr(dot + 1));
    return t;
}

bool matches(const NameTemplate& pattern, std::string_view name) {
    NameTemplate n = nameTemplate(name);
    for (std::size_t i = 0; i < n.size(); ++i)
        if (pattern[i] != '?' && pattern[i] != n[i]) return false;
    return true;
}

bool hasWildcards(std::string_view text) {
    return text.find_first_of("*?") != std::string_view::npos;
}

}  // namespace machine::dos_names
