/*
 * Gives the host's working directory as its path components from the root down, an empty list for
 * the root itself. Normally the path the system reports is split up; when that path is too long to
 * report, the list is rebuilt by climbing through ".." and finding each directory in its parent by
 * device and inode. A failure on either route gives no value, not a partial list.
 */
#include "machine/dos/dos_working_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "machine/dos/dos_beneath.h"

namespace machine {

namespace {

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The name under which `parent` holds the directory `child` is.
std::optional<std::string> nameIn(int parent, const struct stat& child) {
    // `parent` comes from an O_PATH open, which cannot be read, so "." is opened again through it
    // for listing.
    const int listing = openat(parent, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return std::nullopt;
    // On success the stream owns `listing` and closedir closes it; only on failure is it closed by
    // hand.
    DIR* dir = fdopendir(listing);
    if (dir == nullptr) {
        close(listing);
        return std::nullopt;
    }
    std::optional<std::string> found;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        // Links are not followed, so a symbolic link to the directory is not taken for the
        // directory itself.
        if (fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(st, child)) {
            found = name;
            break;
        }
    }
    closedir(dir);
    return found;
}

// Walks up from the current directory to the root, one ".." at a time.
std::optional<std::vector<std::string>> walkUp() {
    std::vector<std::string> names;
    HostFd here(open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!here.valid()) return std::nullopt;
    for (;;) {
        struct stat self {};
        if (fstat(here.get(), &self) != 0) return std::nullopt;
        HostFd parent(openat(here.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat above {};
        if (!parent.valid() || fstat(parent.get(), &above) != 0) return std::nullopt;
        if (sameFile(self, above)) break;  // the root is its own parent
        std::optional<std::string> name = nameIn(parent.get(), self);
        if (!name) return std::nullopt;
        names.push_back(*name);
        here = std::move(parent);
    }
    // From /a/b the climb collects b, then a.
    std::reverse(names.begin(), names.end());
    return names;
}

}  // namespace

std::optional<std::vector<std::string>> hostWorkingDirectoryNames() {
    std::error_code ec;
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    if (ec) return ec.value() == ENAMETOOLONG ? walkUp() : std::nullopt;
    if (!cwd.is_absolute()) return std::nullopt;
    std::vector<std::string> names;
    for (const auto& part : cwd.relative_path())
        if (!part.empty()) names.push_back(part.string());
    return names;
}

}  // namespace machine
