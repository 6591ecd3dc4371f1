// Real-mode memory of the PC and the segments of its text video memory.
#pragma once

#include <cstdint>
#include <vector>

namespace machine {

// Real-mode memory: 1 MiB, addressed by segment and offset (the address wraps
// at 1 MiB as with the A20 line off, so no address leaves it).
class Memory {
public:
    static constexpr std::uint32_t kSize = 1u << 20;
    std::uint8_t read8(std::uint16_t segment, std::uint16_t offset) const {
        return bytes_[linear(segment, offset)];
    }
    void write8(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
        bytes_[linear(segment, offset)] = value;
    }
    std::uint16_t read16(std::uint16_t segment, std::uint16_t offset) const;
    void write16(std::uint16_t segment, std::uint16_t offset, std::uint16_t value);
    static std::uint32_t linear(std::uint16_t segment, std::uint16_t offset) {
        return ((static_cast<std::uint32_t>(segment) << 4) + offset) & (kSize - 1);
    }
    std::uint8_t* data() { return bytes_.data(); }

private:
    std::vector<std::uint8_t> bytes_ = std::vector<std::uint8_t>(kSize, 0);
};

inline constexpr std::uint16_t kColourTextSegment = 0xB800;
inline constexpr std::uint16_t kMonoTextSegment = 0xB000;

}  // namespace machine
