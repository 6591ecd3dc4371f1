// Real-mode memory of the PC and the segments of its text video memory.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace machine {

// Real-mode memory: 1 MiB, addressed by segment and offset (the address wraps
// at 1 MiB as with the A20 line off, so no address leaves it).
//
// Behind the last byte lies a pad of zeros that no address reaches: a text
// handed on as a pointer into memory (a real-mode program's request to the
// driver) always ends there at the latest, however the program filled its
// memory.
class Memory {
public:
    static constexpr std::uint32_t kSize = 1u << 20;
    static constexpr std::uint32_t kTextPad = 1u << 16;
    std::uint8_t read8(std::uint16_t segment, std::uint16_t offset) const {
        return bytes_[linear(segment, offset)];
    }
    void write8(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
        bytes_[linear(segment, offset)] = value;
    }
    std::uint16_t read16(std::uint16_t segment, std::uint16_t offset) const;
    void write16(std::uint16_t segment, std::uint16_t offset, std::uint16_t value);
    // The four bytes at linear address `at` as one little-endian word (a
    // vector: offset in the low half, segment in the high half).
    std::uint32_t read32Linear(std::uint32_t at) const {
        std::uint32_t value = 0;
        if (std::endian::native == std::endian::little && at <= kSize - 4) {  // no wrap: one load
            std::memcpy(&value, bytes_.data() + at, 4);
            return value;
        }
        for (int i = 3; i >= 0; --i)
            value = (value << 8) | bytes_[(at + static_cast<std::uint32_t>(i)) & (kSize - 1)];
        return value;
    }
    static std::uint32_t linear(std::uint16_t segment, std::uint16_t offset) {
        return ((static_cast<std::uint32_t>(segment) << 4) + offset) & (kSize - 1);
    }
    std::uint8_t* data() { return bytes_.data(); }

private:
    std::vector<std::uint8_t> bytes_ = std::vector<std::uint8_t>(kSize + kTextPad, 0);
};

inline constexpr std::uint16_t kColourTextSegment = 0xB800;
inline constexpr std::uint16_t kMonoTextSegment = 0xB000;

}  // namespace machine
