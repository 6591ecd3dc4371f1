// The DOS file services over host directories: find first / find next with
// DOS's attribute and wildcard rules, "." and "..", the transfer area, one
// current directory per drive, change directory, names through short names,
// the default drives and the floppy drive.
#include "machine/dos/dos_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_tree.h"

namespace {

using machine::DosFiles;
using machine::Settings;

// A search is reduced to pairs of short name and attribute byte, so that a whole listing, order
// included, can be compared in one expectation. findAll() collects the pairs from the transfer
// area that findFirst and findNext fill, namesOf() drops the attributes where they don't matter,
// and currentDirectory() turns the directory call into a string. The fixtures build a host tree,
// map it as drive C and run DOS calls through one DosFiles object, whose current disk and
// directories carry over from call to call.
struct Found {
    std::string name;
    std::uint8_t attributes;
    bool operator==(const Found& o) const { return name == o.name && attributes == o.attributes; }
};

// gtest prints mismatched entries through this. The cast to int makes the attribute byte come out
// as a number; a std::uint8_t would be written as a character.
std::ostream& operator<<(std::ostream& out, const Found& f) {
    return out << f.name << "/" << std::hex << int(f.attributes);
}

// Each successful call overwrites the same transfer area, so the entry is copied out before
// findNext runs. The loop ends at the first nonzero code, whatever it is: an empty result can mean
// no match or a failed search, and tests that care about the code call findFirst themselves.
std::vector<Found> findAll(DosFiles& files, const char* pattern, std::uint16_t mask) {
    std::uint8_t dta[machine::kDtaSize] = {};
    files.setDiskTransferArea(dta);
    std::vector<Found> found;
    for (std::uint16_t error = files.findFirst(pattern, mask); error == 0; error = files.findNext())
        found.push_back(
            {reinterpret_cast<const char*>(dta + machine::kDtaName), dta[machine::kDtaAttribute]});
    return found;
}

std::vector<std::string> namesOf(const std::vector<Found>& found) {
    std::vector<std::string> names;
    for (const auto& f : found) names.push_back(f.name);
    return names;
}

// The buffer is filled with '#' first, so a call that reports success without writing a terminated
// string can't pass for an empty directory. Drive 0 means the current drive and the others count
// from one, so D is 4 here but 3 for selectDisk.
std::string currentDirectory(const DosFiles& files, std::uint8_t drive = 0) {
    char buffer[64];
    std::memset(buffer, '#', sizeof buffer);
    if (files.getCurrentDirectory(drive, buffer) != 0) return "<error>";
    return buffer;
}

Settings drives(std::vector<machine::DriveMapping> mappings) {
    Settings s;
    s.drives = std::move(mappings);
    return s;
}

class DosFilesTest : public ::testing::Test {
protected:
    DosFilesTest() {
        tree.file("readme.txt", "hello");
        tree.file("ARROW.ICO", "icon");
        tree.file("locked.dat", "x");
        // Without write permission the file gets the read-only bit as well: 0x20 | 0x01 = 0x21 in
        // the listings.
        chmod(tree.path("locked.dat").c_str(), 0444);
        // A leading dot on the host makes an entry hidden in DOS, which adds 0x02: this file is
        // listed as 0x22 and the .git directory as 0x12.
        tree.file(".profile");
        tree.directory(".git");
        tree.directory("Games/sub");
        tree.file("Games/a long name.txt", "123456");
        // A pipe is neither file nor directory. It stands for the entries that a search shows only
        // when its mask has the system bit, 0x04.
        mkfifo(tree.path("pipe").c_str(), 0644);
    }
    kvis_test::TempTree tree;
    // Declared after tree because its initializer needs the tree's path. Both members are built
    // before the constructor's body runs, so the drive is set up over an empty directory and has
    // to find the files that are added later.
    DosFiles files{drives({{'C', tree.path()}})};
};

TEST_F(DosFilesTest, RootWithDirectoriesHasNoDotEntriesAndSkipsHiddenAndSystem) {
    // The mask only adds kinds of entries: 0x10 lets directories in, while hidden and system ones
    // stay out. LOCKED.DAT appears although the mask lacks its read-only bit, since that bit never
    // keeps an entry from a listing here.
    EXPECT_EQ(findAll(files, "*.*", 0x10),
              (std::vector<Found>{
                  {"ARROW.ICO", 0x20}, {"GAMES", 0x10}, {"LOCKED.DAT", 0x21}, {"README.TXT", 0x20}}));
}

TEST_F(DosFilesTest, MaskZeroGivesOrdinaryFilesOnly) {
    EXPECT_EQ(namesOf(findAll(files, "*.*", 0)),
              (std::vector<std::string>{"ARROW.ICO", "LOCKED.DAT", "README.TXT"}));
}

TEST_F(DosFilesTest, HiddenAndSystemMasksAddThoseEntries) {
    // 0x12 is directory plus hidden, so .git and .profile join under their short names. The pipe
    // is still missing because 0x04 is not in the mask.
    EXPECT_EQ(findAll(files, "*.*", 0x12), (std::vector<Found>{{"ARROW.ICO", 0x20},
                                                               {"GAMES", 0x10},
                                                               {"GIT~1", 0x12},
                                                               {"LOCKED.DAT", 0x21},
                                                               {"PROFIL~1", 0x22},
                                                               {"README.TXT", 0x20}}));
    EXPECT_EQ(namesOf(findAll(files, "PIPE", 0x04)), (std::vector<std::string>{"PIPE"}));
    EXPECT_TRUE(findAll(files, "*.*", 0x08).empty());  // no volume labels
}

TEST_F(DosFilesTest, SubdirectoryStartsWithDotAndDotDot) {
    // The two dot entries come before the sorted names and count as directories, which is why the
    // search with mask 0 below does not give them. That search also shows that lower case and a
    // forward slash are accepted in a pattern.
    EXPECT_EQ(findAll(files, "GAMES\\*.*", 0x10),
              (std::vector<Found>{{".", 0x10}, {"..", 0x10}, {"ALONGN~1.TXT", 0x20}, {"SUB", 0x10}}));
    EXPECT_EQ(namesOf(findAll(files, "games/*.*", 0)), (std::vector<std::string>{"ALONGN~1.TXT"}));
}

TEST_F(DosFilesTest, WildcardsMatchTheShortName) {
    EXPECT_EQ(namesOf(findAll(files, "*.ico", 0)), (std::vector<std::string>{"ARROW.ICO"}));
    // "a long name.txt" loses its spaces, keeps six characters of its base and gets a number:
    // ALONGN~1.TXT. The pattern is held against that name.
    EXPECT_EQ(namesOf(findAll(files, "GAMES\\A*.TXT", 0)), (std::vector<std::string>{"ALONGN~1.TXT"}));
    EXPECT_EQ(namesOf(findAll(files, "README.TXT", 0)), (std::vector<std::string>{"README.TXT"}));
}

TEST_F(DosFilesTest, TransferAreaFieldsAndFailureLeavesItAlone) {
    std::uint8_t dta[machine::kDtaSize];
    // A fill that is not zero makes a field that was never written stand out from one that was set
    // to zero.
    std::memset(dta, 0xAB, sizeof dta);
    files.setDiskTransferArea(dta);
    ASSERT_EQ(files.findFirst("README.TXT", 0), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(dta + machine::kDtaName), "README.TXT");
    // The name field has room for 8 + 1 + 3 characters and a terminator. README.TXT ends at byte
    // 10, so a zero in byte 12 shows that the field's end is cleared too, not just the string
    // terminated.
    EXPECT_EQ(dta[machine::kDtaName + 12], 0);
    EXPECT_EQ(dta[machine::kDtaAttribute], 0x20);
    // The size is stored low byte first; two of its bytes are enough for the five of "hello".
    EXPECT_EQ(dta[machine::kDtaSize32] | dta[machine::kDtaSize32 + 1] << 8, 5);
    unsigned date = dta[machine::kDtaDate] | dta[machine::kDtaDate + 1] << 8;
    EXPECT_GE(date >> 9, 2020u - 1980u);  // the year of a file made today

    std::uint8_t before[machine::kDtaSize];
    std::memcpy(before, dta, sizeof dta);
    // Asked twice because the end of a search has to last: a further call must not start over or
    // give another entry.
    EXPECT_EQ(files.findNext(), machine::kDosNoMoreFiles);
    EXPECT_EQ(files.findNext(), machine::kDosNoMoreFiles);
    EXPECT_EQ(files.findFirst("*.XYZ", 0x10), machine::kDosNoMoreFiles);
    EXPECT_EQ(files.findFirst("NOWHERE\\*.*", 0x10), machine::kDosPathNotFound);
    // The whole area is compared, including the bytes that no named field covers, after four
    // failed calls: two past the end, one without a match and one with a bad path.
    EXPECT_EQ(std::memcmp(before, dta, sizeof dta), 0);
}

TEST_F(DosFilesTest, OneDirectoryReadPerSearch) {
    std::uint8_t dta[machine::kDtaSize] = {};
    files.setDiskTransferArea(dta);
    // This takes ARROW.ICO, so the calls below can give only what was left of the listing at this
    // moment.
    ASSERT_EQ(files.findFirst("*.*", 0), 0);
    tree.file("zzz.txt");  // arrives during the search: not part of it
    std::vector<std::string> rest;
    while (files.findNext() == 0) rest.push_back(reinterpret_cast<const char*>(dta + machine::kDtaName));
    EXPECT_EQ(rest, (std::vector<std::string>{"LOCKED.DAT", "README.TXT"}));
    // A new findFirst looks at the directory again, so the late file turns up here.
    EXPECT_EQ(namesOf(findAll(files, "Z*.*", 0)), (std::vector<std::string>{"ZZZ.TXT"}));
}

TEST_F(DosFilesTest, AttributesThroughShortNames) {
    // Starts as true so that the first check proves the call clears the flag on success. On
    // failure the return value is the DOS error code instead of attributes, so the flag is what
    // tells the two apart.
    bool error = true;
    EXPECT_EQ(files.getFileAttributes("GAMES", error), 0x10);
    EXPECT_FALSE(error);
    EXPECT_EQ(files.getFileAttributes("locked.dat", error), 0x21);
    EXPECT_EQ(files.getFileAttributes("GAMES\\ALONGN~1.TXT", error), 0x20);
    EXPECT_FALSE(error);
    files.getFileAttributes("GAMES\\a long name.txt", error);  // host names are not DOS names
    EXPECT_TRUE(error);
    ASSERT_EQ(files.changeDirectory("GAMES"), 0);
    EXPECT_EQ(files.getFileAttributes(".", error), 0x10);
    EXPECT_EQ(files.getFileAttributes("..", error), 0x10);
    EXPECT_FALSE(error);
    EXPECT_EQ(files.getFileAttributes("NOFILE", error), machine::kDosFileNotFound);
    EXPECT_TRUE(error);
}

// A listing asks for the attributes of each name right after find-next gave
// it; the answer is the entry's in the current directory, not the one of the
// same name the last search found elsewhere.
TEST_F(DosFilesTest, AttributesOfANameJustFoundAreThoseOfTheCurrentDirectory) {
    // The root now has a file SUB while GAMES has a directory SUB, so the same DOS name has two
    // answers: 0x20 and 0x10.
    tree.file("sub", "a file here, a directory in GAMES");
    std::uint8_t dta[machine::kDtaSize] = {};
    files.setDiskTransferArea(dta);
    bool error = true;
    // Leaving the loop at SUB keeps the directory's entry in the transfer area, the very answer
    // that the next question must not be given: the current directory is still the root, where SUB
    // is a file.
    for (std::uint16_t e = files.findFirst("GAMES\\*.*", 0x10); e == 0; e = files.findNext())
        if (std::string(reinterpret_cast<const char*>(dta + machine::kDtaName)) == "SUB") break;
    ASSERT_EQ(dta[machine::kDtaAttribute], 0x10);
    EXPECT_EQ(files.getFileAttributes("SUB", error), 0x20);
    EXPECT_FALSE(error);
    ASSERT_EQ(files.changeDirectory("GAMES"), 0);
    const std::vector<Found> listed = findAll(files, "*.*", 0x16);
    // The four are ".", "..", ALONGN~1.TXT and SUB. The count guards the loop below, which would
    // check nothing if the listing came back empty.
    ASSERT_EQ(listed.size(), 4u);
    // findAll left the transfer area pointing at its own local buffer, which is gone by now, so it
    // must be set again before another search.
    files.setDiskTransferArea(dta);
    for (const Found& f : listed) {
        ASSERT_EQ(files.findFirst(f.name.c_str(), 0x16), 0);
        EXPECT_EQ(files.getFileAttributes(f.name.c_str(), error), f.attributes) << f.name;
        EXPECT_EQ(files.getFileAttributes(("\\GAMES\\" + f.name).c_str(), error), f.attributes) << f.name;
    }
}

TEST_F(DosFilesTest, ReadFileThroughShortNames) {
    // The second argument is the largest size accepted. The file has 6 bytes, so 100 lets it
    // through and 5 refuses it rather than cutting it short.
    auto read = files.readFile("C:\\GAMES\\ALONGN~1.TXT", 100);
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(std::string(read->begin(), read->end()), "123456");
    EXPECT_FALSE(files.readFile("GAMES\\ALONGN~1.TXT", 5).ok());  // larger than allowed
    EXPECT_FALSE(files.readFile("GAMES", 100).ok());
    EXPECT_FALSE(files.readFile("PIPE", 100).ok());  // never opened, so never blocks
    EXPECT_FALSE(files.readFile("MISSING.TXT", 100).ok());
}

TEST_F(DosFilesTest, ChangeDirectoryForms) {
    struct Step {
        const char* path;
        std::uint16_t error;
        const char* currentAfter;
    };
    // The steps share one DosFiles and depend on their order, each starting where the one before
    // ended. A refused step must leave the directory as it was, so its third column repeats the
    // earlier value. "games\sub\..\..\.." goes two levels down and three up, so it fails as a
    // whole from the root even though its first part is valid.
    const std::vector<Step> steps = {
        {"GAMES", 0, "GAMES"},
        {"SUB", 0, "GAMES\\SUB"},
        {"..", 0, "GAMES"},
        {".", 0, "GAMES"},
        {"\\", 0, ""},
        {"..", machine::kDosPathNotFound, ""},  // never above the root
        {"games\\sub\\..\\..\\..", machine::kDosPathNotFound, ""},
        {"C:\\GAMES\\SUB", 0, "GAMES\\SUB"},
        {"\\MISSING", machine::kDosPathNotFound, "GAMES\\SUB"},
        {"\\README.TXT", machine::kDosPathNotFound, "GAMES\\SUB"},  // a file is no directory
        {"\\GAMES\\*", machine::kDosPathNotFound, "GAMES\\SUB"},
        {"", machine::kDosPathNotFound, "GAMES\\SUB"},
        {"Q:\\", machine::kDosPathNotFound, "GAMES\\SUB"},
        {"\\GAMES\\", 0, "GAMES"},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(files.changeDirectory(s.path), s.error) << "cd " << s.path;
        EXPECT_EQ(currentDirectory(files), s.currentAfter) << "after cd " << s.path;
    }
}

TEST_F(DosFilesTest, DirectoryTooLongForDosIsRefused) {
    // 7 levels of 8 characters and their backslashes: 62 characters fit,
    // an eighth level does not.
    std::string host;
    // The host gets all eight levels, so the refusal of the last one can only come from its length
    // and not from a missing directory.
    for (int i = 0; i < 8; ++i) host += "/DIRNAME" + std::to_string(i);
    tree.directory(host.substr(1));
    std::string dos;
    for (int i = 0; i < 7; ++i) dos += "\\DIRNAME" + std::to_string(i);
    ASSERT_EQ(files.changeDirectory(dos.c_str()), 0);
    // Seven names of 8 characters and six backslashes between them make 62; the leading backslash
    // is not reported. The eighth level would make it 71, more than the 64-byte buffer holds.
    EXPECT_EQ(currentDirectory(files).size(), 62u);
    EXPECT_EQ(files.changeDirectory("DIRNAME7"), machine::kDosPathNotFound);
    EXPECT_EQ(currentDirectory(files), dos.substr(1));
    EXPECT_EQ(files.changeDirectory(std::string(200, 'A').c_str()), machine::kDosPathNotFound);
}

TEST_F(DosFilesTest, UnreadableDirectoryCannotBecomeCurrent) {
    tree.directory("Games/closed");
    // Mode 0 takes reading and searching from the owner as well. The check runs in a child
    // process, so its change of user does not reach later tests. There the group goes first,
    // because setgid would be refused once root's user id is given up. Exit codes 10 to 14 tell
    // which step failed.
    chmod(tree.path("Games/closed").c_str(), 0);
    // Root reads every directory, so the check runs as an ordinary user.
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(10);
            DosFiles asUser{drives({{'C', tree.path()}})};
            if (asUser.changeDirectory("GAMES") != 0) _exit(11);
            if (asUser.changeDirectory("CLOSED") == 0) _exit(12);
            if (currentDirectory(asUser) != "GAMES") _exit(13);
            if (asUser.changeDirectory("\\GAMES\\CLOSED") == 0) _exit(14);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(DosDrives, EachDriveKeepsItsOwnDirectory) {
    kvis_test::TempTree c, d;
    c.directory("one");
    d.directory("two");
    DosFiles files{drives({{'C', c.path()}, {'D', d.path()}})};
    EXPECT_EQ(files.currentDisk(), 2);
    ASSERT_EQ(files.changeDirectory("ONE"), 0);
    // A drive letter in the path changes that drive's own directory without making the drive
    // current; the next three lines check both halves of this.
    ASSERT_EQ(files.changeDirectory("D:TWO"), 0);  // another drive's directory
    EXPECT_EQ(files.currentDisk(), 2);
    EXPECT_EQ(currentDirectory(files), "ONE");
    EXPECT_EQ(currentDirectory(files, 4), "TWO");
    files.selectDisk(3);
    EXPECT_EQ(currentDirectory(files), "TWO");
    files.selectDisk(2);
    EXPECT_EQ(currentDirectory(files), "ONE");
}

TEST(DosDrives, MissingDrivesAreRefused) {
    kvis_test::TempTree c, d, f;
    // E is left out between D and F so that a gap in the letters is tested, not just a letter past
    // the last drive.
    DosFiles files{drives({{'C', c.path()}, {'D', d.path()}, {'F', f.path()}})};
    // selectDisk counts from zero, so 4 is E. A refused choice leaves the current disk alone and
    // is seen only by asking for it afterwards.
    files.selectDisk(4);  // E: not there
    EXPECT_EQ(files.currentDisk(), 2);
    files.selectDisk(1);  // B: never there
    EXPECT_EQ(files.currentDisk(), 2);
    files.selectDisk(5);
    EXPECT_EQ(files.currentDisk(), 5);
    files.selectDisk(0);  // A: the floppy drive always exists
    EXPECT_EQ(files.currentDisk(), 0);
    char buffer[64];
    // This call counts from one, so 5 is E again, the missing drive, and not F.
    EXPECT_EQ(files.getCurrentDirectory(5, buffer), machine::kDosInvalidDrive);
}

TEST(DosDrives, MappingsAreCheckedForDirectoriesThatExist) {
    kvis_test::TempTree c, d;
    c.file("file.txt", "x");
    struct Case {
        const char* name;
        std::vector<machine::DriveMapping> mappings;
        std::string reason;  // empty: the mappings are fine
    };
    // The expected texts pin down the rules: A may point nowhere, B and non-letters are ignored
    // even with a bad path, a small letter is reported as a capital, and only the first bad drive
    // is named.
    const Case cases[] = {
        {"existing drives", {{'C', c.path()}, {'D', d.path()}}, ""},
        {"no mapping (the default drives)", {}, ""},
        {"an empty floppy drive", {{'A', "/no/such/kvis/floppy"}, {'C', c.path()}}, ""},
        {"a drive B and a non-letter are left out",
         {{'B', "/no/such/b"}, {'1', "/no/such/1"}, {'C', c.path()}},
         ""},
        {"a missing C",
         {{'C', "/no/such/kvis/directory"}},
         "KVIS_DRIVES: drive C: /no/such/kvis/directory is not a directory"},
        {"the first missing one is named",
         {{'C', c.path()}, {'e', "/no/such/e"}, {'F', "/no/such/f"}},
         "KVIS_DRIVES: drive E: /no/such/e is not a directory"},
        {"a file is no directory",
         {{'C', c.path("file.txt")}},
         "KVIS_DRIVES: drive C: " + c.path("file.txt") + " is not a directory"},
    };
    for (const Case& k : cases) {
        const machine::Result<void> checked = machine::checkDriveMappings(drives(k.mappings));
        if (k.reason.empty()) {
            EXPECT_TRUE(checked.ok()) << k.name << ": " << (checked ? "" : checked.error());
            continue;
        }
        // Stops the test here if the check passed, because error() is read next and has a meaning
        // only for a failure.
        ASSERT_FALSE(checked.ok()) << k.name;
        EXPECT_EQ(checked.error(), k.reason) << k.name;
    }
}

// The current directory belongs to the whole process, so a test that changes it would affect those
// after it. Restoring it in the destructor also covers an ASSERT that returns early. Declare the
// guard after the temporary tree: it is then destroyed first, and the process has left the tree
// before the tree goes away.
class CurrentDirectoryGuard {
public:
    CurrentDirectoryGuard() : saved_(std::filesystem::current_path()) {}
    ~CurrentDirectoryGuard() { std::filesystem::current_path(saved_); }

private:
    std::filesystem::path saved_;
};

// The host directory's DOS name, from its own short names.

TEST(DosDrives, DefaultIsHostRootWithHostCurrentDirectory) {
    kvis_test::TempTree tree;
    tree.directory("Long Directory Name/sub");
    CurrentDirectoryGuard guard;
    std::filesystem::current_path(tree.root() / "Long Directory Name/sub");
    // With no drives in the settings, C is the host's root and starts in the host's current
    // directory, so this object must be built after the directory was changed.
    DosFiles files{Settings{}};
    EXPECT_EQ(files.currentDisk(), 2);
    EXPECT_EQ(files.hostRoot(2), "/");
    // The temporary root's own short name depends on its siblings in the
    // shared temporary directory, which other tests change meanwhile.
    const std::string current = currentDirectory(files);
    const std::string tail = "\\LONGDI~1\\SUB";
    // Without this check, a shorter string would make the subtraction below wrap around and substr
    // throw.
    ASSERT_GE(current.size(), tail.size());
    EXPECT_EQ(current.substr(current.size() - tail.size()), tail) << current;
    // The way back is checked too: the short names must lead to the same host directory they were
    // made from.
    EXPECT_EQ(files.hostPath("."), tree.path("Long Directory Name/sub"));
    EXPECT_TRUE(files.driveExists(0));
    EXPECT_FALSE(files.driveExists(3));
}

// Eight levels of "LEVEL_~1" need 71 characters: C's root moves down to the
// first level, the highest from which the other seven (62) still fit.
TEST(DosDrives, DefaultTooDeepForDosRootsCAsHighAsTheCurrentDirectoryFits) {
    kvis_test::TempTree tree;
    std::string deep;
    // Each level is the only entry in its parent, so all of them get the same short name,
    // LEVEL_~1, with no higher numbers.
    for (int i = 0; i < 8; ++i) deep += "level_" + std::to_string(i) + "_directory/";
    tree.directory(deep);
    CurrentDirectoryGuard guard;
    std::filesystem::current_path(tree.path(deep));
    DosFiles files{Settings{}};
    std::string seven = "LEVEL_~1";
    for (int i = 1; i < 7; ++i) seven += "\\LEVEL_~1";
    EXPECT_EQ(currentDirectory(files), seven);
    EXPECT_EQ(files.hostPath("."), std::filesystem::current_path().string());
    // The drive's root is the first level itself, so seven names remain for the current directory.
    EXPECT_EQ(files.hostPath("\\"), tree.path("level_0_directory"));
    // Seven steps up reach the drive's root. The eighth is refused although the host directory has
    // parents, since C ends there.
    for (int up = 0; up < 7; ++up) ASSERT_EQ(files.changeDirectory(".."), machine::kDosOk) << up;
    EXPECT_EQ(currentDirectory(files), "");
    EXPECT_EQ(files.changeDirectory(".."), machine::kDosPathNotFound);
}

TEST(DosFloppy, AnUnmappedFloppyDriveIsNotReady) {
    kvis_test::TempTree c;
    DosFiles empty{drives({{'C', c.path()}})};
    // Choosing the empty drive works; that nothing is in it shows only when a search needs its
    // contents. Its current directory is still reported as the root, without an error.
    empty.selectDisk(0);
    EXPECT_EQ(empty.currentDisk(), 0);
    std::uint8_t dta[machine::kDtaSize] = {};
    empty.setDiskTransferArea(dta);
    EXPECT_EQ(empty.findFirst("*.*", 0x10), machine::kDosDriveNotReady);
    EXPECT_EQ(currentDirectory(empty), "");
}

}  // namespace

// A drive is its root: links inside it that lead out are not listed, entered
// or opened, whenever they were made; links that stay inside work.
class DosJailTest : public ::testing::Test {
protected:
    DosJailTest() {
        tree.file("jail/sub/a.txt", "inside");
        tree.file("outside/secret.txt", "secret");
        link("/etc", "jail/etc");
        link("/", "jail/root");
        link("../..", "jail/up");
        link("/etc/passwd", "jail/passwd");
        link("../outside", "jail/sub/out");
        link("sub", "jail/inside");
        link("sub/a.txt", "jail/file_in");
        link(tree.path("jail/sub"), "jail/absolute_in");
    }
    void link(const std::string& target, const std::string& at) {
        // Clears the place so that the same helper can replace a file or link while a test runs.
        // It removes a link itself and not what it leads to, and a missing path is no error.
        std::filesystem::remove(tree.path(at));
        ASSERT_EQ(symlink(target.c_str(), tree.path(at).c_str()), 0) << at;
    }
    // The limit of 1 MiB lies far above the files used here, so a false result does not come from
    // their size.
    bool readable(const char* dosPath) { return files.readFile(dosPath, 1 << 20).ok(); }
    kvis_test::TempTree tree;
    // As a member it is set up before the constructor's body makes the links, so the drive can't
    // have judged them at its start.
    DosFiles files{drives({{'C', tree.path("jail")}})};
};

TEST_F(DosJailTest, LinksOutOfTheDriveAreNeitherListedNorEnteredNorOpened) {
    // Links that stay inside carry the attributes of their targets: 0x10 for the two to sub, 0x20
    // for the one to a.txt. ETC, ROOT, UP and PASSWD are missing although the mask asks for hidden
    // and system entries too.
    EXPECT_EQ(findAll(files, "*.*", 0x16),
              (std::vector<Found>{{"ABSOLU~1", 0x10}, {"FILE_IN", 0x20}, {"INSIDE", 0x10}, {"SUB", 0x10}}));
    EXPECT_EQ(findAll(files, "SUB\\*.*", 0x16),
              (std::vector<Found>{{".", 0x10}, {"..", 0x10}, {"A.TXT", 0x20}}));
    for (const char* out : {"ETC", "ROOT", "UP", "SUB\\OUT"}) {
        EXPECT_EQ(files.changeDirectory(out), machine::kDosPathNotFound) << out;
        EXPECT_FALSE(files.hostPath(out).has_value()) << out;
    }
    for (const char* out :
         {"PASSWD", "ETC\\PASSWD", "ROOT\\ETC\\PASSWD", "UP\\ETC\\PASSWD", "SUB\\OUT\\SECRET.TXT"}) {
        EXPECT_FALSE(readable(out)) << out;
        bool failed = false;
        files.getFileAttributes(out, failed);
        EXPECT_TRUE(failed) << out;
    }
    EXPECT_TRUE(readable("FILE_IN"));
    EXPECT_TRUE(readable("INSIDE\\A.TXT"));
    EXPECT_TRUE(readable("ABSOLU~1\\A.TXT"));
    EXPECT_EQ(files.changeDirectory("INSIDE"), 0);
    // The directory keeps the name it was entered by, INSIDE, and is not renamed to SUB, where the
    // link leads.
    EXPECT_EQ(currentDirectory(files), "INSIDE");
}

TEST_F(DosJailTest, ALinkJustFoundHasTheAttributesOfWhatItLeadsTo) {
    std::uint8_t dta[machine::kDtaSize] = {};
    files.setDiskTransferArea(dta);
    std::vector<Found> asked;
    // The attributes are asked for in the middle of the search, so the loop also shows that the
    // question does not disturb the next findNext.
    for (std::uint16_t e = files.findFirst("*.*", 0x16); e == 0; e = files.findNext()) {
        const char* name = reinterpret_cast<const char*>(dta + machine::kDtaName);
        bool error = true;
        const std::uint16_t attributes = files.getFileAttributes(name, error);
        EXPECT_FALSE(error) << name;
        asked.push_back({name, static_cast<std::uint8_t>(attributes)});
    }
    EXPECT_EQ(asked,
              (std::vector<Found>{{"ABSOLU~1", 0x10}, {"FILE_IN", 0x20}, {"INSIDE", 0x10}, {"SUB", 0x10}}));
}

TEST_F(DosJailTest, ALinkSwappedWhileShownCannotSlipThrough) {
    // Both links are used while they still lead inside, so that anything remembered from then
    // would show up as a wrong success after the swap.
    ASSERT_EQ(files.changeDirectory("INSIDE"), 0);
    ASSERT_TRUE(readable("\\FILE_IN"));
    link("/etc", "jail/inside");
    link("../outside/secret.txt", "jail/file_in");
    EXPECT_FALSE(readable("\\FILE_IN"));
    EXPECT_EQ(files.changeDirectory("\\INSIDE"), machine::kDosPathNotFound);
    EXPECT_EQ(namesOf(findAll(files, "\\*.*", 0x16)), (std::vector<std::string>{"ABSOLU~1", "SUB"}));
    // The current directory went with its link: DOS stands in the root again.
    EXPECT_EQ(findAll(files, "*.*", 0x16).size(), 2u);
    // If the current directory had followed the swapped link it would now be /etc, and this name
    // would open passwd there.
    EXPECT_FALSE(readable("PASSWD"));
}

// The drive's root renamed away and a link to the world outside put in its
// place, once and again while a program runs: the drive stays the directory
// it was at start, with every way through it.
TEST_F(DosJailTest, TheRootSwappedForALinkStaysTheDirectoryItWas) {
    ASSERT_TRUE(readable("\\SUB\\A.TXT"));
    // A rename keeps the directory itself and changes only its name, so whatever holds on to the
    // directory instead of its path still reaches the old files.
    std::filesystem::rename(tree.path("jail"), tree.path("jail-moved"));
    link(tree.path("outside"), "jail");
    for (int swap = 0; swap < 2; ++swap) {
        SCOPED_TRACE(swap);
        // ABSOLU~1 is the telling entry. Its text still names jail/sub by the old full path, where
        // jail is now a link to the outside, yet it must go on counting as a link within the
        // drive.
        EXPECT_EQ(namesOf(findAll(files, "\\*.*", 0x16)),
                  (std::vector<std::string>{"ABSOLU~1", "FILE_IN", "INSIDE", "SUB"}));
        EXPECT_TRUE(readable("\\SUB\\A.TXT"));
        // secret.txt is in the directory the new link leads to, so reading it would mean that the
        // drive had followed the path again.
        EXPECT_FALSE(readable("\\SECRET.TXT"));
        EXPECT_EQ(files.changeDirectory("\\SUB"), 0);
        EXPECT_EQ(namesOf(findAll(files, "*.*", 0x16)), (std::vector<std::string>{".", "..", "A.TXT"}));
        // The first round ran with jail leading to the outside directory; this points it at /etc
        // for the second.
        link("/etc", "jail");
    }
}

TEST(DosTrapped, ARemovedCurrentDirectoryGivesWayToItsNearestAncestor) {
    kvis_test::TempTree tree;
    tree.file("one/two/three/x.txt");
    tree.file("one/y.txt");
    DosFiles files{drives({{'C', tree.path()}})};
    ASSERT_EQ(files.changeDirectory("ONE\\TWO\\THREE"), 0);
    // Takes away the current directory and its parent at once, so going up a single level is not
    // enough: ONE is the nearest one left.
    std::filesystem::remove_all(tree.path("one/two"));
    EXPECT_EQ(namesOf(findAll(files, "*.*", 0x10)), (std::vector<std::string>{".", "..", "Y.TXT"}));
    EXPECT_EQ(currentDirectory(files), "ONE");
    EXPECT_EQ(files.changeDirectory("."), 0);
    std::filesystem::remove_all(tree.path("one"));
    // No search comes between the removal and this question, so asking for the directory must
    // itself notice the loss and fall back to the root.
    EXPECT_EQ(currentDirectory(files), "");
    EXPECT_EQ(files.changeDirectory("C:"), machine::kDosPathNotFound);  // the form stays refused
    EXPECT_EQ(files.changeDirectory("."), 0);
}

TEST(DosTrapped, ADirectoryReadableButNotSearchableStillLeadsBackUp) {
    kvis_test::TempTree tree;
    tree.file("shut/inner.txt", "x");
    tree.directory("shut/deeper");
    // Mode 0644 lets an ordinary user read the names in the directory but not look up the entries
    // behind them. Entering it must still work, and the dot entries must come first; which other
    // names are listed is left open. The exit codes 10 to 13 tell which step failed.
    chmod(tree.path("shut").c_str(), 0644);
    // Root looks into every directory, so the check runs as an ordinary user.
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(10);
            DosFiles asUser{drives({{'C', tree.path()}})};
            if (asUser.changeDirectory("SHUT") != 0) _exit(11);
            const auto names = namesOf(findAll(asUser, "*.*", 0x16));
            if (names.size() < 2 || names[0] != "." || names[1] != "..") _exit(12);
            if (asUser.changeDirectory("..") != 0 || currentDirectory(asUser) != "") _exit(13);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

namespace {

// The host's current directory deeper than the host's longest path (getcwd
// fails there): the default drive C still holds it, with its files, instead
// of an empty drive. The test's own current directory is given back after.
TEST(DosDeepWorkingDirectory, APathLongerThanTheHostTakesStillGivesTheDrive) {
    kvis_test::TempTree tree;
    // A descriptor gives a way back that needs no path, which matters once the current directory
    // is too deep to be named.
    const int back = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(back, 0);
    ASSERT_EQ(chdir(tree.path().c_str()), 0);
    std::size_t depth = tree.path().size();
    // Every step uses a relative name, because the full path would soon be refused as too long. A
    // level adds at least 97 characters, its name and a slash, so with a PATH_MAX of 4096 it takes
    // some 44 levels to get past the limit by 200.
    for (int level = 0; depth <= PATH_MAX + 200; ++level) {
        const std::string name = "level" + std::to_string(level) + std::string(90, 'x');
        ASSERT_EQ(mkdir(name.c_str(), 0755), 0);
        ASSERT_EQ(chdir(name.c_str()), 0);
        depth += name.size() + 1;
    }
    const int note = open("HERE.TXT", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    close(note);
    std::vector<Found> found;
    {
        // Must be built while the process stands in the deep directory, since the default drive
        // takes its current directory from there.
        DosFiles files{Settings{}};
        found = findAll(files, "*.*", 0x10);
    }
    // Returns before the result is judged, so a failed expectation below does not leave the
    // process in the deep directory.
    ASSERT_EQ(fchdir(back), 0);
    close(back);
    const auto names = namesOf(found);
    EXPECT_NE(std::find(names.begin(), names.end(), "HERE.TXT"), names.end());
}

}  // namespace
