// Differences between the machine's processor and unicorn that were looked
// up in the manuals (80386 Programmer's Reference Manual, Intel's Software
// Developer's Manual) and checked against libx86emu, and found to be
// unicorn's: each entry says why. A difference an entry explains is counted,
// and the comparison goes on from the machine's state.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/pc/cpu.h"

namespace cpu_differential {

enum class Differs : std::uint8_t {
    ShiftedOut,  // only CF and OF, which a shift takes from the bits it moves out, differ
    StackOnly,   // memory (what was pushed) is all that differs
    Any,         // the reference's whole step is not to be trusted
};

struct KnownDifference {
    const char* name;
    const char* reason;
    Differs differs;
    bool (*applies)(const std::vector<std::uint8_t>& bytes);
};

// The entry that explains a difference of kind `differs` after `bytes`, or null.
const KnownDifference* knownDifference(const std::vector<std::uint8_t>& bytes, Differs differs);

// The whole list, for the tests that pin each entry.
const std::vector<KnownDifference>& knownDifferences();

}  // namespace cpu_differential
