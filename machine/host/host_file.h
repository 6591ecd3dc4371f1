// Host files that may be hostile: reading whole files, where a pipe, a
// device or a directory may stand under a file's name, or a file far larger
// than anything the machine expects; and opening the files the machine
// writes (trace, recording, screenshots), where a FIFO may stand that no one
// reads.
//
// Every open is non-blocking (a FIFO's open never waits for a writer or a
// reader). What is read is checked with fstat to be a regular file, and no
// more than a caller's limit is ever read, so nothing read this way can hang
// the run or fill the memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "machine/base/result.h"

namespace machine {

// The whole of `path`, at most `maxBytes`. Failures say why in a few words
// ("not a regular file", "larger than N bytes", the host's own reason),
// without the path: the caller names the file.
Result<std::vector<std::uint8_t>> readRegularFile(const std::string& path, std::size_t maxBytes);

// The same for a descriptor already opened for reading (non-blocking);
// `fd` stays open.
Result<std::vector<std::uint8_t>> readRegularFile(int fd, std::size_t maxBytes);

// Opens `path` for writing from its start, as fopen's "w" does (made when
// missing, emptied when a regular file), without waiting: a FIFO or pipe
// that nothing reads is refused ("a pipe with no reader") where a plain open
// would wait for a reader for ever. The writes that follow may wait, so a
// slow reader slows the run and is no failure. Failures say why without the
// path, as readRegularFile's do; the caller closes the file.
Result<std::FILE*> openOutputFile(const std::string& path);

}  // namespace machine
