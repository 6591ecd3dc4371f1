// Writing .bmp and .ico files byte by byte, for the sample disk's maker and
// for the tests and benchmarks that need picture files of their own.
//
// A file is described as it is stored: the DIB header's fields, the
// palette, and the pixel bytes (rows, RLE codes) exactly as given, so that
// a test can also describe a file that lies about itself. A field is
// written only where the header size leaves room for it; numbers are
// little-endian, as the formats want.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace bmp_ico {

using Bytes = std::vector<std::uint8_t>;

// Little-endian numbers, written at `offset` (nothing past the end) or
// appended.
void put16(Bytes& bytes, std::size_t offset, std::uint32_t value);
void put32(Bytes& bytes, std::size_t offset, std::uint32_t value);
void append16(Bytes& bytes, std::uint32_t value);
void append32(Bytes& bytes, std::uint32_t value);

// A DIB: the header (12 bytes: OS/2 1.x with 16-bit sizes; 16 to 64: OS/2
// 2.x; 40: Windows; 52, 56, 108, 124: Windows with masks, V4, V5), the
// palette after it and the stored pixels.
struct DibSpec {
    std::uint32_t headerSize = 40;
    std::int32_t width = 1;
    std::int32_t height = 1;  // negative for rows stored top-down
    std::uint16_t bitsPerPixel = 24;
    std::uint32_t compression = 0;     // 0 none, 1 RLE8, 2 RLE4, 3 bit fields
    std::uint32_t imageSize = 0;       // bytes of pixel data the header claims
    std::uint32_t pixelsPerMetre = 0;  // both directions
    std::uint32_t coloursUsed = 0;
    // Red, green, blue[, alpha]: after a 40-byte header, inside a longer one.
    std::vector<std::uint32_t> masks;
    std::uint32_t colourSpace = 0;       // V4 and V5 headers
    std::uint32_t intent = 0;            // V5 header
    std::vector<std::uint32_t> palette;  // 0x00RRGGBB: 3 bytes each after a 12-byte header, else 4
    Bytes pixels;                        // stored exactly as given
};

// The header, the masks after a 40-byte header, and the palette.
Bytes dibHeaderAndPalette(const DibSpec& spec);

// A .bmp file; the pixel offset is where the pixels start unless given.
Bytes bmpFile(const DibSpec& spec, std::optional<std::uint32_t> pixelOffset = std::nullopt);

// An icon's DIB entry: `spec.height` is the picture's height (the header
// gets twice that), `mask` the AND mask's rows as stored after the pixels.
Bytes iconDib(DibSpec spec, const Bytes& mask);

// One image of an icon file: its data (an icon DIB or a PNG) and what the
// directory says of it.
struct IconEntry {
    Bytes data;
    std::uint8_t directoryWidth = 0;  // 0 stands for 256
    std::uint8_t directoryHeight = 0;
    std::uint16_t directoryBits = 0;
    std::uint8_t directoryColours = 0;  // 0 for 256 or more
};

// An icon file (type 1) or cursor file (type 2) with the images in order.
Bytes icoFile(const std::vector<IconEntry>& entries, std::uint16_t type = 1);

}  // namespace bmp_ico
