// The byte-wise sort of the directory read against a plain stable sort: keys
// that share long stretches and differ in a few bytes, as a directory's short
// names do, in sets large enough to be split by their leading byte first,
// with equal keys (which must keep their order) and bytes past the key that
// must not count.
#include "machine/dos/radix_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace {

struct Record {
    std::uint64_t high;
    std::uint64_t lowAndIndex;  // 4 key bytes, then 4 that are no part of the key
};

std::array<std::uint64_t, 2> keyOf(const Record& r) {
    return {r.high, r.lowAndIndex};
}

// Keys in the shape of short names: a few shared prefixes and extensions,
// digits that vary, and some keys twice.
std::vector<Record> keys(std::size_t count, std::mt19937_64& random) {
    const std::uint64_t prefixes[] = {0x50484F544F460000ull, 0x464F4C4445520000ull, 0x5000000000000000ull};
    const std::uint64_t extensions[] = {0x2E4A5045ull, 0, 0x2E545854ull};
    std::vector<Record> records;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint64_t high =
            prefixes[random() % 3] | (random() % 4 == 0 ? random() & 0xFFFF : random() & 0xFF);
        const std::uint64_t low = extensions[random() % 3];
        if (i > 0 && random() % 16 == 0) {  // a key again, under another index
            high = records[random() % i].high;
        }
        records.push_back({high, (low << 32) | i});
    }
    return records;
}

TEST(RadixSort, GivesWhatAStableSortOfTheKeyBytesGives) {
    std::mt19937_64 random(20261);
    for (std::size_t count : {0u, 1u, 63u, 64u, 5000u, 40000u}) {
        std::vector<Record> records = keys(count, random);
        std::vector<Record> expected = records;
        std::stable_sort(expected.begin(), expected.end(), [](const Record& a, const Record& b) {
            if (a.high != b.high) return a.high < b.high;
            return (a.lowAndIndex >> 32) < (b.lowAndIndex >> 32);
        });
        machine::sortByKeyBytes(records, 12, keyOf);
        ASSERT_EQ(records.size(), expected.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            ASSERT_EQ(records[i].high, expected[i].high) << count << " records, at " << i;
            ASSERT_EQ(records[i].lowAndIndex, expected[i].lowAndIndex) << count << " records, at " << i;
        }
    }
}

}  // namespace
