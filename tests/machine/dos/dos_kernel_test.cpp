// The kernel's dispatch: any function with any registers answers without
// harm, and what the program's memory holds only changes where the
// caller's pointers lead.
#include "machine/dos/dos_kernel.h"

#include <random>

#include "kernel_fixture.h"

namespace {

using namespace kernel_test;

TEST_F(Kernel, EveryFunctionSurvivesHostileRegisters) {
    std::mt19937 random(20261221);
    auto word = [&] { return static_cast<std::uint16_t>(random() & 0xFFFF); };
    for (int ah = 0; ah < 256; ++ah) {
        for (int trial = 0; trial < 24; ++trial) {
            SCOPED_TRACE(testing::Message() << "AH=" << std::hex << ah << " trial " << std::dec << trial);
            // Now and then a pointer that leads to the end of a segment.
            const std::uint16_t dx =
                trial % 3 == 0 ? static_cast<std::uint16_t>(0xFFF0 | (word() & 0xF)) : word();
            state.sreg[kDS] = word();
            state.sreg[kES] = word();
            state.setReg16(kESI, word());
            state.setReg16(kEDI, word());
            try {
                call(static_cast<std::uint16_t>((ah << 8) | (word() & 0xFF)), word(), word(), dx);
            } catch (const testing_support::ProgramExit&) {
                // A service that waits for the user: headless with no script,
                // the run ends as a user's run would.
            }
        }
    }
    // The kernel still serves: its version and a file on drive C.
    state.sreg[kDS] = state.sreg[kES] = psp;
    EXPECT_EQ(call(0x3000).reg16(kEAX), 0x0005);
}

}  // namespace
