// DOS drives, directories and files over host directories.
//
// Each drive letter maps to a host directory; DOS sees every host name under
// an 8.3 upper-case short name, stable and unique within its directory
// (dos_short_names.h). Each drive keeps its own current directory, which
// never leaves the drive's root and whose text never exceeds DOS's 63
// characters. Drive A is the floppy drive: it always exists, and holds a
// medium only when it is mapped to a directory that exists.
//
// Default drives (no mapping in the settings): C is the host's root and its
// current directory is the host's current directory. Where that is too deep
// for DOS, C is the highest ancestor of it from which the current directory
// still fits in 63 characters; where it cannot be named in short names, C is
// the host's current directory itself. A is the empty floppy drive.
//
// The methods are the DOS and BIOS services as the machine's callers see
// them (dos.h); each returns 0 or a DOS error code, as DOS would in AX,
// and writes into a caller's buffer only on success.
#pragma once

#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "machine/dos/dos_directory.h"
#include "machine/dos/dos_pattern.h"
#include "machine/host/settings.h"

namespace machine {

// DOS error codes that these services return.
enum DosError : std::uint16_t {
    kDosOk = 0,
    kDosFileNotFound = 0x02,
    kDosPathNotFound = 0x03,
    kDosAccessDenied = 0x05,
    kDosInvalidDrive = 0x0F,
    kDosNoMoreFiles = 0x12,
    kDosDriveNotReady = 0x15,
};

// Size of the disk transfer area record of find-first and find-next, and
// its fields.
inline constexpr std::size_t kDtaSize = 43;
inline constexpr std::size_t kDtaAttribute = 0x15;
inline constexpr std::size_t kDtaTime = 0x16;
inline constexpr std::size_t kDtaDate = 0x18;
inline constexpr std::size_t kDtaSize32 = 0x1A;
inline constexpr std::size_t kDtaName = 0x1E;

// The longest current directory DOS keeps, without drive and leading
// backslash (its buffer is 64 bytes with the NUL); the longest path it takes.
inline constexpr std::size_t kMaxDirectoryText = 63;
inline constexpr std::size_t kMaxPathText = 127;

// Fails, naming in one line the first mapped drive whose host directory
// does not exist. Drive A may be missing: that is an empty floppy drive.
Result<void> checkDriveMappings(const Settings& settings);

class DosFiles {
public:
    // The drives of `settings`; a drive whose directory does not exist is
    // there, and answers as an empty directory would not: check the settings
    // first (checkDriveMappings).
    explicit DosFiles(const Settings& settings);
    ~DosFiles();

    // ---- DOS services
    void selectDisk(std::uint8_t drive);  // 0 = A; a missing drive changes nothing
    std::uint8_t currentDisk() const { return current_; }
    void setDiskTransferArea(std::uint8_t* area);
    std::uint16_t findFirst(const char* pattern, std::uint16_t attributes);
    std::uint16_t findNext();
    std::uint16_t getFileAttributes(const char* name, bool& error);
    std::uint16_t getCurrentDirectory(std::uint8_t drive, char* buffer) const;  // 0 = current, 1 = A
    std::uint16_t changeDirectory(const char* path);
    Result<std::vector<std::uint8_t>> readFile(const char* dosPath, std::size_t maxBytes);

    // ---- DOS services that change the drives (dos_files_write.cpp)
    // Every name is created, renamed or removed in its directory as opened
    // beneath the drive's root, and the last component is never followed:
    // nothing outside a drive can be made, changed or removed, links included.
    struct OpenedFile {
        HostFd fd;
        std::uint8_t drive = 0;
        std::uint8_t attributes = 0;
        std::string dosName;  // the name's last component, as DOS shows it
    };
    enum class FileAccess : std::uint8_t { Read = 0, Write = 1, ReadWrite = 2 };
    // 3Dh: an existing file.
    std::uint16_t openFile(const char* path, FileAccess access, OpenedFile& file);
    // 3Ch (Truncate: an existing file is emptied) and 5Bh (New: it is an error).
    enum class CreateMode : std::uint8_t { Truncate, New };
    std::uint16_t createFile(const char* path, std::uint8_t attributes, CreateMode mode, OpenedFile& file);
    std::uint16_t deleteFile(const char* path);                                   // 41h
    std::uint16_t renameEntry(const char* from, const char* to);                  // 56h
    std::uint16_t makeDirectory(const char* path);                                // 39h
    std::uint16_t removeDirectory(const char* path);                              // 3Ah
    std::uint16_t setFileAttributes(const char* path, std::uint16_t attributes);  // 4301h
    struct DiskSpace {
        std::uint16_t sectorsPerCluster = 0;
        std::uint16_t bytesPerSector = 0;
        std::uint16_t freeClusters = 0;
        std::uint16_t totalClusters = 0;
    };
    std::uint16_t diskSpace(std::uint8_t drive, DiskSpace& space) const;  // 36h, 0 = current, 1 = A

    // ---- for the machine and its tests
    // Host path of a DOS path (relative to the current drive and directory,
    // or with a drive and/or a leading backslash); nullopt when it names
    // nothing that exists.
    std::optional<std::string> hostPath(const std::string& dosPath) const;
    bool driveExists(std::uint8_t drive) const;
    std::string hostRoot(std::uint8_t drive) const;

private:
    struct PathStep {
        std::string shortName;
        std::string hostName;
    };
    using DirectoryPath = std::vector<PathStep>;
    struct Drive {
        bool present = false;
        bool floppy = false;
        std::string hostRoot;               // empty for a floppy drive without medium
        mutable std::string canonicalRoot;  // its canonical path, once it exists
        // A hard disk's root, opened once at start and resolved beneath for
        // the whole run; a floppy's medium is looked for again at each use.
        mutable std::optional<BeneathRoot> keptRoot;
        // Settled to the nearest ancestor that exists when it is used after
        // its directory was removed (see settleCurrentDirectory).
        mutable DirectoryPath current;
    };
    struct Location {  // a directory, or an entry in one
        std::uint8_t drive = 0;
        DirectoryPath directory;
        BeneathRoot root;  // the drive's root, open while the location is used
    };
    struct Search {
        std::uint8_t drive = 0;
        BeneathRoot root;
        HostFd directory;            // the directory searched, opened beneath the root
        std::string relative;        // its path beneath the root
        std::string parentRelative;  // its parent's, for ".."
        std::string hostDirectory;
        std::string directoryText;  // as DOS names it
        std::shared_ptr<const DirectoryTable> table;
        dos_names::NameTemplate pattern{};
        std::uint8_t attributes = 0;
        bool subdirectory = false;  // "." and ".." are given first
        std::size_t next = 0;       // 0 ".", 1 "..", then 2 + table index
    };

    void setUpDefaultDrives();
    void setUpMappedDrives(const Settings& settings);
    // Opens each hard disk's root for the run.
    void keepHardDiskRoots();
    bool mediumPresent(std::uint8_t drive) const;
    std::string hostDirectoryOf(std::uint8_t drive, const DirectoryPath& path) const;
    static std::string directoryText(const DirectoryPath& path);
    // The drive's root, opened for resolutions beneath it; a path's host
    // names beneath the root, joined by '/'.
    BeneathRoot rootOf(std::uint8_t drive) const;
    static std::string relativeOf(const DirectoryPath& path);
    // The attributes of an entry of the directory `directory`: a link's are
    // its target's, asked beneath the root; nullopt for a link that leads
    // out of the drive or nowhere.
    static std::optional<std::uint8_t> entryAttributes(const BeneathRoot& root, const std::string& directory,
                                                       const DirectoryEntry& entry);
    static bool isDirectoryEntry(const BeneathRoot& root, const std::string& directory,
                                 const DirectoryEntry& entry);
    // The entry of `dosName` in `directory`, from the cached table, or from
    // the directory read again when the name is missing from it.
    const DirectoryEntry* lookUp(const BeneathRoot& root, const std::string& directory,
                                 std::string_view dosName,
                                 std::shared_ptr<const DirectoryTable>& table) const;
    // When the drive's current directory no longer exists, DOS's current
    // directory of the drive becomes the nearest ancestor that does.
    // `freshness`: how recently the directory must have been seen.
    void settleCurrentDirectory(std::uint8_t drive, const BeneathRoot& root,
                                DirectoryCache::Freshness freshness) const;

    // Splits "X:" off `path`; the drive is the current one when there is none.
    std::uint16_t splitDrive(std::string_view& path, std::uint8_t& drive) const;
    // Walks `path` (a drive prefix already split off) from `location`'s
    // drive to a directory; opens the drive's root into `location`. A walk
    // from the current directory first settles it (`settle`: how fresh).
    std::uint16_t walk(Location& location, std::string_view path,
                       DirectoryCache::Freshness settle = DirectoryCache::Freshness::Cached) const;
    // Splits the last component off `path`, walking the rest.
    std::uint16_t resolveParent(const char* path, Location& parent, std::string& last,
                                DirectoryCache::Freshness settle = DirectoryCache::Freshness::Cached) const;
    struct ResolvedEntry {
        Location parent;
        std::string relative;  // beneath the drive's root
        std::string hostPath;
        std::uint8_t attributes = 0;
    };
    struct LastFound;
    std::uint16_t resolveEntry(const char* path, ResolvedEntry& entry) const;

    // The directory that will hold `path`'s last component, open beneath the
    // drive's root, and that component as a new DOS name.
    std::uint16_t resolveNew(const char* path, Location& parent, HostFd& directory, std::string& name) const;
    void forgetDirectory(const Location& location) const;

    bool fillTransferArea(Search& search);
    static bool statFound(const Search& search, const DirectoryEntry& entry, struct stat& st);
    std::uint8_t* transferArea() { return dta_ != nullptr ? dta_ : defaultDta_.data(); }

    std::array<Drive, 26> drives_{};
    std::uint8_t current_ = 2;
    std::uint8_t* dta_ = nullptr;
    std::array<std::uint8_t, 128> defaultDta_{};  // where DOS points it at start
    std::unordered_map<const std::uint8_t*, Search> searches_;
    mutable DirectoryCache cache_;
    // The entry that find-first or find-next handed out last, with what its
    // stat said: a listing asks for that entry's attributes right after.
    struct LastFound {
        std::string hostPath;
        std::uint8_t drive = 0;
        std::string directoryText;  // of the directory searched, as DOS names it
        std::string dosName;
        std::uint8_t attributes = 0;  // of a link, its target's
        std::uint8_t readOnly = 0;
        std::timespec at{};
        bool answersFor(const std::string& path) const;
    } lastFound_;
    // The attributes of `name` when it is the entry find-next handed out
    // last, in the current directory: a listing asks for each name it is
    // given, and the answer is known without walking the path again.
    std::optional<std::uint16_t> attributesOfLastFound(std::string_view name) const;
};

}  // namespace machine
