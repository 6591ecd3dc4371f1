/*
 * Works out which EFLAGS bits a comparison has to ignore after an instruction, and gives a flag
 * rule its printable name. Both public functions find their table row through the rule's enum
 * value. For the shift-like rules undefinedFlags() then starts from the row's mask and adds OF or
 * CF, depending on the count after masking to 5 bits.
 */
#include "tests/machine/pc/cpu_differential_flags.h"

#include "machine/pc/cpu.h"

namespace cpu_differential {

namespace {

using namespace machine;

constexpr std::uint32_t kArithmetic = kFlagOF | kFlagSF | kFlagZF | kFlagAF | kFlagPF | kFlagCF;

struct RuleRow {
    FlagRule rule;
    const char* name;
    std::uint32_t undefined;  // for the count-dependent rules: those undefined at any non-zero count
};

// Rows stand in the order of the FlagRule enumerators, because row() uses the enumerator's value
// as the index without a search.
constexpr RuleRow kRules[] = {
    {FlagRule::Defined, "defined", 0},
    {FlagRule::Logic, "logic", kFlagAF},
    {FlagRule::Multiply, "multiply", kFlagSF | kFlagZF | kFlagAF | kFlagPF},
    {FlagRule::Divide, "divide", kArithmetic},
    {FlagRule::AsciiAddSub, "ascii add/sub adjust", kFlagOF | kFlagSF | kFlagZF | kFlagPF},
    {FlagRule::AsciiMulDiv, "ascii mul/div adjust", kFlagOF | kFlagAF | kFlagCF},
    {FlagRule::DecimalAdjust, "decimal adjust", kFlagOF},
    {FlagRule::Shift, "shift", kFlagAF},
    {FlagRule::ShiftLogical, "logical shift", kFlagAF},
    {FlagRule::Rotate, "rotate", 0},
    {FlagRule::DoubleShift, "double shift", kFlagAF},
    {FlagRule::BitTest, "bit test", kFlagOF | kFlagSF | kFlagAF | kFlagPF},
    {FlagRule::BitScan, "bit scan", kFlagCF | kFlagOF | kFlagSF | kFlagAF | kFlagPF},
};

const RuleRow& row(FlagRule rule) {
    return kRules[static_cast<int>(rule)];
}

}  // namespace

std::uint32_t undefinedFlags(FlagRule rule, unsigned count, unsigned width) {
    std::uint32_t undefined = row(rule).undefined;
    const unsigned masked = count & 31;
    switch (rule) {
        case FlagRule::Shift:
        case FlagRule::ShiftLogical:
        case FlagRule::Rotate:
        case FlagRule::DoubleShift:
            if (masked == 0) return 0;  // a count of 0 leaves every flag as it was
            if (masked > 1) undefined |= kFlagOF;
            // SHL of a byte by 9 yields AF, OF and CF. The masked count is at most 31, so a 32-bit
            // operand does not get CF here.
            if (rule == FlagRule::ShiftLogical && masked >= width) undefined |= kFlagCF;
            return undefined;
        default:
            return undefined;
    }
}

const char* flagRuleName(FlagRule rule) {
    return row(rule).name;
}

}  // namespace cpu_differential
