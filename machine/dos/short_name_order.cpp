// Sorting host names by the key of their numbered names, and by hash.
#include "machine/dos/short_name_order.h"

#include <bit>
#include <utility>

#include "machine/dos/short_name_set.h"

namespace machine::dos_names {

// Sorts names by key, stably. Most names of a directory share a few keys
// ("PHOTOF.JPE"), so the keys are told apart once each, in a hash set, and
// the names are placed by their key's rank.
void sortByKey(std::vector<Tailed>& names) {
    std::vector<PackedName> keys;  // each key once, in order of first use
    std::vector<std::uint32_t> ofName(names.size());
    std::size_t capacity = 16;
    while (capacity < names.size() * 2) capacity *= 2;
    std::vector<std::uint32_t> slots(capacity, UINT32_MAX);  // an index into keys, or free
    for (std::size_t n = 0; n < names.size(); ++n) {
        const PackedName key = packedName(names[n].key);
        std::size_t i = packedHash(key) & (capacity - 1);
        while (slots[i] != UINT32_MAX && !(keys[slots[i]] == key)) i = (i + 1) & (capacity - 1);
        if (slots[i] == UINT32_MAX) {
            slots[i] = static_cast<std::uint32_t>(keys.size());
            keys.push_back(key);
        }
        ofName[n] = slots[i];
    }
    if (keys.size() < 2) return;
    std::vector<std::uint32_t> byKey(keys.size());
    for (std::uint32_t k = 0; k < byKey.size(); ++k) byKey[k] = k;
    std::sort(byKey.begin(), byKey.end(),
              [&](std::uint32_t a, std::uint32_t b) { return keys[a] < keys[b]; });
    std::vector<std::uint32_t> at(keys.size());  // the names of each key, then where they go
    for (std::uint32_t k : ofName) ++at[k];
    std::uint32_t sum = 0;
    for (std::uint32_t k : byKey) sum += std::exchange(at[k], sum);
    std::vector<Tailed> sorted(names.size());
    for (std::size_t n = 0; n < names.size(); ++n) sorted[at[ofName[n]]++] = names[n];
    names.swap(sorted);
}

// Sorts names sharing a key by hash, then host name: spread over about one
// bucket a name by the hash's leading bits, so that most buckets hold one
// name and need no sorting; names chosen to share leading bits still cost
// only a comparison sort.
void sortByHash(std::span<Tailed> names, std::span<const std::string_view> hostNames,
                std::vector<Tailed>& scratch) {
    auto before = [&](const Tailed& a, const Tailed& b) {
        if (a.hash != b.hash) return a.hash < b.hash;
        return hostNames[a.index()] < hostNames[b.index()];
    };
    constexpr std::size_t kFewNames = 64;
    if (names.size() <= kFewNames) {
        std::sort(names.begin(), names.end(), before);
        return;
    }
    const int bits = std::min(static_cast<int>(std::bit_width(names.size() - 1)), 24);
    const int shift = 64 - bits;
    std::vector<std::uint32_t> start((std::size_t{1} << bits) + 1);
    for (const Tailed& t : names) ++start[(t.hash >> shift) + 1];
    for (std::size_t b = 1; b < start.size(); ++b) start[b] += start[b - 1];
    scratch.resize(names.size());
    {
        std::vector<std::uint32_t> at(start.begin(), start.end() - 1);
        for (const Tailed& t : names) scratch[at[t.hash >> shift]++] = t;
    }
    std::copy(scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(names.size()), names.begin());
    for (std::size_t b = 0; b + 1 < start.size(); ++b)
        if (start[b + 1] - start[b] > 1)
            std::sort(names.begin() + start[b], names.begin() + start[b + 1], before);
}

}  // namespace machine::dos_names
