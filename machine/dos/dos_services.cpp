// The DOS file services as the programs call them: each forwards to the
// machine's drives (dos_files.h).
#include "machine/dos/dos.h"
#include "machine/dos/dos_files.h"

namespace machine {

// The drive number goes on as given; no range check is made at this level.
void Dos::selectDisk(std::uint8_t drive) {
    parts_.files.selectDisk(drive);
}
std::uint8_t Dos::currentDisk() const {
    return parts_.files.currentDisk();
}
// Hands on the pointer itself; the area is not copied here.
void Dos::setDiskTransferArea(std::uint8_t* area) {
    parts_.files.setDiskTransferArea(area);
}
std::uint16_t Dos::findFirst(const char* pattern, std::uint16_t attributes) {
    return parts_.files.findFirst(pattern, attributes);
}
// Takes no search handle, so the search to continue is whatever the files object holds from
// before.
std::uint16_t Dos::findNext() {
    return parts_.files.findNext();
}
std::uint16_t Dos::getFileAttributes(const char* name, bool& error) {
    return parts_.files.getFileAttributes(name, error);
}
std::uint16_t Dos::getCurrentDirectory(std::uint8_t drive, char* buffer) const {
    return parts_.files.getCurrentDirectory(drive, buffer);
}
std::uint16_t Dos::changeDirectory(const char* path) {
    return parts_.files.changeDirectory(path);
}
// The bytes come back in the Result, not through a caller's buffer as in getCurrentDirectory.
Result<std::vector<std::uint8_t>> Dos::readFile(const char* dosPath, std::size_t maxBytes) {
    return parts_.files.readFile(dosPath, maxBytes);
}

}  // namespace machine
