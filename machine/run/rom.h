// The machine's own code in memory: the trap stubs that lead from a vector
// (or a far call, or a jump) into the machine's services, and where they are.
//
// A stub is `FE 38 nn nn` (the processor's trap: callback nnnn on the
// register state) followed by IRET. Resident code's entry points get a stub
// at their own address (callback number = the entry point's number); the
// BIOS and DOS services and the default handlers get theirs in the ROM at
// F000, callback number kServiceCallbacks + the vector. The timer's default
// handler counts the tick and then raises INT 1Ch, as the BIOS's does.
#pragma once

#include <cstdint>

#include "machine/run/run_parts.h"

namespace machine {

inline constexpr std::uint16_t kRomSegment = 0xF000;
inline constexpr std::uint16_t kServiceCallbacks = 0x100;

// The vectors that the machine serves itself, with their callback numbers
// kServiceCallbacks + vector: the processor's exceptions 0-7, the timer
// (08h), the keyboard (09h), the other hardware interrupts (0Bh-0Fh), video
// (10h), equipment (11h), memory size (12h), disk (13h), serial ports (14h),
// system services (15h), keyboard (16h), printer (17h), time (1Ah),
// Ctrl+Break (1Bh), the user tick (1Ch), DOS (20h, 21h) and the mouse (33h).
inline constexpr std::uint8_t kServedVectors[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09,
                                                  0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13, 0x14,
                                                  0x15, 0x16, 0x17, 0x1A, 0x1B, 0x1C, 0x20, 0x21, 0x33};

// Where the stub for `vector` lies in the ROM.
inline constexpr std::uint16_t romOffset(std::uint8_t vector) {
    return static_cast<std::uint16_t>(0x0100 + vector * 8);
}

// Writes a stub for callback `number` at `segment`:`offset`.
void writeTrapStub(Memory& memory, std::uint16_t segment, std::uint16_t offset, std::uint16_t number);

// Writes every stub (resident entry points and the ROM) and points each
// served vector at its ROM stub. Vectors that resident code already set (the
// driver's 64h) are left as they are.
void installRom(const RunParts& parts);

}  // namespace machine
