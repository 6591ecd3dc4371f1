// Writing a screen as a PNG file on the host (the scripts' `shot` action).
// Natively libpng writes it; in the browser build stb_image_write does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/base/result.h"

namespace machine {

// Writes width x height pixels (0xAARRGGBB, alpha ignored) as an 8-bit RGB PNG.
Result<void> writePngFile(const std::string& path, const std::vector<std::uint32_t>& argb, int width,
                          int height);

}  // namespace machine
