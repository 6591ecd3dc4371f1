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

struct CodePage {
    std::array<char32_t, 256> toUnicode{};
    std::unordered_map<char32_t, std::uint8_t> fromUnicode;

    CodePage() {
        for (unsigned c = 0; c < 128; ++c) toUnicode[c] = c;
        iconv_t cd = iconv_open("UTF-32LE", "CP850");
        for (unsigned c = 128; c < 256; ++c) {
            toUnicode[c] = U'?';
            if (cd == reinterpret_cast<iconv_t>(-1)) continue;
            char in[1] = {static_cast<char>(c)};
            char out[8] = {};
            char* inPtr = in;
            char* outPtr = out;
            std::size_t inLeft = 1, outLeft = sizeof out;
            if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1) &&
                outLeft == 4) {
                char32_t u = 0;
                std::memcpy(&u, out, 4);
                toUnicode[c] = u;
            }
        }
        if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
        for (unsigned c = 0; c < 256; ++c) fromUnicode.emplace(toUnicode[c], static_cast<std::uint8_t>(c));
    }
};

const CodePage& codePage() {
    static const CodePage table;
    return table;
}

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

std::string utf8ToCp850(std::string_view text) {
    const auto& cp = codePage();
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        auto b = static_cast<unsigned char>(text[i]);
        char32_t u = 0;
        std::size_t length = 1;
        if (b < 0x80)
            u = b;
        else if ((b & 0xE0) == 0xC0) {
            u = b & 0x1F;
            length = 2;
        } else if ((b & 0xF0) == 0xE0) {
            u = b & 0x0F;
            length = 3;
        } else if ((b & 0xF8) == 0xF0) {
            u = b & 0x07;
            length = 4;
        } else {
            out += '?';
            ++i;
            continue;
        }
        if (i + length > text.size()) {
            out += '?';
            break;
        }
        bool valid = true;
        for (std::size_t k = 1; k < length; ++k) {
            auto cont = static_cast<unsigned char>(text[i + k]);
            if ((cont & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            u = (u << 6) | (cont & 0x3F);
        }
        if (!valid) {
            out += '?';
            ++i;
            continue;
        }
        i += length;
        auto it = cp.fromUnicode.find(u);
        out += it == cp.fromUnicode.end() ? '?' : static_cast<char>(it->second);
    }
    return out;
}

}  // namespace machine
