#include "machine/dos/dos_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>

#include "machine/dos/dos_short_names.h"
#include "machine/dos/radix_sort.h"

namespace machine {

namespace {

// How long a table of a directory changed just before its read is trusted:
// longer than the coarse clock tick that file-system stamps are taken from.
constexpr long kRacyWindowNanoseconds = 50'000'000;
// How long a table just read or compared with the host is used without
// asking the host again; a name missing from it is always looked up anew.
constexpr long kTrustedNanoseconds = 20'000'000;

// The host's time of day: what the file system's stamps are taken from.
std::timespec realNow() {
    std::timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return t;
}

// For elapsed times: does not jump when the host's time of day is set.
long long monotonicNanoseconds() {
    std::timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

long long nanoseconds(const std::timespec& t) {
    return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

void setStamp(const struct stat& st, DirectoryStamp& stamp) {
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.modified = st.st_mtim;
}

bool stampOf(const BeneathRoot& root, const std::string& relative, DirectoryStamp& stamp) {
    struct stat st {};
    if (!statBeneath(root, relative, st) || !S_ISDIR(st.st_mode)) return false;
    setStamp(st, stamp);
    return true;
}

// What the directory read tells of an entry, asking the host only when the
// entry's type is not in the directory (some file systems). A link is never
// followed here: what it points to is asked beneath the root when the entry
// is used.
struct ReadEntry {
    std::uint8_t attributes = 0;
    bool link = false;
};

ReadEntry readEntry(DIR* dir, const dirent* entry) {
    ReadEntry read;
    switch (entry->d_type) {
        case DT_DIR:
            read.attributes = kAttrDirectory;
            break;
        case DT_REG:
            read.attributes = kAttrArchive;
            break;
        case DT_LNK:
            read.link = true;
            break;
        case DT_UNKNOWN: {
            struct stat st {};
            if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                read.attributes = kAttrSystem;
            else if (S_ISLNK(st.st_mode))
                read.link = true;
            else
                read.attributes = attributesOfMode(st.st_mode, "");
            break;
        }
        default:
            read.attributes = kAttrSystem;
            break;
    }
    if (entry->d_name[0] == '.') read.attributes |= kAttrHidden;
    return read;
}

// A short name packed (dos_short_names.h) with its index in the low half of
// the second word: what the entries are sorted by, so that no whole entry
// moves while they are.
struct SortKey {
    std::uint64_t high;
    std::uint64_t lowAndIndex;
};

// Sorts keys by short name; stable, so from ascending indices it gives what
// comparing (name, index) would give.
void sortByShortName(std::vector<SortKey>& keys) {
    sortByKeyBytes(keys, 12, [](const SortKey& k) {
        return std::array<std::uint64_t, 2>{k.high, k.lowAndIndex};
    });
}

// The most the pool of names is sized for in advance from the directory's
// own size (which on most file systems is at least the bytes of its names).
constexpr std::size_t kMaxPoolReserve = 64u << 20;

}  // namespace

const DirectoryEntry* DirectoryTable::find(std::string_view shortName) const {
    auto it = std::lower_bound(entries.begin(), entries.end(), shortName,
                               [](const DirectoryEntry& e, std::string_view n) { return e.shortName < n; });
    if (it == entries.end() || it->shortName != shortName) return nullptr;
    return &*it;
}

const DirectoryEntry* DirectoryTable::findHostName(std::string_view hostName) const {
    for (const auto& e : entries)
        if (e.hostName == hostName) return &e;
    return nullptr;
}

std::uint8_t attributesOfMode(mode_t mode, std::string_view hostName) {
    std::uint8_t attributes = S_ISDIR(mode) ? kAttrDirectory : S_ISREG(mode) ? kAttrArchive : kAttrSystem;
    if (!hostName.empty() && hostName.front() == '.') attributes |= kAttrHidden;
    return attributes;
}

std::shared_ptr<const DirectoryTable> readDirectoryTable(const BeneathRoot& root,
                                                         const std::string& relative) {
    auto table = std::make_shared<DirectoryTable>();
    HostFd fd = openBeneath(root, relative, O_RDONLY | O_DIRECTORY | O_NONBLOCK);
    if (!fd.valid()) return nullptr;
    // The stamp is taken before the read, so a change during the read shows
    // up as a newer stamp next time.
    struct stat st {};
    if (fstat(fd.get(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
    setStamp(st, table->stamp);
    DIR* dir = fdopendir(fd.get());
    if (dir == nullptr) return nullptr;
    fd.release();  // the directory stream owns it now
    std::vector<char>& pool = table->hostNamePool;
    pool.reserve(
        std::min<std::size_t>(static_cast<std::size_t>(std::max<off_t>(st.st_size, 0)), kMaxPoolReserve));
    std::vector<std::size_t> nameStarts;
    std::vector<ReadEntry> read;
    while (const dirent* entry = readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        nameStarts.push_back(pool.size());
        pool.insert(pool.end(), name.data(), name.data() + name.size() + 1);  // with its NUL
        read.push_back(readEntry(dir, entry));
    }
    closedir(dir);
    table->readAt = realNow();
    table->readAtMonotonicNs = monotonicNanoseconds();
    // The pool no longer grows: names can point into it now.
    std::vector<std::string_view> names(nameStarts.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::size_t end = i + 1 < nameStarts.size() ? nameStarts[i + 1] : pool.size();
        names[i] = std::string_view(pool.data() + nameStarts[i], end - nameStarts[i] - 1);
    }

    std::vector<SortKey> order;
    {
        const std::vector<dos_names::PackedName> shortNames = dos_names::assignPackedShortNames(names);
        // Each step's vectors are let go as soon as the next holds what they
        // held: a directory of a million names keeps only one of them at a time.
        std::vector<std::string_view>().swap(names);
        order.reserve(shortNames.size());
        for (std::size_t i = 0; i < shortNames.size(); ++i)
            if (shortNames[i].high != 0)  // else no name was left
                order.push_back({shortNames[i].high, (std::uint64_t{shortNames[i].low} << 32) | i});
    }
    sortByShortName(order);
    auto nameAt = [&](std::size_t i) {
        const std::size_t end = i + 1 < nameStarts.size() ? nameStarts[i + 1] : pool.size();
        return std::string_view(pool.data() + nameStarts[i], end - nameStarts[i] - 1);
    };
    // The entries are gathered in short-name order, scattered over the
    // names as read: each name is asked of the memory a few entries early.
    constexpr std::size_t kAhead = 8;
    table->entries.reserve(order.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        if (k + kAhead < order.size()) {
            const std::size_t ahead = order[k + kAhead].lowAndIndex & 0xFFFFFFFFu;
            __builtin_prefetch(&nameStarts[ahead]);
            __builtin_prefetch(&read[ahead]);
        }
        const std::size_t i = order[k].lowAndIndex & 0xFFFFFFFFu;
        const dos_names::PackedName shortName{order[k].high,
                                              static_cast<std::uint32_t>(order[k].lowAndIndex >> 32)};
        table->entries.push_back({dos_names::unpack(shortName), nameAt(i), read[i].attributes, read[i].link});
    }
    return table;
}

std::shared_ptr<const DirectoryTable> DirectoryCache::table(const BeneathRoot& root,
                                                            const std::string& relative,
                                                            Freshness freshness) {
    const std::string hostPath = joinHostPath(root.path(), relative);
    auto it = tables_.find(hostPath);
    if (freshness != Freshness::Reread && it != tables_.end()) {
        Kept& kept = it->second;
        const DirectoryTable& cached = *kept.table;
        const long long at = monotonicNanoseconds();
        if (freshness == Freshness::Cached && at - kept.checkedAtNs < kTrustedNanoseconds) return kept.table;
        DirectoryStamp stamp;
        if (!stampOf(root, relative, stamp)) {
            tables_.erase(it);
            return nullptr;
        }
        bool racy = nanoseconds(cached.stamp.modified) > nanoseconds(cached.readAt) - kRacyWindowNanoseconds;
        bool racyExpired = racy && at > cached.readAtMonotonicNs + kRacyWindowNanoseconds;
        // A search must see what the directory holds now: a table read just
        // after a change may miss a second change within the same clock
        // tick, so a search reads such a directory again.
        bool stale = freshness == Freshness::Checked ? racy : racyExpired;
        if (stamp == cached.stamp && !stale) {
            kept.checkedAtNs = monotonicNanoseconds();
            return kept.table;
        }
    }
    auto table = readDirectoryTable(root, relative);
    if (!table) {
        tables_.erase(hostPath);
        return nullptr;
    }
    if (tables_.size() >= kMaxTables && tables_.find(hostPath) == tables_.end()) tables_.clear();
    tables_[hostPath] = Kept{table, monotonicNanoseconds()};
    return table;
}

std::string joinHostPath(const std::string& directory, std::string_view name) {
    if (name.empty()) return directory;
    std::string path = directory;
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    return path;
}

}  // namespace machine
