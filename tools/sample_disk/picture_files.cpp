/*
 * Turns canvases into BMP, ICO and PNG bytes and writes them to disk. makeBmp and iconImage follow
 * the same path: quantize to indices if the depth has a palette, pack or compress the rows, fill
 * in a bmp_ico::DibSpec and let bmp_ico lay out the result. iconImage adds a transparency mask or,
 * for depth 0, goes through makePng instead, and makeIco gathers its images under one directory.
 * writeText converts line ends and ends in writeFile, where output errors become exceptions.
 */
#include "tools/sample_disk/picture_files.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "tools/sample_disk/palettes.h"

namespace sample_disk {

namespace {

std::uint32_t rgbOf(const Colour& c) {
    return std::uint32_t{byteOf(c.r)} << 16 | std::uint32_t{byteOf(c.g)} << 8 | byteOf(c.b);
}

std::vector<std::uint32_t> rgbOf(const std::vector<Colour>& palette) {
    std::vector<std::uint32_t> out;
    for (const Colour& c : palette) out.push_back(rgbOf(c));
    return out;
}

// Stored rows of a picture, bottom-up unless `topDown`.
Bytes packRows(const Canvas& canvas, const std::vector<std::uint8_t>& indices, int bpp, bool topDown) {
    const int w = canvas.width(), h = canvas.height();
    // Rows are padded to a multiple of 4 bytes: 640 pixels at 4 bits give (2560 + 31) / 32 * 4 =
    // 320, and 24 pixels at 1 bit take 4 bytes instead of 3.
    const std::size_t stride = (static_cast<std::size_t>(w) * static_cast<std::size_t>(bpp) + 31) / 32 * 4;
    Bytes rows(stride * static_cast<std::size_t>(h), 0);
    for (int r = 0; r < h; ++r) {
        const int y = topDown ? r : h - 1 - r;
        std::uint8_t* dst = rows.data() + static_cast<std::size_t>(r) * stride;
        for (int x = 0; x < w; ++x) {
            const Colour& c = canvas.at(x, y);
            const std::size_t i = static_cast<std::size_t>(y * w + x);
            switch (bpp) {
                case 1:
                case 4:
                case 8: {
                    const int perByte = 8 / bpp;
                    // The leftmost pixel takes the highest bits. At 4 bits the shift is 4, then 0;
                    // at 1 bit it runs from 7 to 0. The OR depends on the rows starting out
                    // zeroed.
                    const int shift = 8 - bpp * (1 + x % perByte);
                    dst[x / perByte] = static_cast<std::uint8_t>(dst[x / perByte] | (indices[i] << shift));
                    break;
                }
                case 16: {
                    // Drops the low bits to fit 5, 6 and 5: (255, 128, 0) becomes 31, 32, 0, or
                    // 0xFC00, stored low byte first as 00 FC. The masks in makeBmp must match this
                    // layout.
                    const std::uint32_t v = (std::uint32_t{byteOf(c.r)} >> 3 << 11) |
                                            (std::uint32_t{byteOf(c.g)} >> 2 << 5) |
                                            (std::uint32_t{byteOf(c.b)} >> 3);
                    dst[2 * x] = static_cast<std::uint8_t>(v);
                    dst[2 * x + 1] = static_cast<std::uint8_t>(v >> 8);
                    break;
                }
                case 24:
                case 32: {
                    std::uint8_t* p = dst + x * (bpp / 8);
                    // DIB pixels are stored blue, green, red.
                    p[0] = byteOf(c.b), p[1] = byteOf(c.g), p[2] = byteOf(c.r);
                    if (bpp == 32) p[3] = byteOf(c.a * 255);
                    break;
                }
                default:
                    throw std::logic_error("bit depth");
            }
        }
    }
    return rows;
}

// RLE8 or RLE4: runs of one index, literal stretches for mixed ones.
Bytes encodeRle(const Canvas& canvas, const std::vector<std::uint8_t>& indices, int bpp) {
    const int w = canvas.width(), h = canvas.height();
    Bytes out;
    // Compressed rows go bottom-up, whatever the topDown option says.
    for (int y = h - 1; y >= 0; --y) {
        const std::uint8_t* row = indices.data() + static_cast<std::size_t>(y * w);
        int x = 0;
        while (x < w) {
            int run = 1;
            while (x + run < w && run < 255 && row[x + run] == row[x]) ++run;
            // A tail of one or two pixels is also written as runs, because a literal stretch
            // cannot be that short. At 8 bits the row 5 5 5 7 8 9 becomes 03 05, then 00 03 07 08
            // 09 and a padding 00.
            if (run >= 3 || w - x < 3) {
                out.push_back(static_cast<std::uint8_t>(run));
                out.push_back(bpp == 8 ? row[x] : static_cast<std::uint8_t>(row[x] << 4 | row[x]));
                x += run;
                continue;
            }
            // Collect a literal stretch up to the next run of three.
            int count = 0;
            while (x + count < w && count < 254) {
                const int at = x + count;
                if (at + 2 < w && row[at] == row[at + 1] && row[at] == row[at + 2]) break;
                ++count;
            }
            // After a zero byte, counts 0, 1 and 2 mean end of line, end of bitmap and a jump, so
            // a literal needs at least 3 pixels. In A B B B the search stops at 1; the stretch is
            // widened to A B B and the last B becomes a run of one.
            if (count < 3) count = std::min(3, w - x);
            out.push_back(0);
            out.push_back(static_cast<std::uint8_t>(count));
            Bytes literal;
            for (int i = 0; i < count; ++i) {
                if (bpp == 8) {
                    literal.push_back(row[x + i]);
                } else if (i % 2 == 0) {
                    // Two pixels share a byte at 4 bits, the first in the high half; an odd count
                    // leaves the last low half zero.
                    literal.push_back(static_cast<std::uint8_t>(row[x + i] << 4));
                } else {
                    literal.back() = static_cast<std::uint8_t>(literal.back() | row[x + i]);
                }
            }
            // Literal data must end on a 16-bit boundary. The padding is not included in the
            // count.
            if (literal.size() % 2) literal.push_back(0);
            out.insert(out.end(), literal.begin(), literal.end());
            x += count;
        }
        out.push_back(0);
        out.push_back(y == 0 ? 1 : 0);  // end of line, or end of bitmap after the last
    }
    return out;
}

}  // namespace

// Depths up to 8 need a non-empty palette; above that it is unused and the indices stay empty.
Bytes makeBmp(const Canvas& canvas, const std::vector<Colour>& palette, const BmpOptions& o) {
    std::vector<std::uint8_t> indices;
    if (o.bpp <= 8) indices = quantize(canvas, palette, o.dither);
    bmp_ico::DibSpec dib;
    dib.pixels = o.encoding == Encoding::Rle ? encodeRle(canvas, indices, o.bpp)
                                             : packRows(canvas, indices, o.bpp, o.topDown);
    dib.width = canvas.width();
    // A negative height marks rows stored from the top down.
    dib.height = o.topDown ? -canvas.height() : canvas.height();
    dib.bitsPerPixel = static_cast<std::uint16_t>(o.bpp);
    if (o.bpp <= 8) dib.palette = rgbOf(palette);
    // The 12-byte header has no fields for compression, image size or colour count, so nothing
    // further is set.
    if (o.header == Header::Os2Core) {
        dib.headerSize = 12;
        return bmp_ico::bmpFile(dib);
    }
    dib.headerSize = o.header == Header::Os2V2 ? 64 : o.header == Header::V5 ? 124 : 40;
    // 1 is RLE8, 2 is RLE4, 3 is bit fields and 0 is uncompressed. V5 uses bit fields here because
    // its masks, alpha included, are given below.
    dib.compression = o.encoding == Encoding::Rle                                      ? (o.bpp == 8 ? 1 : 2)
                      : o.encoding == Encoding::BitFields565 || o.header == Header::V5 ? 3
                                                                                       : 0;
    // Compressed data has no size that follows from width and height, so the real length is
    // recorded.
    dib.imageSize = static_cast<std::uint32_t>(dib.pixels.size());
    dib.pixelsPerMetre = 2835;  // 72 dots per inch
    dib.coloursUsed = o.bpp <= 8 ? static_cast<std::uint32_t>(palette.size()) : 0;
    if (o.header == Header::V5) {
        dib.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
        dib.colourSpace = 0x73524742;  // 'sRGB'
        dib.intent = 4;                // pictures
    } else if (o.encoding == Encoding::BitFields565) {
        dib.masks = {0xF800, 0x07E0, 0x001F};
    }
    return bmp_ico::bmpFile(dib);
}

// Keeps the straight alpha as it is, so soft edges survive. Throws if libpng reports failure.
Bytes makePng(const Canvas& canvas) {
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            const Colour& c = canvas.at(x, y);
            rgba.push_back(byteOf(c.r)), rgba.push_back(byteOf(c.g)), rgba.push_back(byteOf(c.b));
            rgba.push_back(byteOf(c.a * 255));
        }
    }
    png_image image;
    // libpng's simplified interface wants the structure cleared and its version set before use.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(canvas.width());
    image.height = static_cast<png_uint_32>(canvas.height());
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // The first call only measures: it stores the needed byte count in size. The second fills the
    // buffer and updates size to what was written, to which the vector is then cut.
    if (!png_image_write_get_memory_size(image, size, 0, rgba.data(), 0, nullptr))
        throw std::runtime_error("png");
    Bytes bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, rgba.data(), 0, nullptr))
        throw std::runtime_error("png");
    bytes.resize(size);
    return bytes;
}

// The canvas must be square, as its width serves for both sides. A PNG entry returns at once and
// needs neither palette nor mask.
IconImage iconImage(const Canvas& canvas, int bpp) {
    const int size = canvas.width();
    if (bpp == 0) return {size, 0, makePng(canvas)};
    std::vector<Colour> palette;
    if (bpp == 1) palette = {rgb(0, 0, 0), rgb(255, 255, 255)};
    if (bpp == 4) palette = vgaPalette();
    if (bpp == 8) palette = cubePalette();
    // Pixels below half coverage are masked out; others are made opaque.
    Canvas flat(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            Colour c = canvas.at(x, y);
            if (bpp == 32) {
                flat.at(x, y) = c;
            } else {
                // Without an alpha channel a pixel is either there or not: alpha 0.5 becomes
                // opaque, 0.4 becomes transparent black. At 32 bits, 0.4 is kept and stored as
                // 102.
                flat.at(x, y) = c.a >= 0.5f ? Colour{c.r, c.g, c.b, 1} : rgb(0, 0, 0, 0);
            }
        }
    }
    std::vector<std::uint8_t> indices;
    // No dithering, which would speckle flat areas at icon sizes.
    if (bpp <= 8) indices = quantize(flat, palette, 0.0f);
    // Masked pixels are black in the colour image, as Windows expects.
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            if (flat.at(x, y).a < 0.5f && bpp != 32) {
                flat.at(x, y) = rgb(0, 0, 0, 0);
                // Index 0 is black in each of the three palettes used here.
                if (!indices.empty()) indices[static_cast<std::size_t>(y * size + x)] = 0;
            }
        }
    }
    bmp_ico::DibSpec dib;
    dib.width = size;
    dib.height = size;
    dib.bitsPerPixel = static_cast<std::uint16_t>(bpp);
    dib.coloursUsed = bpp <= 8 ? static_cast<std::uint32_t>(palette.size()) : 0;
    dib.palette = rgbOf(palette);
    dib.pixels = packRows(flat, indices, bpp, false);
    // The mask is a 1-bit picture with its own 4-byte row padding: 48 pixels take 8 bytes. Its
    // rows run bottom-up like those of packRows, so both describe the same pixels.
    const std::size_t maskStride = (static_cast<std::size_t>(size) + 31) / 32 * 4;
    Bytes mask(maskStride * static_cast<std::size_t>(size), 0);
    for (int r = 0; r < size; ++r) {
        const int y = size - 1 - r;
        for (int x = 0; x < size; ++x) {
            // A set bit means transparent. The test reads the original canvas, so 32-bit images
            // get a mask too, besides their alpha.
            if (canvas.at(x, y).a < 0.5f)
                mask[static_cast<std::size_t>(r) * maskStride + static_cast<std::size_t>(x / 8)] |=
                    static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
    }
    return {size, bpp, bmp_ico::iconDib(dib, mask)};
}

Bytes makeIco(const std::vector<IconImage>& images) {
    std::vector<bmp_ico::IconEntry> entries;
    for (const IconImage& image : images) {
        // The directory has one byte for a side, and 0 stands for 256.
        const auto side = static_cast<std::uint8_t>(image.size >= 256 ? 0 : image.size);
        // PNG entries are listed as 32-bit. The colour count is also a byte, so 8-bit images give
        // 0, as do those without a palette.
        entries.push_back({image.data, side, side,
                           static_cast<std::uint16_t>(image.bpp == 0 ? 32 : image.bpp),
                           static_cast<std::uint8_t>(image.bpp == 1   ? 2
                                                     : image.bpp == 4 ? 16
                                                                      : 0)});
    }
    return bmp_ico::icoFile(entries);
}

void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A file that could not be opened leaves the stream failed and the write does nothing, so this
    // one test catches both cases.
    if (!out) throw std::runtime_error("cannot write " + path.string());
    std::printf("%-28s %7zu bytes\n", path.string().c_str(), bytes.size());
}

// Puts \r before each \n, so the text passed in must not contain \r\n already, or the \r would be
// doubled. The size printed counts the added bytes.
void writeText(const std::filesystem::path& path, const std::string& text) {
    std::string dos;
    for (char ch : text) {
        if (ch == '\n') dos += '\r';
        dos += ch;
    }
    writeFile(path, Bytes(dos.begin(), dos.end()));
}

}  // namespace sample_disk
