// Reading a gzip-compressed host file whole, as the console fonts are
// shipped. Natively zlib reads it; in the browser build stb's inflater does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/base/result.h"

namespace machine {

// The decompressed bytes of the gzip file at `path`, at most `maxBytes`.
Result<std::vector<std::uint8_t>> readGzipFile(const std::string& path, std::size_t maxBytes);

}  // namespace machine
