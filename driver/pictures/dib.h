// Device-independent bitmaps: the info header and pixel rows shared by .bmp
// files and the DIB images inside .ico files.
//
// `parseDibHeader` reads one of the known info headers: OS/2 1.x (12 bytes),
// OS/2 2.x (16 to 64 bytes), Windows 40, 52, 56, 108 (V4) and 124 (V5)
// bytes, with the colour masks that follow a 40-byte header, or a Windows
// header whose pixel data is a JPEG or PNG file. It checks what
// the header itself says (bit depth, compression, masks) but not the picture
// size, which the caller checks once it knows the real height (an icon's
// header counts the AND mask's rows too). `decodeDibPixels` then decodes rows
// of 1, 2, 4, 8, 16, 24 or 32 bits, RLE8 and RLE4, bottom-up or top-down.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "driver/pictures/byte_reader.h"
#include "driver/pictures/picture.h"

namespace driver::images {

// Jpeg and Png: the pixel data is a whole JPEG or PNG file instead of rows.
enum class DibCompression { None, Rle8, Rle4, BitFields, Jpeg, Png };

struct ColourMasks {
    std::uint32_t red = 0;
    std::uint32_t green = 0;
    std::uint32_t blue = 0;
    std::uint32_t alpha = 0;
};

struct DibHeader {
    std::uint32_t headerSize = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;  // number of rows, as the header says (sign removed)
    bool topDown = false;     // first stored row is the top row
    int bitsPerPixel = 0;
    DibCompression compression = DibCompression::None;
    ColourMasks masks;                   // meaningful when compression is BitFields
    std::uint64_t paletteOffset = 0;     // from the header's start: after header and masks
    std::uint32_t paletteEntrySize = 4;  // 3 for OS/2 1.x, else 4
    std::uint32_t paletteCount = 0;      // entries the pixels may index (0: direct colour)
    std::uint32_t embeddedSize = 0;      // Jpeg and Png: bytes of the embedded file (0: not given)
};

// Reads the info header at the start of `bytes`; `bytes` runs to the end of
// the file or icon entry. Fails with the reason the header is refused.
machine::Result<DibHeader> parseDibHeader(Bytes bytes);

// Reads up to `header.paletteCount` entries starting at `offset` of `bytes`
// and ending before `limit`; fewer when the space holds fewer.
std::vector<std::uint32_t> readDibPalette(Bytes bytes, const DibHeader& header, std::uint64_t offset,
                                          std::uint64_t limit);

// Bytes per stored row of an uncompressed DIB: rows are padded to 4 bytes.
std::uint64_t dibRowStride(std::int64_t width, int bitsPerPixel);

// Decodes the pixels, which start at `pixels[0]`. A palette index beyond the
// palette gives opaque black; pixels that an RLE image skips stay
// transparent. 32-bit pixels keep their alpha only when some pixel has a
// non-zero alpha (many writers leave that byte 0); `alphaUsed`, when given,
// says whether they did.
machine::Result<Picture> decodeDibPixels(const DibHeader& header, std::span<const std::uint32_t> palette,
                                         Bytes pixels, const PictureLimits& limits,
                                         bool* alphaUsed = nullptr);

}  // namespace driver::images
