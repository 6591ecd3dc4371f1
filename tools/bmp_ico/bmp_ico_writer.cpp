/*
 * Builds .bmp and .ico files in memory as byte vectors. dibHeaderAndPalette turns a DibSpec into
 * header, masks and palette; bmpFile puts a 14-byte file header before that and the pixels after
 * it, while iconDib doubles the height and adds the AND mask. icoFile joins finished image data
 * behind a directory. The put functions overwrite bytes that exist already, the append functions
 * grow the vector first and then use them.
 */
#include "tools/bmp_ico/bmp_ico_writer.h"

namespace bmp_ico {

void put16(Bytes& bytes, std::size_t offset, std::uint32_t value) {
    // A number that does not fit whole is dropped and the vector stays as it was; short headers
    // rely on this.
    if (offset + 2 > bytes.size()) return;
    bytes[offset] = static_cast<std::uint8_t>(value);
    bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void put32(Bytes& bytes, std::size_t offset, std::uint32_t value) {
    if (offset + 4 > bytes.size()) return;
    for (std::size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void append16(Bytes& bytes, std::uint32_t value) {
    bytes.resize(bytes.size() + 2);
    put16(bytes, bytes.size() - 2, value);
}

void append32(Bytes& bytes, std::uint32_t value) {
    bytes.resize(bytes.size() + 4);
    put32(bytes, bytes.size() - 4, value);
}

Bytes dibHeaderAndPalette(const DibSpec& spec) {
    Bytes bytes(spec.headerSize, 0);
    put32(bytes, 0, spec.headerSize);
    if (spec.headerSize == 12) {
        put16(bytes, 4, static_cast<std::uint32_t>(spec.width));
        put16(bytes, 6, static_cast<std::uint32_t>(spec.height));
        put16(bytes, 8, 1);
        put16(bytes, 10, spec.bitsPerPixel);
    } else {
        // Fields past the header's end are dropped: a 16-byte header keeps width, height, planes
        // and depth and loses what starts at offset 16 or later.
        put32(bytes, 4, static_cast<std::uint32_t>(spec.width));
        put32(bytes, 8, static_cast<std::uint32_t>(spec.height));
        put16(bytes, 12, 1);
        put16(bytes, 14, spec.bitsPerPixel);
        put32(bytes, 16, spec.compression);
        put32(bytes, 20, spec.imageSize);
        put32(bytes, 24, spec.pixelsPerMetre);
        put32(bytes, 28, spec.pixelsPerMetre);
        put32(bytes, 32, spec.coloursUsed);
        if (spec.headerSize >= 52) {
            // A fourth mask lands at offset 52, so a 52-byte header holds only three.
            for (std::size_t i = 0; i < spec.masks.size(); ++i) put32(bytes, 40 + 4 * i, spec.masks[i]);
        }
        put32(bytes, 56, spec.colourSpace);
        put32(bytes, 108, spec.intent);
    }
    if (spec.headerSize == 40) {
        for (std::uint32_t mask : spec.masks) append32(bytes, mask);
    }
    for (std::uint32_t rgb : spec.palette) {
        bytes.push_back(static_cast<std::uint8_t>(rgb));
        bytes.push_back(static_cast<std::uint8_t>(rgb >> 8));
        bytes.push_back(static_cast<std::uint8_t>(rgb >> 16));
        if (spec.headerSize != 12) bytes.push_back(0);
    }
    return bytes;
}

Bytes bmpFile(const DibSpec& spec, std::optional<std::uint32_t> pixelOffset) {
    const Bytes dib = dibHeaderAndPalette(spec);
    Bytes bytes{'B', 'M'};
    // With a 40-byte header and no masks or palette the pixels start at 14 + 40 = 54.
    const auto start = static_cast<std::uint32_t>(14 + dib.size());
    append32(bytes, static_cast<std::uint32_t>(start + spec.pixels.size()));
    append32(bytes, 0);
    append32(bytes, pixelOffset.value_or(start));
    bytes.insert(bytes.end(), dib.begin(), dib.end());
    bytes.insert(bytes.end(), spec.pixels.begin(), spec.pixels.end());
    return bytes;
}

Bytes iconDib(DibSpec spec, const Bytes& mask) {
    // spec is a copy, so the caller's height stays as it was.
    spec.height *= 2;
    Bytes bytes = dibHeaderAndPalette(spec);
    bytes.insert(bytes.end(), spec.pixels.begin(), spec.pixels.end());
    bytes.insert(bytes.end(), mask.begin(), mask.end());
    return bytes;
}

Bytes icoFile(const std::vector<IconEntry>& entries, std::uint16_t type) {
    Bytes bytes;
    append16(bytes, 0);
    append16(bytes, type);
    append16(bytes, static_cast<std::uint32_t>(entries.size()));
    // Data follows the 6-byte header and 16 bytes per entry: with two entries the first image
    // starts at 38, and if it has 100 bytes the second starts at 138.
    auto offset = static_cast<std::uint32_t>(6 + 16 * entries.size());
    for (const IconEntry& entry : entries) {
        bytes.push_back(entry.directoryWidth);
        bytes.push_back(entry.directoryHeight);
        bytes.push_back(entry.directoryColours);
        bytes.push_back(0);
        append16(bytes, 1);
        append16(bytes, entry.directoryBits);
        append32(bytes, static_cast<std::uint32_t>(entry.data.size()));
        append32(bytes, offset);
        offset += static_cast<std::uint32_t>(entry.data.size());
    }
    for (const IconEntry& entry : entries) bytes.insert(bytes.end(), entry.data.begin(), entry.data.end());
    return bytes;
}

}  // namespace bmp_ico
