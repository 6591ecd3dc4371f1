// PNG decoding with libpng's simplified reading interface, which keeps its
// error handling (setjmp/longjmp) inside libpng and away from C++ objects.
#include <png.h>

#include <cstring>

#include "driver/pictures/png_decoder.h"

namespace driver::images {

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
