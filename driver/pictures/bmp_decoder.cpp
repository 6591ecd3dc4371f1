// The .bmp file header around a DIB.
#include "driver/pictures/bmp_decoder.h"

#include "driver/pictures/dib.h"
#include "driver/pictures/jpeg_decoder.h"
#include "driver/pictures/png_decoder.h"

namespace driver::images {
namespace {

constexpr std::uint64_t kFileHeaderSize = 14;

// A JPEG or PNG file in place of the pixel rows: as long as the header's
// image size says, or up to the end of the file when it says nothing or more
// than the file holds. The embedded file gives the picture its size.
machine::Result<Picture> decodeEmbedded(const DibHeader& header, Bytes data, const PictureLimits& limits) {
    if (header.embeddedSize != 0 && header.embeddedSize < data.size()) {
        data = data.first(header.embeddedSize);
    }
    return header.compression == DibCompression::Jpeg ? decodeJpeg(data, limits) : decodePng(data, limits);
}

}  // namespace

machine::Result<Picture> decodeBmp(Bytes file, const PictureLimits& limits) {
    if (file.size() < 2 || file[0] != 'B' || file[1] != 'M') return machine::Failure{"not a bitmap"};
    if (!fits(file, 0, kFileHeaderSize)) return machine::Failure{"truncated file header"};
    const std::uint64_t pixelOffset = readU32(file, 10);

    const machine::Result<DibHeader> parsed = parseDibHeader(file.subspan(kFileHeaderSize));
    if (!parsed) return machine::Failure{parsed.error()};
    DibHeader header = *parsed;
    // In a bitmap file the fourth byte of an uncompressed 32-bit pixel is
    // unused, whatever the header's version: alpha comes only with bit
    // fields that name an alpha mask (a V3, V4 or V5 header, or
    // BI_ALPHABITFIELDS). Icons keep their own rule (ico_decoder.h).
    if (header.compression == DibCompression::None && header.bitsPerPixel == 32) {
        header.compression = DibCompression::BitFields;
        header.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0};
    }
    const std::uint64_t paletteStart = kFileHeaderSize + header.paletteOffset;
    const std::uint64_t paletteEnd =
        paletteStart + std::uint64_t{header.paletteCount} * header.paletteEntrySize;

    // Some writers leave the offset 0: the pixels then follow the palette.
    const std::uint64_t pixelStart = pixelOffset == 0 ? paletteEnd : pixelOffset;
    if (pixelStart < paletteStart) {
        return machine::Failure{"pixel data offset " + std::to_string(pixelStart) + " inside header"};
    }
    if (pixelStart >= file.size()) {
        return machine::Failure{"pixel data offset " + std::to_string(pixelStart) + " past end of file"};
    }
    if (header.compression == DibCompression::Jpeg || header.compression == DibCompression::Png) {
        return decodeEmbedded(header, file.subspan(pixelStart), limits);
    }
    // The palette ends where the pixels begin, even when the header promised more.
    const std::vector<std::uint32_t> palette = readDibPalette(file, header, paletteStart, pixelStart);
    return decodeDibPixels(header, palette, file.subspan(pixelStart), limits);
}

}  // namespace driver::images
