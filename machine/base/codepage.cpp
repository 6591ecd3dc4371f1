// DOS code page 850 to and from UTF-8. The table is built once from the C
// library's own CP850 converter.
#include "machine/base/codepage.h"

#include <iconv.h>

#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

namespace machine {

namespace {

// Both directions of the code page. The constructor derives fromUnicode from the finished
// toUnicode, so the order of its steps matters.
struct CodePage {
    std::array<char32_t, 256> toUnicode{};
    std::unordered_map<char32_t, std::uint8_t> fromUnicode;

    CodePage() {
        // ASCII maps to itself and needs no converter, so it works even when iconv_open fails.
        for (unsigned c = 0; c < 128; ++c) toUnicode[c] = c;
        iconv_t cd = iconv_open("UTF-32LE", "CP850");
        for (unsigned c = 128; c < 256; ++c) {
            // The fallback is set first and stays when the converter is missing or refuses the
            // byte.
            toUnicode[c] = U'?';
            if (cd == reinterpret_cast<iconv_t>(-1)) continue;
            char in[1] = {static_cast<char>(c)};
            char out[8] = {};
            char* inPtr = in;
            char* outPtr = out;
            std::size_t inLeft = 1, outLeft = sizeof out;
            // Exactly one UTF-32 character must come out: 4 of the 8 bytes used, 4 left.
            if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1) &&
                outLeft == 4) {
                char32_t u = 0;
                std::memcpy(&u, out, 4);
                toUnicode[c] = u;
            }
        }
        if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
        // emplace keeps the first entry for a key, so '?' maps back to 63 even if upper bytes fell
        // back to '?' too.
        for (unsigned c = 0; c < 256; ++c) fromUnicode.emplace(toUnicode[c], static_cast<std::uint8_t>(c));
    }
};

const CodePage& codePage() {
    // Built on the first call and constant afterwards; C++ makes this initialisation happen once
    // even with several threads.
    static const CodePage table;
    return table;
}

}  // namespace

char32_t cp850ToUnicode(unsigned char c) {
    return codePage().toUnicode[c];
}

std::string cp850ToUtf8(std::string_view text) {
    const auto& cp = codePage();
    std::string out;
    out.reserve(text.size());
    for (char c : text) appendUtf8(out, cp.toUnicode[static_cast<unsigned char>(c)]);
    return out;
}

// The answer is an int so that -1 stays apart from all 256 characters, 0 included.
int cp850Of(char32_t codePoint) {
    const auto& cp = codePage();
    auto it = cp.fromUnicode.find(codePoint);
    return it == cp.fromUnicode.end() ? -1 : it->second;
}

std::string utf8ToCp850(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t u = 0;
        const std::size_t length = utf8SequenceAt(text, i, u);
        if (length == 0) {
            out += '?';
            ++i;
            continue;
        }
        i += length;
        const int c = cp850Of(u);
        out += c < 0 ? '?' : static_cast<char>(c);
    }
    return out;
}

// The lead byte carries the length and the top bits, each later byte six more: U+00E9 becomes C3
// A9.
void appendUtf8(std::string& out, char32_t u) {
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (u >> 18));
        out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
}

// `at` must lie inside the text, since the lead byte is read before any length check. codePoint is
// written only on success.
std::size_t utf8SequenceAt(std::string_view text, std::size_t at, char32_t& codePoint, Utf8Reading reading) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    const std::size_t length = (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || at + length > text.size()) return 0;
    // Keeps the lead byte's payload: 5, 4 or 3 bits for lengths 2, 3 and 4.
    char32_t value = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(at + i);
        if ((next & 0xC0) != 0x80) return 0;
        value = (value << 6) | (next & 0x3Fu);
    }
    if (reading == Utf8Reading::Strict) {
        // The smallest value that needs this length; C0 80 decodes to 0, below 0x80, and is
        // refused as overlong.
        const char32_t minimum = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    }
    codePoint = value;
    return length;
}

}  // namespace machine
