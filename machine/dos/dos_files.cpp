/*
 * Turns DOS paths into host files beneath each drive's root and answers the drive, directory,
 * search and attribute services from them. A path first loses its drive letter, is then walked
 * name by name through the cached directory tables, and ends as short and host names side by side;
 * host names are used for access, short names for what DOS sees. Searches are kept by the address
 * of the transfer area, so findNext needs an earlier findFirst on the same area. The entry a
 * search last handed out is remembered for a moment and can answer the attribute query that often
 * follows.
 */
#include "machine/dos/dos_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "machine/dos/dos_short_names.h"
#include "machine/dos/dos_working_directory.h"
#include "machine/host/host_file.h"

namespace machine {

namespace {

constexpr std::uint8_t kDriveA = 0;
constexpr std::uint8_t kDriveC = 2;
constexpr std::size_t kMaxSearches = 16;

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

// "a/b" + "c" is "a/b/c"; "" + "c" is "c".
std::string joinRelative(const std::string& directory, std::string_view name) {
    return directory.empty() ? std::string(name) : directory + "/" + std::string(name);
}

bool isHostDirectory(const std::string& path) {
    // stat follows links, so a drive's root may itself be a link to a directory.
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A name as DOS compares it: upper case, and "NAME." standing for "NAME".
std::string comparableName(std::string_view name) {
    std::string upper = dos_names::upperCaseCp850(name);
    // One trailing dot goes, so "README." is looked up as "README". The search for a character
    // other than a dot keeps ".." whole.
    if (upper.size() > 1 && upper.back() == '.' && upper.find_first_not_of('.') != std::string::npos)
        upper.pop_back();
    return upper;
}

struct DosStamp {
    std::uint16_t time = 0;
    std::uint16_t date = 0;
};

// A host time as DOS's packed local time and date, clamped to the years DOS
// can hold (1980 to 2107).
DosStamp dosStamp(std::time_t when) {
    std::tm local{};
    // A time that cannot be converted becomes 1 January 1980, the earliest date the format holds:
    // year 0, month 1, day 1. Month and day count from 1, so a plain zero would not be a date.
    if (localtime_r(&when, &local) == nullptr) return {0, (1u << 5) | 1u};
    int year = local.tm_year + 1900;
    if (year < 1980) return {0, (1u << 5) | 1u};
    if (year > 2107) return {(23u << 11) | (59u << 5) | 29u, (127u << 9) | (12u << 5) | 31u};
    DosStamp s;
    // Seconds are stored halved, so odd ones round down: 13:45:31 gives 13 << 11 | 45 << 5 | 15,
    // which is 0x6DAF.
    s.time = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    // tm_mon counts from 0 and DOS months from 1, hence the added 1: 15 March 1995 gives 15 << 9 |
    // 3 << 5 | 15, which is 0x1E6F.
    s.date = static_cast<std::uint16_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    return s;
}

void put16(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value & 0xFF);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

void put32(std::uint8_t* at, std::uint32_t value) {
    // The low word goes first, as the low byte does in put16: 0x12345678 is stored as 78 56 34 12.
    put16(at, static_cast<std::uint16_t>(value & 0xFFFF));
    put16(at + 2, static_cast<std::uint16_t>(value >> 16));
}

// The attribute bits only the host's stat can tell.
std::uint8_t readOnlyBit(const struct stat& st) {
    // Only the owner's write permission of a regular file counts. A directory gives 0, and so does
    // a zeroed stat, which fillTransferArea relies on for dot entries it could not look at.
    return S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0 ? kAttrReadOnly : 0;
}

// How long what find-next learnt of an entry answers an attribute query.
constexpr long long kLastFoundTrustedNanoseconds = 20'000'000;

long long elapsedNanoseconds(const std::timespec& since) {
    std::timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The nanosecond difference may be negative and is made up by the seconds: from 4.9 s to 5.1 s
    // is 1,000,000,000 - 800,000,000, or 200,000,000.
    return (static_cast<long long>(now.tv_sec) - since.tv_sec) * 1'000'000'000LL +
           (now.tv_nsec - since.tv_nsec);
}

}  // namespace

DosFiles::DosFiles(const Settings& settings) {
    drives_[kDriveA].present = true;
    drives_[kDriveA].floppy = true;
    if (settings.drives.empty())
        setUpDefaultDrives();
    else
        setUpMappedDrives(settings);
    // Comes last because it opens the host roots that the set-up above has just chosen.
    keepHardDiskRoots();
}

void DosFiles::keepHardDiskRoots() {
    for (std::uint8_t drive = kDriveC; drive < drives_.size(); ++drive) {
        Drive& d = drives_[drive];
        if (!d.present || d.floppy || d.hostRoot.empty()) continue;
        // keptRoot is still empty here, so rootOf builds a new root from the host path instead of
        // returning a kept one.
        d.keptRoot = rootOf(drive);
        d.keptRoot->openNow();  // kept even when it fails: see rootOf
    }
}

DosFiles::~DosFiles() = default;

// Drive C starts as the whole host file system, with the host's working directory as its current
// directory. Each name is turned into its short name through the table of the directory above it,
// because a short name depends on the other names there. If the host cannot tell its working
// directory, C simply stays at "/".
void DosFiles::setUpDefaultDrives() {
    Drive& c = drives_[kDriveC];
    c.present = true;
    c.hostRoot = "/";
    const std::optional<std::vector<std::string>> names = hostWorkingDirectoryNames();
    if (!names) return;
    std::string cwd;
    for (const std::string& name : *names) cwd += "/" + name;
    if (cwd.empty()) cwd = "/";

    // The host's current directory in short names.
    DirectoryPath steps;
    const BeneathRoot root = rootOf(kDriveC);
    bool named = true;
    for (const std::string& name : *names) {
        const std::string relative = relativeOf(steps);
        auto table = cache_.table(root, relative, DirectoryCache::Freshness::Cached);
        const DirectoryEntry* entry = table ? table->findHostName(name) : nullptr;
        if (entry == nullptr || !isDirectoryEntry(root, relative, *entry)) {
            named = false;
            break;
        }
        steps.push_back({entry->shortName, std::string(entry->hostName)});
    }
    // A step that has no usable entry cannot be written as a DOS path, so the working directory
    // itself becomes the root. canonicalRoot has to be cleared with it: the rootOf call above has
    // already worked it out for "/", and a filled value is not worked out again.
    if (!named) {
        c.hostRoot = cwd;
        c.canonicalRoot.clear();
        c.current.clear();
        return;
    }
    // Too deep for DOS: the root moves down only as far as it must, so that
    // ".." still leads up to the highest directory DOS can name from there.
    DirectoryPath above;
    while (directoryText(steps).size() > kMaxDirectoryText) {
        above.push_back(steps.front());
        steps.erase(steps.begin());
    }
    c.hostRoot = joinHostPath("/", relativeOf(above));
    c.current = std::move(steps);
}

namespace {

// The host root of a mapped drive: absolute, normalised, without a trailing
// slash.
std::string mappedRoot(const DriveMapping& mapping) {
    std::error_code ec;
    // lexically_normal resolves "." and ".." by text alone, without asking the host. From /home/u,
    // "data/../disk/" becomes "/home/u/disk/" and then loses its slash below, while "/" alone
    // keeps it. If absolute fails, the mapping's own text is used.
    std::filesystem::path path = std::filesystem::absolute(mapping.hostDirectory, ec).lexically_normal();
    std::string root = ec ? mapping.hostDirectory : path.string();
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return root;
}

}  // namespace

Result<void> checkDriveMappings(const Settings& settings) {
    for (const DriveMapping& mapping : settings.drives) {
        const int number = driveNumber(mapping.letter);
        if (number < 0 || number == 1) continue;  // no letter, or B, which is never a drive
        if (number == kDriveA) continue;          // A may be empty: a floppy drive without medium
        // Tests the same normalised path that setUpMappedDrives stores, so both judge a relative
        // mapping alike. The first mapping that fails ends the check.
        if (!isHostDirectory(mappedRoot(mapping)))
            return Failure{std::string("KVIS_DRIVES: drive ") + static_cast<char>('A' + number) + ": " +
                           mapping.hostDirectory + " is not a directory"};
    }
    return {};
}

void DosFiles::setUpMappedDrives(const Settings& settings) {
    for (const DriveMapping& mapping : settings.drives) {
        const int number = driveNumber(mapping.letter);
        if (number < 0 || number == 1) continue;  // no letter, or B, which is never a drive
        const auto index = static_cast<std::uint8_t>(number);
        Drive& d = drives_[index];
        d.present = true;
        d.floppy = index == kDriveA;
        // When a letter is mapped twice, the later mapping overwrites the earlier root.
        d.hostRoot = mappedRoot(mapping);
    }
    // A stays current only when no letter from C up is mapped; with D and F mapped, the loop stops
    // at D.
    current_ = kDriveA;
    for (std::uint8_t d = kDriveC; d < drives_.size(); ++d) {
        if (drives_[d].present) {
            current_ = d;
            break;
        }
    }
}

bool DosFiles::driveExists(std::uint8_t drive) const {
    return drive < drives_.size() && drives_[drive].present;
}

std::string DosFiles::hostRoot(std::uint8_t drive) const {
    return driveExists(drive) ? drives_[drive].hostRoot : std::string();
}

bool DosFiles::mediumPresent(std::uint8_t drive) const {
    if (!driveExists(drive) || drives_[drive].hostRoot.empty()) return false;
    // A floppy's medium can come and go with its host directory; a hard
    // disk's missing root simply fails every access.
    return !drives_[drive].floppy || isHostDirectory(drives_[drive].hostRoot);
}

std::string DosFiles::hostDirectoryOf(std::uint8_t drive, const DirectoryPath& path) const {
    std::string host = drives_[drive].hostRoot;
    for (const PathStep& step : path) host = joinHostPath(host, step.hostName);
    return host;
}

// Gives neither a drive letter nor a leading backslash, and an empty text for the root. The
// separators count towards kMaxDirectoryText: steps AB and CD give five characters.
std::string DosFiles::directoryText(const DirectoryPath& path) {
    std::string text;
    for (const PathStep& step : path) {
        if (!text.empty()) text += '\\';
        text += step.shortName;
    }
    return text;
}

// ------------------------------------------------------------ path walking

std::uint16_t DosFiles::splitDrive(std::string_view& path, std::uint8_t& drive) const {
    // Without a letter the path belongs to the current drive and is left whole. "C:DIR" leaves
    // "DIR", which still starts from C's own current directory, since each drive keeps one.
    drive = current_;
    if (path.size() >= 2 && path[1] == ':') {
        const int number = driveNumber(path[0]);
        if (number < 0) return kDosPathNotFound;
        drive = static_cast<std::uint8_t>(number);
        path.remove_prefix(2);
        if (!driveExists(drive)) return kDosPathNotFound;
    }
    return kDosOk;
}

BeneathRoot DosFiles::rootOf(std::uint8_t drive) const {
    const Drive& d = drives_[drive];
    // Hard disks alone have a kept root, and once it is open it is handed out as it is. A floppy's
    // root is built on each call from its host path.
    if (d.keptRoot && d.keptRoot->valid()) return *d.keptRoot;
    // Worked out once the root exists (a floppy's may come later).
    if (d.canonicalRoot.empty() && isHostDirectory(d.hostRoot))
        d.canonicalRoot = canonicalHostPath(d.hostRoot);
    // While the root directory does not exist there is no canonical path yet, so the host root
    // stands in for it, without being stored, and the next call tries again.
    BeneathRoot root(d.hostRoot, d.canonicalRoot.empty() ? d.hostRoot : d.canonicalRoot);
    // A hard disk's root that could not be opened at start (the machine
    // refuses to start so, but its callers may make it later) is kept from
    // the first time it opens.
    if (d.keptRoot && root.valid()) d.keptRoot = root;
    return root;
}

// Unlike hostDirectoryOf, this leaves out the drive's root: it is the form that the lookups
// beneath the root take, with "" for the root directory itself.
std::string DosFiles::relativeOf(const DirectoryPath& path) {
    std::string relative;
    for (const PathStep& step : path) {
        if (!relative.empty()) relative += '/';
        relative += step.hostName;
    }
    return relative;
}

std::optional<std::uint8_t> DosFiles::entryAttributes(const BeneathRoot& root, const std::string& directory,
                                                      const DirectoryEntry& entry) {
    // A plain entry is answered from the table without asking the host. A link takes its kind from
    // its target but the hidden bit from its own name, so ".cfg" pointing to a directory is a
    // hidden directory.
    if (!entry.link) return entry.attributes;
    struct stat st {};
    if (!statBeneath(root, joinRelative(directory, entry.hostName), st)) return std::nullopt;
    return attributesOfMode(st.st_mode, entry.hostName);
}

bool DosFiles::isDirectoryEntry(const BeneathRoot& root, const std::string& directory,
                                const DirectoryEntry& entry) {
    auto attributes = entryAttributes(root, directory, entry);
    return attributes && (*attributes & kAttrDirectory) != 0;
}

// The returned entry lies inside `table`, so the caller must hold that pointer for as long as it
// uses the entry; the cache may replace or drop its own reference at the next call. A name that is
// missing costs a second read of the directory.
const DirectoryEntry* DosFiles::lookUp(const BeneathRoot& root, const std::string& directory,
                                       std::string_view dosName,
                                       std::shared_ptr<const DirectoryTable>& table) const {
    const std::string name = comparableName(dosName);
    table = cache_.table(root, directory, DirectoryCache::Freshness::Cached);
    const DirectoryEntry* entry = table ? table->find(name) : nullptr;
    if (table && entry == nullptr) {
        // Perhaps the directory changed within the last clock tick.
        table = cache_.table(root, directory, DirectoryCache::Freshness::Reread);
        entry = table ? table->find(name) : nullptr;
    }
    return entry;
}

void DosFiles::settleCurrentDirectory(std::uint8_t drive, const BeneathRoot& root,
                                      DirectoryCache::Freshness freshness) const {
    DirectoryPath& current = drives_[drive].current;
    // Steps are dropped from the end until a directory is found that still exists: with A\B\C
    // current and B removed on the host, A becomes current. The drive's stored path is changed for
    // good, even though the caller may only be asking for it.
    while (!current.empty()) {
        const std::string relative = relativeOf(current);
        if (cache_.table(root, relative, freshness)) return;
        struct stat st {};
        if (statBeneath(root, relative, st) && S_ISDIR(st.st_mode)) return;  // there, though unreadable
        current.pop_back();
    }
}

std::uint16_t DosFiles::walk(Location& location, std::string_view path,
                             DirectoryCache::Freshness settle) const {
    // The caller must have set the drive, as splitDrive does. On an error the location holds only
    // the steps walked so far and is not to be used.
    const std::uint8_t drive = location.drive;
    if (!mediumPresent(drive)) return kDosDriveNotReady;
    location.root = rootOf(drive);
    DirectoryPath& result = location.directory;
    if (!path.empty() && isSeparator(path.front())) {
        result.clear();
    } else {
        settleCurrentDirectory(drive, location.root, settle);
        result = drives_[drive].current;
    }
    while (!path.empty()) {
        std::size_t end = 0;
        while (end < path.size() && !isSeparator(path[end])) ++end;
        std::string_view part = path.substr(0, end);
        // The separator goes with the part before it; the last part may have none. Doubled or
        // trailing separators leave empty parts, which are skipped below.
        path.remove_prefix(end < path.size() ? end + 1 : end);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (result.empty()) return kDosPathNotFound;  // never above the drive's root
            result.pop_back();
            continue;
        }
        if (dos_names::hasWildcards(part)) return kDosPathNotFound;
        const std::string directory = relativeOf(result);
        std::shared_ptr<const DirectoryTable> table;
        const DirectoryEntry* entry = lookUp(location.root, directory, part, table);
        if (entry == nullptr || !isDirectoryEntry(location.root, directory, *entry)) return kDosPathNotFound;
        // The host name is copied because the entry's view points into the table, which this turn
        // of the loop may be the last to hold.
        result.push_back({entry->shortName, std::string(entry->hostName)});
    }
    return kDosOk;
}

std::uint16_t DosFiles::resolveParent(const char* path, Location& parent, std::string& last,
                                      DirectoryCache::Freshness settle) const {
    if (path == nullptr) return kDosPathNotFound;
    std::string_view text = path;
    if (text.size() > kMaxPathText) return kDosPathNotFound;
    if (auto error = splitDrive(text, parent.drive)) return error;
    std::size_t separator = text.find_last_of("\\/");
    // The separator stays with the directory part, so that "\FILE" is walked from the root; cut
    // off, it would leave an empty text, which means the current directory. "C:\A\B.TXT" gives
    // "\A\" and "B.TXT".
    std::string_view directory =
        separator == std::string_view::npos ? std::string_view{} : text.substr(0, separator + 1);
    last = std::string(separator == std::string_view::npos ? text : text.substr(separator + 1));
    return walk(parent, directory, settle);
}

bool DosFiles::LastFound::answersFor(const std::string& path) const {
    return path == hostPath && elapsedNanoseconds(at) < kLastFoundTrustedNanoseconds;
}

std::uint16_t DosFiles::resolveEntry(const char* path, ResolvedEntry& entry) const {
    Location& parent = entry.parent;
    std::string last;
    if (auto error = resolveParent(path, parent, last)) return error;
    // A path such as "\", "DIR\" or "." names a directory, not an entry in one, so there is
    // nothing to look up. A final ".." goes one step up and fails at the root, as it does in walk.
    if (last.empty() || last == "." || last == "..") {
        if (last == "..") {
            if (parent.directory.empty()) return kDosPathNotFound;
            parent.directory.pop_back();
        }
        entry.relative = relativeOf(parent.directory);
        entry.hostPath = hostDirectoryOf(parent.drive, parent.directory);
        entry.attributes = kAttrDirectory;
        return kDosOk;
    }
    if (dos_names::hasWildcards(last)) return kDosFileNotFound;
    const std::string directory = relativeOf(parent.directory);
    std::shared_ptr<const DirectoryTable> table;
    const DirectoryEntry* found = lookUp(parent.root, directory, last, table);
    // lookUp returns null in both cases; only the missing table tells an unreadable directory from
    // a missing name, so it is tested first.
    if (!table) return kDosPathNotFound;
    if (found == nullptr) return kDosFileNotFound;
    // A link that leads out of the drive, or nowhere, is not there.
    auto attributes = entryAttributes(parent.root, directory, *found);
    if (!attributes) return kDosFileNotFound;
    entry.relative = joinRelative(directory, found->hostName);
    entry.hostPath = joinHostPath(hostDirectoryOf(parent.drive, parent.directory), found->hostName);
    entry.attributes = *attributes;
    return kDosOk;
}

// ------------------------------------------------------------ DOS services

void DosFiles::selectDisk(std::uint8_t drive) {
    if (driveExists(drive)) current_ = drive;
}

void DosFiles::setDiskTransferArea(std::uint8_t* area) {
    // Only the address is kept: the buffer stays the caller's and must live for as long as it is
    // set.
    dta_ = area;
}

std::uint16_t DosFiles::getCurrentDirectory(std::uint8_t drive, char* buffer) const {
    // Here 0 means the current drive and 1 means A, so 3 becomes index 2, drive C.
    std::uint8_t d = drive == 0 ? current_ : static_cast<std::uint8_t>(drive - 1);
    if (!driveExists(d) || buffer == nullptr) return kDosInvalidDrive;
    if (mediumPresent(d)) settleCurrentDirectory(d, rootOf(d), DirectoryCache::Freshness::Checked);
    std::string text = directoryText(drives_[d].current);
    // The buffer must have room for kMaxDirectoryText characters and the NUL.
    std::size_t n = std::min(text.size(), kMaxDirectoryText);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return kDosOk;
}

std::uint16_t DosFiles::changeDirectory(const char* path) {
    if (path == nullptr) return kDosPathNotFound;
    std::string_view text = path;
    if (text.size() > kMaxPathText) return kDosPathNotFound;
    Location target;
    if (auto error = splitDrive(text, target.drive)) return error;
    // A drive letter with nothing after it names no directory to change to.
    if (text.empty()) return kDosPathNotFound;
    if (auto error = walk(target, text, DirectoryCache::Freshness::Checked)) return error;
    if (directoryText(target.directory).size() > kMaxDirectoryText) return kDosPathNotFound;
    // A directory that cannot be listed cannot become current.
    if (!cache_.table(target.root, relativeOf(target.directory), DirectoryCache::Freshness::Cached))
        return kDosPathNotFound;
    // Stored only after every check has passed, so a failed change leaves the old directory in
    // place. The current drive stays the same even when the path names another one.
    drives_[target.drive].current = std::move(target.directory);
    return kDosOk;
}

std::optional<std::uint16_t> DosFiles::attributesOfLastFound(std::string_view name) const {
    // Only a bare name on the current drive can be compared with the remembered entry; a path
    // would have to be walked first.
    if (name.find_first_of(":\\/") != std::string_view::npos || lastFound_.drive != current_)
        return std::nullopt;
    // Comparing the remembered path with itself always matches, so answersFor tests only the age
    // here.
    if (comparableName(name) != lastFound_.dosName || !lastFound_.answersFor(lastFound_.hostPath))
        return std::nullopt;
    // A bare name refers to the current directory, so the entry must have been found in that one:
    // the same name elsewhere is another file.
    if (directoryText(drives_[current_].current) != lastFound_.directoryText) return std::nullopt;
    return static_cast<std::uint16_t>(lastFound_.attributes | lastFound_.readOnly);
}

// The result is either the attributes or a DOS error code, and `error` tells which. A null name
// skips the shortcut and gets its error code from resolveEntry.
std::uint16_t DosFiles::getFileAttributes(const char* name, bool& error) {
    if (name != nullptr) {
        if (auto known = attributesOfLastFound(name)) {
            error = false;
            return *known;
        }
    }
    ResolvedEntry entry;
    std::uint16_t code = resolveEntry(name, entry);
    std::uint8_t readOnly = 0;
    if (code == kDosOk) {
        // A full path misses the first shortcut, but once resolved it can still match the entry
        // just found, which saves the stat.
        if (lastFound_.answersFor(entry.hostPath)) {
            readOnly = lastFound_.readOnly;
        } else {
            struct stat st {};
            if (!statBeneath(entry.parent.root, entry.relative, st)) code = kDosFileNotFound;
            readOnly = readOnlyBit(st);
        }
    }
    error = code != kDosOk;
    if (error) return code;
    return static_cast<std::uint16_t>(entry.attributes | readOnly);
}

std::uint16_t DosFiles::findFirst(const char* pattern, std::uint16_t attributes) {
    Location parent;
    std::string last;
    if (auto error = resolveParent(pattern, parent, last, DirectoryCache::Freshness::Checked)) return error;
    // A path that ends in a separator or a drive letter leaves no pattern to match.
    if (last.empty()) return kDosNoMoreFiles;
    Search search;
    search.drive = parent.drive;
    search.relative = relativeOf(parent.directory);
    search.hostDirectory = hostDirectoryOf(parent.drive, parent.directory);
    search.directoryText = directoryText(parent.directory);
    // One table per search: find-next works on it. The directory's stamp is
    // compared now, so that the search sees what the directory holds, but
    // a directory unchanged since it was last read is not read again.
    search.table = cache_.table(parent.root, search.relative, DirectoryCache::Freshness::Checked);
    if (!search.table) return kDosPathNotFound;
    // O_PATH yields a descriptor that only identifies the directory, which is enough for the stat
    // calls made relative to it while the search runs.
    search.directory = openBeneath(parent.root, search.relative, O_PATH | O_DIRECTORY);
    if (!search.directory.valid()) return kDosPathNotFound;
    // The root is moved only now, after the table and the directory have been taken through it.
    search.root = std::move(parent.root);
    if (!parent.directory.empty()) {
        DirectoryPath above = parent.directory;
        above.pop_back();
        search.parentRelative = relativeOf(above);
    }
    search.pattern = dos_names::nameTemplate(last);
    search.attributes = static_cast<std::uint8_t>(attributes & 0xFF);
    search.subdirectory = !parent.directory.empty();
    std::uint8_t* area = transferArea();
    // A seventeenth area ends all kept searches, whose findNext then reports no more files.
    // Starting again on a known area replaces just that search.
    if (searches_.size() >= kMaxSearches && searches_.find(area) == searches_.end()) searches_.clear();
    Search& kept = searches_[area] = std::move(search);
    return fillTransferArea(kept) ? kDosOk : kDosNoMoreFiles;
}

std::uint16_t DosFiles::findNext() {
    auto it = searches_.find(transferArea());
    if (it == searches_.end()) return kDosNoMoreFiles;
    return fillTransferArea(it->second) ? kDosOk : kDosNoMoreFiles;
}

bool DosFiles::statFound(const Search& search, const DirectoryEntry& entry, struct stat& st) {
    // The entry itself, never followed: one cheap call for a plain entry.
    if (!entry.link &&
        fstatat(search.directory.get(), entry.hostName.data() /* NUL-ended */, &st, AT_SYMLINK_NOFOLLOW) ==
            0 &&
        !S_ISLNK(st.st_mode))
        return true;
    // A link (or an entry swapped for one): followed only beneath the root.
    return statBeneath(search.root, joinRelative(search.relative, entry.hostName), st);
}

bool DosFiles::fillTransferArea(Search& search) {
    // A volume-label search finds nothing: these drives have no labels.
    if (search.attributes == kAttrVolume) return false;
    // Hidden, system and directory entries must be asked for, while plain files match regardless.
    // A search with 0x10 excludes 0x06, so directories are listed but hidden and system entries
    // are not; with 0 all three bits, 0x16, are excluded.
    const std::uint8_t excluded =
        static_cast<std::uint8_t>((kAttrHidden | kAttrSystem | kAttrDirectory) & ~search.attributes);
    for (;;) {
        // Positions 0 and 1 stand for "." and "..", and entry 0 of the table is position 2. The
        // position moves on before the tests, so a rejected entry is not met again.
        std::size_t index = search.next++;
        std::string_view name;
        std::string host;
        std::uint8_t attributes = kAttrDirectory;
        struct stat st {};
        if (index < 2) {
            if (!search.subdirectory) continue;
            name = index == 0 ? "." : "..";
            host = index == 0 ? search.hostDirectory : search.hostDirectory + "/..";
            if ((attributes & excluded) != 0 || !dos_names::matches(search.pattern, name)) continue;
            // Listed whatever the host says of them, so that a directory whose
            // entries cannot be looked at still leads back up.
            const bool known = index == 0 ? fstat(search.directory.get(), &st) == 0
                                          : statBeneath(search.root, search.parentRelative, st);
            if (!known) st = {};
        } else {
            std::size_t at = index - 2;
            if (at >= search.table->entries.size()) {
                search.next = index;  // stay at the end
                return false;
            }
            const DirectoryEntry& entry = search.table->entries[at];
            name = entry.shortName;
            // Sorting out plain entries here spares them the host call. Of a link the table knows
            // only the hidden bit, so it is tested after its target has been asked.
            if (!entry.link &&
                ((entry.attributes & excluded) != 0 || !dos_names::matches(search.pattern, name)))
                continue;
            // Gone since the directory was read, or a link out of the drive.
            if (!statFound(search, entry, st)) continue;
            attributes = entry.link ? attributesOfMode(st.st_mode, entry.hostName) : entry.attributes;
            if ((attributes & excluded) != 0 || !dos_names::matches(search.pattern, name)) continue;
            host = joinHostPath(search.hostDirectory, entry.hostName);
        }
        // Stored without the read-only bit, which is kept in a field of its own because
        // getFileAttributes also uses that bit alone.
        lastFound_.attributes = attributes;
        attributes = static_cast<std::uint8_t>(attributes | readOnlyBit(st));
        lastFound_.hostPath = host;
        lastFound_.drive = search.drive;
        lastFound_.directoryText = search.directoryText;
        lastFound_.dosName = name;
        lastFound_.readOnly = readOnlyBit(st);
        clock_gettime(CLOCK_MONOTONIC, &lastFound_.at);

        std::uint8_t* area = transferArea();
        std::memset(area, 0, kDtaSize);
        area[0] = search.drive;
        // The template must fit between byte 1 and the attributes at byte 12, which leaves 11
        // bytes.
        std::memcpy(area + 1, search.pattern.data(), search.pattern.size());
        area[12] = search.attributes;
        // findNext takes its position from the kept search and not from these bytes, so the cut to
        // 16 bits, 70000 becoming 4464, does not disturb a large directory.
        put16(area + 13, static_cast<std::uint16_t>(index & 0xFFFF));
        area[kDtaAttribute] = attributes;
        DosStamp stamp = dosStamp(st.st_mtime);
        put16(area + kDtaTime, stamp.time);
        put16(area + kDtaDate, stamp.date);
        std::uint64_t size = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
        // A file of 4 GiB or more is shown as 0xFFFFFFFF bytes instead of a size wrapped round to
        // a small one.
        put32(area + kDtaSize32, static_cast<std::uint32_t>(std::min<std::uint64_t>(size, 0xFFFFFFFFu)));
        // Twelve bytes hold a full name such as "FILENAME.EXT"; after a shorter one the zeros from
        // the memset end the text.
        std::memcpy(area + kDtaName, name.data(), std::min<std::size_t>(name.size(), 12));
        return true;
    }
}

Result<std::vector<std::uint8_t>> DosFiles::readFile(const char* dosPath, std::size_t maxBytes) {
    ResolvedEntry entry;
    switch (resolveEntry(dosPath, entry)) {
        case kDosOk:
            break;
        case kDosDriveNotReady:
            return Failure{"drive not ready"};
        case kDosFileNotFound:
            return Failure{"no such file"};
        default:
            return Failure{"no such directory"};
    }
    if ((entry.attributes & kAttrDirectory) != 0) {
        return Failure{"is a directory"};
    }
    if ((entry.attributes & kAttrSystem) != 0) {
        return Failure{"not a regular file"};
    }
    // Beneath the drive's root, and non-blocking, so that an entry swapped
    // for a link out of the drive or for a pipe since the directory was read
    // can neither escape nor hang the run.
    HostFd fd = openBeneath(entry.parent.root, entry.relative, O_RDONLY | O_NONBLOCK);
    // EXDEV means that the path led out of the root. It is reported as a missing file, in line
    // with resolveEntry, for which such a link is not there.
    if (!fd.valid()) return Failure{errno == EXDEV ? "no such file" : std::strerror(errno)};
    return readRegularFile(fd.get(), maxBytes);
}

std::optional<std::string> DosFiles::hostPath(const std::string& dosPath) const {
    ResolvedEntry entry;
    if (resolveEntry(dosPath.c_str(), entry) != kDosOk) return std::nullopt;
    struct stat st {};
    // The table behind resolveEntry may be a moment old, so the host is asked once more whether
    // the entry still exists.
    if (!statBeneath(entry.parent.root, entry.relative, st)) return std::nullopt;
    return entry.hostPath;
}

}  // namespace machine
