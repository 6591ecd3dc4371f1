// Host directories as DOS sees them: a table of entries sorted by short name.
//
// A table is read from the host in one pass (one directory read, and a stat
// only for entries whose type the directory itself does not tell), so that a
// directory of many thousands of entries costs one read, never one per name.
// The cache keeps the tables of recently used directories and reads a table
// again when the directory's modification stamp has changed since.
//
// Every read is beneath the drive's root (dos_beneath.h). Attributes known
// from the read: directory, hidden (a host name starting with '.'), system
// (anything neither a file nor a directory: devices, pipes, sockets — never
// listed and never opened, so nothing can block). A symbolic link is not
// followed by the read: it is marked, and what it points to is asked beneath
// the root when the entry is used, so a link leading out of the drive is
// never listed, entered or opened, and a directory of many links costs no
// more to read than one of plain files. Read-only, times and sizes are asked
// of the host when an entry is actually handed out.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "machine/dos/dos_beneath.h"

namespace machine {

// DOS attribute bits.
enum DosAttribute : std::uint8_t {
    kAttrReadOnly = 0x01,
    kAttrHidden = 0x02,
    kAttrSystem = 0x04,
    kAttrVolume = 0x08,
    kAttrDirectory = 0x10,
    kAttrArchive = 0x20,
};

struct DirectoryEntry {
    std::string shortName;  // upper-case 8.3, code page 850
    // In the table's pool of names, followed by a NUL: a directory of many
    // thousands of names is one allocation, not one a name.
    std::string_view hostName;
    std::uint8_t attributes = 0;  // directory, hidden, system, archive; of a link: hidden only
    bool link = false;            // a symbolic link, its target not yet asked
    bool isDirectory() const { return (attributes & kAttrDirectory) != 0; }
};

struct DirectoryStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::timespec modified{};
    bool operator==(const DirectoryStamp& other) const {
        return device == other.device && inode == other.inode && modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec;
    }
};

struct DirectoryTable {
    DirectoryTable() = default;
    // The entries point into the pool: a copy would point into the original.
    DirectoryTable(const DirectoryTable&) = delete;
    DirectoryTable& operator=(const DirectoryTable&) = delete;

    std::vector<DirectoryEntry> entries;  // sorted by shortName, bytewise
    std::vector<char> hostNamePool;       // every host name, each ended by a NUL
    DirectoryStamp stamp;
    // Host time of day of the read; a directory changed within the same clock
    // tick may show the same stamp, so such a table is trusted only briefly
    // (timed from readAtMonotonicNs, the host's monotonic clock).
    std::timespec readAt{};
    long long readAtMonotonicNs = 0;

    const DirectoryEntry* find(std::string_view shortName) const;
    const DirectoryEntry* findHostName(std::string_view hostName) const;  // linear
};

// The attributes of a host object of `mode` named `hostName`.
std::uint8_t attributesOfMode(mode_t mode, std::string_view hostName);

// Reads the directory `relative` beneath `root`; null when it cannot be read.
std::shared_ptr<const DirectoryTable> readDirectoryTable(const BeneathRoot& root,
                                                         const std::string& relative);

class DirectoryCache {
public:
    // Cached: a table compared with the host within the last moment is used
    // as it is; Checked: the directory's stamp is compared now; Reread: the
    // directory is read again.
    enum class Freshness { Cached, Checked, Reread };
    // The table of the directory `relative` beneath `root`, read again when
    // it may have changed; null when the directory cannot be read.
    std::shared_ptr<const DirectoryTable> table(const BeneathRoot& root, const std::string& relative,
                                                Freshness freshness);
    void forget(const std::string& hostPath) { tables_.erase(hostPath); }

private:
    static constexpr std::size_t kMaxTables = 64;
    struct Kept {
        std::shared_ptr<const DirectoryTable> table;
        // When the stamp was last compared with the host's (monotonic
        // nanoseconds): a listing asks about hundreds of names in a row, and
        // one comparison serves them.
        long long checkedAtNs = 0;
    };
    std::unordered_map<std::string, Kept> tables_;
};

// Joins a host directory and a name ("/" + "x" is "/x", "/d" + "" is "/d").
std::string joinHostPath(const std::string& directory, std::string_view name);

}  // namespace machine
