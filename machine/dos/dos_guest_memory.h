// Reading and writing a real-mode program's memory the way the processor
// addresses it: an offset that runs past FFFFh wraps to 0 inside the same
// segment, so a text or buffer at the end of a segment never reaches the
// next one, and no length a program gives reaches outside the 1 MiB.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "machine/pc/memory.h"

namespace machine::dos {

// The NUL-ended text at `segment`:`offset`, without the NUL; nullopt when no
// NUL comes within `maxLength` characters (a path that long is no path).
std::optional<std::string> readAsciiz(const Memory& memory, std::uint16_t segment, std::uint16_t offset,
                                      std::size_t maxLength);
// The text up to the first `terminator` (09h's '$'), at most 64 KiB.
std::string readUntil(const Memory& memory, std::uint16_t segment, std::uint16_t offset, char terminator);

std::vector<std::uint8_t> readBytes(const Memory& memory, std::uint16_t segment, std::uint16_t offset,
                                    std::size_t count);
void writeBytes(Memory& memory, std::uint16_t segment, std::uint16_t offset, const std::uint8_t* bytes,
                std::size_t count);
// `text` and its NUL.
void writeAsciiz(Memory& memory, std::uint16_t segment, std::uint16_t offset, const std::string& text);

}  // namespace machine::dos
