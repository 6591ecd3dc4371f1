// Info headers and pixel rows of device-independent bitmaps.
#include "driver/pictures/dib.h"

#include <algorithm>
#include <array>
#include <bit>

namespace driver::images {
namespace {

constexpr std::uint32_t kOs2CoreHeaderSize = 12;
// An OS/2 2.x header may have any length from 16 to 64 bytes. 16 is the shortest that still holds
// the bit depth, two bytes at offset 14.
constexpr std::uint32_t kOs2MinHeaderSize = 16;
constexpr std::uint32_t kOs2MaxHeaderSize = 64;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kV2HeaderSize = 52;  // with RGB masks
constexpr std::uint32_t kV3HeaderSize = 56;  // with an alpha mask too
constexpr std::uint32_t kV4HeaderSize = 108;
constexpr std::uint32_t kV5HeaderSize = 124;

// Compression numbers as the Windows headers use them.
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitFields = 3;
constexpr std::uint32_t kBiJpeg = 4;  // in an OS/2 header, 4 is RLE24 instead
constexpr std::uint32_t kBiPng = 5;
constexpr std::uint32_t kBiAlphaBitFields = 6;

constexpr std::uint32_t kOpaque = 0xFF000000u;
constexpr std::uint32_t kOpaqueBlack = kOpaque;

bool isWindowsHeaderSize(std::uint32_t size) {
    return size == kInfoHeaderSize || size == kV2HeaderSize || size == kV3HeaderSize ||
           size == kV4HeaderSize || size == kV5HeaderSize;
}

// Sizes 40, 52 and 56 lie in this range too but count as Windows headers. Only the remaining sizes
// get the OS/2 reading, in which compression 3 and above is refused.
bool isOs2HeaderSize(std::uint32_t size) {
    return size >= kOs2MinHeaderSize && size <= kOs2MaxHeaderSize && !isWindowsHeaderSize(size);
}

// A mask must be one run of set bits inside the pixel; masks must not overlap.
bool masksValid(const ColourMasks& masks, int bitsPerPixel) {
    // Computed in 64 bits because a 32-bit pixel needs a shift by 32, which a 32-bit type does not
    // define.
    const std::uint64_t pixelBits = (std::uint64_t{1} << bitsPerPixel) - 1;
    const std::array<std::uint32_t, 4> all{masks.red, masks.green, masks.blue, masks.alpha};
    std::uint32_t seen = 0;
    for (std::uint32_t mask : all) {
        if (mask == 0) continue;
        if ((mask & ~pixelBits) != 0) return false;
        if ((mask & seen) != 0) return false;
        // Shifted down, one unbroken run is all ones, and adding 1 clears it: 0x07E0 becomes 0x3F,
        // and 0x3F & 0x40 is 0. A mask with a gap, 0x0500, becomes 5, and 5 & 6 is 4, so it is
        // refused. Channel relies on this when it takes the count of set bits as the channel's
        // width.
        const std::uint32_t run = mask >> std::countr_zero(mask);
        if ((run & (run + 1)) != 0) return false;
        seen |= mask;
    }
    // An absent channel is allowed, but an alpha mask alone describes no picture.
    return masks.red != 0 || masks.green != 0 || masks.blue != 0;
}

// The 12-byte header has 16-bit unsigned dimensions and no count of colours, so the palette is
// taken as full: 8 bits per pixel mean 256 entries of 3 bytes, 768 bytes in all.
machine::Result<DibHeader> parseCoreHeader(Bytes bytes) {
    DibHeader header;
    header.headerSize = kOs2CoreHeaderSize;
    if (!fits(bytes, 0, kOs2CoreHeaderSize)) return machine::Failure{"truncated info header"};
    header.width = readU16(bytes, 4);
    header.height = readU16(bytes, 6);
    header.bitsPerPixel = readU16(bytes, 10);
    header.paletteEntrySize = 3;
    header.paletteOffset = kOs2CoreHeaderSize;
    const int bpp = header.bitsPerPixel;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24) {
        return machine::Failure{"unsupported bit depth " + std::to_string(bpp)};
    }
    if (bpp <= 8) header.paletteCount = 1u << bpp;
    return header;
}

}  // namespace

// The first four bytes give the header's size, and the size alone decides which layout applies.
// Offsets in the result count from the start of this header; decodeBmp adds its 14 file header
// bytes to them.
machine::Result<DibHeader> parseDibHeader(Bytes bytes) {
    DibHeader header;
    if (!fits(bytes, 0, 4)) return machine::Failure{"truncated info header"};
    header.headerSize = readU32(bytes, 0);
    if (header.headerSize == kOs2CoreHeaderSize) return parseCoreHeader(bytes);
    const bool os2 = isOs2HeaderSize(header.headerSize);
    if (!os2 && !isWindowsHeaderSize(header.headerSize)) {
        return machine::Failure{"unsupported info header size " + std::to_string(header.headerSize)};
    }
    if (!fits(bytes, 0, header.headerSize)) return machine::Failure{"truncated info header"};
    // An OS/2 2.x header may stop after any field; the missing ones are 0.
    auto field32 = [&](std::uint64_t offset) -> std::uint32_t {
        return offset + 4 <= header.headerSize ? readU32(bytes, offset) : 0;
    };
    auto field16 = [&](std::uint64_t offset) -> std::uint16_t {
        return offset + 2 <= header.headerSize ? readU16(bytes, offset) : std::uint16_t{0};
    };

    header.width = static_cast<std::int32_t>(field32(4));
    // Widened to 64 bits before the sign is dropped, since -2147483648 has no positive counterpart
    // in 32 bits.
    const std::int64_t height = static_cast<std::int32_t>(field32(8));
    header.topDown = height < 0;
    header.height = height < 0 ? -height : height;
    header.bitsPerPixel = field16(14);
    const std::uint32_t compression = field32(16);
    const std::uint32_t coloursUsed = field32(32);
    // Set before the early return for embedded pictures, because decodeBmp checks the pixel offset
    // against it for those as well.
    header.paletteOffset = header.headerSize;

    // A JPEG or PNG in place of the rows says nothing of its own depth.
    if (!os2 && (compression == kBiJpeg || compression == kBiPng)) {
        // Returns before the depth check, which would refuse a header that gives depth 0. The
        // embedded size is passed on as stored; decodeEmbedded cuts the data by it.
        header.compression = compression == kBiJpeg ? DibCompression::Jpeg : DibCompression::Png;
        header.embeddedSize = field32(20);
        return header;
    }

    const int bpp = header.bitsPerPixel;
    if (bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
        return machine::Failure{"unsupported bit depth " + std::to_string(bpp)};
    }

    if (compression == kBiRgb) {
        header.compression = DibCompression::None;
    } else if (compression == kBiRle8) {
        if (bpp != 8) return machine::Failure{"RLE8 needs 8 bits per pixel"};
        header.compression = DibCompression::Rle8;
    } else if (compression == kBiRle4) {
        if (bpp != 4) return machine::Failure{"RLE4 needs 4 bits per pixel"};
        header.compression = DibCompression::Rle4;
    } else if (!os2 && (compression == kBiBitFields || compression == kBiAlphaBitFields)) {
        if (bpp != 16 && bpp != 32) return machine::Failure{"bit fields need 16 or 32 bits per pixel"};
        header.compression = DibCompression::BitFields;
        if (header.headerSize == kInfoHeaderSize) {
            // The masks follow the header; the alpha mask only when asked for.
            const std::uint64_t maskBytes = compression == kBiAlphaBitFields ? 16 : 12;
            // With a 40-byte header the masks lie outside the size checked above, so they need a
            // check of their own.
            if (!fits(bytes, kInfoHeaderSize, maskBytes)) return machine::Failure{"truncated colour masks"};
            header.masks.red = readU32(bytes, 40);
            header.masks.green = readU32(bytes, 44);
            header.masks.blue = readU32(bytes, 48);
            if (maskBytes == 16) header.masks.alpha = readU32(bytes, 52);
            // The masks push the palette back, to offset 52 after three of them or 56 after four.
            header.paletteOffset = kInfoHeaderSize + maskBytes;
        } else {
            // Longer headers hold the masks inside, at the same offsets. A 52-byte header ends
            // before the alpha mask, so field32 gives 0 and the picture has no alpha channel.
            header.masks.red = field32(40);
            header.masks.green = field32(44);
            header.masks.blue = field32(48);
            header.masks.alpha = field32(52);
        }
        if (!masksValid(header.masks, bpp)) return machine::Failure{"bad colour masks"};
    } else {
        return machine::Failure{"unsupported compression " + std::to_string(compression)};
    }

    if (bpp <= 8) {
        const std::uint32_t full = 1u << bpp;
        // Zero means a full palette, and a count beyond what the depth can index is cut: 300
        // colours at 4 bits per pixel become 16.
        header.paletteCount = coloursUsed == 0 || coloursUsed > full ? full : coloursUsed;
    }
    return header;
}

// Reads the entries that lie wholly between offset and limit, so the result may be shorter than
// paletteCount or empty. That is no failure: paletteColour supplies a colour for the indices left
// without an entry.
std::vector<std::uint32_t> readDibPalette(Bytes bytes, const DibHeader& header, std::uint64_t offset,
                                          std::uint64_t limit) {
    std::vector<std::uint32_t> palette;
    limit = std::min<std::uint64_t>(limit, bytes.size());
    if (offset >= limit) return palette;
    // Rounding down drops a partial last entry, so the three bytes read for each entry stay below
    // the limit: 50 bytes of room hold 12 entries of 4 bytes.
    const std::uint64_t room = (limit - offset) / header.paletteEntrySize;
    const std::uint64_t count = std::min<std::uint64_t>(room, header.paletteCount);
    palette.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t at = offset + i * header.paletteEntrySize;
        // Entries are stored blue, green, red. A fourth byte, where there is one, is ignored and
        // every colour is made opaque.
        palette.push_back(kOpaque | (std::uint32_t{bytes[at + 2]} << 16) |
                          (std::uint32_t{bytes[at + 1]} << 8) | bytes[at]);
    }
    return palette;
}

// Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
// words, so 16 bytes. The width must not be negative, as it is cast to unsigned.
std::uint64_t dibRowStride(std::int64_t width, int bitsPerPixel) {
    const std::uint64_t bits = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(bitsPerPixel);
    return (bits + 31) / 32 * 4;
}

namespace {

// One colour channel of a bit-field pixel, scaled to 8 bits with rounding:
// value * 255 / (2^bits - 1), so that a channel's full scale is 255 and its
// steps are spread evenly whatever its width. Up to 8 bits by a table.
class Channel {
public:
    // A zero mask returns early because its trailing zero count would be 32, no valid shift. For
    // 0x7C00 the shift is 10, the width 5 bits and the top value 31. top_ must be set before the
    // table is filled, since scaled divides by it.
    explicit Channel(std::uint32_t mask) : mask_(mask) {
        if (mask == 0) return;
        shift_ = std::countr_zero(mask);
        bits_ = std::popcount(mask);
        top_ = (std::uint64_t{1} << bits_) - 1;
        if (bits_ <= 8) {
            for (std::uint32_t v = 0; v <= top_; ++v) scale_[v] = scaled(v);
        }
    }
    bool present() const { return mask_ != 0; }
    std::uint32_t operator()(std::uint32_t pixel) const {
        if (mask_ == 0) return 0;
        const std::uint32_t value = (pixel & mask_) >> shift_;
        return bits_ <= 8 ? scale_[value] : scaled(value);
    }

private:
    // Half the divisor is added to round to nearest: 16 in a 5-bit channel gives (16 * 255 + 15) /
    // 31 = 132. The 64-bit value keeps the product from overflowing even for a channel of 32 bits.
    std::uint8_t scaled(std::uint64_t value) const {
        return static_cast<std::uint8_t>((value * 255 + top_ / 2) / top_);
    }
    std::uint32_t mask_ = 0;
    int shift_ = 0;
    int bits_ = 0;
    std::uint64_t top_ = 1;
    std::array<std::uint8_t, 256> scale_{};
};

// The target of the row decoders. It refers to the caller's picture rather than owning one, so
// that picture must outlive it.
struct Output {
    Picture& picture;
    std::size_t width;
    std::size_t height;
    bool topDown;
    // Pixels of the stored row `row` (0 = first row in the file).
    std::uint32_t* row(std::size_t storedRow) const {
        // A bottom-up file stores the lowest row first: with height 3, stored row 0 lands on y =
        // 2. storedRow must be below height, or the unsigned subtraction wraps.
        const std::size_t y = topDown ? storedRow : height - 1 - storedRow;
        return picture.argb.data() + y * width;
    }
};

// Palettes may be shorter than the depth allows, so an index past the end gives opaque black
// instead of a read outside the span.
std::uint32_t paletteColour(std::span<const std::uint32_t> palette, std::uint32_t index) {
    return index < palette.size() ? palette[index] : kOpaqueBlack;
}

void decodeIndexedRows(const Output& out, int bpp, std::span<const std::uint32_t> palette, Bytes pixels,
                       std::uint64_t stride) {
    const unsigned mask = (1u << bpp) - 1;
    const int perByte = 8 / bpp;
    for (std::size_t r = 0; r < out.height; ++r) {
        const std::uint8_t* src = pixels.data() + r * stride;
        std::uint32_t* dst = out.row(r);
        for (std::size_t x = 0; x < out.width; ++x) {
            const std::uint8_t byte = src[x / static_cast<std::size_t>(perByte)];
            // The leftmost pixel sits in the highest bits. At 2 bits per pixel, x = 5 is the
            // second pixel of byte 1, so the shift is 8 - 2 * 2 = 4.
            const int shift = 8 - bpp * (1 + static_cast<int>(x % static_cast<std::size_t>(perByte)));
            dst[x] = paletteColour(palette, (byte >> shift) & mask);
        }
    }
}

void decode24Rows(const Output& out, Bytes pixels, std::uint64_t stride) {
    for (std::size_t r = 0; r < out.height; ++r) {
        // Each row starts afresh from the stride, which steps over the padding. No bounds are
        // checked here: decodeDibPixels has already made sure that all the rows fit.
        const std::uint8_t* src = pixels.data() + r * stride;
        std::uint32_t* dst = out.row(r);
        for (std::size_t x = 0; x < out.width; ++x, src += 3) {
            dst[x] = kOpaque | (std::uint32_t{src[2]} << 16) | (std::uint32_t{src[1]} << 8) | src[0];
        }
    }
}

// Returns whether some pixel had a non-zero alpha.
bool decodeMaskedRows(const Output& out, int bpp, const ColourMasks& masks, Bytes pixels,
                      std::uint64_t stride) {
    // Up to four lookup tables are built here, once per picture, so that the loop below need not
    // divide for channels of 8 bits or fewer.
    const Channel red(masks.red), green(masks.green), blue(masks.blue), alpha(masks.alpha);
    std::uint32_t alphaSeen = 0;
    for (std::size_t r = 0; r < out.height; ++r) {
        const std::uint8_t* src = pixels.data() + r * stride;
        std::uint32_t* dst = out.row(r);
        for (std::size_t x = 0; x < out.width; ++x) {
            std::uint32_t pixel;
            if (bpp == 16) {
                pixel = static_cast<std::uint32_t>(src[2 * x] | (src[2 * x + 1] << 8));
            } else {
                const std::uint8_t* p = src + 4 * x;
                pixel = static_cast<std::uint32_t>(p[0]) | (std::uint32_t{p[1]} << 8) |
                        (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
            }
            const std::uint32_t a = alpha(pixel);
            // Collects the alpha bits of the whole picture, because only after the last row is it
            // known whether the channel was used.
            alphaSeen |= a;
            dst[x] = (a << 24) | (red(pixel) << 16) | (green(pixel) << 8) | blue(pixel);
        }
    }
    const bool alphaUsed = alpha.present() && alphaSeen != 0;
    if (!alphaUsed) {
        // Without an alpha mask, or with alpha 0 in every pixel, the picture would be wholly
        // invisible, so all of it is made opaque.
        for (std::uint32_t& pixel : out.picture.argb) pixel |= kOpaque;
    }
    return alphaUsed;
}

// Follows the run-length codes with a cursor (x, row), where row counts stored rows from the start
// of the file. Each turn consumes at least two bytes or fails, so the loop ends on any input.
// Pixels the codes skip keep the 0 that decodeDibPixels filled in, which is fully transparent.
machine::Result<Picture> decodeRle(const Output& out, bool rle8, std::span<const std::uint32_t> palette,
                                   Bytes data) {
    const std::int64_t width = static_cast<std::int64_t>(out.width);
    const std::int64_t height = static_cast<std::int64_t>(out.height);
    std::int64_t x = 0;
    std::int64_t row = 0;
    std::uint64_t pos = 0;
    auto put = [&](std::int64_t at, std::uint32_t index) {
        // Only the right edge is checked here; the loop condition has already kept row below
        // height.
        if (at < width) out.row(static_cast<std::size_t>(row))[at] = paletteColour(palette, index);
    };
    while (row < height) {
        if (!fits(data, pos, 2)) return machine::Failure{"truncated RLE data"};
        const std::uint8_t count = data[pos];
        const std::uint8_t value = data[pos + 1];
        pos += 2;
        if (count > 0) {
            // A run of one index (RLE8) or of two alternating indices (RLE4).
            for (int i = 0; i < count && x + i < width; ++i) {
                // In RLE4 the high half of the byte comes first: count 5 with value 0x12 gives 1,
                // 2, 1, 2, 1.
                const std::uint32_t index = rle8 ? value : (i % 2 == 0 ? value >> 4 : value & 0xFu);
                put(x + i, index);
            }
            // Advances by the full count even when the run was cut at the right edge. x then stays
            // past the edge until an end of line, so later runs are not drawn in the next row.
            x += count;
            continue;
        }
        switch (value) {
            case 0:  // end of line
                x = 0;
                ++row;
                break;
            case 1:  // end of bitmap
                // Ending early is no error. The picture is moved out through the reference, so the
                // caller's own object must not be used afterwards.
                return std::move(out.picture);
            case 2:  // move right and up (towards later stored rows)
                if (!fits(data, pos, 2)) return machine::Failure{"truncated RLE data"};
                // The move is relative and x is not reset. It may leave the picture: past the
                // right edge nothing is drawn, and past the last row the loop ends.
                x += data[pos];
                row += data[pos + 1];
                pos += 2;
                break;
            default: {  // literal indices, padded to a whole word
                // Two RLE4 indices share a byte, rounded up: 5 indices take 3 bytes.
                const std::uint64_t literalBytes = rle8 ? value : (value + 1u) / 2;
                if (!fits(data, pos, literalBytes)) return machine::Failure{"truncated RLE data"};
                for (int i = 0; i < value && x + i < width; ++i) {
                    const std::uint8_t byte = data[pos + static_cast<std::uint64_t>(rle8 ? i : i / 2)];
                    const std::uint32_t index = rle8 ? byte : (i % 2 == 0 ? byte >> 4 : byte & 0xFu);
                    put(x + i, index);
                }
                x += value;
                // Skips the padding byte after an odd length, so 3 literal bytes advance pos by 4.
                // The check above leaves that byte out, so data may end without it.
                pos += literalBytes + (literalBytes & 1);
                break;
            }
        }
    }
    // Reached when the rows are full, so data without an end-of-bitmap code is accepted.
    return std::move(out.picture);
}

}  // namespace

// Turns stored pixel data into a picture of ARGB rows, top row first. alphaUsed may be null;
// otherwise it is true only when a masked picture, 16 or 32 bits per pixel, had some non-zero
// alpha.
machine::Result<Picture> decodeDibPixels(const DibHeader& header, std::span<const std::uint32_t> palette,
                                         Bytes pixels, const PictureLimits& limits, bool* alphaUsed) {
    // Cleared first so that failures and the paths without an alpha channel leave a definite
    // answer.
    if (alphaUsed) *alphaUsed = false;
    if (header.compression == DibCompression::Jpeg || header.compression == DibCompression::Png) {
        return machine::Failure{"embedded picture not decoded as rows"};
    }
    // Must come before the arithmetic below, where a zero or negative size would wrap in the
    // unsigned casts and in height - 1.
    if (auto size = checkPictureSize(header.width, header.height, limits); !size) {
        return machine::Failure{size.error()};
    }
    const int bpp = header.bitsPerPixel;
    const std::uint64_t stride = dibRowStride(header.width, bpp);
    const bool compressed =
        header.compression == DibCompression::Rle8 || header.compression == DibCompression::Rle4;
    if (!compressed) {
        // The last row may lack its padding.
        const std::uint64_t lastRow =
            (static_cast<std::uint64_t>(header.width) * static_cast<std::uint64_t>(bpp) + 7) / 8;
        // For 5 by 3 pixels of 24 bits the stride is 16 and the last row 15, so 47 bytes are
        // enough. The row decoders rely on this check; run-length data has no length known in
        // advance, so decodeRle checks as it reads.
        const std::uint64_t needed = stride * static_cast<std::uint64_t>(header.height - 1) + lastRow;
        if (!fits(pixels, 0, needed)) return machine::Failure{"truncated pixel data"};
    }

    Picture picture;
    picture.width = static_cast<int>(header.width);
    picture.height = static_cast<int>(header.height);
    picture.argb.assign(static_cast<std::size_t>(header.width * header.height), 0u);
    const Output out{picture, static_cast<std::size_t>(header.width), static_cast<std::size_t>(header.height),
                     header.topDown};

    if (compressed) return decodeRle(out, header.compression == DibCompression::Rle8, palette, pixels);
    if (bpp <= 8) {
        decodeIndexedRows(out, bpp, palette, pixels, stride);
    } else if (bpp == 24) {
        decode24Rows(out, pixels, stride);
    } else {
        ColourMasks masks = header.masks;
        if (header.compression != DibCompression::BitFields) {
            // Without bit fields, 16-bit pixels are 5-5-5 with the top bit ignored. For 32-bit
            // ones the fourth byte is tried as alpha, and decodeMaskedRows drops it if it is 0
            // throughout. decodeBmp sets its own masks beforehand, so its uncompressed 32-bit
            // pictures do not come this way.
            masks = bpp == 16 ? ColourMasks{0x7C00, 0x03E0, 0x001F, 0}
                              : ColourMasks{0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
        }
        const bool used = decodeMaskedRows(out, bpp, masks, pixels, stride);
        if (alphaUsed) *alphaUsed = used;
    }
    return picture;
}

}  // namespace driver::images
