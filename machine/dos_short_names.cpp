#include "machine/dos_short_names.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <optional>
#include <unordered_map>
#include <unordered_set>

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
        int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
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

bool isShortNameByte(unsigned char byte) { return byte >= 0x80 || isAsciiUpperShortNameByte(byte); }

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

std::vector<std::string> assignShortNames(const std::vector<std::string>& hostNames) {
    const std::size_t count = hostNames.size();
    std::vector<std::string> result(count);
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return hostNames[a] < hostNames[b]; });

    std::unordered_set<std::string> used;
    used.reserve(count * 2);
    std::vector<std::optional<std::string>> plain(count);

    // Names that are short names already come first, so that no generated
    // name can take them.
    for (std::size_t i : order) {
        plain[i] = plainUpperCase(hostNames[i]);
        if (plain[i] && *plain[i] == hostNames[i]) {
            result[i] = hostNames[i];
            used.insert(result[i]);
        }
    }
    for (std::size_t i : order) {
        if (!result[i].empty()) continue;
        if (plain[i] && used.insert(*plain[i]).second) result[i] = *plain[i];
    }
    // Next tail number to try for each base and extension, so that many
    // names with one base cost no more than a few with different ones.
    std::unordered_map<std::string, unsigned> nextTail;
    for (std::size_t i : order) {
        if (!result[i].empty()) continue;
        TailParts parts = tailParts(hostNames[i]);
        std::string key = parts.base + '.' + parts.ext;
        unsigned& n = nextTail.try_emplace(key, 1u).first->second;
        for (; n <= 999999u; ++n) {
            std::string tail = "~" + std::to_string(n);
            std::size_t baseLength = std::min(parts.base.size(), 8 - tail.size());
            std::string candidate = parts.base.substr(0, baseLength) + tail;
            if (!parts.ext.empty()) candidate += "." + parts.ext;
            if (used.insert(candidate).second) {
                result[i] = std::move(candidate);
                ++n;
                break;
            }
        }
    }
    return result;
}

}  // namespace machine::dos_names
