/*
 * Points descriptor 2 at an in-memory file, later puts the original back, and then reads the
 * captured text from that file. The saved descriptor doubles as the state: while it is 0 or above,
 * standard error is still diverted.
 */
#include "machine/host/display/x11_messages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>

namespace machine::x11 {

QuietStandardError::QuietStandardError() {
    buffer_ = memfd_create("kvis-x11-messages", MFD_CLOEXEC);
    if (buffer_ < 0) return;
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    if (saved < 0 || dup2(buffer_, STDERR_FILENO) < 0) {
        if (saved >= 0) close(saved);
        return;
    }
    saved_.store(saved);
}

QuietStandardError::~QuietStandardError() {
    restore();
    if (buffer_ >= 0) close(buffer_);
}

void QuietStandardError::restore() {
    // The exchange hands the descriptor to one caller only, so two threads cannot both close it.
    const int saved = saved_.exchange(-1);
    if (saved < 0) return;
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
}

std::string QuietStandardError::said() const {
    std::string text;
    if (buffer_ < 0 || saved_.load() >= 0) return text;
    char chunk[512];
    for (off_t at = 0;;) {
        // pread takes its own offset, so repeated calls return the same text.
        const ssize_t n = pread(buffer_, chunk, sizeof chunk, at);
        if (n <= 0 || text.size() > 4096) break;
        text.append(chunk, static_cast<std::size_t>(n));
        at += n;
    }
    return text;
}

}  // namespace machine::x11
