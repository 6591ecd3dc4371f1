// The listing routines on a headless machine whose drives are test trees:
// directory listings and the file list, page texts, the drive scan, the
// floppy test and text removal.
#include "demos/listing/listing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/dos/dos_files.h"
#include "support/in_process.h"
#include "support/temp_tree.h"

namespace {

using kvis_test::TempTree;
using listing::fileCount;
using listing::fileList;

// Boots on the shared headless settings with only the drive table replaced. Tests reach the
// machine through the returned reference or through kvis::kvMachine(), so this has to run before
// either is used.
machine::Machine& bootWithDrives(std::vector<machine::DriveMapping> drives) {
    machine::Settings s = testing_support::headlessSettings();
    s.drives = std::move(drives);
    return testing_support::bootHeadless(s, false);
}

// Both ends are inclusive and slots count from 1. Asking for one slot past the count also shows
// what an unused slot reads as.
std::vector<std::string> fileSlots(int first, int last) {
    std::vector<std::string> texts;
    for (int k = first; k <= last; ++k) texts.push_back(fileList.text(k));
    return texts;
}

std::string repeat(const std::string& item, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += item;
    return text;
}

// Gives each test its own directory tree, mapped as drive C of a newly booted machine. Seven
// entries are made in the root, but the listing leaves out .hidden, so tests expect six.
class FileListTest : public ::testing::Test {
protected:
    void SetUp() override {
        tree.file("readme.txt");
        tree.file(".hidden");
        tree.file("café.txt");
        tree.file("zeta.txt");
        tree.directory("Games/inner");
        // A full 8.3 name is 12 characters long, so with its brackets it takes 14, the longest
        // marked entry there can be.
        tree.directory("TWELVECH.ARS");
        tree.file("icons/arrow.ico");
        tree.file("icons/b.bmp");
        tree.directory("icons/sub.ico");
        bootWithDrives({{'C', tree.path()}});
    }
    TempTree tree;
};

TEST_F(FileListTest, RootEntriesInDosOrderWithDirectoriesMarked) {
    listing::loadFileList();
    EXPECT_EQ(fileCount, 6);
    // The code-page name is listed, and so are the entries after it.
    EXPECT_EQ(fileSlots(1, 7), (std::vector<std::string>{"CAF\x90~1.TXT", "[GAMES]", "[ICONS]", "README.TXT",
                                                         "[TWELVECH.ARS]", "ZETA.TXT", "   "}));
    EXPECT_EQ(fileList.text(500), "   ");
    // A page text always covers 15 slots, each ended by a comma: here 6 names and 9 blanks of
    // three spaces.
    EXPECT_EQ(listing::pageText(1),
              "CAF\x90~1.TXT,[GAMES],[ICONS],README.TXT,[TWELVECH.ARS],ZETA.TXT," + repeat("   ,", 9));
}

TEST_F(FileListTest, SubdirectoryListsDotEntriesFirst) {
    ASSERT_EQ(kvis::kvMachine().dos().changeDirectory("GAMES"), 0);
    listing::loadFileList();
    EXPECT_EQ(fileCount, 3);
    EXPECT_EQ(fileSlots(1, 4), (std::vector<std::string>{"[.]", "[..]", "[INNER]", "   "}));
}

TEST_F(FileListTest, GalleryListingWithoutDirectoriesOrBrackets) {
    listing::StringList icons(25, 15);
    icons.store(3, "old");
    // Attribute 0 keeps the directory sub.ico out although it fits the pattern, and b.bmp fails
    // the pattern, which leaves one name.
    EXPECT_EQ(listing::listDirectory(icons, "icons\\*.ico", 25, 0, listing::MarkDirectories::No), 1);
    EXPECT_EQ(icons.text(1), "ARROW.ICO");
    EXPECT_EQ(icons.text(3), "old");  // slots past the count are not touched
    EXPECT_EQ(listing::listDirectory(icons, "nowhere\\*.ico", 25, 0, listing::MarkDirectories::No), 0);
    EXPECT_EQ(icons.text(1), "ARROW.ICO");
}

TEST(GalleryList, ListTextEndsEveryNameWithACommaAndStopsAtItsCapacity) {
    listing::StringList names(25, 40);
    names.store(1, "A.ICO");
    names.store(2, "B.ICO");
    names.store(3, "C.ICO");
    EXPECT_EQ(listing::listText(names, 3, 1000), "A.ICO,B.ICO,C.ICO,");
    EXPECT_EQ(listing::listText(names, 0, 1000), "");
    // The capacity counts characters and may cut inside a name: "A.ICO," takes 6 of the 8, leaving
    // room for "B.".
    EXPECT_EQ(listing::listText(names, 3, 8), "A.ICO,B.");
    EXPECT_EQ(listing::trimmedRight("ARROW.ICO \t\x01"), "ARROW.ICO");
    EXPECT_EQ(listing::trimmedRight("   "), "");
}

TEST_F(FileListTest, LimitStopsTheListing) {
    listing::StringList two(2, 15);
    // 0x10 is the DOS directory attribute, which lets [GAMES] in as the second entry. The limit
    // equals the number of slots in the list.
    EXPECT_EQ(listing::listDirectory(two, "*.*", 2, 0x10, listing::MarkDirectories::Yes), 2);
    EXPECT_EQ(two.text(2), "[GAMES]");
}

TEST(FileList, EmptyRootGivesBlankPages) {
    TempTree tree;
    bootWithDrives({{'C', tree.path()}});
    // loadFileList must blank slots left from an earlier listing, whereas listDirectory leaves
    // those past its count alone.
    fileList.store(1, "stale");
    listing::loadFileList();
    EXPECT_EQ(fileCount, 0);
    EXPECT_EQ(fileList.text(1), "   ");
    EXPECT_EQ(listing::pageText(1), repeat("   ,", 15));
    // Slot 486 starts the last full page, 486 to 500.
    EXPECT_EQ(listing::pageText(486), repeat("   ,", 15));
}

TEST(FileList, SixHundredEntriesKeepTheFirstFiveHundred) {
    TempTree tree;
    for (int i = 1; i <= 600; ++i) {
        char name[16];
        // Zero padding makes name order equal to number order, so slot k must hold file number k.
        std::snprintf(name, sizeof name, "F%04d.TXT", i);
        tree.file(name);
    }
    bootWithDrives({{'C', tree.path()}});
    listing::loadFileList();
    EXPECT_EQ(fileCount, 500);
    EXPECT_EQ(fileList.text(500), "F0500.TXT");
    EXPECT_EQ(listing::pageText(486).substr(0, 10), "F0486.TXT,");
    EXPECT_EQ(listing::pageText(486).size(), 15u * 10u);
}

// A: is listed without being mapped, and the absent B: does not end the scan. The missing E: does,
// so F: is never reached. The text is filled up to 25 entries: 3 drives and 22 blanks.
TEST(DriveList, ScanStopsAtTheFirstGapAndRestoresTheDrive) {
    TempTree c, d, f;
    bootWithDrives({{'C', c.path()}, {'D', d.path()}, {'F', f.path()}});
    // DOS numbers drives from A as 0, so 3 selects D, which must still be current after the scan.
    kvis::kvMachine().dos().selectDisk(3);
    listing::loadDriveList();
    EXPECT_EQ(listing::driveCount, 3);
    EXPECT_EQ(listing::driveListText, "A:,C:,D:," + repeat("   ,", 22));
    EXPECT_EQ(listing::currentDriveLetter(), "D");
}

TEST(DriveList, FourDrives) {
    TempTree c, d, e;
    bootWithDrives({{'E', e.path()}, {'C', c.path()}, {'D', d.path()}});
    listing::loadDriveList();
    EXPECT_EQ(listing::driveCount, 4);
    EXPECT_EQ(listing::driveListText, "A:,C:,D:,E:," + repeat("   ,", 21));
    EXPECT_EQ(listing::currentDriveLetter(), "C");
}

TEST(DriveList, EveryLetterUpToZ) {
    std::vector<TempTree> trees(24);
    std::vector<machine::DriveMapping> drives;
    for (int i = 0; i < 24; ++i)
        drives.push_back({static_cast<char>('C' + i), trees[static_cast<std::size_t>(i)].path()});
    bootWithDrives(drives);
    listing::loadDriveList();
    // A: and the 24 letters from C: to Z: make 25, which fills every entry of the drive list.
    EXPECT_EQ(listing::driveCount, 25);
    EXPECT_EQ(listing::driveList.text(25), "Z:");
}

TEST(Floppy, EmptyDriveAnswersTimeOutAfterOneRead) {
    TempTree c;
    machine::Machine& pc = bootWithDrives({{'C', c.path()}});
    std::uint32_t before = kvis::kvMachine().bios().ticks();
    std::int16_t status = listing::floppyStatus();
    // The high byte 0x80 is the BIOS time-out status. The cast is needed because the literal
    // 0x8000 is a positive int, while the status is a negative 16-bit value.
    EXPECT_EQ(status, static_cast<std::int16_t>(0x8000));
    // The BIOS clock ticks about 18.2 times a second, so fewer than 18 ticks means that no
    // one-second wait took place.
    EXPECT_LT(kvis::kvMachine().bios().ticks() - before, 18u) << "no wait, no second read";
    (void)pc;
}

TEST(Floppy, DiskChangedOnceIsReadAgainASecondLater) {
    TempTree a, c;
    machine::Machine& pc = bootWithDrives({{'A', a.path()}, {'C', c.path()}});
    EXPECT_EQ(listing::floppyStatus(), 0);
    pc.floppy().reportDiskChangeOnce();
    std::uint32_t before = kvis::kvMachine().bios().ticks();
    EXPECT_EQ(listing::floppyStatus(), 0);
    EXPECT_GE(kvis::kvMachine().bios().ticks() - before, 18u);
}

// The first read reports the changed disk and uses up that report. The retry then finds the drive
// empty, and its time-out is the status returned.
TEST(Floppy, ChangedThenEmptyGivesTheSecondReadsFailure) {
    TempTree c;
    machine::Machine& pc = bootWithDrives({{'C', c.path()}});
    pc.floppy().reportDiskChangeOnce();
    EXPECT_EQ(listing::floppyStatus(), static_cast<std::int16_t>(0x8000));
}

// Removal repeats until the part no longer occurs: "aabb" loses "ab" from its middle, and the "ab"
// that closes up is removed too. Matching is case-sensitive, and an empty part leaves the text as
// it is.
TEST(RemoveAll, Table) {
    struct Case {
        const char* text;
        const char* part;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"[DOS]", "[", "DOS]"}, {"DOS]", "]", "DOS"}, {"C:", ":", "C"},
        {"aabb", "ab", ""},     {"abc", "", "abc"},   {"abc", "x", "abc"},
        {"ABC", "b", "ABC"},    {"", "a", ""},        {"[..]", "[", "..]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(listing::removeAll(c.text, c.part), c.expected)
            << "removeAll(" << c.text << ", " << c.part << ")";
}

// Slots run from 1 to 3. Stores to 0 and 4 are dropped, and reading them gives an empty text.
// Width 5 keeps 4 characters, so "longer than four" becomes "long".
TEST(StringList, OutOfRangeSlotsAndLongTextsAreSafe) {
    listing::StringList list(3, 5);
    list.store(0, "zero");
    list.store(4, "four");
    list.store(2, "longer than four");
    EXPECT_EQ(list.text(0), "");
    EXPECT_EQ(list.text(4), "");
    EXPECT_EQ(list.text(2), "long");
    EXPECT_EQ(list.text(1), "");
}

}  // namespace
