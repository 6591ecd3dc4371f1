// The floppy drive's sector read.
#include "machine/pc/floppy.h"

#include <sys/stat.h>

#include <cstddef>
#include <cstring>

namespace machine {

bool Floppy::mediumPresent() const {
    struct stat st {};
    return !mediumDirectory_.empty() && stat(mediumDirectory_.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bios::DiskResult Floppy::readSectors(std::uint8_t drive, std::uint8_t head, std::uint8_t cylinder,
                                     std::uint8_t sector, std::uint8_t count, std::uint8_t* buffer) {
    constexpr std::uint8_t kTimeOut = 0x80, kBadCommand = 0x01, kSectorNotFound = 0x04, kDiskChanged = 0x06;
    // A 1.44 MB diskette: 80 cylinders, 2 heads, 18 sectors a track.
    constexpr std::uint8_t kCylinders = 80, kHeads = 2, kSectorsPerTrack = 18;
    constexpr std::size_t kSectorBytes = 512;
    if (drive != 0) return {kTimeOut, 0};
    // Checked before the medium and the arguments, so the change is reported once even for an
    // empty drive; a request for another drive leaves it pending.
    if (diskChangePending_) {
        diskChangePending_ = false;
        return {kDiskChanged, 0};
    }
    if (!mediumPresent()) return {kTimeOut, 0};
    if (buffer == nullptr || count == 0) return {kBadCommand, 0};
    // Sectors count from 1 and a read must end on its own track: sector 17 with count 2 ends at 18
    // and passes, count 3 is refused.
    if (cylinder >= kCylinders || head >= kHeads || sector == 0 || sector + count - 1 > kSectorsPerTrack)
        return {kSectorNotFound, 0};
    std::memset(buffer, 0, kSectorBytes * count);
    // count is at least 1 here, so bytes 510 and 511 lie within the sectors just cleared.
    if (cylinder == 0 && head == 0 && sector == 1) {
        buffer[510] = 0x55;  // the boot sector's signature
        buffer[511] = 0xAA;
    }
    return {0, count};
}

}  // namespace machine
