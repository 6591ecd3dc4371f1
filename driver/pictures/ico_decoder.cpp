// The icon directory, the choice of an image, and DIB images with masks.
#include "driver/pictures/ico_decoder.h"

#include <algorithm>
#include <tuple>

#include "driver/pictures/dib.h"
#include "driver/pictures/png_decoder.h"

namespace driver::images {
namespace {

constexpr std::uint64_t kDirectoryHeaderSize = 6;
constexpr std::uint64_t kEntrySize = 16;
constexpr std::uint16_t kTypeIcon = 1;
constexpr std::uint16_t kTypeCursor = 2;

struct Candidate {
    Bytes data;
    std::int64_t width = 0;
    std::int64_t height = 0;
    int depth = 0;
    std::size_t order = 0;  // place in the directory
};

// Bytes that `count` items of `each` bytes take, or `available` when that
// is more than `available` (or would overflow).
std::uint64_t boundedProduct(std::uint64_t count, std::uint64_t each, std::uint64_t available) {
    if (each != 0 && count > available / each) return available;
    return std::min(count * each, available);
}

// The bytes a DIB image with its AND mask takes, as its own header says,
// but no more than `available`.
std::uint64_t dibImageSize(const DibHeader& header, std::uint64_t available) {
    const std::uint64_t rows = static_cast<std::uint64_t>(std::max<std::int64_t>(header.height / 2, 0));
    const std::uint64_t width = static_cast<std::uint64_t>(std::max<std::int64_t>(header.width, 0));
    std::uint64_t size = header.paletteOffset + std::uint64_t{header.paletteCount} * header.paletteEntrySize;
    for (std::uint64_t stride : {dibRowStride(static_cast<std::int64_t>(width), header.bitsPerPixel),
                                 dibRowStride(static_cast<std::int64_t>(width), 1)}) {
        if (size >= available) return available;
        size += boundedProduct(rows, stride, available - size);
    }
    return std::min(size, available);
}

// Size and depth from the image's own header, and how many bytes the image
// takes, from the same header: the directory's byte count is often wrong (too
// small for the header's own needs, in some cursors). `rest` runs from the
// image to the end of the file. False when the image has no header we know.
bool probe(Candidate& candidate, Bytes rest) {
    if (isPng(rest)) {
        // IHDR: width, height, bit depth and colour type right after the
        // signature. A PNG ends itself (its IEND chunk).
        if (!fits(rest, 0, 26)) return false;
        candidate.data = rest;
        candidate.width = readU32BigEndian(rest, 16);
        candidate.height = readU32BigEndian(rest, 20);
        const int bitDepth = rest[24];
        const int colourType = rest[25];
        const int channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
        candidate.depth = bitDepth * channels;
        return true;
    }
    const machine::Result<DibHeader> header = parseDibHeader(rest);
    if (!header) return false;
    candidate.data = rest.first(dibImageSize(*header, rest.size()));
    candidate.width = header->width;
    candidate.height = header->height / 2;  // the header counts the AND mask's rows too
    candidate.depth = header->bitsPerPixel;
    return true;
}

// Smaller keys are better: the wanted size exactly, then larger sizes from
// the smallest up, then smaller sizes from the largest down; deeper colour
// first; then directory order.
auto preference(const Candidate& c, int wanted) {
    const std::int64_t size = std::max(c.width, c.height);
    int group = 2;
    std::int64_t distance = wanted - size;
    if (c.width == wanted && c.height == wanted) {
        group = 0;
        distance = 0;
    } else if (size >= wanted) {
        group = 1;
        distance = size - wanted;
    }
    return std::make_tuple(group, distance, -c.depth, c.order);
}

machine::Result<Picture> decodeDibImage(Bytes data, const PictureLimits& limits) {
    machine::Result<DibHeader> parsed = parseDibHeader(data);
    if (!parsed) return machine::Failure{parsed.error()};
    DibHeader header = *parsed;
    if (header.compression != DibCompression::None && header.compression != DibCompression::BitFields) {
        return machine::Failure{"compressed icon image"};
    }
    // The stored rows are the colour image, then the AND mask: half each.
    header.height /= 2;
    if (auto size = checkPictureSize(header.width, header.height, limits); !size) {
        return machine::Failure{size.error()};
    }
    const std::uint64_t paletteEnd =
        header.paletteOffset + std::uint64_t{header.paletteCount} * header.paletteEntrySize;
    if (!fits(data, 0, paletteEnd)) return machine::Failure{"truncated palette"};
    const std::vector<std::uint32_t> palette = readDibPalette(data, header, header.paletteOffset, paletteEnd);

    const std::uint64_t rows = static_cast<std::uint64_t>(header.height);
    const std::uint64_t colourBytes = dibRowStride(header.width, header.bitsPerPixel) * rows;
    if (!fits(data, paletteEnd, colourBytes)) return machine::Failure{"truncated pixel data"};
    bool alphaUsed = false;
    machine::Result<Picture> result =
        decodeDibPixels(header, palette, data.subspan(paletteEnd), limits, &alphaUsed);
    if (!result.ok() || alphaUsed) return result;

    const std::uint64_t maskStride = dibRowStride(header.width, 1);
    const std::uint64_t maskStart = paletteEnd + colourBytes;
    if (!fits(data, maskStart, maskStride * rows)) return machine::Failure{"truncated AND mask"};
    Picture picture = std::move(result).value();
    const std::size_t width = static_cast<std::size_t>(picture.width);
    for (std::size_t r = 0; r < rows; ++r) {
        const std::uint8_t* mask = data.data() + maskStart + r * maskStride;
        const std::size_t y = header.topDown ? r : rows - 1 - r;
        std::uint32_t* row = picture.argb.data() + y * width;
        for (std::size_t x = 0; x < width; ++x) {
            if (mask[x / 8] & (0x80u >> (x % 8))) row[x] = 0;
        }
    }
    return picture;
}

}  // namespace

machine::Result<Picture> decodeIco(Bytes file, int wantedSize, const PictureLimits& limits) {
    if (!fits(file, 0, kDirectoryHeaderSize)) return machine::Failure{"not an icon"};
    const std::uint16_t type = readU16(file, 2);
    if (readU16(file, 0) != 0 || (type != kTypeIcon && type != kTypeCursor)) {
        return machine::Failure{"not an icon"};
    }
    const std::uint16_t count = readU16(file, 4);
    if (count == 0) return machine::Failure{"icon holds no images"};
    const std::uint64_t directoryEnd = kDirectoryHeaderSize + kEntrySize * count;
    if (!fits(file, 0, directoryEnd)) return machine::Failure{"truncated icon directory"};

    std::vector<Candidate> candidates;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t entry = kDirectoryHeaderSize + kEntrySize * i;
        const std::uint64_t offset = readU32(file, entry + 12);
        if (offset < directoryEnd || offset >= file.size()) continue;
        Candidate candidate;
        candidate.order = i;
        if (probe(candidate, file.subspan(offset))) candidates.push_back(candidate);
    }
    if (candidates.empty()) return machine::Failure{"no usable image in icon"};

    std::stable_sort(candidates.begin(), candidates.end(),
                     [wantedSize](const Candidate& a, const Candidate& b) {
                         return preference(a, wantedSize) < preference(b, wantedSize);
                     });
    std::string firstReason;
    for (const Candidate& candidate : candidates) {
        machine::Result<Picture> result = isPng(candidate.data) ? decodePng(candidate.data, limits)
                                                                : decodeDibImage(candidate.data, limits);
        if (result.ok()) return result;
        if (firstReason.empty()) firstReason = result.error();
    }
    return machine::Failure{firstReason};
}

}  // namespace driver::images
