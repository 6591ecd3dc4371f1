// Bounds-checked little- and big-endian reads from an untrusted byte buffer.
//
// Every read states its offset; `fits` says whether a range lies wholly in
// the buffer, computed without overflow. The read functions require that the
// caller has checked `fits` first and return 0 when it did not, so that a
// missed check reads nothing outside the buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace driver::images {

using Bytes = std::span<const std::uint8_t>;

inline bool fits(Bytes bytes, std::uint64_t offset, std::uint64_t count) {
    return offset <= bytes.size() && count <= bytes.size() - offset;
}

inline std::uint8_t readU8(Bytes bytes, std::uint64_t offset) {
    return fits(bytes, offset, 1) ? bytes[offset] : std::uint8_t{0};
}

inline std::uint16_t readU16(Bytes bytes, std::uint64_t offset) {
    if (!fits(bytes, offset, 2)) return 0;
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

inline std::uint32_t readU32(Bytes bytes, std::uint64_t offset) {
    if (!fits(bytes, offset, 4)) return 0;
    return static_cast<std::uint32_t>(bytes[offset]) | (static_cast<std::uint32_t>(bytes[offset + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes[offset + 2]) << 16) |
           (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
}

inline std::int32_t readI32(Bytes bytes, std::uint64_t offset) {
    return static_cast<std::int32_t>(readU32(bytes, offset));
}

inline std::uint32_t readU32BigEndian(Bytes bytes, std::uint64_t offset) {
    if (!fits(bytes, offset, 4)) return 0;
    return (static_cast<std::uint32_t>(bytes[offset]) << 24) |
           (static_cast<std::uint32_t>(bytes[offset + 1]) << 16) |
           (static_cast<std::uint32_t>(bytes[offset + 2]) << 8) |
           static_cast<std::uint32_t>(bytes[offset + 3]);
}

}  // namespace driver::images
