// The driver's own files (Cursor.f16), read from its home directory on the
// host. Failures name the file's path and say why, and, when the home was
// chosen by looking in several places (`searched`), name them all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/base/result.h"

namespace machine {

Result<std::vector<std::uint8_t>> readDriverFile(const std::string& home,
                                                 const std::vector<std::string>& searched,
                                                 const std::string& name, std::size_t maxBytes);

}  // namespace machine
