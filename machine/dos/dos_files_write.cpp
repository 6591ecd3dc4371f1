// The DOS services that change what the drives hold: files opened for
// writing, created, deleted and renamed, directories made and removed,
// attributes set; and the free space of a drive.
//
// Each works in the directory that holds the name, opened beneath the
// drive's root (openBeneath), with the *at calls on the last component,
// which never follow it: a link may be removed or renamed like any entry,
// but nothing is ever created, changed or removed through it outside the
// drive.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "machine/dos/dos_error.h"
#include "machine/dos/dos_files.h"
#include "machine/dos/dos_short_names.h"

namespace machine {

namespace {

using namespace dos;

// A host failure as DOS reports it.
std::uint16_t errorOfErrno(int error, std::uint16_t notFound) {
    switch (error) {
        case ENOENT:
        case EXDEV:  // a path that leads out of the drive names nothing on it
        case ELOOP:
            return notFound;
        case ENOTDIR:
            return kErrPathNotFound;
        case EMFILE:
        case ENFILE:
            return kErrTooManyOpenFiles;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
        case EIO:
            return kErrWriteFault;
        default:  // EACCES, EPERM, EROFS, EEXIST, EISDIR, ENOTEMPTY, EBUSY...
            return kErrAccessDenied;
    }
}

bool forbiddenInName(unsigned char c) {
    static constexpr std::string_view kForbidden = "\"*+,/:;<=>?[\\]| ";
    return c < 0x20 || kForbidden.find(static_cast<char>(c)) != std::string_view::npos;
}

// `text` as the name DOS would give a new entry: upper case, the base cut
// to 8 characters and the extension to 3 as DOS cuts them; nullopt for no
// valid name (empty, "." or "..", wildcards, characters DOS refuses).
std::optional<std::string> newDosName(std::string_view text) {
    if (text.empty() || text == "." || text == "..") return std::nullopt;
    const std::size_t dot = text.find('.');
    std::string_view base = text.substr(0, dot);
    std::string_view extension = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
    if (base.empty() || extension.find('.') != std::string_view::npos) return std::nullopt;
    for (unsigned char c : text)
        if (c != '.' && forbiddenInName(c)) return std::nullopt;
    std::string name = dos_names::upperCaseCp850(base.substr(0, 8));
    if (!extension.empty()) name += "." + dos_names::upperCaseCp850(extension.substr(0, 3));
    return name;
}

int openFlags(DosFiles::FileAccess access) {
    switch (access) {
        case DosFiles::FileAccess::Write:
            return O_WRONLY;
        case DosFiles::FileAccess::ReadWrite:
            return O_RDWR;
        case DosFiles::FileAccess::Read:
            break;
    }
    return O_RDONLY;
}

}  // namespace

void DosFiles::forgetDirectory(const Location& location) const {
    cache_.forget(joinHostPath(location.root.path(), relativeOf(location.directory)));
}

std::uint16_t DosFiles::resolveNew(const char* path, Location& parent, HostFd& directory,
                                   std::string& name) const {
    std::string last;
    if (auto error = resolveParent(path, parent, last, DirectoryCache::Freshness::Checked)) return error;
    auto valid = newDosName(last);
    if (!valid) return kErrPathNotFound;
    name = *valid;
    directory = openBeneath(parent.root, relativeOf(parent.directory), O_PATH | O_DIRECTORY);
    if (!directory.valid()) return kErrPathNotFound;
    return kDosOk;
}

std::uint16_t DosFiles::openFile(const char* path, FileAccess access, OpenedFile& file) {
    ResolvedEntry entry;
    if (auto error = resolveEntry(path, entry)) return error;
    if ((entry.attributes & (kAttrDirectory | kAttrVolume)) != 0) return kErrAccessDenied;
    // Non-blocking, so that an entry swapped for a pipe cannot hang the run;
    // a device or socket is no file DOS could open.
    HostFd fd = openBeneath(entry.parent.root, entry.relative, openFlags(access) | O_NONBLOCK);
    if (!fd.valid()) return errorOfErrno(errno, kErrFileNotFound);
    struct stat st {};
    if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return kErrAccessDenied;
    const int flags = fcntl(fd.get(), F_GETFL);
    if (flags >= 0) fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    file.fd = std::move(fd);
    file.drive = entry.parent.drive;
    file.attributes =
        static_cast<std::uint8_t>(entry.attributes | ((st.st_mode & S_IWUSR) ? 0 : kAttrReadOnly));
    std::string_view text = path;
    const std::size_t separator = text.find_last_of("\\/:");
    file.dosName =
        dos_names::upperCaseCp850(separator == std::string_view::npos ? text : text.substr(separator + 1));
    return kDosOk;
}

std::uint16_t DosFiles::createFile(const char* path, std::uint8_t attributes, CreateMode mode,
                                   OpenedFile& file) {
    if ((attributes & (kAttrDirectory | kAttrVolume)) != 0) return kErrAccessDenied;
    Location parent;
    HostFd directory;
    std::string name;
    if (auto error = resolveNew(path, parent, directory, name)) return error;
    std::shared_ptr<const DirectoryTable> table;
    const DirectoryEntry* existing = lookUp(parent.root, relativeOf(parent.directory), name, table);
    if (existing != nullptr) {
        if (mode == CreateMode::New) return kErrFileExists;
        // An existing file is emptied where it is, beneath the root.
        ResolvedEntry entry;
        if (auto error = resolveEntry(path, entry)) return error;
        if ((entry.attributes & (kAttrDirectory | kAttrVolume)) != 0) return kErrAccessDenied;
        HostFd fd = openBeneath(entry.parent.root, entry.relative, O_RDWR | O_NONBLOCK);
        if (!fd.valid()) return errorOfErrno(errno, kErrAccessDenied);
        struct stat st {};
        if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return kErrAccessDenied;
        if (ftruncate(fd.get(), 0) != 0) return errorOfErrno(errno, kErrAccessDenied);
        const int flags = fcntl(fd.get(), F_GETFL);
        if (flags >= 0) fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
        file.fd = std::move(fd);
        file.drive = entry.parent.drive;
        file.attributes = attributes;
        file.dosName = existing->shortName;
        forgetDirectory(parent);
        return kDosOk;
    }
    const mode_t permissions = (attributes & kAttrReadOnly) != 0 ? 0444 : 0644;
    HostFd fd(openat(directory.get(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                     permissions));
    forgetDirectory(parent);
    if (!fd.valid())
        return errno == EEXIST && mode == CreateMode::New ? std::uint16_t{kErrFileExists}
                                                          : errorOfErrno(errno, kErrPathNotFound);
    file.fd = std::move(fd);
    file.drive = parent.drive;
    file.attributes = attributes;
    file.dosName = name;
    return kDosOk;
}

std::uint16_t DosFiles::deleteFile(const char* path) {
    if (path != nullptr && dos_names::hasWildcards(path)) return kErrFileNotFound;
    ResolvedEntry entry;
    if (auto error = resolveEntry(path, entry)) return error;
    if ((entry.attributes & (kAttrDirectory | kAttrVolume)) != 0) return kErrAccessDenied;
    if (entry.relative.empty()) return kErrAccessDenied;
    struct stat st {};
    if (statBeneath(entry.parent.root, entry.relative, st) && S_ISREG(st.st_mode) &&
        (st.st_mode & S_IWUSR) == 0)
        return kErrAccessDenied;  // read-only
    HostFd directory =
        openBeneath(entry.parent.root, relativeOf(entry.parent.directory), O_PATH | O_DIRECTORY);
    if (!directory.valid()) return kErrPathNotFound;
    const std::string hostName = entry.relative.substr(entry.relative.find_last_of('/') + 1);
    const int result = unlinkat(directory.get(), hostName.c_str(), 0);
    forgetDirectory(entry.parent);
    if (result != 0) return errorOfErrno(errno, kErrFileNotFound);
    return kDosOk;
}

std::uint16_t DosFiles::renameEntry(const char* from, const char* to) {
    if (from == nullptr || to == nullptr || dos_names::hasWildcards(from) || dos_names::hasWildcards(to))
        return kErrPathNotFound;
    ResolvedEntry source;
    if (auto error = resolveEntry(from, source)) return error;
    if (source.relative.empty() || (source.attributes & kAttrVolume) != 0) return kErrAccessDenied;
    Location target;
    HostFd targetDirectory;
    std::string name;
    if (auto error = resolveNew(to, target, targetDirectory, name)) return error;
    if (target.drive != source.parent.drive) return kErrNotSameDevice;
    std::shared_ptr<const DirectoryTable> table;
    if (lookUp(target.root, relativeOf(target.directory), name, table) != nullptr) return kErrAccessDenied;
    HostFd sourceDirectory =
        openBeneath(source.parent.root, relativeOf(source.parent.directory), O_PATH | O_DIRECTORY);
    if (!sourceDirectory.valid()) return kErrPathNotFound;
    const std::string hostName = source.relative.substr(source.relative.find_last_of('/') + 1);
    // Not over an entry made since the look-up: the link call fails on any
    // existing name, and only then is the old name removed.
    int result = -1;
    if ((source.attributes & kAttrDirectory) == 0 &&
        linkat(sourceDirectory.get(), hostName.c_str(), targetDirectory.get(), name.c_str(), 0) == 0) {
        result = unlinkat(sourceDirectory.get(), hostName.c_str(), 0);
    } else if (faccessat(targetDirectory.get(), name.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) != 0) {
        result = renameat(sourceDirectory.get(), hostName.c_str(), targetDirectory.get(), name.c_str());
    } else {
        errno = EEXIST;
    }
    const int error = errno;
    forgetDirectory(source.parent);
    forgetDirectory(target);
    if (result != 0) return errorOfErrno(error, kErrFileNotFound);
    return kDosOk;
}

std::uint16_t DosFiles::makeDirectory(const char* path) {
    Location parent;
    HostFd directory;
    std::string name;
    if (auto error = resolveNew(path, parent, directory, name)) return error;
    std::shared_ptr<const DirectoryTable> table;
    if (lookUp(parent.root, relativeOf(parent.directory), name, table) != nullptr) return kErrAccessDenied;
    if (directoryText(parent.directory).size() + 1 + name.size() > kMaxDirectoryText) return kErrPathNotFound;
    const int result = mkdirat(directory.get(), name.c_str(), 0755);
    const int error = errno;
    forgetDirectory(parent);
    if (result != 0) return errorOfErrno(error, kErrPathNotFound);
    return kDosOk;
}

std::uint16_t DosFiles::removeDirectory(const char* path) {
    ResolvedEntry entry;
    if (auto error = resolveEntry(path, entry))
        return error == kErrFileNotFound ? std::uint16_t{kErrPathNotFound} : error;
    if ((entry.attributes & kAttrDirectory) == 0) return kErrPathNotFound;
    if (entry.relative.empty()) return kErrAccessDenied;  // the root
    // The current directory of its drive, or one that holds it.
    const std::string current = relativeOf(drives_[entry.parent.drive].current);
    if (current == entry.relative || current.rfind(entry.relative + "/", 0) == 0)
        return kErrRemoveCurrentDirectory;
    HostFd directory =
        openBeneath(entry.parent.root, relativeOf(entry.parent.directory), O_PATH | O_DIRECTORY);
    if (!directory.valid()) return kErrPathNotFound;
    const std::string hostName = entry.relative.substr(entry.relative.find_last_of('/') + 1);
    const int result = unlinkat(directory.get(), hostName.c_str(), AT_REMOVEDIR);
    const int error = errno;
    forgetDirectory(entry.parent);
    cache_.forget(joinHostPath(entry.parent.root.path(), entry.relative));
    if (result != 0) return errorOfErrno(error, kErrPathNotFound);
    return kDosOk;
}

std::uint16_t DosFiles::setFileAttributes(const char* path, std::uint16_t attributes) {
    if ((attributes & (kAttrDirectory | kAttrVolume)) != 0 || attributes > 0xFF) return kErrAccessDenied;
    ResolvedEntry entry;
    if (auto error = resolveEntry(path, entry)) return error;
    if (entry.relative.empty()) return kErrAccessDenied;
    // Only the read-only bit has a host counterpart: the owner's write
    // permission. A directory's cannot be changed.
    if ((entry.attributes & kAttrDirectory) != 0) return kDosOk;
    HostFd fd = openBeneath(entry.parent.root, entry.relative, O_RDONLY | O_NONBLOCK);
    if (!fd.valid()) return errorOfErrno(errno, kErrFileNotFound);
    struct stat st {};
    if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return kErrAccessDenied;
    const mode_t mode = (attributes & kAttrReadOnly) != 0 ? (st.st_mode & 07555) : (st.st_mode | S_IWUSR);
    if (fchmod(fd.get(), mode & 07777) != 0) return errorOfErrno(errno, kErrAccessDenied);
    lastFound_ = {};
    return kDosOk;
}

std::uint16_t DosFiles::diskSpace(std::uint8_t drive, DiskSpace& space) const {
    const std::uint8_t d = drive == 0 ? current_ : static_cast<std::uint8_t>(drive - 1);
    if (!driveExists(d)) return kErrInvalidDrive;
    if (!mediumPresent(d)) return kErrDriveNotReady;
    struct statvfs fs {};
    if (statvfs(drives_[d].hostRoot.c_str(), &fs) != 0) return kErrDriveNotReady;
    // As DOS 5 shows a large disk: 32 KiB clusters, at most 65535 of them
    // (2 GiB), so that a 16-bit product of the fields never overflows.
    constexpr std::uint64_t kClusterBytes = 32768;
    const std::uint64_t unit = fs.f_frsize != 0 ? fs.f_frsize : fs.f_bsize;
    const std::uint64_t total = fs.f_blocks * unit / kClusterBytes;
    const std::uint64_t available = fs.f_bavail * unit / kClusterBytes;
    space.sectorsPerCluster = 64;
    space.bytesPerSector = 512;
    space.totalClusters = static_cast<std::uint16_t>(std::min<std::uint64_t>(total, 0xFFFF));
    space.freeClusters = static_cast<std::uint16_t>(std::min<std::uint64_t>(available, space.totalClusters));
    return kDosOk;
}

}  // namespace machine
