#include "machine/dos/dos_beneath.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>
// Hosts without openat2 at all (the browser build's file system) always walk.
#if __has_include(<linux/openat2.h>)
#include <linux/openat2.h>
#define KVIS_HOST_HAS_OPENAT2 1
#else
#define KVIS_HOST_HAS_OPENAT2 0
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <deque>
#include <vector>

namespace machine {

namespace {

#if KVIS_HOST_HAS_OPENAT2 && !defined(SYS_openat2)
constexpr long SYS_openat2 = 437;
#endif

// As the kernel's own limit of links followed in one resolution.
constexpr int kMaxLinks = 40;

// O_CLOEXEC always, O_NOCTTY where it may stand (openat2 refuses it with
// O_PATH).
int withDefaults(int flags) {
    return flags | O_CLOEXEC | ((flags & O_PATH) != 0 ? 0 : O_NOCTTY);
}

std::deque<std::string> componentsOf(std::string_view path) {
    std::deque<std::string> parts;
    while (!path.empty()) {
        const std::size_t end = path.find('/');
        std::string_view part = path.substr(0, end);
        if (!part.empty() && part != ".") parts.emplace_back(part);
        if (end == std::string_view::npos) break;
        path.remove_prefix(end + 1);
    }
    return parts;
}

int kernelOpen(const BeneathRoot& root, std::string_view relative, int flags) {
#if !KVIS_HOST_HAS_OPENAT2
    (void)root;
    (void)relative;
    (void)flags;
    errno = ENOSYS;
    return -1;
#else
    std::string path(relative.empty() ? std::string_view(".") : relative);
    open_how how{};
    how.flags = static_cast<std::uint64_t>(withDefaults(flags));
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    for (;;) {
        const long fd = syscall(SYS_openat2, root.fd(), path.c_str(), &how, sizeof how);
        if (fd >= 0 || errno != EINTR) return static_cast<int>(fd);
    }
#endif
}

std::string readLink(int parentFd, const std::string& name) {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t n = readlinkat(parentFd, name.c_str(), buffer.data(), buffer.size());
        if (n < 0) return {};
        if (static_cast<std::size_t>(n) < buffer.size())
            return std::string(buffer.data(), static_cast<std::size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
}

// The walk: a stack of directories opened from the root, one component at a
// time, never following a link; a link's target is spliced into the
// components still to walk. ".." above the root leaves it, and so does an
// absolute target that does not lie beneath the root's canonical path.
int walkOpen(const BeneathRoot& root, std::string_view relative, int flags) {
    std::vector<HostFd> stack;
    auto top = [&] { return stack.empty() ? root.fd() : stack.back().get(); };
    std::deque<std::string> parts = componentsOf(relative);
    int links = 0;
    while (!parts.empty()) {
        const std::string part = std::move(parts.front());
        parts.pop_front();
        if (part == "..") {
            if (stack.empty()) {
                errno = EXDEV;
                return -1;
            }
            stack.pop_back();
            continue;
        }
        struct stat st {};
        if (fstatat(top(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return -1;
        if (S_ISLNK(st.st_mode)) {
            if (++links > kMaxLinks) {
                errno = ELOOP;
                return -1;
            }
            const std::string target = readLink(top(), part);
            if (target.empty()) return -1;
            std::string_view rest = target;
            if (target.front() == '/') {
                // An absolute target stays inside when it names the root or a
                // path beneath it: walked from the root again.
                const std::string_view base =
                    root.path() == "/" ? std::string_view() : std::string_view(root.path());
                if (rest.substr(0, base.size()) != base ||
                    (rest.size() > base.size() && rest[base.size()] != '/')) {
                    errno = EXDEV;
                    return -1;
                }
                rest.remove_prefix(base.size());
                stack.clear();
            }
            const std::deque<std::string> spliced = componentsOf(rest);
            parts.insert(parts.begin(), spliced.begin(), spliced.end());
            continue;
        }
        const bool last = parts.empty();
        // O_NOFOLLOW: a component swapped for a link since its fstatat fails
        // here instead of being followed.
        HostFd next(
            openat(top(), part.c_str(), withDefaults(last ? flags : O_PATH | O_DIRECTORY) | O_NOFOLLOW));
        if (!next.valid()) return -1;
        if ((flags & O_PATH) != 0 && last && (fstat(next.get(), &st) != 0 || S_ISLNK(st.st_mode))) {
            errno = ELOOP;
            return -1;
        }
        if (last) return next.release();
        stack.push_back(std::move(next));
    }
    // The root itself, or a path that walked back to a directory on the stack.
    return openat(top(), ".", withDefaults(flags));
}

}  // namespace

HostFd& HostFd::operator=(HostFd&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) close(fd_);
        fd_ = other.release();
    }
    return *this;
}

HostFd::~HostFd() {
    if (fd_ >= 0) close(fd_);
}

// The kernel's rule where the kernel has it (asked once: the answer cannot
// change while the process runs).
BeneathMethod hostMethod() {
    static const BeneathMethod method = [] {
#if !KVIS_HOST_HAS_OPENAT2
        return BeneathMethod::Walk;
#else
        open_how how{};
        how.flags = O_PATH | O_CLOEXEC;
        how.resolve = RESOLVE_BENEATH;
        const long fd = syscall(SYS_openat2, AT_FDCWD, ".", &how, sizeof how);
        if (fd >= 0) close(static_cast<int>(fd));
        return fd < 0 && errno == ENOSYS ? BeneathMethod::Walk : BeneathMethod::Kernel;
#endif
    }();
    return method;
}

std::string canonicalHostPath(const std::string& hostPath) {
    char* canonical = realpath(hostPath.c_str(), nullptr);
    std::string path = canonical != nullptr ? canonical : hostPath;
    std::free(canonical);
    return path;
}

BeneathRoot::BeneathRoot(std::string hostPath, std::string canonical)
    : hostPath_(std::move(hostPath)),
      path_(canonical.empty() ? canonicalHostPath(hostPath_) : std::move(canonical)) {}

// A directory whose path is longer than the host takes in one open (deeper
// than PATH_MAX): opened one component at a time from "/".
HostFd openLongDirectory(const std::string& path) {
    HostFd at(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    std::size_t start = 0;
    while (at.valid() && start < path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (end > start) {
            const std::string name = path.substr(start, end - start);
            at = HostFd(openat(at.get(), name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        }
        start = end + 1;
    }
    return at;
}

int BeneathRoot::fd() const {
    Opened& root = *opened_;
    if (!root.tried) {
        root.tried = true;
        root.fd = HostFd(::open(hostPath_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!root.fd.valid() && errno == ENAMETOOLONG && !hostPath_.empty() && hostPath_.front() == '/')
            root.fd = openLongDirectory(hostPath_);
        root.error = root.fd.valid() ? 0 : errno;
    }
    if (!root.fd.valid()) errno = root.error != 0 ? root.error : ENOENT;
    return root.fd.get();
}

HostFd openBeneath(const BeneathRoot& root, std::string_view relative, int flags, BeneathMethod method) {
    if (!root.valid()) return HostFd();
    if (method == BeneathMethod::Kernel) {
        HostFd fd(kernelOpen(root, relative, flags));
        // The kernel refuses every absolute link; the walk tells those that
        // stay inside from those that leave.
        if (fd.valid() || errno != EXDEV) return fd;
    }
    return HostFd(walkOpen(root, relative, flags));
}

HostFd openBeneath(const BeneathRoot& root, std::string_view relative, int flags) {
    return openBeneath(root, relative, flags, hostMethod());
}

bool statBeneath(const BeneathRoot& root, std::string_view relative, struct stat& st, BeneathMethod method) {
    HostFd fd = openBeneath(root, relative, O_PATH, method);
    return fd.valid() && fstat(fd.get(), &st) == 0;
}

}  // namespace machine
