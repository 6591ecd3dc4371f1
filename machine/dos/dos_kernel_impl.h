// The kernel's state and the service groups of INT 21h, each in a file of
// its own (dos_int21_*.cpp). A service reads its arguments from the
// caller's registers and answers through `succeed` / `fail`, the one place
// that sets the carry and AX for an error and remembers it for 59h.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "machine/base/clock_kind.h"
#include "machine/dos/dos.h"
#include "machine/dos/dos_error.h"
#include "machine/dos/dos_file_table.h"
#include "machine/dos/dos_files.h"
#include "machine/dos/dos_kernel.h"
#include "machine/dos/dos_memory_blocks.h"
#include "machine/dos/dos_process.h"
#include "machine/pc/bios.h"
#include "machine/pc/input.h"
#include "machine/pc/memory.h"
#include "machine/pc/run_control.h"

namespace machine::dos {

// Conventional memory as this machine lays it out: the vector table, the
// BIOS data, the resident driver's entry below 0A00h, then DOS's arena.
inline constexpr std::uint16_t kFirstArenaControl = 0x0A00;
inline constexpr std::uint16_t kTopOfConventionalMemory = 0xA000;
// The longest ASCIIZ path a service reads (DOS's 128-byte buffers).
inline constexpr std::size_t kMaxPathBytes = 128;

struct DosKernel::Impl {
    Impl(const DosParts& parts, ClockKind clock);

    DosParts parts;
    ClockKind clock;
    Memory& memory;
    DosFiles& files;
    MemoryBlocks blocks;
    FileTable fileTable;

    std::uint16_t currentPsp = 0;
    std::uint16_t dtaSegment = 0, dtaOffset = 0x80;
    // Find-first's state is kept per transfer area: the record DOS fills is
    // mirrored here and copied into the program's memory after each call.
    std::unordered_map<std::uint32_t, std::array<std::uint8_t, 128>> dtaMirrors;
    std::uint16_t lastError = 0;
    std::uint16_t childReturn = 0;  // 4Dh: AL the code, AH how it ended
    bool breakChecking = false;
    bool ended = false;  // the first program has ended: the processor stops
    std::optional<int> exitCode;
    // Characters typed on the console that a handle read has not taken yet.
    std::string consolePending;
    // The scan code an extended key gives on the read after its 0.
    std::optional<std::uint8_t> pendingScan;
    // Days from the machine's date to DOS's: a date set by 2Bh, and the
    // midnights the timer passed since.
    std::int32_t dayOffset = 0;

    // A parent suspended in 4Bh: its registers at the call, its PSP and DTA.
    struct Parent {
        CpuState state;
        std::uint16_t psp;
        std::uint16_t dtaSegment, dtaOffset;
    };
    std::vector<Parent> parents;

    void dispatch(CpuState& s);
    void int20(CpuState& s);

    // ---- answering
    void succeed(CpuState& s) { s.setFlag(kFlagCF, false); }
    void fail(CpuState& s, std::uint16_t code) {
        lastError = code;
        s.setReg16(kEAX, code);
        s.setFlag(kFlagCF, true);
    }
    // Unknown functions: AL = 0, and the carry with AX = 1 as DOS 5 sets them.
    void unknown(CpuState& s) { fail(s, kErrInvalidFunction); }
    // 0 a success (CF clear), else the error.
    void answer(CpuState& s, std::uint16_t code) {
        if (code == 0)
            succeed(s);
        else
            fail(s, code);
    }

    // ---- the caller's memory
    // The ASCIIZ path at `segment`:`offset`; nullopt (and error 3 answered)
    // when it runs past DOS's 128 bytes.
    std::optional<std::string> path(CpuState& s, std::uint16_t segment, std::uint16_t offset);
    // The current process's handle table.
    std::uint16_t handleCount() const;
    std::uint32_t handleSlot(std::uint16_t handle) const;  // linear address, valid handle only
    // The open file behind `handle`, or nullptr.
    FileTable::OpenFile* openFile(std::uint16_t handle, std::uint8_t* number = nullptr);
    // A free handle of the current process pointing at `file`, or nullopt.
    std::optional<std::uint16_t> newHandle(std::uint8_t file);
    void closeAllHandles(std::uint16_t psp);
    void inheritHandles(std::uint16_t parent, std::uint16_t child);

    // ---- the console
    void consoleOut(std::uint8_t c);
    // Waits for a key; Ctrl+Break checking aside, as DOS's 07h does.
    std::uint8_t readKeyWaiting();
    bool keyWaits();
    std::string readLine(std::size_t max, bool echo);

    // ---- the transfer area
    std::uint8_t* dtaMirror();
    void copyDtaOut();

    // ---- processes
    void endProcess(CpuState& s, std::uint8_t code, std::uint8_t how);
};

// The service groups; each answers the functions of its group.
void consoleService(DosKernel::Impl& k, CpuState& s);    // 01h-0Ch
void systemService(DosKernel::Impl& k, CpuState& s);     // drives, vectors, date and time, version
void fileService(DosKernel::Impl& k, CpuState& s);       // handles 3Ch-46h, 57h
void directoryService(DosKernel::Impl& k, CpuState& s);  // 39h-3Bh, 41h, 43h, 47h, 4Eh, 4Fh, 56h, DTA, 36h
void processService(DosKernel::Impl& k, CpuState& s);    // memory, exit, exec, PSP, 59h

}  // namespace machine::dos
