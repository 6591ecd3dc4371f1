// The DOS file services and the BIOS disk read as the programs call them:
// each forwards to the machine's drives (dos_files.h).
#include "machine/dos/dos_files.h"
#include "machine/machine.h"

namespace machine {

namespace dos {
void selectDisk(std::uint8_t drive) {
    pc().files().selectDisk(drive);
}
std::uint8_t currentDisk() {
    return pc().files().currentDisk();
}
void setDiskTransferArea(std::uint8_t* area) {
    pc().files().setDiskTransferArea(area);
}
std::uint16_t findFirst(const char* pattern, std::uint16_t attributes) {
    return pc().files().findFirst(pattern, attributes);
}
std::uint16_t findNext() {
    return pc().files().findNext();
}
std::uint16_t getFileAttributes(const char* name, bool& error) {
    return pc().files().getFileAttributes(name, error);
}
std::uint16_t getCurrentDirectory(std::uint8_t drive, char* buffer) {
    return pc().files().getCurrentDirectory(drive, buffer);
}
std::uint16_t changeDirectory(const char* path) {
    return pc().files().changeDirectory(path);
}
Result<std::vector<std::uint8_t>> readFile(const char* dosPath, std::size_t maxBytes) {
    return pc().files().readFile(dosPath, maxBytes);
}
}  // namespace dos

namespace bios {
DiskResult readSectors(std::uint8_t drive, std::uint8_t head, std::uint8_t cylinder, std::uint8_t sector,
                       std::uint8_t count, std::uint8_t* buffer) {
    return pc().files().readSectors(drive, head, cylinder, sector, count, buffer);
}
}  // namespace bios

}  // namespace machine
