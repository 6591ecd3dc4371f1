// PNG decoding in the browser build, which has no libpng: stb_image reads
// the header first (so the size limits apply before any pixel is decoded),
// then decodes every colour type and depth to 8-bit RGBA.
#include <stb/stb_image.h>

#include <algorithm>

#include "driver/pictures/png_decoder.h"

namespace driver::images {

machine::Result<Picture> decodePng(Bytes file, const PictureLimits& limits) {
    if (!isPng(file)) return machine::Failure{"not a PNG picture"};
    const auto* data = reinterpret_cast<const stbi_uc*>(file.data());
    const int length = static_cast<int>(std::min<std::size_t>(file.size(), 0x7FFFFFFF));
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(data, length, &width, &height, &channels))
        return machine::Failure{std::string("bad PNG: ") + stbi_failure_reason()};
    if (auto size = checkPictureSize(width, height, limits); !size) return machine::Failure{size.error()};
    stbi_uc* rgba = stbi_load_from_memory(data, length, &width, &height, &channels, 4);
    if (!rgba) return machine::Failure{std::string("bad PNG: ") + stbi_failure_reason()};

    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.argb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (std::size_t i = 0; i < picture.argb.size(); ++i) {
        const stbi_uc* p = rgba + 4 * i;
        picture.argb[i] =
            (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
    }
    stbi_image_free(rgba);
    return picture;
}

}  // namespace driver::images
