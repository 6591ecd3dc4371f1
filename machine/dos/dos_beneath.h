// Host access that never leaves a drive's root.
//
// A drive is its root directory: every path DOS opens on the host is
// resolved beneath that root by the kernel's own rule (openat2 with
// RESOLVE_BENEATH), so that a symbolic link inside the drive that points
// outside it (to "/etc", to "/", through "../..") cannot be listed, entered
// or opened, while links that stay inside keep working. The rule is applied
// at every open, not once when a name is listed, so that a link swapped
// between a listing and an open cannot slip through either.
//
// Where the kernel lacks openat2, the same rule is applied by walking the
// path one component at a time without following links, resolving each link
// against the root ourselves.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>
#include <string_view>

namespace machine {

// An open host descriptor, closed when it goes.
class HostFd {
public:
    HostFd() = default;
    explicit HostFd(int fd) : fd_(fd) {}
    HostFd(HostFd&& other) noexcept : fd_(other.release()) {}
    HostFd& operator=(HostFd&& other) noexcept;
    HostFd(const HostFd&) = delete;
    HostFd& operator=(const HostFd&) = delete;
    ~HostFd();

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_ = -1;
};

enum class BeneathMethod { Kernel, Walk };

// A drive's root for resolutions beneath it, opened when a resolution first
// needs it (a lookup that the directory cache answers needs none), or at
// once with `openNow`. Copies share the one descriptor: a root kept for a
// run stays the directory it was when it was opened, whatever is renamed or
// linked in its place later.
class BeneathRoot {
public:
    BeneathRoot() = default;
    // `canonical` is the root's canonical host path when known (see path()),
    // else empty: it is then asked of the host now.
    BeneathRoot(std::string hostPath, std::string canonical);
    static BeneathRoot open(const std::string& hostPath) { return BeneathRoot(hostPath, ""); }
    // Opens the root now; the descriptor is kept by every copy.
    void openNow() const { static_cast<void>(fd()); }

    // The root's descriptor; -1 (errno set) when it is not a directory.
    int fd() const;
    bool valid() const { return fd() >= 0; }
    // The root's canonical host path: an absolute link whose target lies
    // beneath it stays inside ("/" holds every target).
    const std::string& path() const { return path_; }

private:
    struct Opened {
        HostFd fd;
        bool tried = false;
        int error = 0;
    };
    std::string hostPath_;
    std::string path_;
    std::shared_ptr<Opened> opened_ = std::make_shared<Opened>();
};

// The canonical form of a host path (links and dots resolved); the path as
// it is when the host cannot tell.
std::string canonicalHostPath(const std::string& hostPath);

// The method openBeneath uses on this host: the kernel's rule where the
// kernel has it.
BeneathMethod hostMethod();

// Opens `relative` (components separated by '/', "" for the root itself)
// beneath `root` with open(2) `flags` (O_CLOEXEC and O_NOCTTY are added).
// On failure the descriptor is invalid and errno says why: EXDEV for a path
// that leaves the root, ELOOP for too many links, the host's own error
// otherwise. `method` forces one way of resolving (for tests).
HostFd openBeneath(const BeneathRoot& root, std::string_view relative, int flags);
HostFd openBeneath(const BeneathRoot& root, std::string_view relative, int flags, BeneathMethod method);

// What `relative` beneath `root` resolves to, following links that stay
// inside; false (errno set) as for openBeneath.
bool statBeneath(const BeneathRoot& root, std::string_view relative, struct stat& st,
                 BeneathMethod method = hostMethod());

}  // namespace machine
