#include "machine/dos/dos_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

#include "machine/dos/dos_short_names.h"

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

bool stampOf(const std::string& hostPath, DirectoryStamp& stamp) {
    struct stat st {};
    if (stat(hostPath.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.modified = st.st_mtim;
    return true;
}

std::uint8_t attributesOfMode(mode_t mode) {
    if (S_ISDIR(mode)) return kAttrDirectory;
    if (S_ISREG(mode)) return kAttrArchive;
    return kAttrSystem;
}

// The attributes the directory read can tell, asking the host only when the
// entry's type is not in the directory (links, some file systems).
std::uint8_t attributesOf(DIR* dir, const dirent* entry) {
    std::uint8_t attributes = 0;
    switch (entry->d_type) {
        case DT_DIR:
            attributes = kAttrDirectory;
            break;
        case DT_REG:
            attributes = kAttrArchive;
            break;
        case DT_LNK:
        case DT_UNKNOWN: {
            struct stat st {};
            attributes = fstatat(dirfd(dir), entry->d_name, &st, 0) == 0 ? attributesOfMode(st.st_mode)
                                                                         : std::uint8_t{kAttrSystem};
            break;
        }
        default:
            attributes = kAttrSystem;
            break;
    }
    if (entry->d_name[0] == '.') attributes |= kAttrHidden;
    return attributes;
}

// A short name's 12 bytes as two big-endian integers: comparing keys
// compares the names bytewise.
using SortKey = std::pair<std::uint64_t, std::uint32_t>;
SortKey sortKey(std::string_view name) {
    SortKey key{0, 0};
    for (std::size_t i = 0; i < 12; ++i) {
        std::uint64_t byte = i < name.size() ? static_cast<unsigned char>(name[i]) : 0;
        if (i < 8)
            key.first |= byte << (56 - 8 * i);
        else
            key.second |= static_cast<std::uint32_t>(byte << (24 - 8 * (i - 8)));
    }
    return key;
}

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

std::shared_ptr<const DirectoryTable> readDirectoryTable(const std::string& hostPath) {
    auto table = std::make_shared<DirectoryTable>();
    // The stamp is taken before the read, so a change during the read shows
    // up as a newer stamp next time.
    if (!stampOf(hostPath, table->stamp)) return nullptr;
    DIR* dir = opendir(hostPath.c_str());
    if (dir == nullptr) return nullptr;
    std::vector<std::string> names;
    std::vector<std::uint8_t> attributes;
    while (const dirent* entry = readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        names.emplace_back(name);
        attributes.push_back(attributesOf(dir, entry));
    }
    closedir(dir);
    table->readAt = realNow();
    table->readAtMonotonicNs = monotonicNanoseconds();

    std::vector<std::string> shortNames = dos_names::assignShortNames(names);
    // Sorted through packed keys: moving whole entries around is what makes
    // a plain sort of 100,000 entries slow.
    std::vector<std::pair<SortKey, std::size_t>> order;
    order.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        if (!shortNames[i].empty()) order.push_back({sortKey(shortNames[i]), i});  // else no name was left
    std::sort(order.begin(), order.end());
    table->entries.reserve(order.size());
    for (const auto& [key, i] : order)
        table->entries.push_back({std::move(shortNames[i]), std::move(names[i]), attributes[i]});
    return table;
}

std::shared_ptr<const DirectoryTable> DirectoryCache::table(const std::string& hostPath,
                                                            Freshness freshness) {
    auto it = tables_.find(hostPath);
    if (freshness == Freshness::Cached && it != tables_.end()) {
        Kept& kept = it->second;
        const DirectoryTable& cached = *kept.table;
        const long long at = monotonicNanoseconds();
        if (at - kept.checkedAtNs < kTrustedNanoseconds) return kept.table;
        DirectoryStamp stamp;
        if (!stampOf(hostPath, stamp)) {
            tables_.erase(it);
            return nullptr;
        }
        bool racy = nanoseconds(cached.stamp.modified) > nanoseconds(cached.readAt) - kRacyWindowNanoseconds;
        bool racyExpired = racy && at > cached.readAtMonotonicNs + kRacyWindowNanoseconds;
        if (stamp == cached.stamp && !racyExpired) {
            kept.checkedAtNs = monotonicNanoseconds();
            return kept.table;
        }
    }
    auto table = readDirectoryTable(hostPath);
    if (!table) {
        tables_.erase(hostPath);
        return nullptr;
    }
    if (tables_.size() >= kMaxTables && tables_.find(hostPath) == tables_.end()) tables_.clear();
    tables_[hostPath] = Kept{table, monotonicNanoseconds()};
    return table;
}

std::string joinHostPath(const std::string& directory, std::string_view name) {
    std::string path = directory;
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    return path;
}

}  // namespace machine
