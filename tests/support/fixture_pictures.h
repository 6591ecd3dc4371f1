// Tiny picture files for the programs' fixture disks: a 24-bit .bmp and a
// 32-bit .ico, both filled by a function of (x, y) that gives 0x00RRGGBB.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace program_tests {

using PixelColour = std::function<std::uint32_t(int x, int y)>;

namespace detail {

inline void put16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
inline void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
// A BITMAPINFOHEADER without compression.
inline void putInfoHeader(std::vector<std::uint8_t>& out, int width, int height, int bits) {
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(width));
    put32(out, static_cast<std::uint32_t>(height));
    put16(out, 1);
    put16(out, static_cast<unsigned>(bits));
    for (int i = 0; i < 6; ++i) put32(out, 0);
}

}  // namespace detail

// A bottom-up 24-bit bitmap file.
inline std::vector<std::uint8_t> bmpFile(int width, int height, const PixelColour& colour) {
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    std::vector<std::uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    detail::put32(out, static_cast<std::uint32_t>(54 + rowBytes * height));
    detail::put32(out, 0);
    detail::put32(out, 54);
    detail::putInfoHeader(out, width, height, 24);
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = colour(x, y);
            out.push_back(static_cast<std::uint8_t>(c & 0xFF));
            out.push_back(static_cast<std::uint8_t>((c >> 8) & 0xFF));
            out.push_back(static_cast<std::uint8_t>((c >> 16) & 0xFF));
        }
        for (int pad = width * 3; pad < rowBytes; ++pad) out.push_back(0);
    }
    return out;
}

// An icon file with one opaque 32-bit image of size x size pixels.
inline std::vector<std::uint8_t> icoFile(int size, const PixelColour& colour) {
    std::vector<std::uint8_t> image;
    detail::putInfoHeader(image, size, 2 * size, 32);
    for (int y = size - 1; y >= 0; --y)
        for (int x = 0; x < size; ++x) detail::put32(image, 0xFF000000u | colour(x, y));
    const int maskRowBytes = (size + 31) / 32 * 4;
    image.insert(image.end(), static_cast<std::size_t>(maskRowBytes * size), 0);  // all opaque

    std::vector<std::uint8_t> out;
    detail::put16(out, 0);
    detail::put16(out, 1);  // an icon
    detail::put16(out, 1);  // one image
    out.push_back(static_cast<std::uint8_t>(size));
    out.push_back(static_cast<std::uint8_t>(size));
    out.push_back(0);
    out.push_back(0);
    detail::put16(out, 1);
    detail::put16(out, 32);
    detail::put32(out, static_cast<std::uint32_t>(image.size()));
    detail::put32(out, 22);
    out.insert(out.end(), image.begin(), image.end());
    return out;
}

}  // namespace program_tests
