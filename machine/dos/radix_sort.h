// A stable sort of fixed-size keys a byte at a time, for the directory read.
//
// A directory of many thousands of names is sorted while it is read (its
// entries by short name, its names that fit 8.3); comparing keys takes about
// seventeen rounds for 100,000 of them, where a byte-wise sort takes one pass
// per byte that differs. A byte that every key shares moves nothing.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace machine {

namespace radix_detail {

// The records sorted by the bytes that differ among them, least significant
// first. Many keys share long stretches (the names of one directory mostly
// differ in a few bytes of a few places), so a large set is first split by
// its most significant differing byte, and each part sorted by the bytes that
// differ within it; parts too small to gain from that are compared.
template <typename Record, typename KeyOf>
void sortPart(std::span<Record> records, std::vector<Record>& scratch, std::size_t keyBytes, KeyOf keyOf) {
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
    auto scatter = [&](const Digit& digit, std::array<std::size_t, 256>& at) {
        std::size_t sum = 0;
        for (std::size_t& count : at) sum += std::exchange(count, sum);
        scratch.resize(records.size());
        for (const Record& r : records) scratch[at[keyOf(r)[digit.word] >> digit.shift & 0xFF]++] = r;
        std::copy(scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(records.size()),
                  records.begin());
    };

    constexpr std::size_t kSplitAt = 4096;  // records worth a part's own counting
    constexpr std::size_t kCompareBelow = 64;
    if (records.size() >= kSplitAt && varying.size() > 2) {
        std::array<std::size_t, 256> at{};
        for (const Record& r : records) ++at[keyOf(r)[varying[0].word] >> varying[0].shift & 0xFF];
        const std::array<std::size_t, 256> counts = at;
        scatter(varying[0], at);
        const std::size_t rest = (varying[0].word * 8 + (56 - varying[0].shift) / 8) + 1;
        // Bytes before `rest` are equal within a part: compare from there on.
        auto before = [&](const Record& a, const Record& b) {
            const Key x = keyOf(a), y = keyOf(b);
            for (std::size_t byte = rest; byte < keyBytes; ++byte) {
                const unsigned shift = static_cast<unsigned>(56 - 8 * (byte % 8));
                const auto p = x[byte / 8] >> shift & 0xFF, q = y[byte / 8] >> shift & 0xFF;
                if (p != q) return p < q;
            }
            return false;
        };
        std::size_t begin = 0;
        for (std::size_t count : counts) {
            std::span<Record> part = records.subspan(begin, count);
            if (count < kCompareBelow)
                std::stable_sort(part.begin(), part.end(), before);
            else
                sortPart(part, scratch, keyBytes, keyOf);
            begin += count;
        }
        return;
    }

    std::vector<std::array<std::size_t, 256>> start(varying.size());
    for (const Record& r : records) {
        const Key key = keyOf(r);
        for (std::size_t v = 0; v < varying.size(); ++v)
            ++start[v][key[varying[v].word] >> varying[v].shift & 0xFF];
    }
    for (std::size_t v = varying.size(); v-- > 0;) scatter(varying[v], start[v]);
}

}  // namespace radix_detail

// Sorts `records` by the first `keyBytes` bytes of the key that keyOf(record)
// gives (an array of 64-bit words, compared as big-endian bytes), stably:
// records with equal keys keep their order.
template <typename Record, typename KeyOf>
void sortByKeyBytes(std::vector<Record>& records, std::size_t keyBytes, KeyOf keyOf) {
    std::vector<Record> scratch;
    radix_detail::sortPart(std::span<Record>(records), scratch, keyBytes, keyOf);
}

}  // namespace machine
