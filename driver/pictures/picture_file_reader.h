// Reading a picture file that a program names, for the picture services.
//
// Files are untrusted. The file is read through the machine's DOS drives,
// at most kMaxPictureFileBytes of it, and decoded by what its first bytes
// say it is (a .bmp, a .ico or a PNG), whatever its name, within the
// decoders' limits. A file that cannot be read or decoded gives no picture
// and one line on standard error naming the file and the reason, e.g.
// "kvis: icons\BROKEN.ICO: truncated pixel data".
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "driver/pictures/picture.h"

namespace machine {
class Dos;
}

namespace driver {

inline constexpr std::size_t kMaxPictureFileBytes = 64u << 20;

enum class PictureFileProblem { None, Unreadable, NotAPicture };

struct PictureFile {
    PictureFileProblem problem = PictureFileProblem::None;
    std::string reason;       // empty when there is a picture
    images::Picture picture;  // empty unless problem is None
};

// Reads through the DOS of `dos`. `iconSize`: of an icon file's several
// images, the one that best fits this size.
PictureFile readPictureFile(machine::Dos& dos, const char* dosPath, int iconSize = 32);

}  // namespace driver
