// PNG writing with libpng's simplified API: its error exit stays inside
// libpng, and it prints nothing; a failure gives the host's reason.
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "machine/host/host_file.h"
#include "machine/host/png_file.h"

namespace machine {

Result<void> writePngFile(const std::string& path, const std::vector<std::uint32_t>& argb, int width,
                          int height) {
    std::vector<png_byte> rgb(argb.size() * 3);
    for (std::size_t i = 0; i < argb.size(); ++i) {
        rgb[i * 3] = static_cast<png_byte>(argb[i] >> 16);
        rgb[i * 3 + 1] = static_cast<png_byte>(argb[i] >> 8);
        rgb[i * 3 + 2] = static_cast<png_byte>(argb[i]);
    }
    KVIS_TRY_ASSIGN(file, openOutputFile(path));
    struct stat made {};
    const bool regular = fstat(fileno(file), &made) == 0 && S_ISREG(made.st_mode);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    // Fast compression: a screenshot is taken while the program runs (a
    // script's shot, a window's key), and libpng's default effort costs four
    // times the rest of the write for files a third smaller.
    image.flags = PNG_IMAGE_FLAG_FAST;
    errno = 0;
    const bool written = png_image_write_to_stdio(&image, file, 0, rgb.data(), 0, nullptr) != 0;
    const int writeError = errno;
    const std::string libpngReason = image.message;
    png_image_free(&image);
    errno = 0;
    const bool closed = std::fclose(file) == 0;
    const int closeError = errno;
    if (written && closed) return {};
    // A screenshot cut short is no picture: the file begun is removed (when
    // it is still the one this wrote; a FIFO or a device is left as it is).
    struct stat now {};
    if (regular && stat(path.c_str(), &now) == 0 && now.st_dev == made.st_dev && now.st_ino == made.st_ino)
        unlink(path.c_str());
    if (!written) return Failure{writeError != 0 ? std::strerror(writeError) : libpngReason};
    return Failure{std::strerror(closeError != 0 ? closeError : EIO)};
}

}  // namespace machine
