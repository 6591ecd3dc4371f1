// PNG writing in the browser build, which has no libpng: stb_image_write
// encodes the rows into memory, then the bytes go to the file.
#include <stb/stb_image_write.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "machine/host/png_file.h"

namespace machine {

Result<void> writePngFile(const std::string& path, const std::vector<std::uint32_t>& argb, int width,
                          int height) {
    // Sized from width and height, not from argb, because the encoder reads height rows of width *
    // 3 bytes. Pixels that argb lacks stay zero, which is black.
    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    // The second test stops before a triple that would not fit: two pixels give 6 bytes, and i = 2
    // would need index 8.
    for (std::size_t i = 0; i < argb.size() && 3 * i + 2 < rgb.size(); ++i) {
        rgb[3 * i] = static_cast<unsigned char>(argb[i] >> 16);
        rgb[3 * i + 1] = static_cast<unsigned char>(argb[i] >> 8);
        rgb[3 * i + 2] = static_cast<unsigned char>(argb[i]);
    }
    std::vector<unsigned char> png;
    auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<unsigned char>*>(context);
        const auto* bytes = static_cast<const unsigned char*>(data);
        out->insert(out->end(), bytes, bytes + size);
    };
    // Encoding ends before the file is opened, so a failure here leaves a file already at path
    // untouched.
    if (!stbi_write_png_to_func(append, &png, width, height, 3, rgb.data(), width * 3))
        return Failure{"cannot write PNG data"};
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return Failure{std::strerror(errno)};
    errno = 0;
    const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    const int writeError = errno;
    errno = 0;
    // Buffered bytes may reach the host only now, so a failed close counts as a failed write. It
    // runs after a short write too, to release the file.
    const bool closed = std::fclose(file) == 0;
    const int closeError = errno;
    if (!written) return Failure{std::strerror(writeError != 0 ? writeError : EIO)};
    if (!closed) return Failure{std::strerror(closeError != 0 ? closeError : EIO)};
    return {};
}

}  // namespace machine
