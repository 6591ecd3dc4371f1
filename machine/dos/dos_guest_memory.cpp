/*
 * Moves text and byte blocks between the emulated program's memory and host strings and vectors,
 * one byte at a time. Each offset past the first byte comes from one helper, which keeps the
 * 16-bit wrap in a single place.
 */
#include "machine/dos/dos_guest_memory.h"

namespace machine::dos {

namespace {
// The sum is formed in size_t and the cast drops the carry, so FFFFh plus 1 gives 0.
std::uint16_t at(std::uint16_t offset, std::size_t i) {
    return static_cast<std::uint16_t>(offset + i);
}
}  // namespace

std::optional<std::string> readAsciiz(const Memory& memory, std::uint16_t segment, std::uint16_t offset,
                                      std::size_t maxLength) {
    std::string text;
    // One read more than maxLength, so that a text of exactly maxLength characters still finds its
    // NUL.
    for (std::size_t i = 0; i <= maxLength; ++i) {
        const std::uint8_t c = memory.read8(segment, at(offset, i));
        if (c == 0) return text;
        text += static_cast<char>(c);
    }
    return std::nullopt;
}

std::string readUntil(const Memory& memory, std::uint16_t segment, std::uint16_t offset, char terminator) {
    std::string text;
    // Visits each offset once; with no terminator in the segment the text is all 65536 bytes.
    for (std::size_t i = 0; i < 0x10000; ++i) {
        const char c = static_cast<char>(memory.read8(segment, at(offset, i)));
        if (c == terminator) break;
        text += c;
    }
    return text;
}

std::vector<std::uint8_t> readBytes(const Memory& memory, std::uint16_t segment, std::uint16_t offset,
                                    std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = memory.read8(segment, at(offset, i));
    return bytes;
}

void writeBytes(Memory& memory, std::uint16_t segment, std::uint16_t offset, const std::uint8_t* bytes,
                std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) memory.write8(segment, at(offset, i), bytes[i]);
}

void writeAsciiz(Memory& memory, std::uint16_t segment, std::uint16_t offset, const std::string& text) {
    writeBytes(memory, segment, offset, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    memory.write8(segment, at(offset, text.size()), 0);
}

}  // namespace machine::dos
