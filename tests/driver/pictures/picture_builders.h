// Builders of small .bmp, .ico and .png files for the decoder tests, so that
// each case states its bytes in a few lines instead of a committed fixture.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "machine/machine.h"

namespace images_test {

using ByteVector = std::vector<std::uint8_t>;

void put16(ByteVector& bytes, std::size_t offset, std::uint32_t value);
void put32(ByteVector& bytes, std::size_t offset, std::uint32_t value);
void append16(ByteVector& bytes, std::uint32_t value);
void append32(ByteVector& bytes, std::uint32_t value);

// A DIB as the tests want it: fields written only where the header has room.
struct DibSpec {
    std::uint32_t headerSize = 40;  // 12, 16..64 (OS/2), 40, 52, 56, 108, 124
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::uint16_t bitsPerPixel = 24;
    std::uint32_t compression = 0;
    std::uint32_t coloursUsed = 0;
    std::uint32_t imageSize = 0;         // bytes of pixel data the header claims
    std::vector<std::uint32_t> masks;    // red, green, blue[, alpha]
    std::vector<std::uint32_t> palette;  // 0x00RRGGBB
    ByteVector pixels;                   // stored rows exactly as given
};

// Info header, masks after a 40-byte header, and the palette.
ByteVector dibHeaderAndPalette(const DibSpec& spec);

// A .bmp file; the pixel offset is where the pixels start unless given.
ByteVector makeBmp(const DibSpec& spec, std::optional<std::uint32_t> pixelOffset = std::nullopt);

// An icon DIB entry: `height` is the picture's height (the header gets
// twice that), `mask` the AND mask rows as stored.
ByteVector makeIconDib(DibSpec spec, const ByteVector& mask);

struct IconEntry {
    ByteVector data;
    std::uint8_t directoryWidth = 0;  // what the directory claims
    std::uint8_t directoryHeight = 0;
    std::uint16_t directoryBits = 0;
};
ByteVector makeIco(const std::vector<IconEntry>& entries, std::uint16_t type = 1);

// The data offset of directory entry `index` of an icon file.
std::uint32_t readIcoOffset(const ByteVector& ico, std::size_t index);

// The PNG with another width in its header (and the header's CRC fixed).
ByteVector withPngWidth(ByteVector png, std::uint32_t width);

// A PNG of width x height pixels given as 0xAARRGGBB, top row first.
ByteVector makePng(int width, int height, const std::vector<std::uint32_t>& argb);

// A baseline JPEG of width x height pixels given as 0x00RRGGBB, top row
// first, at the best quality and without colour subsampling.
ByteVector makeJpeg(int width, int height, const std::vector<std::uint32_t>& rgb);

// A solid-colour image of the given size and depth, with an empty AND mask.
ByteVector solidIconDib(int size, int bitsPerPixel, std::uint32_t rgb);

// The reason a decoder gave, or "(decoded)" when it gave a picture, so that
// a case that should fail but decodes shows as a wrong reason.
template <typename T>
std::string reasonOf(const machine::Result<T>& result) {
    return result.ok() ? std::string("(decoded)") : result.error();
}

// Hex dump of the first bytes, for failure messages.
std::string describe(const ByteVector& bytes);

// Four colours that tell the picture's pixels apart in the decoders' tables.
constexpr std::uint32_t P0 = 0x102030, P1 = 0xA0B0C0, P2 = 0x00FF00, P3 = 0xFF0000;
constexpr std::uint32_t opaque(std::uint32_t rgb) {
    return 0xFF000000u | rgb;
}
constexpr std::uint32_t kClear = 0;

}  // namespace images_test
