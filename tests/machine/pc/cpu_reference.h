// Reference x86 cores from Debian's archive (unicorn, libx86emu) behind one
// small interface, so that the differential tests can run the same
// real-mode instruction on them and on the machine's own processor.
//
// A reference core owns its 1 MiB of memory. `step` loads a register state,
// executes exactly one instruction (one iteration of a REP string
// instruction, as the machine's processor counts them) and returns the state
// after it with the memory writes it made. An interrupt or exception the
// instruction raises (INT n, INT3, INTO, a divide error) is delivered as a
// real-mode processor of the 80286 and later does: FLAGS, CS and IP pushed
// (the IP after a software interrupt, the faulting instruction's IP for a
// divide error), IF and TF cleared, CS:IP taken from the vector table.
//
// A core that Debian's package for it did not provide at build time is not
// made: the factories return null, and the tests say which package is missing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "machine/pc/cpu.h"

namespace cpu_reference {

struct MemoryWrite {
    std::uint32_t linear = 0;  // below 1 MiB: an address past it wraps as with A20 off
    unsigned size = 0;         // bytes
    std::uint64_t value = 0;
};

struct StepOutcome {
    machine::CpuState after;
    std::vector<MemoryWrite> writes;
    int interrupt = -1;  // the vector delivered, or -1
    std::string error;   // the core refused the instruction (empty when it ran)
};

class ReferenceCore {
public:
    virtual ~ReferenceCore() = default;
    virtual const char* name() const = 0;
    // The core's 1 MiB; data may be written here directly.
    virtual std::uint8_t* memory() = 0;
    // Code bytes: written so that the core forgets what it decoded there
    // before. `mayLeave` says whether the instruction there may jump, or make
    // a translating core stop its block (a load of SS, POPF, STI, REP).
    virtual void writeCode(std::uint32_t linear, const std::uint8_t* bytes, std::size_t count,
                           bool mayLeave = true) = 0;
    virtual StepOutcome step(const machine::CpuState& before) = 0;
};

std::unique_ptr<ReferenceCore> makeUnicornCore();  // null without libunicorn-dev
std::unique_ptr<ReferenceCore> makeX86emuCore();   // null without libx86emu-dev

}  // namespace cpu_reference
