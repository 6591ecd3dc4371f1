// A stable sort of fixed-size keys a byte at a time, for the directory read.
//
// A directory of many thousands of names is sorted twice while it is read
// (its numbered names, then its entries by short name); comparing keys takes
// about seventeen rounds for 100,000 of them, where a byte-wise sort takes
// one pass per byte that differs. A byte that every key shares costs one
// counting pass and moves nothing.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace machine {

// Sorts `records` by the first `keyBytes` bytes of the key that keyOf(record)
// gives (an array of 64-bit words, compared as big-endian bytes), stably:
// records with equal keys keep their order. Only the bytes that differ
// somewhere are counted and sorted by.
template <typename Record, typename KeyOf>
void sortByKeyBytes(std::vector<Record>& records, std::size_t keyBytes, KeyOf keyOf) {
    if (records.size() < 2) return;
    using Key = decltype(keyOf(records.front()));
    Key all = keyOf(records.front());  // the bits every key has
    Key any = all;                     // the bits some key has
    for (const Record& r : records) {
        const Key key = keyOf(r);
        for (std::size_t w = 0; w < key.size(); ++w) {
            all[w] &= key[w];
            any[w] |= key[w];
        }
    }
    struct Digit {
        std::size_t word;
        unsigned shift;
    };
    std::vector<Digit> varying;  // most significant first
    for (std::size_t byte = 0; byte < keyBytes; ++byte) {
        const Digit digit{byte / 8, static_cast<unsigned>(56 - 8 * (byte % 8))};
        if (((all[digit.word] ^ any[digit.word]) >> digit.shift & 0xFF) != 0) varying.push_back(digit);
    }
    if (varying.empty()) return;

    std::vector<std::array<std::size_t, 256>> start(varying.size());
    for (const Record& r : records) {
        const Key key = keyOf(r);
        for (std::size_t v = 0; v < varying.size(); ++v)
            ++start[v][key[varying[v].word] >> varying[v].shift & 0xFF];
    }
    std::vector<Record> sorted(records.size());
    for (std::size_t v = varying.size(); v-- > 0;) {
        std::array<std::size_t, 256>& at = start[v];
        std::size_t sum = 0;
        for (std::size_t& count : at) sum += std::exchange(count, sum);
        const auto [word, shift] = varying[v];
        for (const Record& r : records) sorted[at[keyOf(r)[word] >> shift & 0xFF]++] = r;
        records.swap(sorted);
    }
}

}  // namespace machine
