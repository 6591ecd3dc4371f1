// The set of short names a directory has taken so far, for the naming of
// dos_short_names.cpp: an open-addressing hash set of packed names, since a
// directory of 100,000 names must not cost 100,000 allocations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "machine/dos/dos_short_names.h"

namespace machine::dos_names {

// A packed name's slot in a hash set: MurmurHash3's finaliser, so that
// names differing in a digit differ in every bit of the slot number.
inline std::size_t packedHash(const PackedName& n) {
    std::uint64_t h = n.high ^ (static_cast<std::uint64_t>(n.low) * 0x9E3779B97F4A7C15ull);
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return static_cast<std::size_t>(h);
}

// The short names taken so far. A slot is free while its name is all zero:
// no short name starts with a zero byte.
class TakenNames {
public:
    explicit TakenNames(std::size_t expected) {
        std::size_t capacity = 64;
        while (capacity < expected * 2 + 16) capacity *= 2;
        slots_.resize(capacity);
    }
    // False when `name` was taken already.
    bool take(const PackedName& name) {
        std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash(name) & mask;; i = (i + 1) & mask) {
            PackedName& slot = slots_[i];
            if (slot.high == 0) {
                slot = name;
                if (++count_ * 2 > slots_.size()) grow();
                return true;
            }
            if (slot == name) return false;
        }
    }
    // Asks the memory for the slot `name` would be looked for in first, so
    // that a take a few names later does not wait for it: in hash order every
    // take lands somewhere else in a table of megabytes.
    // True when the set is too large to stay in a core's cache, so that
    // fetching slots ahead saves more than it costs.
    bool outgrowsTheCache() const { return slots_.size() * sizeof(PackedName) > (1u << 20); }
    void prefetch(const PackedName& name) const {
        // Through a volatile: GCC 12 drops the prefetch of a slot computed
        // in the same expression.
        const volatile std::size_t slot = hash(name) & (slots_.size() - 1);
        __builtin_prefetch(slots_.data() + slot);
    }

private:
    static std::size_t hash(const PackedName& n) { return packedHash(n); }
    void grow() {
        std::vector<PackedName> old = std::move(slots_);
        slots_.assign(old.size() * 2, PackedName{});
        count_ = 0;
        for (const PackedName& s : old)
            if (s.high != 0) take(s);
    }
    std::vector<PackedName> slots_;
    std::size_t count_ = 0;
};

}  // namespace machine::dos_names
