#include "machine/host/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

#include "machine/host/host_file.h"

namespace machine {

namespace {

// A buffer this full goes out; below it, only at a flush.
constexpr std::size_t kBufferBytes = 1 << 16;
// How long one wait for a reader's room lasts before the run is asked again.
constexpr int kReaderWaitSliceMs = 100;

std::function<bool()>& stopWaitingCheck() {
    static std::function<bool()> check;
    return check;
}

std::atomic<bool>& failedOutput() {
    static std::atomic<bool> failed{false};
    return failed;
}

bool stopWaiting() {
    const auto& check = stopWaitingCheck();
    return check && check();
}

// The longest part of `bytes` at most `limit` long that ends at a line's end;
// `limit` bytes where no line ends within them.
std::size_t wholeLinesWithin(std::string_view bytes, std::size_t limit) {
    if (bytes.size() <= limit) return bytes.size();
    const std::size_t lastEnd = bytes.substr(0, limit).rfind('\n');
    return lastEnd == std::string_view::npos ? limit : lastEnd + 1;
}

}  // namespace

OutputFile::OutputFile(int fd, bool owned) : fd_(fd), owned_(owned) {
    struct stat st {};
    if (fstat(fd_, &st) == 0) regular_ = S_ISREG(st.st_mode);
    lineBuffered_ = isatty(fd_) == 1;
    if (owned_) start_ = 0;
}

Result<OutputFile> OutputFile::create(const std::string& path) {
    Result<std::FILE*> opened = openOutputFile(path);
    if (!opened) return Failure{opened.error()};
    // Only the descriptor is kept: the writes below are the file's own.
    const int fd = dup(fileno(*opened));
    const int error = errno;
    std::fclose(*opened);
    if (fd < 0) return Failure{std::strerror(error)};
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    return OutputFile(fd, true);
}

OutputFile OutputFile::standardOutput() {
    return OutputFile(STDOUT_FILENO, false);
}

OutputFile::OutputFile(OutputFile&& other) noexcept {
    *this = std::move(other);
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this == &other) return *this;
    close();
    fd_ = std::exchange(other.fd_, -1);
    owned_ = other.owned_;
    regular_ = other.regular_;
    lineBuffered_ = other.lineBuffered_;
    sent_ = other.sent_;
    start_ = other.start_;
    wholeLinesEnd_ = other.wholeLinesEnd_;
    buffer_ = std::move(other.buffer_);
    error_ = other.error_;
    return *this;
}

OutputFile::~OutputFile() {
    close();
}

void OutputFile::write(std::string_view text) {
    if (fd_ < 0 || error_ != 0) return;
    buffer_.append(text);
    if (buffer_.size() >= kBufferBytes || (lineBuffered_ && text.find('\n') != std::string_view::npos))
        flush();
}

void OutputFile::flush() {
    if (fd_ < 0 || buffer_.empty()) return;
    if (error_ == 0) send(buffer_);
    buffer_.clear();
}

void OutputFile::close() {
    if (fd_ < 0) return;
    flush();
    if (owned_ && ::close(fd_) != 0 && error_ == 0 && errno != EINTR) note(errno);
    fd_ = -1;
}

void OutputFile::send(std::string_view bytes) {
    if (regular_)
        sendToFile(bytes);
    else
        sendToReader(bytes);
}

void OutputFile::sendToFile(std::string_view bytes) {
    if (start_ < 0) start_ = lseek(fd_, 0, SEEK_CUR);
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;
            // What went out of a line cut short is taken back, so that the
            // file ends on a whole line. (Only a file of the machine's own:
            // standard output's file may hold others' writes after ours.)
            if (owned_ && start_ >= 0 && sent_ != wholeLinesEnd_)
                static_cast<void>(ftruncate(fd_, static_cast<off_t>(start_ + wholeLinesEnd_)));
            note(error);
            return;
        }
        const auto written = static_cast<std::size_t>(n);
        const std::size_t lastEnd = bytes.substr(0, written).rfind('\n');
        if (lastEnd != std::string_view::npos) wholeLinesEnd_ = sent_ + static_cast<long long>(lastEnd) + 1;
        sent_ += n;
        bytes.remove_prefix(written);
    }
}

// At most PIPE_BUF bytes at a time, and only once the reader has room: such
// a write into a pipe is whole and never waits, so the wait is the poll's,
// which the run can end. A chunk ends at a line's end where one does.
void OutputFile::sendToReader(std::string_view bytes) {
    while (!bytes.empty()) {
        pollfd ready{fd_, POLLOUT, 0};
        const int polled = poll(&ready, 1, kReaderWaitSliceMs);
        if (polled < 0 && errno != EINTR) {
            note(errno);
            return;
        }
        if (polled <= 0) {
            if (stopWaiting()) {
                note(kGivenUp);
                return;
            }
            continue;
        }
        const std::size_t chunk = wholeLinesWithin(bytes, PIPE_BUF);
        const ssize_t n = ::write(fd_, bytes.data(), chunk);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n < 0) {
            note(errno);
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void OutputFile::note(int error) {
    if (error_ != 0) return;
    error_ = error;
    buffer_.clear();
    failedOutput().store(true, std::memory_order_relaxed);
}

std::string OutputFile::reason() const {
    if (error_ == kGivenUp) return "its reader stopped reading, and the run was ended";
    return std::strerror(error_);
}

void setOutputWaitLimit(std::function<bool()> stopWaiting) {
    stopWaitingCheck() = std::move(stopWaiting);
    failedOutput().store(false, std::memory_order_relaxed);
}

bool anyOutputFailed() {
    return failedOutput().load(std::memory_order_relaxed);
}

}  // namespace machine
