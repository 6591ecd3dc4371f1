/*
 * Builds word access from two byte accesses, low byte first; the offset wraps within its segment,
 * so a word at offset FFFFh has its high byte at offset 0.
 */
#include "machine/pc/memory.h"

namespace machine {

std::uint16_t Memory::read16(std::uint16_t segment, std::uint16_t offset) const {
    auto low = read8(segment, offset);
    auto high = read8(segment, static_cast<std::uint16_t>(offset + 1));
    return static_cast<std::uint16_t>(low | (high << 8));
}

void Memory::write16(std::uint16_t segment, std::uint16_t offset, std::uint16_t value) {
    write8(segment, offset, static_cast<std::uint8_t>(value & 0xFF));
    write8(segment, static_cast<std::uint16_t>(offset + 1), static_cast<std::uint8_t>(value >> 8));
}

}  // namespace machine
