#include "machine/host/diagnostic_text.h"

#include <cstdint>
#include <cstdio>

#include "machine/base/codepage.h"

namespace machine {

namespace {

// Characters a terminal shows as nothing, or that reorder or hide what
// follows them.
bool isHidden(char32_t c) {
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || c == 0xAD || c == 0xFEFF ||
           (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F);
}

void appendEscaped(std::string& out, std::string_view bytes) {
    constexpr char kHex[] = "0123456789ABCDEF";
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        out += "\\x";
        out += kHex[b >> 4];
        out += kHex[b & 0xF];
    }
}

}  // namespace

std::string escapeForDiagnostic(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        char32_t codePoint = 0;
        const std::size_t length = utf8SequenceAt(text, at, codePoint);
        if (length == 0) {
            appendEscaped(out, text.substr(at, 1));
            ++at;
            continue;
        }
        if (isHidden(codePoint))
            appendEscaped(out, text.substr(at, length));
        else
            out.append(text.substr(at, length));
        at += length;
    }
    return out;
}

void diagnostic(const std::string& message) {
    const std::string line = "kvis: " + escapeForDiagnostic(message) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace machine
