/*
 * Matches an instruction's raw bytes against a fixed table of cases where the compared cores are
 * expected to disagree. Each table entry pairs a kind of difference with a predicate that decodes
 * the bytes afresh, so lookups share nothing but the constant table. A lookup needs both the kind
 * and the predicate to match, so an entry for flags doesn't excuse a wrong stack.
 */
#include "tests/machine/pc/cpu_differential_known.h"

namespace cpu_differential {

namespace {

// The opcode and ModRM after the prefixes, and whether a 66h prefix came.
struct Decoded {
    std::uint8_t opcode = 0;
    std::uint8_t second = 0;  // the byte after a 0Fh, else 0
    // Filled in even for opcodes that have no ModRM, so test the opcode before relying on it.
    std::uint8_t modrm = 0;
    std::uint8_t level = 0;  // ENTER's nesting level byte
    bool op32 = false;
};

Decoded decode(const std::vector<std::uint8_t>& bytes) {
    Decoded d;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::uint8_t b = bytes[i];
        if (b == 0x66) d.op32 = true;
        // Prefixes may come in any order and number; the first other byte is the opcode.
        if (b != 0x66 && b != 0x67 && b != 0x26 && b != 0x2E && b != 0x36 && b != 0x3E && b != 0x64 &&
            b != 0x65 && b != 0xF2 && b != 0xF3)
            break;
        ++i;
    }
    // Reads past the end give 0, so empty or cut-off input decodes to opcode 0, which no table
    // entry matches.
    auto at = [&](std::size_t k) { return k < bytes.size() ? bytes[k] : std::uint8_t{0}; };
    d.opcode = at(i);
    if (d.opcode == 0x0F) {
        d.second = at(i + 1);
        d.modrm = at(i + 2);
    } else {
        d.modrm = at(i + 1);
    }
    // The 16-bit frame size fills the two bytes after the opcode. ENTER takes the level modulo 32:
    // 66 C8 10 00 21 has i = 1 and level byte 21h, giving level 1.
    if (d.opcode == 0xC8) d.level = at(i + 3) & 31;
    return d;
}

bool memoryOperand(const Decoded& d) {
    return (d.modrm >> 6) != 3;
}

const std::vector<KnownDifference> kKnown = {
    {"shift of memory by CL",
     "unicorn 2.0.1 gets CF (and OF, for a count of 1) wrong when SHL, SHR or SAR shifts a memory operand by "
     "CL (the register forms and the shifts by an immediate are right); the manuals give CF the last bit "
     "shifted out, as the machine's processor and libx86emu do",
     Differs::ShiftedOut,
     [](const std::vector<std::uint8_t>& bytes) {
         const Decoded d = decode(bytes);
         // The reg field selects the operation: D3 27 has ModRM 27h, so mod is 0 (memory) and op
         // is 4, SHL. Rotates (0 to 3) don't match.
         const unsigned op = (d.modrm >> 3) & 7;
         return (d.opcode == 0xD2 || d.opcode == 0xD3) && memoryOperand(d) && (op == 4 || op == 5 || op == 7);
     }},
    {"double shift of memory",
     "unicorn 2.0.1 gets CF (and OF, for a count of 1) wrong when SHLD or SHRD shifts a memory operand (by "
     "an "
     "immediate or by CL); the "
     "manuals give CF the last bit shifted out of the destination, as the machine's processor and libx86emu "
     "do",
     Differs::ShiftedOut,
     [](const std::vector<std::uint8_t>& bytes) {
         const Decoded d = decode(bytes);
         return d.opcode == 0x0F &&
                (d.second == 0xA4 || d.second == 0xA5 || d.second == 0xAC || d.second == 0xAD) &&
                memoryOperand(d);
     }},
    {"ENTER with a nesting level",
     "unicorn 2.0.1 pushes other words than the frame pointers at SS:[BP-2], SS:[BP-4], ... when ENTER's "
     "level "
     "is 2 or more; the manuals copy those, as the machine's processor and libx86emu do",
     Differs::StackOnly,
     [](const std::vector<std::uint8_t>& bytes) {
         const Decoded d = decode(bytes);
         // Testing op32 here and in the next entry keeps the two ENTER cases apart; a 16-bit ENTER
         // at level 1 matches neither.
         return d.opcode == 0xC8 && !d.op32 && d.level >= 2;
     }},
    {"32-bit ENTER's frame pointer",
     "with a 32-bit operand and a 16-bit stack, ENTER with a level pushes the frame pointer as a doubleword: "
     "the 80386 manual makes it SP (eSP with a 16-bit stack address size), zero-extended, as the machine's "
     "processor does; unicorn pushes all of ESP, as the later manuals write it (and from level 2 on it "
     "copies "
     "other doublewords than those at SS:[BP-4], ..., as with a 16-bit operand)",
     Differs::StackOnly,
     [](const std::vector<std::uint8_t>& bytes) {
         const Decoded d = decode(bytes);
         return d.opcode == 0xC8 && d.op32 && d.level >= 1;
     }},
};

}  // namespace

// Returns the first match in table order, or null if the difference is not a listed one. The
// pointer refers into the static table, so the caller must not free it.
const KnownDifference* knownDifference(const std::vector<std::uint8_t>& bytes, Differs differs) {
    for (const KnownDifference& known : kKnown)
        if (known.differs == differs && known.applies(bytes)) return &known;
    return nullptr;
}

const std::vector<KnownDifference>& knownDifferences() {
    return kKnown;
}

}  // namespace cpu_differential
