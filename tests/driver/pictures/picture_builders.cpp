// Builders of small picture files for the decoder tests.
#include "driver/pictures/picture_builders.h"

#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
// After <cstdio>: jpeglib.h needs FILE.
#include <jpeglib.h>

namespace images_test {

// The directory starts after 6 bytes with 16 per entry, and the offset is the entry's last 4
// bytes, low byte first; for index 1 they start at 34. at() throws if the file is too short for
// that entry.
std::uint32_t readIcoOffset(const ByteVector& ico, std::size_t index) {
    const std::size_t at = 6 + 16 * index + 12;
    return static_cast<std::uint32_t>(ico.at(at) | (ico.at(at + 1) << 8) | (ico.at(at + 2) << 16) |
                                      (ico.at(at + 3) << 24));
}

// Expects a PNG with IHDR as its first chunk, as the format demands. PNG numbers are stored high
// byte first, so 70000 becomes 00 01 11 70.
ByteVector withPngWidth(ByteVector png, std::uint32_t width) {
    // IHDR: length at 8, type at 12, data at 16 (width first), CRC at 29.
    for (std::size_t i = 0; i < 4; ++i) png.at(16 + i) = static_cast<std::uint8_t>(width >> (24 - 8 * i));
    // The CRC covers the chunk's type and data, 4 + 13 = 17 bytes, but not its length. With the
    // old CRC a decoder could refuse the file for that and never get to judge the width.
    const auto crc = static_cast<std::uint32_t>(crc32(0L, png.data() + 12, 17));
    for (std::size_t i = 0; i < 4; ++i) png.at(29 + i) = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    return png;
}

// argb must hold width * height pixels, since libpng reads that many from the buffer. The bytes
// are laid out as R, G, B, A to match PNG_FORMAT_RGBA.
ByteVector makePng(int width, int height, const std::vector<std::uint32_t>& argb) {
    std::vector<std::uint8_t> rgba;
    for (std::uint32_t pixel : argb) {
        rgba.push_back(static_cast<std::uint8_t>(pixel >> 16));
        rgba.push_back(static_cast<std::uint8_t>(pixel >> 8));
        rgba.push_back(static_cast<std::uint8_t>(pixel));
        rgba.push_back(static_cast<std::uint8_t>(pixel >> 24));
    }
    png_image image;
    // libpng's simplified interface wants the structure zeroed and the version set before any
    // call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With no buffer this call only reports the size needed; the second call, with the same
    // arguments otherwise, does the writing.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr)) {
        throw std::runtime_error("png size");
    }
    ByteVector bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, rgba.data(), 0, nullptr)) {
        throw std::runtime_error("png write");
    }
    // The second call sets size to the bytes it wrote, so anything beyond them is dropped.
    bytes.resize(size);
    return bytes;
}

ByteVector makeJpeg(int width, int height, const std::vector<std::uint32_t>& rgb) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);  // a test's own input: libjpeg's default (exit) on error
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Given a null buffer, libjpeg allocates one itself and enlarges it as needed; it is then ours
    // to free.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Must follow the input colour space, from which the defaults are derived, and come before the
    // quality and sampling settings, which it would overwrite.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    // The default halves the colour resolution both ways, which would mix the colours of
    // neighbouring pixels in such small pictures.
    for (int c = 0; c < 3; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t pixel = rgb[static_cast<std::size_t>(y * width + x)];
            JSAMPLE* p = row.data() + 3 * x;
            p[0] = static_cast<JSAMPLE>(pixel >> 16);
            p[1] = static_cast<JSAMPLE>(pixel >> 8);
            p[2] = static_cast<JSAMPLE>(pixel);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    // Copied only after finishing, when buffer and size have their final values.
    ByteVector bytes(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    // Destroying the compressor does not release the memory destination's buffer.
    std::free(buffer);
    return bytes;
}

ByteVector solidIconDib(int size, int bitsPerPixel, std::uint32_t rgb) {
    DibSpec spec;
    spec.width = size;
    spec.height = size;
    spec.bitsPerPixel = static_cast<std::uint16_t>(bitsPerPixel);
    // Rows are padded to whole 32-bit units: 6 pixels at 8 bits are 48 bits, and (48 + 31) / 32 *
    // 4 gives 8 bytes.
    const std::size_t stride =
        (static_cast<std::size_t>(size) * static_cast<std::size_t>(bitsPerPixel) + 31) / 32 * 4;
    // The zeros matter later: they are the palette index of every pixel up to 8 bits, and at 32
    // bits the untouched fourth byte leaves the image without alpha, so that its mask decides.
    spec.pixels.assign(stride * static_cast<std::size_t>(size), 0);
    if (bitsPerPixel <= 8) {
        spec.palette = {rgb};  // every index is 0
        spec.coloursUsed = 1;
    } else {
        for (std::size_t y = 0; y < static_cast<std::size_t>(size); ++y) {
            for (std::size_t x = 0; x < static_cast<std::size_t>(size); ++x) {
                std::uint8_t* p =
                    spec.pixels.data() + y * stride + x * static_cast<std::size_t>(bitsPerPixel / 8);
                if (bitsPerPixel == 16) {
                    // Keeps the top 5 bits of each channel with red highest: 0xA0B0C0 gives 20, 22
                    // and 24, packed as 0x52D8. The low 3 bits are lost, so a decoded colour need
                    // not equal rgb.
                    const std::uint32_t v =
                        ((rgb >> 19 & 31) << 10) | ((rgb >> 11 & 31) << 5) | (rgb >> 3 & 31);
                    p[0] = static_cast<std::uint8_t>(v);
                    p[1] = static_cast<std::uint8_t>(v >> 8);
                } else {
                    p[0] = static_cast<std::uint8_t>(rgb);
                    p[1] = static_cast<std::uint8_t>(rgb >> 8);
                    p[2] = static_cast<std::uint8_t>(rgb >> 16);
                }
            }
        }
    }
    // The mask has one bit per pixel and the same 4-byte padding whatever the image's depth; a 0
    // bit means the pixel is shown.
    const std::size_t maskStride = (static_cast<std::size_t>(size) + 31) / 32 * 4;
    return makeIconDib(spec, ByteVector(maskStride * static_cast<std::size_t>(size), 0));
}

// Dumps at most 64 bytes to keep messages short; the full length comes first, so a cut is still
// visible.
std::string describe(const ByteVector& bytes) {
    std::string text = std::to_string(bytes.size()) + " bytes:";
    for (std::size_t i = 0; i < bytes.size() && i < 64; ++i) {
        // Room for a space, two digits and the terminator.
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02X", bytes[i]);
        text += hex;
    }
    return text;
}

}  // namespace images_test
