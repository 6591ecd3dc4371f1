// DOS (int 21h) of one machine as the programs call it: the process's own
// services (vectors, memory, console output, input status, termination) and
// the drive and file services over host directories (see dos_files.h), as
// typed calls. It acts on the parts it is built with and on nothing else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/base/result.h"

namespace machine {

class Memory;
class Video;
class Input;
class Terminal;
class Bios;
class DosFiles;
class RunControl;
struct DosProcess;

namespace dos {
struct FarPointer {
    std::uint16_t segment = 0;
    std::uint16_t offset = 0;
};
// The running program's layout in memory, in paragraphs.
struct ProgramImage {
    std::uint16_t pspSegment;       // start of the program's block
    std::uint16_t codeSegment;      // pspSegment + 16
    std::uint16_t stackEnd;         // first paragraph above the top of the stack
    std::uint16_t dataSegment;      // the program's data segment
    std::uint16_t blockParagraphs;  // current size of the block
};
}  // namespace dos

// The parts DOS acts on.
struct DosParts {
    Memory& memory;
    Video& video;
    Input& input;
    Terminal& terminal;
    Bios& bios;
    DosFiles& files;
    DosProcess& process;
    RunControl& run;
};

class Dos {
public:
    explicit Dos(const DosParts& parts) : parts_(parts) {}

    dos::FarPointer getInterruptVector(std::uint8_t vector) const;          // 35h
    void setInterruptVector(std::uint8_t vector, dos::FarPointer address);  // 25h
    // 4Ah: resize the block that starts at `segment` + 1 paragraph (its PSP
    // segment is `segment`). False when the block cannot grow that far.
    bool resizeMemoryBlock(std::uint16_t pspSegment, std::uint16_t paragraphs);
    dos::ProgramImage programImage() const;
    void displayString(const char* dollarEnded);         // 09h: text up to '$'
    bool inputStatus();                                  // 0Bh: true when a character waits
    [[noreturn]] void terminate(std::uint8_t exitCode);  // 4Ch

    // Drives and files, over host directories (see DosFiles).
    void selectDisk(std::uint8_t drive);           // 0Eh, 0 = A
    std::uint8_t currentDisk() const;              // 19h
    void setDiskTransferArea(std::uint8_t* area);  // 1Ah, 43 bytes
    // 4Eh / 4Fh: fill the transfer area; 0 on success, else the DOS error code.
    std::uint16_t findFirst(const char* pattern, std::uint16_t attributes);
    std::uint16_t findNext();
    // 4300h: the attribute word, or the DOS error code when `error` is set.
    std::uint16_t getFileAttributes(const char* name, bool& error);
    // 47h: `buffer` gets 64 bytes at most; 0 = current drive, 1 = A. 0 on success.
    std::uint16_t getCurrentDirectory(std::uint8_t drive, char* buffer) const;
    std::uint16_t changeDirectory(const char* path);  // 3Bh, 0 on success

    // For the driver: read a whole file named by a DOS path, at most `maxBytes`.
    // On failure, the reason is for the one diagnostic line.
    Result<std::vector<std::uint8_t>> readFile(const char* dosPath, std::size_t maxBytes);

private:
    DosParts parts_;
};

}  // namespace machine
