// Differential runs: the same generated instruction sequences on the core
// under test and on a reference core, compared after every instruction.
//
// Compared: the eight general registers (except one whose value the manuals
// leave undefined after the instruction), EIP, the six segment registers,
// EFLAGS (except the flags the manuals leave undefined for the instruction)
// and the bytes of every memory write the reference made; at the end of
// each sequence the whole 1 MiB, which also catches a write to a wrong
// address. Undefined flags and registers are then copied from the reference
// into the core under test, so that a LAHF or PUSHF after them compares what
// is defined only. After a mismatch both cores go on from the reference's
// state, so one run can collect several.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "machine/pc/cpu.h"
#include "tests/machine/pc/cpu_differential_generator.h"
#include "tests/machine/pc/cpu_reference.h"

namespace cpu_differential {

// The machine's own processor behind the reference cores' interface.
std::unique_ptr<cpu_reference::ReferenceCore> makeOurCore();

struct RunOptions {
    std::uint64_t seed = 1;
    std::uint64_t instructions = 10000;  // instructions compared, set-ups included
    std::uint32_t groups = kAllGroups;
    unsigned sequenceLength = 24;  // instructions from one random start state
    std::size_t maxMismatches = 5;
};

struct Mismatch {
    std::string mnemonic;
    std::string report;  // seed, bytes, state before, both states after
};

struct RunSummary {
    std::uint64_t compared = 0;
    std::vector<Mismatch> mismatches;
    std::vector<std::string> generatorFaults;  // the reference refused what the generator wrote
    std::uint64_t perGroup[static_cast<int>(Group::kCount)] =
        {};  // instructions of each group (set-ups aside)
};

// Runs `options` on `subject` and `reference`; with no subject, the
// reference alone (checking that it accepts every generated instruction).
RunSummary runDifferential(const RunOptions& options, cpu_reference::ReferenceCore* subject,
                           cpu_reference::ReferenceCore& reference);

std::string formatState(const machine::CpuState& state);
std::string formatBytes(const std::vector<std::uint8_t>& bytes);

}  // namespace cpu_differential
