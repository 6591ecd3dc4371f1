#include "machine/dos/dos_short_names.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <optional>
#include <unordered_map>

#include "machine/machine.h"

namespace machine::dos_names {

namespace {

// Code page 850 as two lookup tables, built once from the machine's own
// converter: Unicode to byte, and byte to its upper-case byte.
struct Cp850Tables {
    std::unordered_map<char32_t, unsigned char> fromUnicode;
    std::array<unsigned char, 256> upper{};

    Cp850Tables() {
        std::array<char32_t, 256> toUnicode{};
        for (unsigned b = 0; b < 256; ++b) {
            upper[b] = static_cast<unsigned char>(b);
            if (b < 0x80) {
                toUnicode[b] = b;
                continue;
            }
            std::string single(1, static_cast<char>(b));
            toUnicode[b] = firstCodePoint(cp850ToUtf8(single));
            fromUnicode.emplace(toUnicode[b], static_cast<unsigned char>(b));
        }
        for (unsigned b = 'a'; b <= 'z'; ++b) upper[b] = static_cast<unsigned char>(b - 'a' + 'A');
        for (unsigned b = 0x80; b < 256; ++b) {
            char32_t u = toUnicode[b];
            // Latin-1 small letters sit 0x20 above their capitals (except the
            // division sign and y with diaeresis, whose capital is elsewhere).
            if (u >= 0xE0 && u <= 0xFE && u != 0xF7) {
                auto it = fromUnicode.find(u - 0x20);
                if (it != fromUnicode.end()) upper[b] = it->second;
            }
        }
    }

    static char32_t firstCodePoint(const std::string& utf8) {
        std::size_t at = 0;
        char32_t u = 0;
        if (!decode(utf8, at, u)) return U'?';
        return u;
    }

    // Decodes one UTF-8 sequence at `at`; false (and `at` past one byte) on
    // a malformed one.
    static bool decode(std::string_view text, std::size_t& at, char32_t& out) {
        auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
        unsigned char lead = byte(at);
        int length = lead < 0x80           ? 1
                     : (lead >> 5) == 0x6  ? 2
                     : (lead >> 4) == 0xE  ? 3
                     : (lead >> 3) == 0x1E ? 4
                                           : 0;
        if (length == 0 || at + static_cast<std::size_t>(length) > text.size()) {
            ++at;
            return false;
        }
        char32_t u = length == 1 ? lead : static_cast<char32_t>(lead & (0x7F >> length));
        for (int i = 1; i < length; ++i) {
            unsigned char next = byte(at + static_cast<std::size_t>(i));
            if ((next & 0xC0) != 0x80) {
                ++at;
                return false;
            }
            u = (u << 6) | (next & 0x3Fu);
        }
        at += static_cast<std::size_t>(length);
        out = u;
        return true;
    }
};

const Cp850Tables& tables() {
    static const Cp850Tables instance;
    return instance;
}

constexpr std::string_view kAllowedPunctuation = "!#$%&'()-@^_`{}~";

bool isAsciiUpperShortNameByte(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           kAllowedPunctuation.find(static_cast<char>(c)) != std::string_view::npos;
}

// The upper-cased name when `name` is ASCII and fits 8.3 as it stands.
std::optional<std::string> plainUpperCase(std::string_view name) {
    if (name.empty() || name.front() == '.') return std::nullopt;
    std::size_t dot = name.find('.');
    if (dot != std::string_view::npos && name.find('.', dot + 1) != std::string_view::npos)
        return std::nullopt;
    std::size_t baseLength = dot == std::string_view::npos ? name.size() : dot;
    std::size_t extLength = dot == std::string_view::npos ? 0 : name.size() - dot - 1;
    if (baseLength < 1 || baseLength > 8 || extLength > 3) return std::nullopt;
    if (dot != std::string_view::npos && extLength == 0) return std::nullopt;
    std::string upper(name);
    for (char& ch : upper) {
        if (ch == '.') continue;
        auto c = static_cast<unsigned char>(ch);
        if (c >= 0x80) return std::nullopt;
        if (c >= 'a' && c <= 'z') ch = static_cast<char>(c - 'a' + 'A');
        if (!isAsciiUpperShortNameByte(static_cast<unsigned char>(ch))) return std::nullopt;
    }
    return upper;
}

// Host characters as short-name bytes: kept where DOS allows them (code page
// 850 letters included), spaces and dots dropped, everything else '_'.
std::string shortNameBytes(std::string_view text, std::size_t limit) {
    const Cp850Tables& t = tables();
    std::string out;
    std::size_t at = 0;
    while (at < text.size() && out.size() < limit) {
        char32_t u = 0;
        if (!Cp850Tables::decode(text, at, u)) {
            out += '_';
            continue;
        }
        if (u == U' ' || u == U'.') continue;
        if (u < 0x80) {
            auto c = t.upper[u];
            out += isAsciiUpperShortNameByte(c) ? static_cast<char>(c) : '_';
            continue;
        }
        auto it = t.fromUnicode.find(u);
        out += it == t.fromUnicode.end() ? '_' : static_cast<char>(t.upper[it->second]);
    }
    return out;
}

struct TailParts {
    std::string base;  // at most 6 bytes
    std::string ext;   // at most 3 bytes
};

TailParts tailParts(std::string_view name) {
    std::size_t start = name.find_first_not_of('.');
    std::string_view rest = start == std::string_view::npos ? std::string_view{} : name.substr(start);
    std::size_t dot = rest.rfind('.');
    TailParts parts;
    if (dot == std::string_view::npos) {
        parts.base = shortNameBytes(rest, 6);
    } else {
        parts.base = shortNameBytes(rest.substr(0, dot), 6);
        parts.ext = shortNameBytes(rest.substr(dot + 1), 3);
    }
    if (parts.base.empty()) parts.base = "_";
    return parts;
}

}  // namespace

bool isShortNameByte(unsigned char byte) {
    return byte >= 0x80 || isAsciiUpperShortNameByte(byte);
}

bool isValidShortName(std::string_view name) {
    std::size_t dot = name.find('.');
    std::string_view base = name.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
    if (dot != std::string_view::npos && ext.empty()) return false;
    auto allValid = [](std::string_view part) {
        return std::all_of(part.begin(), part.end(),
                           [](char c) { return isShortNameByte(static_cast<unsigned char>(c)); });
    };
    return allValid(base) && allValid(ext);
}

std::string upperCaseCp850(std::string_view name) {
    const Cp850Tables& t = tables();
    std::string out(name);
    for (char& c : out) c = static_cast<char>(t.upper[static_cast<unsigned char>(c)]);
    return out;
}

PackedName pack(std::string_view name) {
    PackedName p;
    for (std::size_t i = 0; i < 12; ++i) {
        std::uint64_t byte = i < name.size() ? static_cast<unsigned char>(name[i]) : 0;
        if (i < 8)
            p.high |= byte << (56 - 8 * i);
        else
            p.low |= static_cast<std::uint32_t>(byte << (24 - 8 * (i - 8)));
    }
    return p;
}

std::string unpack(const PackedName& p) {
    std::string name;
    for (std::size_t i = 0; i < 12; ++i) {
        auto byte =
            static_cast<char>(i < 8 ? (p.high >> (56 - 8 * i)) & 0xFF : (p.low >> (24 - 8 * (i - 8))) & 0xFF);
        if (byte == 0) break;
        name += byte;
    }
    return name;
}

namespace {

// The short names taken so far: an open-addressing set, since a directory of
// 100,000 names must not cost 100,000 allocations. A slot is free while its
// name is all zero: no short name starts with a zero byte.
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
    void prefetch(const PackedName& name) const {
        // Through a volatile: GCC 12 drops the prefetch of a slot computed
        // in the same expression.
        const volatile std::size_t slot = hash(name) & (slots_.size() - 1);
        __builtin_prefetch(slots_.data() + slot);
    }

private:
    static std::size_t hash(const PackedName& n) {
        // MurmurHash3's finaliser: names differing in a digit differ in
        // every bit of the slot number.
        std::uint64_t h = n.high ^ (static_cast<std::uint64_t>(n.low) * 0x9E3779B97F4A7C15ull);
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 33;
        h *= 0xC4CEB9FE1A85EC53ull;
        h ^= h >> 33;
        return static_cast<std::size_t>(h);
    }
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

// A fixed order of host names that needs no string comparison in the common
// case: FNV-1a of the bytes, the bytes themselves only on a tie.
constexpr std::uint64_t kFnvBasis = 0xCBF29CE484222325ull;
constexpr std::uint64_t kFnvPrime = 0x100000001B3ull;

std::uint64_t nameHash(std::string_view name, std::uint64_t h = kFnvBasis) {
    for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * kFnvPrime;
    return h;
}

// nameHash of four names at once: each hash is a chain of multiplications
// waiting on each other, and four chains side by side keep the multiplier
// busy instead.
std::array<std::uint64_t, 4> nameHashes(const std::array<std::string_view, 4>& names) {
    std::array<std::uint64_t, 4> h{kFnvBasis, kFnvBasis, kFnvBasis, kFnvBasis};
    std::size_t common = names[0].size();
    for (std::string_view name : names) common = std::min(common, name.size());
    for (std::size_t at = 0; at < common; ++at)
        for (std::size_t k = 0; k < 4; ++k)
            h[k] = (h[k] ^ static_cast<unsigned char>(names[k][at])) * kFnvPrime;
    for (std::size_t k = 0; k < 4; ++k) h[k] = nameHash(names[k].substr(common), h[k]);
    return h;
}

// The numbered short name of a base and extension: as much of the base as
// leaves room for the tail ~N within eight bytes, the tail, the extension.
// Made in place, packed: it is made for every long name of a directory.
PackedName tailedName(std::string_view base, std::string_view ext, unsigned number) {
    char digits[8];
    std::size_t digitCount = 0;
    for (unsigned n = number; n != 0; n /= 10) digits[digitCount++] = static_cast<char>('0' + n % 10);
    char name[12];
    std::size_t length = std::min(base.size(), 8 - (digitCount + 1));
    std::copy_n(base.data(), length, name);
    name[length++] = '~';
    while (digitCount > 0) name[length++] = digits[--digitCount];
    if (!ext.empty()) {
        name[length++] = '.';
        std::copy_n(ext.data(), ext.size(), name + length);
        length += ext.size();
    }
    return pack(std::string_view(name, length));
}

}  // namespace

std::vector<PackedName> assignPackedShortNames(const std::vector<std::string>& hostNames) {
    const std::size_t count = hostNames.size();
    std::vector<PackedName> result(count);  // all zero: no name yet
    TakenNames taken(count);

    // 1. Names that are short names already keep them, so that no other
    //    name can take them.
    struct Candidate {
        PackedName name;
        std::size_t index;
    };
    std::vector<Candidate> plain;
    std::vector<std::size_t> unfitting;
    for (std::size_t i = 0; i < count; ++i) {
        std::optional<std::string> upper = plainUpperCase(hostNames[i]);
        if (!upper) {
            unfitting.push_back(i);
        } else if (*upper == hostNames[i]) {
            result[i] = pack(hostNames[i]);
            taken.take(result[i]);
        } else {
            plain.push_back({pack(*upper), i});
        }
    }
    // 2. Names that fit once upper-cased: of the names wanting one short
    //    name, the first in byte order gets it, unless a name of step 1 has.
    //    (An ASCII name upper-cased is its code page 850 upper case too.)
    std::sort(plain.begin(), plain.end(), [&](const Candidate& a, const Candidate& b) {
        if (!(a.name == b.name)) return a.name < b.name;
        return hostNames[a.index] < hostNames[b.index];
    });
    std::vector<std::size_t> needTail;
    needTail.reserve(unfitting.size());
    for (const Candidate& c : plain) {
        if (taken.take(c.name))
            result[c.index] = c.name;
        else
            needTail.push_back(c.index);
    }
    needTail.insert(needTail.end(), unfitting.begin(), unfitting.end());

    // 3. Numbered tails. Names sharing a base and extension are numbered in
    //    a fixed order of their host names; groups go in order of base and
    //    extension, so a tail that two groups could both make goes to the
    //    same one every time.
    // Kept small and in one array: a directory of 100,000 names is walked
    // in hash order, and anything reached through a pointer misses the cache.
    struct Tailed {
        PackedName key;  // base + '.' + extension
        std::uint64_t hash;
        std::size_t index;
    };
    std::vector<Tailed> tailed;
    tailed.reserve(needTail.size());
    for (std::size_t i : needTail) {
        TailParts p = tailParts(hostNames[i]);
        tailed.push_back({pack(p.base + '.' + p.ext), 0, i});
    }
    std::size_t hashed = 0;
    for (; hashed + 4 <= tailed.size(); hashed += 4) {
        const std::array<std::uint64_t, 4> h =
            nameHashes({hostNames[tailed[hashed].index], hostNames[tailed[hashed + 1].index],
                        hostNames[tailed[hashed + 2].index], hostNames[tailed[hashed + 3].index]});
        for (std::size_t k = 0; k < 4; ++k) tailed[hashed + k].hash = h[k];
    }
    for (; hashed < tailed.size(); ++hashed) tailed[hashed].hash = nameHash(hostNames[tailed[hashed].index]);
    std::sort(tailed.begin(), tailed.end(), [&](const Tailed& a, const Tailed& b) {
        if (!(a.key == b.key)) return a.key < b.key;
        if (a.hash != b.hash) return a.hash < b.hash;
        return hostNames[a.index] < hostNames[b.index];
    });
    // The names each group is given, in order, before they go to their host
    // names: where a name goes is as scattered as the hash order.
    std::vector<PackedName> given(tailed.size());
    constexpr std::size_t kAhead = 8;  // takes asked of the memory in advance
    unsigned next = 1;
    std::string key;
    std::string_view base;
    std::string_view ext;
    for (std::size_t t = 0; t < tailed.size(); ++t) {
        if (t == 0 || !(tailed[t].key == tailed[t - 1].key)) {
            next = 1;
            key = unpack(tailed[t].key);
            const std::size_t dot = key.find('.');
            base = std::string_view(key).substr(0, dot);
            ext = std::string_view(key).substr(dot + 1);
        }
        // Most names of a group take the next tail: its slot is fetched early.
        if (t + kAhead < tailed.size() && tailed[t + kAhead].key == tailed[t].key)
            taken.prefetch(tailedName(base, ext, next + static_cast<unsigned>(kAhead)));
        for (; next <= 999999u; ++next) {
            const PackedName candidate = tailedName(base, ext, next);
            if (taken.take(candidate)) {
                given[t] = candidate;
                ++next;
                break;
            }
        }
    }
    for (std::size_t t = 0; t < tailed.size(); ++t) result[tailed[t].index] = given[t];
    return result;
}

std::vector<std::string> assignShortNames(const std::vector<std::string>& hostNames) {
    const std::vector<PackedName> packed = assignPackedShortNames(hostNames);
    std::vector<std::string> result;
    result.reserve(packed.size());
    for (const PackedName& name : packed) result.push_back(unpack(name));
    return result;
}

}  // namespace machine::dos_names
