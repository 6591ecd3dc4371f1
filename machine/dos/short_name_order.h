// The orders the naming of dos_short_names.cpp sorts host names in: by
// their packed short name with an index into the host names (so that no
// string moves while they are sorted), by the key of the numbered names
// they wait for, and, among names sharing a key, by a hash of the host name
// (a fixed order that needs no string comparison in the common case).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "machine/dos/dos_short_names.h"

namespace machine::dos_names {

// A fixed order of host names that needs no string comparison in the common
// case: FNV-1a of the bytes, the bytes themselves only on a tie.
inline constexpr std::uint64_t kFnvBasis = 0xCBF29CE484222325ull;
inline constexpr std::uint64_t kFnvPrime = 0x100000001B3ull;

inline std::uint64_t nameHash(std::string_view name, std::uint64_t h = kFnvBasis) {
    for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * kFnvPrime;
    return h;
}

// nameHash of four names at once: each hash is a chain of multiplications
// waiting on each other, and four chains side by side keep the multiplier
// busy instead.
inline std::array<std::uint64_t, 4> nameHashes(const std::array<std::string_view, 4>& names) {
    std::array<std::uint64_t, 4> h{kFnvBasis, kFnvBasis, kFnvBasis, kFnvBasis};
    std::size_t common = names[0].size();
    for (std::string_view name : names) common = std::min(common, name.size());
    for (std::size_t at = 0; at < common; ++at)
        for (std::size_t k = 0; k < 4; ++k)
            h[k] = (h[k] ^ static_cast<unsigned char>(names[k][at])) * kFnvPrime;
    for (std::size_t k = 0; k < 4; ++k) h[k] = nameHash(names[k].substr(common), h[k]);
    return h;
}

// A packed name with an index into the host names: what the names are sorted
// by, in one small record, so that no string moves while they are.
struct IndexedName {
    std::uint64_t high;
    std::uint64_t lowAndIndex;  // the name's last four bytes, then the index
    std::uint32_t index() const { return static_cast<std::uint32_t>(lowAndIndex); }
    bool sameName(const IndexedName& o) const {
        return high == o.high && (lowAndIndex >> 32) == (o.lowAndIndex >> 32);
    }
};

inline IndexedName indexedName(const PackedName& name, std::size_t index) {
    return {name.high, (std::uint64_t{name.low} << 32) | index};
}

inline PackedName packedName(const IndexedName& n) {
    return {n.high, static_cast<std::uint32_t>(n.lowAndIndex >> 32)};
}

inline std::array<std::uint64_t, 2> sortKey(const IndexedName& n) {
    return {n.high, n.lowAndIndex};
}

// Orders each run of records that `same` calls equal by their host names.
template <typename Record, typename Same>
void orderTiesByHostName(std::vector<Record>& records, std::span<const std::string_view> hostNames,
                         Same same) {
    for (std::size_t begin = 0; begin < records.size();) {
        std::size_t end = begin + 1;
        while (end < records.size() && same(records[begin], records[end])) ++end;
        if (end - begin > 1)
            std::sort(records.begin() + static_cast<std::ptrdiff_t>(begin),
                      records.begin() + static_cast<std::ptrdiff_t>(end),
                      [&](const Record& a, const Record& b) {
                          return hostNames[a.index()] < hostNames[b.index()];
                      });
        begin = end;
    }
}

// A host name waiting for a numbered name.
struct Tailed {
    IndexedName key;  // base + '.' + extension
    std::uint64_t hash;
    std::uint32_t index() const { return key.index(); }
};

// Sorts names by key, stably (see short_name_order.cpp).
void sortByKey(std::vector<Tailed>& names);
// Sorts names sharing a key by hash, then host name; `scratch` is room the
// sort may use.
void sortByHash(std::span<Tailed> names, std::span<const std::string_view> hostNames,
                std::vector<Tailed>& scratch);

}  // namespace machine::dos_names
