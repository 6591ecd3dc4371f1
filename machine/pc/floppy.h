// The first floppy drive as the BIOS disk service (int 13h) sees it: a
// 1.44 MB diskette drive whose medium is present while the host directory
// that stands for it exists. A sector read answers with the BIOS status and
// the sectors read; the medium holds blank sectors with a boot signature.
#pragma once

#include <cstdint>
#include <string>

namespace machine {

namespace bios {
// int 13h, 02h: the status (0 = success) and the sectors read.
struct DiskResult {
    std::uint8_t status = 0;
    std::uint8_t sectorsRead = 0;
};
}  // namespace bios

class Floppy {
public:
    // `mediumDirectory`: the host directory of the medium; empty for a drive
    // that never holds one.
    explicit Floppy(std::string mediumDirectory) : mediumDirectory_(std::move(mediumDirectory)) {}

    // Drive 0 is this drive; any other drive times out.
    bios::DiskResult readSectors(std::uint8_t drive, std::uint8_t head, std::uint8_t cylinder,
                                 std::uint8_t sector, std::uint8_t count, std::uint8_t* buffer);
    // The next read answers 0x06 (disk changed) and reads nothing, as after a
    // medium was swapped; reads after it work as before.
    void reportDiskChangeOnce() { diskChangePending_ = true; }

private:
    bool mediumPresent() const;
    std::string mediumDirectory_;
    bool diskChangePending_ = false;
};

}  // namespace machine
