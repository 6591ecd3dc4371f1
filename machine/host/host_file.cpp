/*
 * Reads whole files into memory under a byte limit and opens output files as stdio streams. The
 * path overload of the reader only opens and closes the descriptor; the descriptor overload checks
 * the file and runs the read loop. Each failure path closes whatever descriptor the function
 * itself opened.
 */
#include "machine/host/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace machine {

Result<std::vector<std::uint8_t>> readRegularFile(const std::string& path, std::size_t maxBytes) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return Failure{std::strerror(errno)};
    auto bytes = readRegularFile(fd, maxBytes);
    close(fd);
    return bytes;
}

Result<std::vector<std::uint8_t>> readRegularFile(int fd, std::size_t maxBytes) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return Failure{std::strerror(errno)};
    if (!S_ISREG(st.st_mode)) return Failure{"not a regular file"};
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size > maxBytes) return Failure{"larger than " + std::to_string(maxBytes) + " bytes"};
    // One byte more than the limit is asked for, so that a file that grew
    // since its fstat is still caught.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size) + 1);
    std::size_t done = 0;
    for (;;) {
        // A full buffer doubles, up to one byte past the limit. With maxBytes 100 and a file of 10
        // bytes at fstat that keeps growing, it goes 11, 22, 44, 88, 101, and filling 101 is the
        // failure. A file that kept its size leaves the spare byte unused, and the next read
        // returns 0.
        if (done == bytes.size()) {
            if (bytes.size() > maxBytes) return Failure{"larger than " + std::to_string(maxBytes) + " bytes"};
            bytes.resize(std::min(maxBytes + 1, bytes.size() * 2));
        }
        const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Failure{std::strerror(errno)};
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    if (done > maxBytes) return Failure{"larger than " + std::to_string(maxBytes) + " bytes"};
    bytes.resize(done);  // a file that shrank while being read
    return bytes;
}

Result<std::FILE*> openOutputFile(const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    // ENXIO is how a non-blocking, write-only open reports a FIFO without a reader.
    if (fd < 0) return Failure{errno == ENXIO ? "a pipe with no reader" : std::strerror(errno)};
    // Non-blocking only for the open: a full pipe then waits for its reader.
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        // Kept before close, which may overwrite errno.
        const int error = errno;
        close(fd);
        return Failure{std::strerror(error)};
    }
    std::FILE* file = fdopen(fd, "w");
    if (file == nullptr) {
        const int error = errno;
        close(fd);
        return Failure{std::strerror(error)};
    }
    // The stream now owns the descriptor, and fclose closes both.
    return file;
}

}  // namespace machine
