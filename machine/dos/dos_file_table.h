// DOS's table of open files, which the handles of every process point into.
//
// A process's handles are the 20 bytes of its PSP's handle table (each the
// number of an open file here, FFh for a free handle), so that a child
// inherits its parent's handles and a duplicated handle shares the file and
// its position. The first entries are the standard devices: the console
// (handles 0, 1 and 2), AUX (3) and PRN (4); they never close. An open file
// is closed on the host when the last handle to it goes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "machine/dos/dos_beneath.h"

namespace machine::dos {

class FileTable {
public:
    static constexpr std::size_t kSize = 40;
    static constexpr std::uint8_t kConsole = 0;
    static constexpr std::uint8_t kAux = 1;
    static constexpr std::uint8_t kPrinter = 2;
    static constexpr std::uint8_t kFirstFile = 3;
    static constexpr std::uint8_t kNoFile = 0xFF;

    enum class Kind : std::uint8_t { Console, Aux, Printer, Null, File };
    struct OpenFile {
        Kind kind = Kind::File;
        HostFd fd;
        std::uint8_t access = 2;  // 0 read, 1 write, 2 both
        std::uint8_t drive = 0;
        std::string dosName;
        int references = 0;
    };

    FileTable();
    // The number of a new entry holding `file`, with one reference; nullopt
    // when the table is full.
    std::optional<std::uint8_t> add(OpenFile file);
    OpenFile* get(std::uint8_t number);
    void addReference(std::uint8_t number);
    // Drops one reference; the host file closes with the last.
    void release(std::uint8_t number);

private:
    std::array<std::optional<OpenFile>, kSize> files_;
};

}  // namespace machine::dos
