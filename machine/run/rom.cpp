/*
 * Fills memory with short pieces of code that trap into the machine and then return to the caller.
 * installRom first puts a stub at each resident entry point, then one in the ROM for each served
 * vector, and aims the interrupt table at the latter.
 */
#include "machine/run/rom.h"

#include "machine/pc/cpu.h"

namespace machine {

namespace {
constexpr std::uint8_t kIret = 0xCF;
constexpr std::uint8_t kIntImmediate = 0xCD;
constexpr std::uint8_t kTimerVector = 0x08;
constexpr std::uint8_t kUserTickVector = 0x1C;
}  // namespace

void writeTrapStub(Memory& memory, std::uint16_t segment, std::uint16_t offset, std::uint16_t number) {
    // The number goes low byte first, as the processor reads words: callback 0x0121 (INT 21h)
    // becomes FE 38 21 01 CF.
    const std::uint8_t stub[] = {Cpu::kTrapByte0, Cpu::kTrapByte1, static_cast<std::uint8_t>(number & 0xFF),
                                 static_cast<std::uint8_t>(number >> 8), kIret};
    for (std::uint16_t i = 0; i < sizeof stub; ++i)
        memory.write8(segment, static_cast<std::uint16_t>(offset + i), stub[i]);
}

void installRom(const RunParts& parts) {
    Memory& memory = parts.memory;
    for (std::size_t n = 0; n < parts.entryPoints.entryPointCount(); ++n) {
        const auto at = parts.entryPoints.entryPointAddress(n);
        writeTrapStub(memory, at.segment, at.offset, static_cast<std::uint16_t>(n));
    }
    for (const std::uint8_t vector : kServedVectors) {
        const std::uint16_t offset = romOffset(vector);
        writeTrapStub(memory, kRomSegment, offset, static_cast<std::uint16_t>(kServiceCallbacks + vector));
        // The stub's IRET at offset + 4 is overwritten here. The longer code takes 7 bytes, 0140
        // to 0146, and still ends before the stub of vector 9 at 0148.
        if (vector == kTimerVector) {
            // After the count, the user's tick: INT 1Ch, then IRET.
            memory.write8(kRomSegment, static_cast<std::uint16_t>(offset + 4), kIntImmediate);
            memory.write8(kRomSegment, static_cast<std::uint16_t>(offset + 5), kUserTickVector);
            memory.write8(kRomSegment, static_cast<std::uint16_t>(offset + 6), kIret);
        }
        // A table entry is four bytes, offset before segment: vector 21h has its offset 0208 at
        // 0084 and F000 at 0086.
        memory.write16(0, static_cast<std::uint16_t>(vector * 4), offset);
        memory.write16(0, static_cast<std::uint16_t>(vector * 4 + 2), kRomSegment);
    }
}

}  // namespace machine
