#include "machine/dos/dos_short_names.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "machine/base/codepage.h"
#include "machine/dos/radix_sort.h"
#include "machine/dos/short_name_order.h"
#include "machine/dos/short_name_set.h"

namespace machine::dos_names {

namespace {

constexpr std::string_view kAllowedPunctuation = "!#$%&'()-@^_`{}~";

bool isAsciiUpperShortNameByte(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           kAllowedPunctuation.find(static_cast<char>(c)) != std::string_view::npos;
}

// Code page 850 as lookup tables, built once from the machine's own
// converter: Unicode to byte, byte to its upper-case byte, and what an ASCII
// or Latin-1 character becomes in a short name (looked up for every
// character of every long name of a directory).
struct Cp850Tables {
    std::unordered_map<char32_t, unsigned char> fromUnicode;
    std::array<unsigned char, 256> upper{};
    std::array<unsigned char, 128> asciiInShortName{};   // the byte, or '_'
    std::array<unsigned char, 128> asciiKept{};          // the same, but 0 for the dropped space and dot
    std::array<unsigned char, 256> latin1InShortName{};  // the byte, or 0: not in the code page

    Cp850Tables() {
        std::array<char32_t, 256> toUnicode{};
        for (unsigned b = 0; b < 256; ++b) {
            upper[b] = static_cast<unsigned char>(b);
            if (b < 0x80) {
                toUnicode[b] = b;
                continue;
            }
            toUnicode[b] = cp850ToUnicode(static_cast<unsigned char>(b));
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
        for (unsigned c = 0; c < 0x80; ++c) {
            asciiInShortName[c] = isAsciiUpperShortNameByte(upper[c]) ? upper[c] : '_';
            asciiKept[c] = c == ' ' || c == '.' ? 0 : asciiInShortName[c];
        }
        for (const auto& [u, b] : fromUnicode)
            if (u < 0x100) latin1InShortName[u] = upper[b];
    }

    // What the character `u` (beyond ASCII) becomes in a short name.
    unsigned char inShortName(char32_t u) const {
        if (u < 0x100) return latin1InShortName[u] != 0 ? latin1InShortName[u] : '_';
        auto it = fromUnicode.find(u);
        return it == fromUnicode.end() ? '_' : upper[it->second];
    }
};

const Cp850Tables& tables() {
    static const Cp850Tables instance;
    return instance;
}

// A short name in the making: at most twelve bytes, no string.
struct NameBytes {
    char bytes[12];
    std::size_t length = 0;
    std::string_view view() const { return {bytes, length}; }
};

// The upper-cased name when `name` is ASCII and fits 8.3 as it stands;
// empty otherwise.
NameBytes plainUpperCase(std::string_view name) {
    NameBytes upper;
    // A base of 8, a dot and an extension of 3 at the most.
    if (name.empty() || name.size() > 12 || name.front() == '.') return upper;
    std::size_t dot = name.find('.');
    if (dot != std::string_view::npos && name.find('.', dot + 1) != std::string_view::npos) return upper;
    std::size_t baseLength = dot == std::string_view::npos ? name.size() : dot;
    std::size_t extLength = dot == std::string_view::npos ? 0 : name.size() - dot - 1;
    if (baseLength < 1 || baseLength > 8 || extLength > 3) return upper;
    if (dot != std::string_view::npos && extLength == 0) return upper;
    const Cp850Tables& t = tables();
    for (std::size_t i = 0; i < name.size(); ++i) {
        auto c = static_cast<unsigned char>(name[i]);
        if (c == '.') {
            upper.bytes[i] = '.';
            continue;
        }
        if (c >= 0x80 || (t.asciiInShortName[c] == '_' && c != '_')) return upper;
        upper.bytes[i] = static_cast<char>(t.asciiInShortName[c]);
    }
    upper.length = name.size();
    return upper;
}

// Host characters as short-name bytes, appended to `out` until it holds
// `limit`: kept where DOS allows them (code page 850 letters included),
// spaces and dots dropped, everything else '_'.
void appendShortNameBytes(std::string_view text, std::size_t limit, NameBytes& out) {
    const Cp850Tables& t = tables();
    std::size_t at = 0;
    while (at < text.size() && out.length < limit) {
        auto c = static_cast<unsigned char>(text[at]);
        if (c < 0x80) {  // most names are ASCII: no decoding
            ++at;
            const unsigned char kept = t.asciiKept[c];
            out.bytes[out.length] = static_cast<char>(kept);
            out.length += kept != 0;
            continue;
        }
        char32_t u = 0;
        const std::size_t length = utf8SequenceAt(text, at, u, Utf8Reading::Lenient);
        if (length == 0) {
            ++at;
            out.bytes[out.length++] = '_';
            continue;
        }
        at += length;
        // An overlong sequence decodes to ASCII, and counts as that.
        if (u == U' ' || u == U'.') continue;
        out.bytes[out.length++] = static_cast<char>(u < 0x80 ? t.asciiInShortName[u] : t.inShortName(u));
    }
}

// The part of a numbered name a host name keeps: up to six bytes of its
// base, a dot, and up to three bytes of its extension ("BASE." when it has
// none). Leading dots are not part of the base.
NameBytes tailKey(std::string_view name) {
    std::size_t start = name.find_first_not_of('.');
    std::string_view rest = start == std::string_view::npos ? std::string_view{} : name.substr(start);
    std::size_t dot = rest.rfind('.');
    NameBytes key;
    appendShortNameBytes(rest.substr(0, dot), 6, key);
    if (key.length == 0) key.bytes[key.length++] = '_';
    const std::size_t baseEnd = key.length;
    key.bytes[key.length++] = '.';
    if (dot != std::string_view::npos) appendShortNameBytes(rest.substr(dot + 1), baseEnd + 4, key);
    return key;
}

// A packed name from twelve bytes, zero-padded.
PackedName packBytes(const unsigned char (&bytes)[12]) {
    std::uint64_t high = 0;
    std::uint32_t low = 0;
    std::memcpy(&high, bytes, 8);
    std::memcpy(&low, bytes + 8, 4);
    if constexpr (std::endian::native == std::endian::little) {
        high = __builtin_bswap64(high);
        low = __builtin_bswap32(low);
    }
    return {high, low};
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
    unsigned char bytes[12] = {};
    std::memcpy(bytes, name.data(), std::min<std::size_t>(name.size(), 12));
    return packBytes(bytes);
}

std::string unpack(const PackedName& p) {
    // Where the first zero byte is: the name ends there.
    auto zeroBytes = [](std::uint64_t v) {
        constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
        return ~(((v & kLow7) + kLow7) | v | kLow7);
    };
    const std::uint64_t low = std::uint64_t{p.low} << 32;
    std::size_t length = static_cast<std::size_t>(std::countl_zero(zeroBytes(p.high))) / 8;
    if (length == 8) length += static_cast<std::size_t>(std::countl_zero(zeroBytes(low) | 0xFFFFFFFFu)) / 8;
    std::uint64_t high = p.high;
    std::uint64_t lowWord = low;
    if constexpr (std::endian::native == std::endian::little) {
        high = __builtin_bswap64(high);
        lowWord = __builtin_bswap64(lowWord);
    }
    char bytes[16];
    std::memcpy(bytes, &high, 8);
    std::memcpy(bytes + 8, &lowWord, 8);
    return std::string(bytes, length);
}

namespace {

// The numbered short names of one base and extension: as much of the base as
// leaves room for the tail ~N within eight bytes, the tail, the extension.
// Made in place, packed: two are made for every long name of a directory.
class NumberedNames {
public:
    // `key`: the base, a dot, the extension (dos_names' tail key).
    explicit NumberedNames(const PackedName& key) {
        const std::string text = unpack(key);
        const std::size_t dot = text.find('.');
        baseLength_ = std::min<std::size_t>(dot, 6);
        std::memcpy(base_, text.data(), baseLength_);
        const std::size_t extLength = std::min<std::size_t>(text.size() - dot - 1, 3);
        if (extLength > 0) {
            ext_[0] = '.';
            std::memcpy(ext_ + 1, text.data() + dot + 1, extLength);
        }
    }
    PackedName numbered(unsigned number) const {
        std::size_t digits = 1;
        for (unsigned n = number; n >= 10; n /= 10) ++digits;
        unsigned char name[12 + 4] = {};
        std::memcpy(name, base_, sizeof base_);
        std::size_t at = std::min(baseLength_, 8 - (digits + 1));
        name[at] = '~';
        at += digits;
        for (unsigned n = number; n != 0; n /= 10) name[at--] = static_cast<unsigned char>('0' + n % 10);
        at += digits + 1;
        // The base's bytes past the tail are zero, or are written over here.
        std::memcpy(name + at, ext_, sizeof ext_);
        unsigned char packed[12];
        std::memcpy(packed, name, 12);
        return packBytes(packed);
    }

private:
    unsigned char base_[8] = {};  // zero past its length
    std::size_t baseLength_ = 0;
    unsigned char ext_[4] = {};  // ".EXT", or all zero when there is none
};

// What can tell a numbered name apart from other names without comparing:
// every numbered name holds a tilde and ends in its group's extension.
struct NameShape {
    bool tilde = false;
    std::uint32_t extension = 0;  // its bytes, 0 for none
};

NameShape shapeOf(const PackedName& name) {
    std::uint64_t high = name.high;
    std::uint32_t low = name.low;
    if constexpr (std::endian::native == std::endian::little) {
        high = __builtin_bswap64(high);
        low = __builtin_bswap32(low);
    }
    unsigned char bytes[12];
    std::memcpy(bytes, &high, 8);
    std::memcpy(bytes + 8, &low, 4);
    NameShape shape;
    bool inExtension = false;
    for (unsigned char byte : bytes) {
        if (byte == 0) break;
        if (byte == '~') shape.tilde = true;
        if (byte == '.') {
            inExtension = true;
            shape.extension = 0;
        } else if (inExtension) {
            shape.extension = (shape.extension << 8) | byte;
        }
    }
    return shape;
}

}  // namespace

std::vector<PackedName> assignPackedShortNames(std::span<const std::string_view> hostNames) {
    const std::size_t count = hostNames.size();
    std::vector<PackedName> result(count);  // all zero: no name yet

    // 1. Names that are short names already keep them, so that no other
    //    name can take them. Names that need a numbered tail are gathered
    //    for step 3 as they are found.
    // Kept small and in one array: a directory of 100,000 names is walked
    // in hash order, and anything reached through a pointer misses the cache.
    std::vector<Tailed> tailed;
    tailed.reserve(count);
    auto needsTail = [&](std::size_t i) {
        tailed.push_back({indexedName(pack(tailKey(hostNames[i]).view()), i), 0});
    };
    // The extensions of the names taken that hold a tilde: only a name of
    // one of these can be the same as a numbered name.
    std::unordered_set<std::uint32_t> tildeExtensions;
    auto notePlainName = [&](const PackedName& name) {
        const NameShape shape = shapeOf(name);
        if (shape.tilde) tildeExtensions.insert(shape.extension);
    };
    std::vector<IndexedName> plain;
    std::size_t keptAsTheyAre = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const NameBytes upper = plainUpperCase(hostNames[i]);
        if (upper.length == 0) {
            needsTail(i);
        } else if (upper.view() == hostNames[i]) {
            result[i] = pack(hostNames[i]);  // taken below
            ++keptAsTheyAre;
        } else {
            plain.push_back(indexedName(pack(upper.view()), i));
        }
    }
    // The set is sized for the names of steps 1 and 2, and grows only for
    // numbered names that must be checked against it: a directory of long
    // names alone, the usual large one, keeps it small.
    TakenNames taken(keptAsTheyAre + plain.size());
    // Different host names that are short names as they stand are different
    // short names: each of them takes its own.
    for (std::size_t i = 0; i < count && keptAsTheyAre != 0; ++i)
        if (result[i].high != 0 && taken.take(result[i])) notePlainName(result[i]);
    // 2. Names that fit once upper-cased: of the names wanting one short
    //    name, the first in byte order gets it, unless a name of step 1 has.
    //    (An ASCII name upper-cased is its code page 850 upper case too.)
    sortByKeyBytes(plain, 12, sortKey);
    orderTiesByHostName(plain, hostNames,
                        [](const IndexedName& a, const IndexedName& b) { return a.sameName(b); });
    for (const IndexedName& c : plain) {
        if (taken.take(packedName(c))) {
            result[c.index()] = packedName(c);
            notePlainName(packedName(c));
        } else {
            needsTail(c.index());
        }
    }

    // 3. Numbered tails. Names sharing a base and extension are numbered in
    //    a fixed order of their host names; groups go in order of base and
    //    extension, so a tail that two groups could both make goes to the
    //    same one every time.
    std::size_t hashed = 0;
    for (; hashed + 4 <= tailed.size(); hashed += 4) {
        const std::array<std::uint64_t, 4> h =
            nameHashes({hostNames[tailed[hashed].index()], hostNames[tailed[hashed + 1].index()],
                        hostNames[tailed[hashed + 2].index()], hostNames[tailed[hashed + 3].index()]});
        for (std::size_t k = 0; k < 4; ++k) tailed[hashed + k].hash = h[k];
    }
    for (; hashed < tailed.size(); ++hashed)
        tailed[hashed].hash = nameHash(hostNames[tailed[hashed].index()]);
    // In order of key, then hash, then host name.
    sortByKey(tailed);
    std::vector<Tailed> scratch;
    for (std::size_t begin = 0; begin < tailed.size();) {
        std::size_t end = begin + 1;
        while (end < tailed.size() && tailed[end].key.sameName(tailed[begin].key)) ++end;
        sortByHash(std::span<Tailed>(tailed).subspan(begin, end - begin), hostNames, scratch);
        begin = end;
    }
    // A group whose extension no name taken so far has with a tilde cannot
    // meet any of them: it numbers from ~1 up without asking the set. Its
    // names go into the set only when a later group has its extension too.
    struct Group {
        std::size_t begin;
        std::size_t end;
        std::uint32_t extension;
    };
    std::vector<Group> groups;
    std::unordered_map<std::uint32_t, std::size_t> groupsLeft;  // of each extension
    for (std::size_t begin = 0; begin < tailed.size();) {
        std::size_t end = begin + 1;
        while (end < tailed.size() && tailed[end].key.sameName(tailed[begin].key)) ++end;
        groups.push_back({begin, end, shapeOf(packedName(tailed[begin].key)).extension});
        ++groupsLeft[groups.back().extension];
        begin = end;
    }
    constexpr std::size_t kAhead = 8;  // takes asked of the memory in advance
    constexpr unsigned kLastNumber = 999999;
    const bool prefetchPays = taken.outgrowsTheCache();
    for (const Group& group : groups) {
        const NumberedNames names(packedName(tailed[group.begin].key));
        const bool mayMeetTaken = tildeExtensions.count(group.extension) != 0;
        const bool laterGroupsMeetIt = --groupsLeft[group.extension] > 0;
        unsigned next = 1;
        if (!mayMeetTaken && !laterGroupsMeetIt) {
            for (std::size_t t = group.begin; t < group.end && next <= kLastNumber; ++t)
                result[tailed[t].index()] = names.numbered(next++);
            continue;
        }
        for (std::size_t t = group.begin; t < group.end; ++t) {
            // Most names of a group take the next tail: its slot is fetched early.
            if (prefetchPays && t + kAhead < group.end)
                taken.prefetch(names.numbered(next + static_cast<unsigned>(kAhead)));
            for (; next <= kLastNumber; ++next) {
                const PackedName candidate = names.numbered(next);
                if (taken.take(candidate)) {
                    result[tailed[t].index()] = candidate;
                    ++next;
                    break;
                }
            }
        }
        if (laterGroupsMeetIt) tildeExtensions.insert(group.extension);
    }
    return result;
}

std::vector<std::string> assignShortNames(const std::vector<std::string>& hostNames) {
    const std::vector<std::string_view> views(hostNames.begin(), hostNames.end());
    const std::vector<PackedName> packed = assignPackedShortNames(views);
    std::vector<std::string> result;
    result.reserve(packed.size());
    for (const PackedName& name : packed) result.push_back(unpack(name));
    return result;
}

}  // namespace machine::dos_names
