// The drive scan, the drive list and the floppy test.
#include "client/kvis_client.h"
#include "demos/listing/listing.h"
#include "machine/machine.h"
#include "shell/console.h"

namespace listing {

namespace {
constexpr std::uint8_t kDriveC = 2;
constexpr std::uint8_t kDriveZ = 25;
// Receives the floppy test's sector; never looked at.
std::uint8_t sectorBuffer[512];
}  // namespace

StringList driveList(kDriveSlots, kSlotSize);
std::int16_t driveCount = 1;
std::string driveListText;

std::string currentDriveLetter() {
    return std::string(1, static_cast<char>('A' + kvis::kvMachine().dos().currentDisk()));
}

std::int16_t scanDrives() {
    const std::uint8_t before = kvis::kvMachine().dos().currentDisk();
    driveList.store(1, "A:");
    std::int16_t count = 1;
    // Drive B is never tried; the scan ends at the first drive DOS refuses.
    for (std::uint8_t candidate = kDriveC; candidate <= kDriveZ; ++candidate) {
        kvis::kvMachine().dos().selectDisk(candidate);
        std::string letter = currentDriveLetter();
        if (letter[0] != 'A' + candidate) break;
        ++count;
        driveList.store(count, letter + ":");
    }
    kvis::kvMachine().dos().selectDisk(before);
    driveCount = count;
    return count;
}

void loadDriveList() {
    driveCount = scanDrives();
    for (int slot = driveCount + 1; slot <= kDriveSlots; ++slot) driveList.store(slot, kBlankEntry);
    driveListText.clear();
    for (int slot = 1; slot <= kDriveSlots; ++slot) {
        driveListText += driveList.text(slot);
        driveListText += ',';
    }
}

namespace {
std::int16_t readFloppyBootSector() {
    machine::bios::DiskResult r = kvis::kvMachine().bios().readSectors(0, 0, 0, 1, 1, sectorBuffer);
    if (r.status == 0) return 0;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(r.status << 8 | r.sectorsRead));
}
}  // namespace

std::int16_t floppyStatus() {
    std::int16_t result = readFloppyBootSector();
    // 0x01 to 0x7F (disk changed, for one) may clear up; 0x80 and above
    // (the empty drive's time-out) will not.
    if (result > 0) {
        shell::waitTicks(18, 1);
        result = readFloppyBootSector();
    }
    return result;
}

}  // namespace listing
