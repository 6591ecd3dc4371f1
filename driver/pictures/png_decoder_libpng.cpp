// PNG decoding with libpng's simplified reading interface, which keeps its
// error handling (setjmp/longjmp) inside libpng and away from C++ objects.
//
// That interface inflates every byte of pixel data the file holds, however
// far past the picture's own rows it goes (a 1 x 1 picture can hold a
// gigabyte of zeros in a megabyte), so the pixel data is first inflated here
// to be counted, and only as far as the picture could need.
#include <png.h>
#include <zlib.h>

#include <array>
#include <cstring>
#include <optional>
#include <string>

#include "driver/pictures/png_decoder.h"

namespace driver::images {

namespace {

std::uint32_t bigEndian32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// The most pixel data, inflated, that a picture of this header can use:
// its rows with their filter bytes, twice over for interlacing's passes.
std::uint64_t pixelDataNeeded(const std::uint8_t* header) {
    const std::uint64_t width = bigEndian32(header), height = bigEndian32(header + 4);
    const unsigned depth = header[8], colourType = header[9];
    const unsigned channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
    const std::uint64_t rowBytes = (width * channels * depth + 7) / 8;
    return 2 * height * (rowBytes + 1) + 65536;
}

// Why the pixel data (the IDAT chunks) inflates to more than the picture
// needs, or nothing: the work is counted, never more than that is inflated.
// A file that is broken otherwise is left to libpng to say so.
std::optional<std::string> excessPixelData(Bytes file) {
    std::size_t at = 8;
    std::uint64_t needed = 0;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return std::nullopt;
    std::array<std::uint8_t, 1 << 16> scratch;
    std::optional<std::string> excess;
    bool ended = false;
    while (!ended && !excess && at + 12 <= file.size()) {
        const std::uint32_t length = bigEndian32(file.data() + at);
        if (length > file.size() - at - 12) break;
        const std::uint8_t* type = file.data() + at + 4;
        const std::uint8_t* data = type + 4;
        if (std::memcmp(type, "IHDR", 4) == 0 && length >= 13) needed = pixelDataNeeded(data);
        if (std::memcmp(type, "IEND", 4) == 0) break;
        if (std::memcmp(type, "IDAT", 4) == 0 && needed > 0) {
            stream.next_in = const_cast<Bytef*>(data);
            stream.avail_in = length;
            while (stream.avail_in > 0) {
                stream.next_out = scratch.data();
                stream.avail_out = static_cast<uInt>(scratch.size());
                const int status = inflate(&stream, Z_NO_FLUSH);
                if (stream.total_out > needed) {
                    excess = "its pixel data inflates to more than the " + std::to_string(needed) +
                             " bytes its picture can use";
                    break;
                }
                if (status == Z_STREAM_END || (status != Z_OK && status != Z_BUF_ERROR)) {
                    ended = true;
                    break;
                }
            }
        }
        at += 12 + std::size_t{length};
    }
    inflateEnd(&stream);
    return excess;
}

}  // namespace

machine::Result<Picture> decodePng(Bytes file, const PictureLimits& limits) {
    if (!isPng(file)) return machine::Failure{"not a PNG picture"};
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) {
        std::string reason = std::string("bad PNG: ") + image.message;
        png_image_free(&image);
        return machine::Failure{reason};
    }
    if (auto size = checkPictureSize(image.width, image.height, limits); !size) {
        png_image_free(&image);
        return machine::Failure{size.error()};
    }
    if (auto excess = excessPixelData(file)) {
        png_image_free(&image);
        return machine::Failure{"bad PNG: " + *excess};
    }
    image.format = PNG_FORMAT_RGBA;
    const std::size_t width = image.width;
    const std::size_t height = image.height;
    std::vector<std::uint8_t> rgba(width * height * 4);
    if (!png_image_finish_read(&image, nullptr, rgba.data(), static_cast<png_int_32>(width * 4), nullptr)) {
        std::string reason = std::string("bad PNG: ") + image.message;
        png_image_free(&image);
        return machine::Failure{reason};
    }
    png_image_free(&image);

    Picture picture;
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    picture.argb.resize(width * height);
    for (std::size_t i = 0; i < picture.argb.size(); ++i) {
        const std::uint8_t* p = rgba.data() + 4 * i;
        picture.argb[i] =
            (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
    }
    return picture;
}

}  // namespace driver::images
