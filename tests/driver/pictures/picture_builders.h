// Builders of small .bmp, .ico, .png and .jpg files for the decoder tests,
// so that each case states its bytes in a few lines instead of a committed
// fixture; .bmp and .ico through the shared writer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "tools/bmp_ico/bmp_ico_writer.h"

namespace images_test {

using ByteVector = bmp_ico::Bytes;
using bmp_ico::append16;
using bmp_ico::append32;
using bmp_ico::dibHeaderAndPalette;
using bmp_ico::DibSpec;
using bmp_ico::IconEntry;
using bmp_ico::put16;
using bmp_ico::put32;

// A .bmp file; the pixel offset is where the pixels start unless given.
inline ByteVector makeBmp(const DibSpec& spec, std::optional<std::uint32_t> pixelOffset = std::nullopt) {
    return bmp_ico::bmpFile(spec, pixelOffset);
}
// An icon DIB entry: `height` is the picture's height (the header gets
// twice that), `mask` the AND mask rows as stored.
inline ByteVector makeIconDib(const DibSpec& spec, const ByteVector& mask) {
    return bmp_ico::iconDib(spec, mask);
}
inline ByteVector makeIco(const std::vector<IconEntry>& entries, std::uint16_t type = 1) {
    return bmp_ico::icoFile(entries, type);
}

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
