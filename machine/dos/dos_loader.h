// The program loader: a .COM or MZ .EXE image, its PSP and its environment
// block placed in the memory arena, as DOS's load-and-execute does.
//
// A .COM program gets the largest free block; its PSP starts the block, its
// image follows at 100h, and CS = DS = ES = SS = the PSP with IP 100h and
// SP FFFEh (below the top of the block when it is smaller than 64 KiB) over a
// pushed 0 word, so that a RET leads to the INT 20h at PSP:0000.
// An .EXE program gets its load module after the PSP, relocated by the
// header's table, and a block between the module plus its minimum and
// maximum allocation (as large as free memory allows); SS:SP and CS:IP come
// from the header, DS = ES = the PSP.
// The environment block (before the program's block) holds the variables,
// an empty string, the word 1 and the program's own full DOS path.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "machine/base/result.h"
#include "machine/dos/dos_kernel.h"
#include "machine/dos/dos_memory_blocks.h"

namespace machine::dos {

struct LoadedProgram {
    std::uint16_t psp = 0;
    std::uint16_t environment = 0;
    std::uint16_t cs = 0, ip = 0, ss = 0, sp = 0;
    std::uint16_t ax = 0;  // AL, AH: FFh where the first, second FCB names an invalid drive
};

struct LoadContext {
    std::uint16_t parentPsp = 0;
    // The environment's variables ("NAME=value"), in order.
    std::vector<std::string> variables;
    // Whether a drive number (1 = A) exists, for the FCBs' drive bytes.
    std::function<bool(std::uint8_t drive)> driveExists;
    // Where the program returns when it ends (the PSP's INT 22h address).
    std::uint16_t returnSegment = 0, returnOffset = 0;
};

// The PSP's fields the kernel reads.
inline constexpr std::uint16_t kPspTopOfMemory = 0x02;
inline constexpr std::uint16_t kPspTerminateAddress = 0x0A;
inline constexpr std::uint16_t kPspParent = 0x16;
inline constexpr std::uint16_t kPspHandles = 0x18;
inline constexpr std::uint16_t kPspEnvironment = 0x2C;
inline constexpr std::uint16_t kPspStack = 0x2E;
inline constexpr std::uint16_t kPspHandleCount = 0x32;
inline constexpr std::uint16_t kPspHandlePointer = 0x34;
inline constexpr std::uint16_t kPspFcb1 = 0x5C;
inline constexpr std::uint16_t kPspFcb2 = 0x6C;
inline constexpr std::uint16_t kPspTail = 0x80;
inline constexpr std::uint8_t kPspHandleSlots = 20;

// Loads `request` into free memory. Fails with the one-line reason when the
// file is no program DOS could load; memory is then as it was.
Result<LoadedProgram> loadProgram(Memory& memory, MemoryBlocks& blocks, const LoadRequest& request,
                                  const LoadContext& context);

// 4B03h: the image (for an .EXE its load module, relocated by `relocation`)
// at `segment`:0000.
Result<void> loadOverlay(Memory& memory, const std::vector<std::uint8_t>& image, std::uint16_t segment,
                         std::uint16_t relocation);

// Builds a PSP at `psp` for a block ending at `top` (the pieces 26h, the
// loader and 55h share); the handle table is filled by the caller.
void writePsp(Memory& memory, std::uint16_t psp, std::uint16_t top, std::uint16_t parent,
              std::uint16_t environment, const std::string& commandTail);

// The variables of the environment block at `segment` (ending at an empty
// string, within 32 KiB).
std::vector<std::string> readEnvironment(const Memory& memory, std::uint16_t segment);

}  // namespace machine::dos
