// The machine's code in memory: a trap stub at every resident entry point
// and in the ROM for every served vector, and those vectors pointed at them.
#include "machine/run/rom.h"

#include <gtest/gtest.h>

#include "support/in_process.h"

namespace {

using namespace machine;

void noService(void*, Registers&) {}

// A vector is four bytes, offset first and segment second, so the 32-bit value has the segment in
// its upper half. Vector 64h, for example, is read from address 190h.
std::uint32_t vectorOf(Memory& memory, std::uint8_t vector) {
    return memory.read32Linear(static_cast<std::uint32_t>(vector) * 4);
}

// A stub begins with the bytes FE 38, followed by the callback number as a little-endian word,
// four bytes in all.
void expectStub(Memory& memory, std::uint16_t segment, std::uint16_t offset, std::uint16_t number) {
    EXPECT_EQ(memory.read8(segment, offset), 0xFE);
    EXPECT_EQ(memory.read8(segment, static_cast<std::uint16_t>(offset + 1)), 0x38);
    EXPECT_EQ(memory.read16(segment, static_cast<std::uint16_t>(offset + 2)), number);
}

TEST(Rom, EveryServedVectorLeadsToItsOwnStub) {
    Machine& m = testing_support::bootHeadless();
    installRom(m.runParts());
    for (const std::uint8_t vector : kServedVectors) {
        SCOPED_TRACE(static_cast<int>(vector));
        EXPECT_EQ(vectorOf(m.memory(), vector),
                  (static_cast<std::uint32_t>(kRomSegment) << 16) | romOffset(vector));
        expectStub(m.memory(), kRomSegment, romOffset(vector),
                   static_cast<std::uint16_t>(kServiceCallbacks + vector));
        // The timer's stub has a two-byte INT 1Ch between the trap and the IRET, which moves its
        // IRET from offset 4 to offset 6.
        const std::uint8_t last = vector == 0x08 ? 6 : 4;
        EXPECT_EQ(m.memory().read8(kRomSegment, static_cast<std::uint16_t>(romOffset(vector) + last)), 0xCF)
            << "the stub returns with IRET";
    }
    EXPECT_EQ(m.memory().read8(kRomSegment, romOffset(0x08) + 4), 0xCD);
    EXPECT_EQ(m.memory().read8(kRomSegment, romOffset(0x08) + 5), 0x1C) << "the timer raises the user tick";
}

TEST(Rom, ResidentEntryPointsGetStubsOfTheirNumberAndKeepTheirVectors) {
    Machine& m = testing_support::bootHeadless();  // the driver: entry point 0, vector 64h
    m.registerEntryPoint(0x0900, 0x0020, noService, nullptr);
    // The vector is read before installRom so that the comparison below shows it was not
    // redirected to the ROM.
    const std::uint32_t driverVector = vectorOf(m.memory(), kDriverVector);
    installRom(m.runParts());
    ASSERT_EQ(m.entryPointCount(), 2u);
    for (std::size_t n = 0; n < m.entryPointCount(); ++n) {
        const auto at = m.entryPointAddress(n);
        expectStub(m.memory(), at.segment, at.offset, static_cast<std::uint16_t>(n));
    }
    EXPECT_TRUE(m.entryPointAddress(0).servesDriverRequests);
    EXPECT_FALSE(m.entryPointAddress(1).servesDriverRequests);
    EXPECT_EQ(vectorOf(m.memory(), kDriverVector), driverVector);
    // Two empty vectors would also compare equal, so the driver's vector must be set for that
    // comparison to mean anything.
    EXPECT_NE(driverVector, 0u);
}

}  // namespace
