/*
 * Keeps the open files of all processes in a fixed array of slots, where a slot's index is the
 * number that handles store and its reference count decides when the slot is emptied.
 */
#include "machine/dos/dos_file_table.h"

namespace machine::dos {

FileTable::FileTable() {
    const Kind devices[] = {Kind::Console, Kind::Aux, Kind::Printer};
    const char* names[] = {"CON", "AUX", "PRN"};
    for (std::uint8_t i = 0; i < kFirstFile; ++i) {
        OpenFile device;
        device.kind = devices[i];
        device.dosName = names[i];
        device.references = 1;  // held by DOS itself: never closed
        files_[i] = std::move(device);
    }
}

std::optional<std::uint8_t> FileTable::add(OpenFile file) {
    for (std::size_t i = kFirstFile; i < kSize; ++i) {
        if (files_[i]) continue;
        file.references = 1;
        files_[i] = std::move(file);
        return static_cast<std::uint8_t>(i);
    }
    return std::nullopt;
}

FileTable::OpenFile* FileTable::get(std::uint8_t number) {
    if (number >= kSize || !files_[number]) return nullptr;
    return &*files_[number];
}

void FileTable::addReference(std::uint8_t number) {
    if (OpenFile* file = get(number)) ++file->references;
}

void FileTable::release(std::uint8_t number) {
    OpenFile* file = get(number);
    if (file == nullptr || number < kFirstFile) return;
    // Emptying the slot destroys its OpenFile together with the HostFd inside; with two references
    // the first release only counts down to 1.
    if (--file->references <= 0) files_[number].reset();
}

}  // namespace machine::dos
