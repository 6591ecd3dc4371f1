// DOS wildcard matching, as find-first does it.
//
// A pattern and a name are both laid out as an 11-byte directory template:
// eight bytes of base and three of extension, padded with blanks. In the
// pattern '*' fills the rest of its field with '?', and '?' matches any byte,
// the padding blank included. So "*.*" matches every name, "*" only names
// without an extension, and "A?.TXT" both A.TXT and AB.TXT. Letters compare
// upper-cased. "." and ".." have templates of their own.
#pragma once

#include <array>
#include <string_view>

namespace machine::dos_names {

using NameTemplate = std::array<char, 11>;

// The template of a pattern (wildcards expanded) or of a plain name.
NameTemplate nameTemplate(std::string_view patternOrName);

// True when `name` (a short name, "." or "..") matches `pattern`.
bool matches(const NameTemplate& pattern, std::string_view name);

bool hasWildcards(std::string_view text);

}  // namespace machine::dos_names
