// Reading whole host files that may be hostile: a pipe, a device or a
// directory under a file's name, or a file far larger than anything the
// machine expects.
//
// Every open is non-blocking (a FIFO's open never waits for a writer), the
// opened object is checked with fstat to be a regular file, and no more than
// a caller's limit is ever read, so nothing read this way can hang the run
// or fill the memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/result.h"

namespace machine {

// The whole of `path`, at most `maxBytes`. Failures say why in a few words
// ("not a regular file", "larger than N bytes", the host's own reason),
// without the path: the caller names the file.
Result<std::vector<std::uint8_t>> readRegularFile(const std::string& path, std::size_t maxBytes);

// The same for a descriptor already opened for reading (non-blocking);
// `fd` stays open.
Result<std::vector<std::uint8_t>> readRegularFile(int fd, std::size_t maxBytes);

}  // namespace machine
