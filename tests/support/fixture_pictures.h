// Tiny picture files for the programs' fixture disks: a 24-bit .bmp and a
// 32-bit .ico, both filled by a function of (x, y) that gives 0x00RRGGBB.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "tools/bmp_ico/bmp_ico_writer.h"

namespace program_tests {

using PixelColour = std::function<std::uint32_t(int x, int y)>;

// A bottom-up 24-bit bitmap file.
inline std::vector<std::uint8_t> bmpFile(int width, int height, const PixelColour& colour) {
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    bmp_ico::DibSpec dib;
    dib.width = width;
    dib.height = height;
    dib.bitsPerPixel = 24;
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = colour(x, y);
            dib.pixels.push_back(static_cast<std::uint8_t>(c & 0xFF));
            dib.pixels.push_back(static_cast<std::uint8_t>((c >> 8) & 0xFF));
            dib.pixels.push_back(static_cast<std::uint8_t>((c >> 16) & 0xFF));
        }
        for (int pad = width * 3; pad < rowBytes; ++pad) dib.pixels.push_back(0);
    }
    return bmp_ico::bmpFile(dib);
}

// An icon file with one opaque 32-bit image of size x size pixels.
inline std::vector<std::uint8_t> icoFile(int size, const PixelColour& colour) {
    bmp_ico::DibSpec dib;
    dib.width = size;
    dib.height = size;
    dib.bitsPerPixel = 32;
    for (int y = size - 1; y >= 0; --y)
        for (int x = 0; x < size; ++x) bmp_ico::append32(dib.pixels, 0xFF000000u | colour(x, y));
    const int maskRowBytes = (size + 31) / 32 * 4;
    const std::vector<std::uint8_t> mask(static_cast<std::size_t>(maskRowBytes * size), 0);  // all opaque
    const auto side = static_cast<std::uint8_t>(size);
    return bmp_ico::icoFile({{bmp_ico::iconDib(dib, mask), side, side, 32}});
}

}  // namespace program_tests
