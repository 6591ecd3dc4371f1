// The flags that the Intel manuals (80386 Programmer's Reference Manual,
// and the later Software Developer's Manual where it is more precise) leave
// undefined after an instruction: the differential tests compare every other
// bit of EFLAGS and mask these. One table, keyed by the instruction's flag
// rule; the shift-like rules also depend on the count the instruction used.
#pragma once

#include <cstdint>

namespace cpu_differential {

enum class FlagRule {
    Defined,        // every flag the instruction writes is defined (ADD, INC, NEG, CMPS, POPF, ...)
    Logic,          // AND, OR, XOR, TEST: AF
    Multiply,       // MUL, IMUL: SF, ZF, AF, PF
    Divide,         // DIV, IDIV: OF, SF, ZF, AF, PF, CF
    AsciiAddSub,    // AAA, AAS: OF, SF, ZF, PF
    AsciiMulDiv,    // AAM, AAD: OF, AF, CF
    DecimalAdjust,  // DAA, DAS: OF
    Shift,          // SHL, SHR, SAR by a count
    ShiftLogical,   // SHL, SHR: as Shift, and CF once the count reaches the width
    Rotate,         // ROL, ROR, RCL, RCR by a count
    DoubleShift,    // SHLD, SHRD by a count
    BitTest,        // BT, BTS, BTR, BTC: OF, SF, AF, PF
    BitScan,        // BSF, BSR: CF, OF, SF, AF, PF
};

// EFLAGS bits left undefined. `count` is the count as the instruction
// encodes it (before masking to 5 bits), `width` the operand's bits.
std::uint32_t undefinedFlags(FlagRule rule, unsigned count = 0, unsigned width = 16);

const char* flagRuleName(FlagRule rule);

}  // namespace cpu_differential
