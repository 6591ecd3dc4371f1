// DOS 8.3 short names for host file names.
//
// Every name of one host directory gets an upper-case 8.3 name in code page
// 850, unique within that directory. The result depends only on the set of
// names, never on the order the host lists them in, so the same directory
// gives the same short names every time.
//
// Rules, in order of precedence:
//  1. A host name that already is a valid upper-case 8.3 name keeps it.
//  2. An ASCII name that fits 8.3 once upper-cased takes the upper-cased name,
//     unless an earlier name (in byte order of the host names) has it.
//  3. Every other name (too long, characters DOS refuses, beyond ASCII, a
//     leading dot, a case twin of a name above) gets NAME~N.EXT: up to six
//     characters of its base, a tail ~N, and up to three characters of its
//     extension. Characters that code page 850 has are kept as its
//     upper-case bytes, others become '_'. Names sharing base and extension
//     take the free tails from ~1 up in a fixed order of their host names (a
//     hash order, not the alphabet: sorting 100,000 long names
//     alphabetically would cost more than the rest of a directory read).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace machine::dos_names {

// True for a byte that may stand in a short name's base or extension.
bool isShortNameByte(unsigned char byte);

// A valid short name: 1 to 8 bytes, optionally a dot and 1 to 3 bytes, all of
// them short-name bytes and none a lower-case letter.
bool isValidShortName(std::string_view name);

// Upper-cases a name given in code page 850 as DOS does (ASCII letters and
// the accented letters whose capitals the code page has).
std::string upperCaseCp850(std::string_view name);

// A short name (at most 12 bytes) packed big-endian into two integers, so
// that comparing packed names compares the names bytewise and hashing them
// is cheap.
struct PackedName {
    std::uint64_t high = 0;
    std::uint32_t low = 0;
    bool operator==(const PackedName& o) const { return high == o.high && low == o.low; }
    bool operator<(const PackedName& o) const { return high != o.high ? high < o.high : low < o.low; }
};
PackedName pack(std::string_view name);
std::string unpack(const PackedName& name);

// Short names for `hostNames` (UTF-8, or any bytes; all different, as the
// names of one directory are), in the same order. An entry is empty for a
// name that no short name could be found for, which only happens when a
// million names share one base.
std::vector<std::string> assignShortNames(const std::vector<std::string>& hostNames);
// The same, packed: what a directory read sorts by, without a string for
// each name until the entry is made. All zero where no name was found.
std::vector<PackedName> assignPackedShortNames(std::span<const std::string_view> hostNames);

}  // namespace machine::dos_names
