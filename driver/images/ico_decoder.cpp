// The icon directory, the choice of an image, and DIB images with masks.
#include "driver/images/ico_decoder.h"

#include <algorithm>
#include <tuple>

#include "driver/images/dib.h"
#include "driver/images/png_decoder.h"

namespace driver::images {
namespace {

constexpr std::uint64_t kDirectoryHeaderSize = 6;
constexpr std::uint64_t kEntrySize = 16;
constexpr std::uint16_t kTypeIcon = 1;
constexpr std::uint16_t kTypeCursor = 2;

// One directory entry that passed the bounds checks. `data` is a view into the file's bytes, not a
// copy, so the file must outlive it.
struct Candidate {
    Bytes data;
    std::int64_t width = 0;
    std::int64_t height = 0;
    int depth = 0;
    std::size_t order = 0;  // place in the directory
};

// Size and depth from the image's own header; false when it has none.
bool probe(Candidate& candidate) {
    const Bytes data = candidate.data;
    if (isPng(data)) {
        // IHDR: width, height, bit depth and colour type right after the signature.
        if (!fits(data, 0, 26)) return false;
        candidate.width = readU32BigEndian(data, 16);
        candidate.height = readU32BigEndian(data, 20);
        const int bitDepth = data[24];
        const int colourType = data[25];
        // Samples per pixel by PNG colour type: 3 for RGB, 2 for grey with alpha, 4 for RGBA, 1
        // for grey or palette. RGBA at 8 bits gives depth 32, which compares directly with a DIB's
        // bits per pixel.
        const int channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
        candidate.depth = bitDepth * channels;
        return true;
    }
    const machine::Result<DibHeader> header = parseDibHeader(data);
    if (!header) return false;
    candidate.width = header->width;
    candidate.height = header->height / 2;  // the header counts the AND mask's rows too
    candidate.depth = header->bitsPerPixel;
    return true;
}

// Smaller keys are better: the wanted size exactly, then larger sizes from
// the smallest up, then smaller sizes from the largest down; deeper colour
// first; then directory order.
auto preference(const Candidate& c, int wanted) {
    // The longer side stands for the size, so an image that is not square can never be an exact
    // match: 32 x 16 with 32 wanted falls in group 1 at distance 0.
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
    // Tuples compare from left to right. With 32 wanted, sizes 16, 32, 48 and 64 get (2, 16), (0,
    // 0), (1, 16) and (1, 32), so they are tried as 32, 48, 64, 16. The depth is negated to put 32
    // bits before 8.
    return std::make_tuple(group, distance, -c.depth, c.order);
}

// Walks the image in stored order: header, palette, colour rows, AND mask. Each part's end is
// checked against the data before that part is read.
machine::Result<Picture> decodeDibImage(Bytes data, const PictureLimits& limits) {
    machine::Result<DibHeader> parsed = parseDibHeader(data);
    if (!parsed) return machine::Failure{parsed.error()};
    DibHeader header = *parsed;
    if (header.compression == DibCompression::Rle8 || header.compression == DibCompression::Rle4) {
        return machine::Failure{"compressed icon image"};
    }
    // The stored rows are the colour image, then the AND mask: half each.
    header.height /= 2;
    // Must follow the halving, so that the limits apply to the picture and not to picture plus
    // mask, and must precede the size sums below, which rely on a checked width and height.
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
    // When the pixels carry their own alpha the mask is not consulted, so such an image decodes
    // even if its mask is cut short or absent.
    if (!result.ok() || alphaUsed) return result;

    // The mask has one bit a pixel, in rows padded to 4 bytes like any DIB: 48 pixels need 6 bytes
    // and take 8.
    const std::uint64_t maskStride = dibRowStride(header.width, 1);
    const std::uint64_t maskStart = paletteEnd + colourBytes;
    if (!fits(data, maskStart, maskStride * rows)) return machine::Failure{"truncated AND mask"};
    Picture picture = std::move(result).value();
    const std::size_t width = static_cast<std::size_t>(picture.width);
    for (std::size_t r = 0; r < rows; ++r) {
        const std::uint8_t* mask = data.data() + maskStart + r * maskStride;
        // Rows are normally stored bottom first: of 32 rows, stored row 0 is picture row 31.
        const std::size_t y = header.topDown ? r : rows - 1 - r;
        std::uint32_t* row = picture.argb.data() + y * width;
        for (std::size_t x = 0; x < width; ++x) {
            // The leftmost pixel is the highest bit: x = 10 tests 0x20 in byte 1. A set bit makes
            // the pixel transparent whatever its colour.
            if (mask[x / 8] & (0x80u >> (x % 8))) row[x] = 0;
        }
    }
    return picture;
}

}  // namespace

// Gathers the usable images, ranks them for wantedSize and returns the first that decodes. The
// picture keeps its own size; nothing is scaled here.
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
        const std::uint64_t size = readU32(file, entry + 8);
        const std::uint64_t offset = readU32(file, entry + 12);
        // A bad entry is skipped rather than failing the file, so one broken image does not hide
        // the others. Data may not start inside the directory.
        if (size == 0 || offset < directoryEnd || !fits(file, offset, size)) continue;
        Candidate candidate;
        candidate.data = file.subspan(offset, size);
        candidate.order = i;
        // The ranking uses what the image's own header says; the directory's size and colour
        // fields are never read.
        if (probe(candidate)) candidates.push_back(candidate);
    }
    if (candidates.empty()) return machine::Failure{"no usable image in icon"};

    std::stable_sort(candidates.begin(), candidates.end(),
                     [wantedSize](const Candidate& a, const Candidate& b) {
                         return preference(a, wantedSize) < preference(b, wantedSize);
                     });
    std::string firstReason;
    for (const Candidate& candidate : candidates) {
        // One icon may mix PNG and DIB images, so the choice is made for each candidate.
        machine::Result<Picture> result = isPng(candidate.data) ? decodePng(candidate.data, limits)
                                                                : decodeDibImage(candidate.data, limits);
        if (result.ok()) return result;
        // Keeps the best match's reason, which tells more than that of the last fallback tried.
        if (firstReason.empty()) firstReason = result.error();
    }
    return machine::Failure{firstReason};
}

}  // namespace driver::images
