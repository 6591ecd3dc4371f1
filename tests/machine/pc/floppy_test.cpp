// The floppy drive's sector read: the BIOS status of each way a read goes.
#include "machine/pc/floppy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/temp_tree.h"

namespace {

// Each test builds a drive over a temporary directory that stands in for the disk, reads sectors
// into a local buffer and checks the BIOS status, the sector count or the bytes. A table of these
// rows covers the limits of the geometry, where sectors count from 1 but heads and cylinders from
// 0; the other tests cover blank contents, a pending disk change and a disk that appears later.
struct ReadCase {
    const char* name;
    std::uint8_t drive, head, cylinder, sector, count;
    bool withMedium;
    std::uint8_t status, sectorsRead;
};

TEST(Floppy, EachReadAnswersItsStatus) {
    const ReadCase cases[] = {
        {"boot sector", 0, 0, 0, 1, 1, true, 0x00, 1},
        {"whole track", 0, 1, 79, 1, 18, true, 0x00, 18},
        {"no medium", 0, 0, 0, 1, 1, false, 0x80, 0},
        {"second drive", 1, 0, 0, 1, 1, true, 0x80, 0},
        {"past the track", 0, 0, 0, 19, 1, true, 0x04, 0},
        {"run past the track", 0, 0, 0, 18, 2, true, 0x04, 0},
        {"sector 0", 0, 0, 0, 0, 1, true, 0x04, 0},
        {"third head", 0, 2, 0, 1, 1, true, 0x04, 0},
        {"past the last cylinder", 0, 0, 80, 1, 1, true, 0x04, 0},
        {"no sectors", 0, 0, 0, 1, 0, true, 0x01, 0},
    };
    kvis_test::TempTree medium;
    for (const ReadCase& c : cases) {
        machine::Floppy floppy{c.withMedium ? medium.path() : std::string()};
        // Must hold the largest successful read in the table: 18 sectors of 512 bytes, 9216 in
        // all.
        std::uint8_t buffer[18 * 512];
        const auto r = floppy.readSectors(c.drive, c.head, c.cylinder, c.sector, c.count, buffer);
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.sectorsRead, c.sectorsRead) << c.name;
    }
}

TEST(Floppy, TheBootSectorIsBlankWithItsSignature) {
    kvis_test::TempTree medium;
    machine::Floppy floppy{medium.path()};
    std::uint8_t sector[512];
    // Filled with a non-zero pattern first, so the zeros checked below can only come from the
    // read.
    for (auto& b : sector) b = 0xEE;
    ASSERT_EQ(floppy.readSectors(0, 0, 0, 1, 1, sector).status, 0);
    EXPECT_EQ(sector[0], 0);
    EXPECT_EQ(sector[509], 0);
    EXPECT_EQ(sector[510], 0x55);
    EXPECT_EQ(sector[511], 0xAA);
}

TEST(Floppy, AChangedDiskIsReportedOnceThenReadsWork) {
    kvis_test::TempTree medium;
    machine::Floppy floppy{medium.path()};
    std::uint8_t sector[512];
    floppy.reportDiskChangeOnce();
    auto r = floppy.readSectors(0, 0, 0, 1, 1, sector);
    EXPECT_EQ(r.status, 0x06);
    EXPECT_EQ(r.sectorsRead, 0);
    // The same request again: the failed read used up the report.
    r = floppy.readSectors(0, 0, 0, 1, 1, sector);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.sectorsRead, 1);
}

TEST(Floppy, TheMediumComesAndGoesWithItsDirectory) {
    kvis_test::TempTree tree;
    machine::Floppy floppy{tree.path("disk")};
    std::uint8_t sector[512];
    EXPECT_EQ(floppy.readSectors(0, 0, 0, 1, 1, sector).status, 0x80);
    // The drive already exists here, so the next read must notice the new directory without a new
    // Floppy.
    tree.directory("disk");
    EXPECT_EQ(floppy.readSectors(0, 0, 0, 1, 1, sector).status, 0);
}

}  // namespace
