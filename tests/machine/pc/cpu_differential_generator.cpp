/*
 * Produces random x86 instructions for 16-bit real-mode code, one at a time, from the processor
 * state and memory they will start from. Generator::next() picks a group and hands it to a
 * Builder, which encodes an instruction and checks its operands, stack and jump targets against
 * that state. Where the state does not suit, the Builder queues MOV or PUSH set-ups in setups_.
 * next() hands those out first, then rewinds the random generator so that the same choices are
 * built again on the corrected state. Each call therefore has to see the state that the previous
 * instruction left.
 */
#include "tests/machine/pc/cpu_differential_generator.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace cpu_differential {

using machine::CpuState;

namespace {

// groupName() indexes this by enumerator, so the names stand in the order of Group. The assertion
// below catches a missing or extra name, but not two names swapped.
constexpr const char* kGroupNames[] = {"alu",       "move",        "inc/dec",  "mul/div",      "shift/rotate",
                                       "bcd",       "string",      "push/pop", "pusha/popa",   "enter/leave",
                                       "lea",       "xchg",        "xlat",     "convert",      "movzx/movsx",
                                       "setcc",     "bit test",    "bit scan", "double shift", "jump short",
                                       "jump near", "call/return", "loop",     "flags",        "interrupt"};
static_assert(std::size(kGroupNames) == static_cast<std::size_t>(Group::kCount));

// In the processor's segment order ES, CS, SS, DS, FS, GS. The number drawn in choosePrefixes()
// picks the prefix byte here and also the sreg entry that operand() computes the address with, so
// both have to use one order.
constexpr std::uint8_t kSegmentPrefix[6] = {0x26, 0x2E, 0x36, 0x3E, 0x64, 0x65};
// The stack is kept this far from both ends of its segment.
constexpr std::uint16_t kStackLow = 0x0100;
constexpr std::uint16_t kStackHigh = 0xFF00;
// Memory operands end at least this far below the segment's end (room for
// the few bytes POP r/m and the like move the address by).
constexpr std::uint32_t kOffsetMargin = 0x10;

// The index is the operation number as encoded: bits 3 to 5 of the short opcodes, and the reg
// field of the 80/81/83 group. For op 5 with w set, alu() forms 5 << 3 | 4 | 1 = 0x2D, SUB from
// the accumulator.
const char* const kAluNames[8] = {"ADD", "OR", "ADC", "SBB", "AND", "SUB", "XOR", "CMP"};
const char* const kShiftNames[8] = {"ROL", "ROR", "RCL", "RCR", "SHL", "SHR", "SAL", "SAR"};

std::string widthName(unsigned size) {
    return size == 1 ? "8" : size == 2 ? "16" : "32";
}

}  // namespace

const char* groupName(Group group) {
    return kGroupNames[static_cast<int>(group)];
}

// One instruction's construction on one state. Builders either finish the
// instruction (`build` returns true) or leave set-up instructions in the
// generator's queue and return false.
class Builder {
public:
    // Keeps references to the generator and the state and a pointer to the memory, so a Builder
    // must not outlive the next() call that made it. State and memory are only read; they change
    // when the caller executes the queued set-ups.
    Builder(Generator& g, const CpuState& s, const std::uint8_t* memory) : g_(g), s_(s), memory_(memory) {}

    // The group methods draw their random choices in a set order and test the state in between.
    // That order matters: after a set-up next() replays the same draws, and the set-up only helps
    // if the same registers and sizes come out again.
    bool build(Group group) {
        out.group = group;
        switch (group) {
            case Group::Alu:
                return alu();
            case Group::Move:
                return move();
            case Group::IncDec:
                return incDec();
            case Group::MulDiv:
                return mulDiv();
            case Group::ShiftRotate:
                return shiftRotate();
            case Group::Bcd:
                return bcd();
            case Group::String:
                return string();
            case Group::PushPop:
                return pushPop();
            case Group::PushaPopa:
                return pushaPopa();
            case Group::EnterLeave:
                return enterLeave();
            case Group::Lea:
                return lea();
            case Group::Xchg:
                return xchg();
            case Group::Xlat:
                return xlat();
            case Group::Convert:
                return convert();
            case Group::MovExtend:
                return movExtend();
            case Group::Setcc:
                return setcc();
            case Group::BitTest:
                return bitTest();
            case Group::BitScan:
                return bitScan();
            case Group::DoubleShift:
                return doubleShift();
            case Group::JumpShort:
                return jumpShort();
            case Group::JumpNear:
                return jumpNear();
            case Group::CallReturn:
                return callReturn();
            case Group::Loop:
                return loop();
            case Group::Flags:
                return flags();
            case Group::Interrupt:
                return interrupt();
            case Group::kCount:
                break;
        }
        // False with nothing queued makes next() drop this group and try another.
        return false;
    }

    // Complete only once build() has returned true. After false it can already hold a group and
    // undefined flags for an instruction that was given up.
    Instruction out;

private:
    // The bytes go right after the opcode and before an immediate. For a register operand offset
    // and linear stay 0, which is why value() tests memory first.
    struct Operand {
        bool memory = false;
        int rm = 0;                       // the register, when not memory
        std::uint32_t offset = 0;         // the effective address, when memory
        std::uint32_t linear = 0;         // the first byte, when memory
        std::vector<std::uint8_t> bytes;  // ModRM, SIB, displacement
    };

    // ---- prefixes -------------------------------------------------------
    void choosePrefixes(bool mayOp32, bool mayAddr32, bool maySegment) {
        // A prefix is drawn only where the caller allows it. Group methods may clear these fields
        // again for an encoding without a memory operand, so wordSize() and the prefixes are
        // settled only when emitPrefixes() runs.
        op32_ = mayOp32 && g_.chance(35);
        addr32_ = mayAddr32 && g_.chance(30);
        segment_ = maySegment && g_.chance(30) ? static_cast<int>(g_.below(6)) : -1;
    }
    // Has to run after the last change to the prefix fields and before the opcode byte. The loop
    // is a Fisher-Yates shuffle, swapping slot i - 1 with one of the first i slots; the processor
    // accepts these prefixes in whatever order they come.
    void emitPrefixes() {
        std::vector<std::uint8_t> prefixes;
        if (op32_) prefixes.push_back(0x66);
        if (addr32_) prefixes.push_back(0x67);
        if (segment_ >= 0) prefixes.push_back(kSegmentPrefix[segment_]);
        if (rep_) prefixes.push_back(rep_);
        for (std::size_t i = prefixes.size(); i > 1; --i)
            std::swap(prefixes[i - 1], prefixes[g_.below(static_cast<unsigned>(i))]);
        out.bytes.insert(out.bytes.end(), prefixes.begin(), prefixes.end());
    }
    // The size of the non-byte form of an instruction. The code runs with 16-bit defaults, so the
    // 0x66 prefix turns 2 bytes into 4.
    unsigned wordSize() const { return op32_ ? 4u : 2u; }
    void byte(std::uint32_t v) { out.bytes.push_back(static_cast<std::uint8_t>(v)); }
    void word(std::uint32_t v) {
        byte(v);
        byte(v >> 8);
    }
    void dword(std::uint32_t v) {
        word(v);
        word(v >> 16);
    }
    void immediate(std::uint32_t v, unsigned size) {
        if (size == 1)
            byte(v);
        else if (size == 2)
            word(v);
        else
            dword(v);
    }
    void append(const std::vector<std::uint8_t>& bytes) {
        out.bytes.insert(out.bytes.end(), bytes.begin(), bytes.end());
    }
    void name(std::string text) { out.mnemonic = std::move(text); }

    // ---- state ----------------------------------------------------------
    std::uint32_t reg(int r, unsigned size) const {
        return size == 1 ? s_.reg8(r) : size == 2 ? s_.reg16(r) : s_.gpr[r];
    }
    // Real-mode addressing, segment times 16. Segment 0xFFFF has the base 0xFFFF0, only 16 bytes
    // below 1 MiB, so addresses built from a base are reduced modulo the memory size before use.
    std::uint32_t base(int segment) const { return s_.sreg[segment] * 16u; }
    // Assembles a little-endian value byte by byte. The wrap is applied to every byte, so a value
    // may start in the last byte of memory and go on at address 0.
    std::uint32_t read(std::uint32_t linear, unsigned size) const {
        std::uint32_t v = 0;
        for (unsigned i = 0; i < size; ++i)
            v |= std::uint32_t{memory_[(linear + i) % machine::Memory::kSize]} << (8 * i);
        return v;
    }
    // Unlike read(), this wraps the offset: the byte after offset 0xFFFF comes from offset 0 of
    // the same segment, not from the next linear address.
    std::uint16_t read16(int segment, std::uint16_t offset) const {
        return static_cast<std::uint16_t>(read(base(segment) + offset, 1) |
                                          read(base(segment) + static_cast<std::uint16_t>(offset + 1), 1)
                                              << 8);
    }
    std::uint16_t sp() const { return s_.reg16(machine::kESP); }
    std::uint32_t interestingOperand(unsigned size) {
        const std::uint32_t v = g_.interesting();
        return size == 1 ? (v & 0xFF) : size == 2 ? (v & 0xFFFF) : v;
    }

public:
    // Lets Generator::next() draw the target of its own jump by the same rule, while codeTarget()
    // stays private.
    static std::uint16_t codeTargetFor(Generator& g) { return codeTarget(g); }

private:
    // Draws from kCodeLow up to but not including kCodeHigh, so the result passes inCode(), which
    // accepts both ends.
    static std::uint16_t codeTarget(Generator& g) {
        return static_cast<std::uint16_t>(kCodeLow + g.below(kCodeHigh - kCodeLow));
    }
    static bool inCode(std::uint32_t ip) { return ip >= kCodeLow && ip <= kCodeHigh; }
    // The lowest code base is 0x10000, above the vector table. The highest is 0xEFFF0, and with
    // offset 0xFFFF it reaches 0xFFFEF, still below 1 MiB, so code does not wrap. Far targets are
    // drawn as 0x1000 + below(0xE000), which covers exactly this range.
    static bool codeSegment(std::uint16_t cs) { return cs >= 0x1000 && cs <= 0xEFFF; }
    // Looks at the low 16 bits of ESP only, since the stack is addressed through SP here. Methods
    // that push, pop or enter an interrupt ask this first and otherwise queue setupStack().
    bool stackRoom() const { return sp() >= kStackLow && sp() <= kStackHigh; }

    // ---- set-ups --------------------------------------------------------
    void setupRegister(int r, std::uint32_t value, unsigned size) {
        // MOV with an immediate changes no flags, so this set-up disturbs nothing but its
        // register. The encoded register number r is added to the opcode; with size 1, r = 4 is
        // AH. The value follows low byte first: size 2, r = 1 and 0x1234 give B9 34 12.
        Instruction i;
        i.setup = true;
        i.group = Group::Move;
        if (size == 4) i.bytes.push_back(0x66);
        i.bytes.push_back(static_cast<std::uint8_t>((size == 1 ? 0xB0 : 0xB8) + r));
        for (unsigned b = 0; b < size; ++b) i.bytes.push_back(static_cast<std::uint8_t>(value >> (8 * b)));
        i.mnemonic = "MOV r" + widthName(size) + ",imm (set-up)";
        // Only queued here. next() hands it out as an instruction of its own, so the register
        // holds the value in a later call, not in this one.
        g_.setups_.push_back(std::move(i));
    }
    // Puts a value on the stack for a following RET, RETF, IRET or POPF. The queue is first in,
    // first out, so what is queued last ends up on top; callers queue a frame in reverse, with the
    // return offset last. dword has to match the operand size of the instruction to come, or the
    // fields of the frame lie at other distances from SP.
    void setupPush(std::uint32_t value, bool dword) {
        Instruction i;
        i.setup = true;
        i.group = Group::PushPop;
        if (dword) i.bytes.push_back(0x66);
        i.bytes.push_back(0x68);
        for (unsigned b = 0; b < (dword ? 4u : 2u); ++b)
            i.bytes.push_back(static_cast<std::uint8_t>(value >> (8 * b)));
        i.mnemonic = dword ? "PUSH imm32 (set-up)" : "PUSH imm16 (set-up)";
        g_.setups_.push_back(std::move(i));
    }
    // Gives SP an even value from 0x0400 to 0xFBFE, which stackRoom() accepts. The 16-bit MOV
    // leaves the upper half of ESP alone.
    void setupStack() {
        setupRegister(machine::kESP, static_cast<std::uint16_t>((0x0400 + g_.below(0xF800)) & ~1u), 2);
    }
    // A pointer register that a string instruction or XLAT walks from.
    bool pointerFits(int r, std::uint32_t span) {
        // Asks for span + 4 bytes on both sides, because the direction flag decides which way the
        // instruction walks. The longest case is 12 dwords: span is 52, which makes 56 bytes. The
        // replacement lies between 0x0040 and 0xFF3F, so at least 64 bytes are below it, and
        // 0xFF3F + 56 = 0xFF77 is still inside the segment.
        const std::uint32_t v = addr32_ ? s_.gpr[r] : s_.reg16(r);
        if (v >= span + 4 && v + span + 4 <= 0xFFFF) return true;
        setupRegister(r, 0x0040 + g_.below(0xFF00), addr32_ ? 4 : 2);
        return false;
    }

    // ---- ModRM ----------------------------------------------------------
    // A register or memory operand of `size` bytes; memory stays inside its
    // segment. `constrain` is off for LEA, which only computes the address.
    Operand operand(int regField, unsigned size, bool allowRegister, bool allowMemory,
                    bool constrain = true) {
        // regField fills the middle three bits of ModRM: a register number in the two-operand
        // forms, a part of the opcode in the others. The prefix fields have to be chosen before
        // the call, since addr32_ selects the encoding and segment_ the segment.
        Operand o;
        if (allowRegister && (!allowMemory || g_.chance(45))) {
            o.rm = static_cast<int>(g_.below(8));
            o.bytes.push_back(static_cast<std::uint8_t>(0xC0 | regField << 3 | o.rm));
            return o;
        }
        o.memory = true;
        // The highest offset at which the operand and the margin still fit: for a word 0x10000 -
        // 0x10 - 2 = 0xFFEE.
        const std::uint32_t limit = 0x10000 - kOffsetMargin - size;
        // The offset to fall back on when the random address is too high. It is drawn whether
        // needed or not, so that the later draws do not depend on register contents and a replay
        // gives the same addressing form.
        const std::uint32_t target = g_.below(limit + 1);
        // mod 3 would mean a register operand, so only 0 to 2 are drawn.
        unsigned mod = g_.below(3);
        unsigned rm = g_.below(8);
        int defaultSegment = machine::kDS;
        std::uint32_t offset = 0;
        std::vector<std::uint8_t> tail;
        if (!addr32_) {
            // Base and, below, index register for each rm in 16-bit addressing: BX+SI, BX+DI,
            // BP+SI, BP+DI, SI, DI, BP, BX. -1 stands for no register.
            static constexpr int kBase[8] = {
                machine::kEBX, machine::kEBX, machine::kEBP, machine::kEBP, -1, -1,
                machine::kEBP, machine::kEBX};
            static constexpr int kIndex[8] = {machine::kESI,
                                              machine::kEDI,
                                              machine::kESI,
                                              machine::kEDI,
                                              machine::kESI,
                                              machine::kEDI,
                                              -1,
                                              -1};
            // mod 0 with rm 6 is not [BP] but a bare 16-bit displacement. It goes through DS, so
            // the switch to SS happens only on the other path.
            const bool direct = mod == 0 && rm == 6;
            std::uint32_t sum = 0;
            if (!direct) {
                if (kBase[rm] >= 0) sum += s_.reg16(kBase[rm]);
                if (kIndex[rm] >= 0) sum += s_.reg16(kIndex[rm]);
                if (kBase[rm] == machine::kEBP) defaultSegment = machine::kSS;
            }
            // The displacement of mod 1 is a signed byte. A draw of 0xF0 becomes 0xFFFFFFF0, and
            // adding that modulo 0x10000 steps back by 16, as the processor does.
            std::uint32_t disp = mod == 1
                                     ? static_cast<std::uint32_t>(static_cast<std::int8_t>(g_.below(256)))
                                     : g_.below(0x10000);
            if (mod == 0 && !direct) disp = 0;
            offset = (sum + disp) & 0xFFFF;
            // Too high: keep the registers and switch to a 16-bit displacement that leads to
            // target. With rm 7, BX = 0xFFFF and target 0x1234, disp becomes 0x1235, and 0xFFFF +
            // 0x1235 wraps to 0x1234. The direct form already has a 16-bit displacement, so its
            // mod stays 0.
            if (constrain && offset > limit) {
                if (!direct) mod = 2;
                disp = (target - sum) & 0xFFFF;
                offset = target;
            }
            if (mod == 1) tail.push_back(static_cast<std::uint8_t>(disp));
            if (mod == 2 || direct) {
                tail.push_back(static_cast<std::uint8_t>(disp));
                tail.push_back(static_cast<std::uint8_t>(disp >> 8));
            }
        } else {
            // Scale, index and base are drawn even when rm is not 4 and no SIB byte follows, so
            // the number of draws up to here does not depend on rm.
            const unsigned scale = g_.below(4);
            const unsigned index = g_.below(8);
            unsigned baseReg = g_.below(8);
            // Adds up base and scaled index, and sets the default segment on the way: ESP or EBP
            // as the base selects SS, while an index register has no say. Index 4 means no index.
            // Base number 5 at mod 0 means no base, so EBP then adds nothing and DS stays.
            auto sumOf = [&](unsigned m) {
                std::uint32_t sum = 0;
                defaultSegment = machine::kDS;
                const unsigned b = rm == 4 ? baseReg : rm;
                if (!(m == 0 && b == 5)) {
                    sum += s_.gpr[b];
                    if (b == 4 || b == 5) defaultSegment = machine::kSS;
                }
                if (rm == 4 && index != 4) sum += s_.gpr[index] << scale;
                return sum;
            };
            // The case without a base, as in sumOf(). Here a 32-bit displacement follows although
            // mod is 0, so disp is not cleared and its four bytes are emitted.
            const bool noBase = mod == 0 && (rm == 4 ? baseReg : rm) == 5;
            std::uint32_t sum = sumOf(mod);
            std::uint32_t disp = mod == 1
                                     ? static_cast<std::uint32_t>(static_cast<std::int8_t>(g_.below(256)))
                                     : (g_.chance(50) ? g_.below(0x10000) : g_.u32());
            if (mod == 0 && !noBase) disp = 0;
            offset = sum + disp;
            // The sum is 32 bits wide and can lie far beyond the 64 KiB segment, where an access
            // would fault. The subtraction wraps modulo 2^32: with a register of 0x80000000 and
            // target 0x100, disp is 0x80000100, and the two add up to 0x100 again.
            if (constrain && offset > limit) {
                // The form without a base keeps mod 0. At mod 2 the same base number means EBP,
                // whose value would then enter the address.
                if (!noBase) mod = 2;
                sum = sumOf(mod);
                disp = target - sum;
                offset = target;
            }
            // rm 4 announces a SIB byte, which has to come before the displacement.
            if (rm == 4) tail.push_back(static_cast<std::uint8_t>(scale << 6 | index << 3 | baseReg));
            if (mod == 1) tail.push_back(static_cast<std::uint8_t>(disp));
            if (mod == 2 || noBase)
                for (unsigned b = 0; b < 4; ++b) tail.push_back(static_cast<std::uint8_t>(disp >> (8 * b)));
        }
        o.bytes.push_back(static_cast<std::uint8_t>(mod << 6 | regField << 3 | rm));
        o.bytes.insert(o.bytes.end(), tail.begin(), tail.end());
        // An override prefix replaces the DS or SS that the base register selected.
        const int segment = segment_ >= 0 ? segment_ : defaultSegment;
        // For LEA, which skips the limit, the offset can be wider than 16 bits. The cut does no
        // harm there, because lea() uses only the encoded bytes.
        o.offset = offset & 0xFFFF;
        o.linear = (base(segment) + (offset & 0xFFFF)) % machine::Memory::kSize;
        return o;
    }
    // Reads the operand as it stands before the instruction runs. divide(), bitScan() and
    // codePointer() use it to foresee a fault, an undefined result or a jump target.
    std::uint32_t value(const Operand& o, unsigned size) const {
        return o.memory ? read(o.linear, size) : reg(o.rm, size);
    }
    std::string rmName(const Operand& o, unsigned size) const {
        return (o.memory ? "m" : "r") + widthName(size);
    }

    // ---- groups ---------------------------------------------------------
    bool alu() {
        choosePrefixes(true, true, true);
        const unsigned op = g_.below(8);
        const bool w = g_.chance(70);
        const unsigned size = w ? wordSize() : 1;
        const std::string width = widthName(size);
        // OR, AND and XOR leave AF undefined. This is a starting value: the TEST, NOT and NEG
        // forms below do not use op and replace it.
        const FlagRule rule = (op == 1 || op == 4 || op == 6) ? FlagRule::Logic : FlagRule::Defined;
        out.undefinedFlags = undefinedFlags(rule);
        switch (g_.below(7)) {
            case 0: {  // op r/m, reg or reg, r/m
                const bool toReg = g_.chance(50);
                const int r = static_cast<int>(g_.below(8));
                Operand o = operand(r, size, true, true);
                emitPrefixes();
                byte(op << 3 | (toReg ? 2u : 0u) | (w ? 1u : 0u));
                append(o.bytes);
                name(std::string(kAluNames[op]) +
                     (toReg ? " r" + width + "," + rmName(o, size) : " " + rmName(o, size) + ",r" + width));
                return true;
            }
            case 1: {  // accumulator, immediate
                // This form has no memory operand, so the segment and address-size prefixes are
                // dropped before emitPrefixes(). The operand size stays, since it sets the length
                // of the immediate.
                segment_ = -1;
                addr32_ = false;
                emitPrefixes();
                byte(op << 3 | 4u | (w ? 1u : 0u));
                immediate(interestingOperand(size), size);
                name(std::string(kAluNames[op]) + " acc" + width + ",imm");
                return true;
            }
            case 2: {  // 80/81/83 group
                // Opcode 0x83 carries one byte that the processor sign-extends to the operand
                // size, so 0x80 acts as 0xFF80 on a word. For a byte operand there is nothing to
                // extend, hence the test of w.
                const bool signExtended = w && g_.chance(40);
                Operand o = operand(static_cast<int>(op), size, true, true);
                emitPrefixes();
                byte(w ? (signExtended ? 0x83 : 0x81) : 0x80);
                append(o.bytes);
                immediate(interestingOperand(signExtended ? 1 : size), signExtended ? 1 : size);
                name(std::string(kAluNames[op]) + " " + rmName(o, size) + (signExtended ? ",imm8" : ",imm"));
                return true;
            }
            case 3: {  // TEST r/m, reg
                out.undefinedFlags = undefinedFlags(FlagRule::Logic);
                Operand o = operand(static_cast<int>(g_.below(8)), size, true, true);
                emitPrefixes();
                byte(w ? 0x85 : 0x84);
                append(o.bytes);
                name("TEST " + rmName(o, size) + ",r" + width);
                return true;
            }
            case 4: {  // TEST r/m, imm and TEST acc, imm
                out.undefinedFlags = undefinedFlags(FlagRule::Logic);
                if (g_.chance(30)) {
                    segment_ = -1;
                    addr32_ = false;
                    emitPrefixes();
                    byte(w ? 0xA9 : 0xA8);
                    immediate(interestingOperand(size), size);
                    name("TEST acc" + width + ",imm");
                    return true;
                }
                Operand o = operand(0, size, true, true);
                emitPrefixes();
                byte(w ? 0xF7 : 0xF6);
                append(o.bytes);
                immediate(interestingOperand(size), size);
                name("TEST " + rmName(o, size) + ",imm");
                return true;
            }
            default: {  // NOT, NEG
                // Reg field 2 is NOT and 3 is NEG. NOT changes no flags and NEG leaves none
                // undefined, so nothing is masked for either.
                const bool neg = g_.chance(50);
                out.undefinedFlags = 0;
                Operand o = operand(neg ? 3 : 2, size, true, true);
                emitPrefixes();
                byte(w ? 0xF7 : 0xF6);
                append(o.bytes);
                name(std::string(neg ? "NEG " : "NOT ") + rmName(o, size));
                return true;
            }
        }
    }

    bool move() {
        choosePrefixes(true, true, true);
        const bool w = g_.chance(70);
        const unsigned size = w ? wordSize() : 1;
        const std::string width = widthName(size);
        switch (g_.below(7)) {
            case 0: {
                const bool toReg = g_.chance(50);
                Operand o = operand(static_cast<int>(g_.below(8)), size, true, true);
                emitPrefixes();
                byte(0x88 | (toReg ? 2u : 0u) | (w ? 1u : 0u));
                append(o.bytes);
                name(toReg ? "MOV r" + width + "," + rmName(o, size)
                           : "MOV " + rmName(o, size) + ",r" + width);
                return true;
            }
            case 1: {
                segment_ = -1;
                addr32_ = false;
                emitPrefixes();
                const unsigned r = g_.below(8);
                byte((w ? 0xB8 : 0xB0) + r);
                immediate(interestingOperand(size), size);
                name("MOV r" + width + ",imm");
                return true;
            }
            case 2: {
                Operand o = operand(0, size, true, true);
                emitPrefixes();
                byte(w ? 0xC7 : 0xC6);
                append(o.bytes);
                immediate(interestingOperand(size), size);
                name("MOV " + rmName(o, size) + ",imm");
                return true;
            }
            case 3: {  // MOV acc, moffs and back
                // This form has no ModRM byte: the offset follows the opcode, and its length goes
                // by the address size, not the operand size. The bound leaves room for the operand
                // and the margin, as in operand().
                const std::uint32_t offset = g_.below(0x10000 - kOffsetMargin - size);
                emitPrefixes();
                const bool store = g_.chance(50);
                byte(0xA0 | (store ? 2u : 0u) | (w ? 1u : 0u));
                immediate(offset, addr32_ ? 4 : 2);
                name(store ? "MOV moffs" + width + ",acc" : "MOV acc" + width + ",moffs");
                return true;
            }
            case 4: {  // MOV sreg, r/m16 (not CS)
                // The source is 16 bits whatever the operand size, so the prefix is dropped. CS is
                // missing from the table because loading it with MOV raises an invalid-opcode
                // fault.
                op32_ = false;
                static constexpr int kLoadable[5] = {machine::kES, machine::kSS, machine::kDS, machine::kFS,
                                                     machine::kGS};
                const int sreg = kLoadable[g_.below(5)];
                Operand o = operand(sreg, 2, true, true);
                emitPrefixes();
                byte(0x8E);
                append(o.bytes);
                name("MOV sreg," + rmName(o, 2));
                return true;
            }
            case 5: {  // MOV r/m16, sreg (a register destination only at 16 bits: its upper half is
                       // model-specific)
                Operand o = operand(static_cast<int>(g_.below(6)), 2, true, true);
                // Whether it is a register is known only after operand() has drawn the form.
                // Clearing op32_ this late is possible because the size passed above is 2 either
                // way; it still has to precede emitPrefixes().
                if (!o.memory) op32_ = false;
                emitPrefixes();
                byte(0x8C);
                append(o.bytes);
                name("MOV " + rmName(o, 2) + ",sreg");
                return true;
            }
            default: {  // LES, LDS, LSS, LFS, LGS
                // A second byte of 0 marks a one-byte opcode.
                static constexpr std::uint8_t kOpcodes[5][2] = {
                    {0xC4, 0}, {0xC5, 0}, {0x0F, 0xB2}, {0x0F, 0xB4}, {0x0F, 0xB5}};
                static constexpr const char* kNames[5] = {"LES", "LDS", "LSS", "LFS", "LGS"};
                const unsigned which = g_.below(5);
                // The far pointer in memory is an offset of 2 or 4 bytes followed by a 2-byte
                // segment, so the limit is computed for 4 or 6 bytes. These instructions have no
                // register form.
                Operand o = operand(static_cast<int>(g_.below(8)), wordSize() + 2, false, true);
                emitPrefixes();
                byte(kOpcodes[which][0]);
                if (kOpcodes[which][1]) byte(kOpcodes[which][1]);
                append(o.bytes);
                name(std::string(kNames[which]) + " r" + widthName(wordSize()) + ",m");
                return true;
            }
        }
    }

    bool incDec() {
        choosePrefixes(true, true, true);
        const bool dec = g_.chance(50);
        // The one-byte opcodes 0x40 to 0x4F name the register in their low three bits and have no
        // byte-sized version. The form further down goes through ModRM and covers bytes and
        // memory.
        if (g_.chance(40)) {
            segment_ = -1;
            addr32_ = false;
            emitPrefixes();
            byte((dec ? 0x48 : 0x40) + g_.below(8));
            name(std::string(dec ? "DEC r" : "INC r") + widthName(wordSize()));
            return true;
        }
        const bool w = g_.chance(60);
        const unsigned size = w ? wordSize() : 1;
        Operand o = operand(dec ? 1 : 0, size, true, true);
        emitPrefixes();
        byte(w ? 0xFF : 0xFE);
        append(o.bytes);
        name(std::string(dec ? "DEC " : "INC ") + rmName(o, size));
        return true;
    }

    bool mulDiv() {
        choosePrefixes(true, true, true);
        // 0 is MUL, 1 is IMUL on the accumulator, 2 is IMUL with a destination register, 3 is DIV,
        // and 4 and 5 are IDIV.
        const unsigned kind = g_.below(6);
        const bool w = g_.chance(65);
        const unsigned size = w ? wordSize() : 1;
        if (kind < 2) {  // MUL, IMUL with the accumulator
            out.undefinedFlags = undefinedFlags(FlagRule::Multiply);
            Operand o = operand(kind == 0 ? 4 : 5, size, true, true);
            emitPrefixes();
            byte(w ? 0xF7 : 0xF6);
            append(o.bytes);
            name(std::string(kind == 0 ? "MUL " : "IMUL ") + rmName(o, size));
            return true;
        }
        // These forms have no byte version, so w and size are not used here. Opcode 0x6B takes a
        // single sign-extended byte at either operand size.
        if (kind == 2) {  // IMUL r, r/m and r, r/m, imm
            out.undefinedFlags = undefinedFlags(FlagRule::Multiply);
            const unsigned form = g_.below(3);
            Operand o = operand(static_cast<int>(g_.below(8)), wordSize(), true, true);
            emitPrefixes();
            if (form == 0) {
                byte(0x0F);
                byte(0xAF);
                append(o.bytes);
                name("IMUL r," + rmName(o, wordSize()));
            } else {
                byte(form == 1 ? 0x69 : 0x6B);
                append(o.bytes);
                if (form == 1)
                    immediate(interestingOperand(wordSize()), wordSize());
                else
                    byte(g_.interesting());
                name("IMUL r," + rmName(o, wordSize()) + (form == 1 ? ",imm" : ",imm8"));
            }
            return true;
        }
        return divide(kind >= 4, w, size);
    }
    // Computes the quotient beforehand, because a zero divisor or a quotient too wide for its
    // register raises a divide error, which leads through vector 0. Where that would happen
    // unasked, a set-up changes the state, or the attempt is given up.
    bool divide(bool isSigned, bool w, unsigned size) {
        out.undefinedFlags = undefinedFlags(FlagRule::Divide);
        Operand o = operand(isSigned ? 7 : 6, size, true, true);
        const std::uint64_t divisor = value(o, size);
        const unsigned bits = size * 8;
        const std::uint64_t low = reg(machine::kEAX, size == 1 ? 1 : size);
        const std::uint64_t high = size == 1 ? s_.reg8(4) : reg(machine::kEDX, size);
        // A byte divide takes all of AX. The wider ones take DX:AX or EDX:EAX, with the high half
        // moved up by the operand's width.
        const std::uint64_t dividend = size == 1 ? s_.reg16(machine::kEAX) : (high << bits | low);
        bool fits = divisor != 0;
        // The quotient has to fit AL, AX or EAX. AX = 0x0200 divided by 2 is 256, which is not
        // below 1 << 8, so DIV would fault.
        if (fits && !isSigned) fits = dividend / divisor < (std::uint64_t{1} << bits);
        if (fits && isSigned) {
            // Moves the sign bit up to bit 63 and shifts back arithmetically, which sign-extends:
            // the byte 0xFE becomes -2.
            const auto signedDivisor = static_cast<std::int64_t>(divisor << (64 - bits)) >> (64 - bits);
            const unsigned dividendBits = bits * 2;
            const auto signedDividend =
                static_cast<std::int64_t>(dividend << (64 - dividendBits)) >> (64 - dividendBits);
            // This one division overflows in C++ itself, so it has to be sorted out before the
            // host divides. It can arise only with a dword operand, whose dividend fills 64 bits.
            const bool wrapsInt64 = dividendBits == 64 && signedDividend == INT64_MIN && signedDivisor == -1;
            if (wrapsInt64) {
                fits = false;
            } else {
                const std::int64_t quotient = signedDividend / signedDivisor;
                // The signed range is -128 to 127 for a byte. AX = 0x0100 divided by 2 is 128 and
                // does not fit, though the unsigned test would accept it.
                const std::int64_t limit = std::int64_t{1} << (bits - 1);
                fits = quotient >= -limit && quotient < limit;
            }
        }
        // Now and then a divide error on purpose, when vector 0 leads into code.
        const bool faultWanted = !g_.retrying_ && g_.chance(4) && vectorUsable(0) && stackRoom();
        // faultWanted is false during a retry, so a division that still does not fit is corrected
        // once more rather than let through.
        if (!fits && !faultWanted) {
            if (divisor == 0) {
                // No set-up writes to the operand's address, so a zero in memory cannot be
                // corrected from here. With nothing queued, next() goes on to another group.
                if (o.memory) return false;
                setupRegister(o.rm, 1 + g_.below(size == 1 ? 255 : 0x7FFF), size);
            } else if (size == 1) {
                setupRegister(4, 0, 1);  // AH
            } else {
                // With the high half 0 the dividend is below 1 << bits, so an unsigned quotient
                // fits for a nonzero divisor. A signed one can still be too large, as 0x8000 / 1
                // is for a word; the limit on retries in next() ends such a case.
                setupRegister(machine::kEDX, 0, size);
            }
            return false;
        }
        // Parks the suffix in out.mnemonic. The name() call below reads it while it builds the
        // full text, and only then overwrites the field.
        if (!fits) out.mnemonic = " (divide error)";
        emitPrefixes();
        byte(w ? 0xF7 : 0xF6);
        append(o.bytes);
        name(std::string(isSigned ? "IDIV " : "DIV ") + rmName(o, size) + out.mnemonic);
        return true;
    }

    bool shiftRotate() {
        choosePrefixes(true, true, true);
        // These are reg fields of the shift opcodes, and kShiftNames is indexed by the same
        // numbers. Field 6 is left out; the left shift is generated as 4.
        static constexpr unsigned kOps[7] = {0, 1, 2, 3, 4, 5, 7};
        const unsigned op = kOps[g_.below(7)];
        const bool w = g_.chance(65);
        const unsigned size = w ? wordSize() : 1;
        const unsigned form = g_.below(3);
        unsigned count = 1;
        // The processor takes the count from CL as it is before the instruction, even if the shift
        // then overwrites CL, so the state's present value is the right one for the flag mask.
        if (form == 1) count = s_.reg8(1);
        if (form == 2) {
            // Gathers counts next to 8, 16 and 32, where operand width and masking to 5 bits make
            // a difference: 32 acts as 0, and 33 as 1.
            static constexpr unsigned kCounts[] = {0, 1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 32, 33, 0xFF};
            count = g_.chance(60) ? kCounts[g_.below(std::size(kCounts))] : g_.below(256);
        }
        // SAR takes the plain Shift rule because its CF stays defined at large counts, where
        // copies of the sign bit are shifted out. SHL and SHR lose CF once the masked count
        // reaches the width. The count is passed unmasked, as undefinedFlags() expects.
        const FlagRule rule = op < 4 ? FlagRule::Rotate : op == 7 ? FlagRule::Shift : FlagRule::ShiftLogical;
        out.undefinedFlags = undefinedFlags(rule, count, size * 8);
        Operand o = operand(static_cast<int>(op), size, true, true);
        emitPrefixes();
        byte((form == 0 ? 0xD0 : form == 1 ? 0xD2 : 0xC0) | (w ? 1u : 0u));
        append(o.bytes);
        if (form == 2) byte(count);
        name(std::string(kShiftNames[op]) + " " + rmName(o, size) +
             (form == 0   ? ",1"
              : form == 1 ? ",CL"
                          : ",imm8") +
             " (count " + std::to_string(count) + ")");
        return true;
    }

    bool bcd() {
        // A fresh build may load AX first. When next() comes back after that set-up retrying_ is
        // true, so the second pass goes on to the instruction instead of queuing yet another load.
        if (!g_.retrying_ && g_.chance(50)) {
            // Register values such as decimal arithmetic leaves behind.
            const std::uint32_t digits = (g_.below(10) << 4 | g_.below(10)) | (g_.below(16) << 8);
            // digits holds two decimal digits in AL and a value from 0 to 15 in AH: the draws 4, 7
            // and 3 give 0x0347.
            setupRegister(machine::kEAX, g_.chance(70) ? digits : g_.below(0x10000), 2);
            return false;
        }
        static constexpr std::uint8_t kOps[4] = {0x27, 0x2F, 0x37, 0x3F};
        static constexpr const char* kNames[4] = {"DAA", "DAS", "AAA", "AAS"};
        static constexpr FlagRule kRules[4] = {FlagRule::DecimalAdjust, FlagRule::DecimalAdjust,
                                               FlagRule::AsciiAddSub, FlagRule::AsciiAddSub};
        const unsigned which = g_.below(6);
        if (which < 4) {
            byte(kOps[which]);
            name(kNames[which]);
            out.undefinedFlags = undefinedFlags(kRules[which]);
            return true;
        }
        const bool aam = which == 4;
        byte(aam ? 0xD4 : 0xD5);
        // AAM divides AL by this byte, and 0 would raise a divide error, so the range is 1 to 255.
        // Base 10 is the ordinary decimal form and is preferred.
        const unsigned base = g_.chance(60) ? 10 : 1 + g_.below(255);
        byte(base);
        name(std::string(aam ? "AAM " : "AAD ") + std::to_string(base));
        out.undefinedFlags = undefinedFlags(FlagRule::AsciiMulDiv);
        return true;
    }

    bool string() {
        choosePrefixes(true, true, true);
        // These are the byte forms; setting bit 0 gives the word or dword form.
        static constexpr std::uint8_t kOps[5] = {0xA4, 0xA6, 0xAA, 0xAC, 0xAE};
        static constexpr const char* kNames[5] = {"MOVS", "CMPS", "STOS", "LODS", "SCAS"};
        const unsigned which = g_.below(5);
        const bool compares = which == 1 || which == 4;
        const unsigned repChoice = g_.below(3);
        // CMPS and SCAS tell REPE (0xF3) from REPNE (0xF2). For the other three both repeating
        // choices come out as 0xF3.
        rep_ = repChoice == 0 ? 0 : repChoice == 1 ? 0xF3 : (compares ? 0xF2 : 0xF3);
        const bool w = g_.chance(60);
        const unsigned size = w ? wordSize() : 1;
        const int counter = machine::kECX;
        // The address size, not the operand size, decides between CX and ECX. Without a REP prefix
        // the counter is ignored and a single element is processed.
        const std::uint32_t count = rep_ ? (addr32_ ? s_.gpr[counter] : s_.reg16(counter)) : 1;
        // Bounds the number of iterations and so the memory the pointers need on either side. The
        // replacement is 0 to 9, so a REP with no iterations occurs too.
        if (count > 12) {
            setupRegister(counter, g_.below(10), addr32_ ? 4 : 2);
            return false;
        }
        // Counts one element more than will be processed, so a count of 0 still asks for room.
        const std::uint32_t span = (count + 1) * size;
        const bool usesSource = which == 0 || which == 1 || which == 3;
        const bool usesDestination = which != 3;
        bool fits = true;
        // pointerFits() stands to the left of && so that it runs for EDI even when ESI has failed.
        // Both set-ups are then queued in one pass and cost a single retry.
        if (usesSource) fits = pointerFits(machine::kESI, span) && fits;
        if (usesDestination) fits = pointerFits(machine::kEDI, span) && fits;
        if (!fits) return false;
        emitPrefixes();
        byte(kOps[which] | (w ? 1u : 0u));
        name(std::string(rep_ == 0xF3   ? (compares ? "REPE " : "REP ")
                         : rep_ == 0xF2 ? "REPNE "
                                        : "") +
             kNames[which] + widthName(size) + (addr32_ ? " (ESI/EDI/ECX)" : ""));
        return true;
    }

    bool pushPop() {
        if (!stackRoom()) {
            setupStack();
            return false;
        }
        choosePrefixes(true, true, true);
        switch (g_.below(8)) {
            case 0:
            case 1: {
                segment_ = -1;
                addr32_ = false;
                const bool pop = g_.chance(50);
                emitPrefixes();
                byte((pop ? 0x58 : 0x50) + g_.below(8));
                name(std::string(pop ? "POP r" : "PUSH r") + widthName(wordSize()));
                return true;
            }
            case 2: {
                segment_ = -1;
                addr32_ = false;
                const bool small = g_.chance(50);
                emitPrefixes();
                // 0x6A pushes one byte sign-extended to the operand size, so SP still moves by 2
                // or 4.
                byte(small ? 0x6A : 0x68);
                immediate(interestingOperand(small ? 1 : wordSize()), small ? 1 : wordSize());
                name(small ? "PUSH imm8" : "PUSH imm");
                return true;
            }
            case 3: {
                Operand o = operand(6, wordSize(), true, true);
                emitPrefixes();
                byte(0xFF);
                append(o.bytes);
                name("PUSH " + rmName(o, wordSize()));
                return true;
            }
            case 4: {
                // If the address is based on ESP, the processor computes it after the pop has
                // raised ESP, so the store lands 2 or 4 bytes above the offset computed here. The
                // margin kept by operand() covers that.
                Operand o = operand(0, wordSize(), true, true);
                emitPrefixes();
                byte(0x8F);
                append(o.bytes);
                name("POP " + rmName(o, wordSize()));
                return true;
            }
            case 5: {  // PUSH ES, CS, SS, DS, FS, GS
                segment_ = -1;
                addr32_ = false;
                static constexpr std::uint8_t kPush[6][2] = {{0x06, 0}, {0x0E, 0},    {0x16, 0},
                                                             {0x1E, 0}, {0x0F, 0xA0}, {0x0F, 0xA8}};
                const unsigned sreg = g_.below(6);
                emitPrefixes();
                byte(kPush[sreg][0]);
                if (kPush[sreg][1]) byte(kPush[sreg][1]);
                name("PUSH sreg" + std::to_string(sreg));
                return true;
            }
            // POP CS is missing because its place, 0x0F, introduces the two-byte opcodes. The
            // number shown in the name is the index into this table, so 1 is SS here but CS in the
            // PUSH form above.
            default: {  // POP ES, SS, DS, FS, GS
                segment_ = -1;
                addr32_ = false;
                static constexpr std::uint8_t kPop[5][2] = {
                    {0x07, 0}, {0x17, 0}, {0x1F, 0}, {0x0F, 0xA1}, {0x0F, 0xA9}};
                const unsigned which = g_.below(5);
                emitPrefixes();
                byte(kPop[which][0]);
                if (kPop[which][1]) byte(kPop[which][1]);
                name("POP sreg (" + std::to_string(which) + ")");
                return true;
            }
        }
    }

    bool pushaPopa() {
        if (!stackRoom()) {
            setupStack();
            return false;
        }
        // The 32-bit forms move 32 bytes. At the lowest SP that stackRoom() accepts, 0x0100, a
        // PUSHAD still ends at 0x00E0, without wrapping.
        op32_ = g_.chance(40);
        const bool pop = g_.chance(50);
        emitPrefixes();
        byte(pop ? 0x61 : 0x60);
        name(std::string(pop ? "POPA" : "PUSHA") + (op32_ ? "D" : ""));
        return true;
    }

    bool enterLeave() {
        // ENTER reserves up to 0xFF bytes beyond what it pushes, so the lower bound is stricter
        // than the one in stackRoom().
        if (sp() < 0x0800 || sp() > kStackHigh) {
            setupStack();
            return false;
        }
        const std::uint16_t bp = s_.reg16(machine::kEBP);
        // LEAVE copies BP to SP and pops from there, and ENTER at levels above 1 reads older frame
        // pointers below BP, so BP needs room of its own on both sides.
        if (bp < 0x0200 || bp > kStackHigh) {
            setupRegister(machine::kEBP, 0x0200 + g_.below(0xFC00), 2);
            return false;
        }
        op32_ = g_.chance(30);
        emitPrefixes();
        if (g_.chance(50)) {
            byte(0xC9);
            name(op32_ ? "LEAVE (32)" : "LEAVE");
            return true;
        }
        byte(0xC8);
        word(g_.below(0x100));
        // Mostly levels 0 to 3. The processor masks the level to 5 bits, so the occasional 32 to
        // 34 act as 0 to 2.
        const unsigned level = g_.chance(90) ? g_.below(4) : 32 + g_.below(3);
        byte(level);
        name("ENTER level " + std::to_string(level) + (op32_ ? " (32)" : ""));
        return true;
    }

    bool lea() {
        choosePrefixes(true, true, false);
        // LEA accesses no memory, so the size is 0 and the address is left unconstrained. It has
        // no register form, and it ignores segments, which is why no override was drawn above.
        Operand o = operand(static_cast<int>(g_.below(8)), 0, false, true, false);
        emitPrefixes();
        byte(0x8D);
        append(o.bytes);
        name(std::string("LEA r") + widthName(wordSize()) + (addr32_ ? ",m (32-bit address)" : ",m"));
        return true;
    }

    bool xchg() {
        choosePrefixes(true, true, true);
        if (g_.chance(30)) {
            segment_ = -1;
            addr32_ = false;
            emitPrefixes();
            // With register 0 this is 0x90, the NOP.
            byte(0x90 + g_.below(8));
            name("XCHG acc,r" + widthName(wordSize()));
            return true;
        }
        const bool w = g_.chance(60);
        const unsigned size = w ? wordSize() : 1;
        Operand o = operand(static_cast<int>(g_.below(8)), size, true, true);
        emitPrefixes();
        byte(w ? 0x87 : 0x86);
        append(o.bytes);
        name("XCHG " + rmName(o, size) + ",r" + widthName(size));
        return true;
    }

    bool xlat() {
        choosePrefixes(false, true, true);
        // XLAT reads at BX + AL, up to 0xFF bytes past BX. The replacement is at most 0xFDFF,
        // whose last table byte is at 0xFEFE.
        const std::uint32_t bx = addr32_ ? s_.gpr[machine::kEBX] : s_.reg16(machine::kEBX);
        if (bx + 0x100 > 0xFFFF - kOffsetMargin) {
            setupRegister(machine::kEBX, g_.below(0xFE00), addr32_ ? 4 : 2);
            return false;
        }
        emitPrefixes();
        byte(0xD7);
        name(addr32_ ? "XLAT (EBX)" : "XLAT");
        return true;
    }

    bool convert() {
        op32_ = g_.chance(40);
        emitPrefixes();
        const bool cwd = g_.chance(50);
        byte(cwd ? 0x99 : 0x98);
        name(cwd ? (op32_ ? "CDQ" : "CWD") : (op32_ ? "CWDE" : "CBW"));
        return true;
    }

    bool movExtend() {
        choosePrefixes(true, true, true);
        const bool sign = g_.chance(50);
        const bool fromWord = g_.chance(40);
        // fromWord sets the source size alone; the destination follows op32_. A word source with a
        // 16-bit destination is therefore possible and acts as a plain copy.
        Operand o = operand(static_cast<int>(g_.below(8)), fromWord ? 2 : 1, true, true);
        emitPrefixes();
        byte(0x0F);
        byte((sign ? 0xBE : 0xB6) | (fromWord ? 1u : 0u));
        append(o.bytes);
        name(std::string(sign ? "MOVSX r" : "MOVZX r") + widthName(wordSize()) + "," +
             rmName(o, fromWord ? 2 : 1));
        return true;
    }

    bool setcc() {
        // The destination is a byte at either operand size, so no 0x66 prefix is drawn.
        choosePrefixes(false, true, true);
        const unsigned cc = g_.below(16);
        Operand o = operand(0, 1, true, true);
        emitPrefixes();
        byte(0x0F);
        byte(0x90 + cc);
        append(o.bytes);
        name("SETcc " + std::to_string(cc) + " " + rmName(o, 1));
        return true;
    }

    bool bitTest() {
        choosePrefixes(true, true, true);
        out.undefinedFlags = undefinedFlags(FlagRule::BitTest);
        static constexpr const char* kNames[4] = {"BT", "BTS", "BTR", "BTC"};
        const unsigned op = g_.below(4);
        // With an immediate the processor takes the bit number modulo the operand width, so
        // whatever byte is drawn, the address does not move.
        if (g_.chance(50)) {  // by an immediate: the operand itself only
            Operand o = operand(static_cast<int>(4 + op), wordSize(), true, true);
            emitPrefixes();
            byte(0x0F);
            byte(0xBA);
            append(o.bytes);
            byte(g_.below(256));
            name(std::string(kNames[op]) + " " + rmName(o, wordSize()) + ",imm8");
            return true;
        }
        // By a register. Into memory the register's bit offset also moves the
        // address, so only small offsets go with a memory operand.
        const int r = static_cast<int>(g_.below(8));
        Operand o = operand(r, wordSize(), true, true);
        if (o.memory) {
            // The bit offset is signed, and the arithmetic shift rounds down: -1 >> 4 is -1, one
            // word lower. With 16-bit operands a register holding 35 gives 35 >> 4 = 2 words, so
            // the access is 4 bytes further on.
            const auto offset =
                static_cast<std::int32_t>(op32_ ? s_.gpr[r] : static_cast<std::int16_t>(s_.reg16(r)));
            const std::int64_t byteOffset = static_cast<std::int64_t>(offset >> (op32_ ? 5 : 4)) * wordSize();
            const std::int64_t at = std::int64_t{o.offset} + byteOffset;
            // operand() checked only its own offset, so the moved address is checked again here,
            // together with the distance. The replacement is below 64 and moves the access by at
            // most 3 words or 1 dword.
            if (at < 0x40 || at > 0xFF00 || byteOffset < -0x40 || byteOffset > 0x40) {
                setupRegister(r, g_.below(64), op32_ ? 4 : 2);
                return false;
            }
        }
        emitPrefixes();
        byte(0x0F);
        // Puts op into bits 3 and 4, giving A3, AB, B3 and BB for BT, BTS, BTR and BTC.
        byte(0xA3 | op << 3);
        append(o.bytes);
        name(std::string(kNames[op]) + " " + rmName(o, wordSize()) + ",r");
        return true;
    }

    bool bitScan() {
        choosePrefixes(true, true, true);
        out.undefinedFlags = undefinedFlags(FlagRule::BitScan);
        const bool reverse = g_.chance(50);
        const int r = static_cast<int>(g_.below(8));
        Operand o = operand(r, wordSize(), true, true);
        // The name further down reads undefinedGpr as well, to mark this case in the mnemonic.
        if (value(o, wordSize()) == 0)
            out.undefinedGpr = r;  // a zero source leaves the destination undefined
        emitPrefixes();
        byte(0x0F);
        byte(reverse ? 0xBD : 0xBC);
        append(o.bytes);
        name(std::string(reverse ? "BSR r," : "BSF r,") + rmName(o, wordSize()) +
             (out.undefinedGpr >= 0 ? " (source 0)" : ""));
        return true;
    }

    bool doubleShift() {
        choosePrefixes(true, true, true);
        const bool right = g_.chance(50);
        const bool byCl = g_.chance(50);
        const unsigned width = wordSize() * 8;
        unsigned count = byCl ? s_.reg8(1) : g_.below(256);
        // A 16-bit operand shifted by more than 16 is undefined.
        if (width == 16 && (count & 31) > 16) {
            // A count in CL is part of the state and takes a set-up to change; an immediate is
            // simply drawn again below.
            if (byCl) {
                // Gives 0 to 16, or 32 to 48, which mask to the same 0 to 16. The larger ones
                // exercise the masking without reaching an undefined result.
                setupRegister(1, g_.below(17) + (g_.chance(30) ? 32 : 0), 1);
                return false;
            }
            count = g_.below(17) + (g_.chance(30) ? 32 : 0);
        }
        out.undefinedFlags = undefinedFlags(FlagRule::DoubleShift, count, width);
        Operand o = operand(static_cast<int>(g_.below(8)), wordSize(), true, true);
        emitPrefixes();
        byte(0x0F);
        byte((right ? 0xAC : 0xA4) | (byCl ? 1u : 0u));
        append(o.bytes);
        if (!byCl) byte(count);
        name(std::string(right ? "SHRD " : "SHLD ") + rmName(o, wordSize()) + ",r," + (byCl ? "CL" : "imm8") +
             " (count " + std::to_string(count) + ")");
        return true;
    }

    // A short displacement from the end of an instruction of `length` bytes
    // that lands inside the code area.
    std::uint8_t shortDisplacement(unsigned length) {
        // Jumps count from the following instruction, so length has to include the displacement
        // byte itself.
        const std::uint32_t next = s_.ip() + length;
        // Near either end of the code area many of the 256 displacements lead outside, hence
        // several tries.
        for (int tries = 0; tries < 8; ++tries) {
            const auto rel = static_cast<std::int8_t>(g_.below(256));
            if (inCode((next + static_cast<std::uint32_t>(rel)) & 0xFFFF))
                return static_cast<std::uint8_t>(rel);
        }
        // If no try succeeded, go 16 bytes forward. Should that pass kCodeHigh, next() tolerates
        // 0x200 bytes beyond it and jumps back from further out.
        return 0x10;
    }
    bool jumpShort() {
        const bool always = g_.chance(15);
        emitPrefixes();
        byte(always ? 0xEB : 0x70 + g_.below(16));
        // Prefixes and opcode are already in out.bytes; the 1 stands for the displacement byte
        // about to be added.
        byte(shortDisplacement(static_cast<unsigned>(out.bytes.size()) + 1));
        name(always ? "JMP rel8" : "Jcc rel8");
        return true;
    }
    void nearDisplacement(unsigned lengthWithoutDisplacement) {
        // The displacement counts from the end of the instruction, so its own 2 or 4 bytes are
        // added. A plain JMP at IP 0x2000 has one opcode byte, the next instruction is at 0x2003,
        // and a target of 0x1FF0 gives 0xFFED.
        const std::uint32_t next = s_.ip() + lengthWithoutDisplacement + wordSize();
        immediate(codeTarget(g_) - next, wordSize());
    }
    // A register or memory operand holding an offset in the code area.
    bool codePointer(Operand& o, int regField, bool far) {
        // A far pointer exists only in memory, so its register form is ruled out, and the 2 extra
        // bytes make room for the segment.
        o = operand(regField, far ? wordSize() + 2 : wordSize(), !far, true);
        const std::uint32_t target = value(o, wordSize());
        const std::uint16_t cs =
            far ? static_cast<std::uint16_t>(read(o.linear + wordSize(), 2)) : s_.sreg[machine::kCS];
        // A near transfer keeps CS, so the present CS is tested there; a far one is tested with
        // the segment stored behind the offset.
        if (inCode(target) && codeSegment(cs)) return true;
        // A register can be loaded with a usable offset for the retry. For memory nothing is
        // queued, so next() gives the attempt up and picks a group again.
        if (!o.memory) setupRegister(o.rm, codeTarget(g_), wordSize());
        return false;
    }
    bool jumpNear() {
        choosePrefixes(true, true, true);
        switch (g_.below(4)) {
            case 0:
                segment_ = -1;
                addr32_ = false;
                emitPrefixes();
                byte(0x0F);
                byte(0x80 + g_.below(16));
                nearDisplacement(static_cast<unsigned>(out.bytes.size()));
                name("Jcc rel" + widthName(wordSize()));
                return true;
            case 1:
                segment_ = -1;
                addr32_ = false;
                emitPrefixes();
                byte(0xE9);
                nearDisplacement(static_cast<unsigned>(out.bytes.size()));
                name("JMP rel" + widthName(wordSize()));
                return true;
            case 2: {
                Operand o;
                // The reg field of opcode 0xFF selects the operation: 4 is the near JMP here,
                // while callReturn() uses 2 for the near CALL and 3 for the far one.
                if (!codePointer(o, 4, false)) return false;
                emitPrefixes();
                byte(0xFF);
                append(o.bytes);
                name("JMP " + rmName(o, wordSize()));
                return true;
            }
            default: {
                segment_ = -1;
                addr32_ = false;
                emitPrefixes();
                byte(0xEA);
                immediate(codeTarget(g_), wordSize());
                // The segment comes after the offset in the encoding, and its range is the one
                // codeSegment() accepts.
                word(0x1000 + g_.below(0xE000));
                name("JMP far ptr");
                return true;
            }
        }
    }

    bool callReturn() {
        if (!stackRoom()) {
            setupStack();
            return false;
        }
        choosePrefixes(true, true, true);
        const unsigned kind = g_.below(7);
        const std::uint16_t top = sp();
        const int ss = machine::kSS;
        switch (kind) {
            case 0:
                segment_ = -1;
                addr32_ = false;
                emitPrefixes();
                byte(0xE8);
                nearDisplacement(static_cast<unsigned>(out.bytes.size()));
                name("CALL rel" + widthName(wordSize()));
                return true;
            case 1: {
                Operand o;
                if (!codePointer(o, 2, false)) return false;
                emitPrefixes();
                byte(0xFF);
                append(o.bytes);
                name("CALL " + rmName(o, wordSize()));
                return true;
            }
            case 2:
                segment_ = -1;
                addr32_ = false;
                emitPrefixes();
                byte(0x9A);
                immediate(codeTarget(g_), wordSize());
                word(0x1000 + g_.below(0xE000));
                name("CALL far ptr");
                return true;
            case 3:
            case 4: {  // RET, RET n
                segment_ = -1;
                addr32_ = false;
                // The return address is looked up before RET is emitted, because a random word
                // from the stack could lead out of the code area. At 32 bits it is read in two
                // halves, so that the offset of each word wraps at 64 KiB.
                const std::uint32_t target =
                    op32_ ? (read16(ss, top) | std::uint32_t{read16(ss, static_cast<std::uint16_t>(top + 2))}
                                                   << 16)
                          : read16(ss, top);
                if (!inCode(target)) {
                    // Pushed with the operand size that RET will pop. The replay draws the same
                    // op32_, so the sizes agree.
                    setupPush(codeTarget(g_), op32_);
                    return false;
                }
                emitPrefixes();
                byte(kind == 3 ? 0xC3 : 0xC2);
                // Releases 0 to 126 bytes in even steps, so an even SP stays even.
                if (kind == 4) word(g_.below(0x40) * 2);
                name(kind == 3 ? "RET" : "RET n");
                return true;
            }
            case 5: {  // RETF
                segment_ = -1;
                addr32_ = false;
                const unsigned step = wordSize();
                const std::uint32_t target = op32_ ? read(base(ss) + top, 4) : read16(ss, top);
                // CS takes a full slot of step bytes on the stack, of which only the low 16 bits
                // count.
                const std::uint16_t cs = read16(ss, static_cast<std::uint16_t>(top + step));
                if (!inCode(target) || !codeSegment(cs)) {
                    // RETF pops the offset first and CS second, so CS is pushed first.
                    setupPush(0x1000 + g_.below(0xE000), op32_);
                    setupPush(codeTarget(g_), op32_);
                    return false;
                }
                emitPrefixes();
                byte(0xCB);
                name(op32_ ? "RETF (32)" : "RETF");
                return true;
            }
            default: {  // CALL far through memory
                Operand o;
                if (!codePointer(o, 3, true)) return false;
                emitPrefixes();
                byte(0xFF);
                append(o.bytes);
                name("CALL far m");
                return true;
            }
        }
    }

    bool loop() {
        // Drawn before the early return below, so that the replay finds the same width and the
        // set-up has loaded the counter that will be used.
        addr32_ = g_.chance(30);
        static constexpr std::uint8_t kOps[4] = {0xE0, 0xE1, 0xE2, 0xE3};
        static constexpr const char* kNames[4] = {"LOOPNE", "LOOPE", "LOOP", "JCXZ"};
        const unsigned which = g_.below(4);
        // A counter just above 0 now and then, so that the loops also end.
        if (!g_.retrying_ && g_.chance(40)) {
            // Loads 0, 1 or 2. LOOP ends at 1, jumps at 2, and at 0 wraps to the largest count and
            // jumps; JCXZ jumps only at 0.
            setupRegister(machine::kECX, g_.below(3), addr32_ ? 4 : 2);
            return false;
        }
        emitPrefixes();
        byte(kOps[which]);
        byte(shortDisplacement(static_cast<unsigned>(out.bytes.size()) + 1));
        name(std::string(kNames[which]) + (addr32_ ? " (ECX)" : ""));
        return true;
    }

    bool flags() {
        static constexpr std::uint8_t kOps[7] = {0xF5, 0xF8, 0xF9, 0xFC, 0xFD, 0xFA, 0xFB};
        static constexpr const char* kNames[7] = {"CMC", "CLC", "STC", "CLD", "STD", "CLI", "STI"};
        // 0 to 6 index the table, 7 is SAHF, 8 LAHF, 9 and 10 PUSHF, and 11 POPF.
        const unsigned which = g_.below(12);
        if (which < 7) {
            byte(kOps[which]);
            name(kNames[which]);
            return true;
        }
        if (which < 9) {
            byte(which == 7 ? 0x9E : 0x9F);
            name(which == 7 ? "SAHF" : "LAHF");
            return true;
        }
        // Only PUSHF and POPF remain from here on, and both use the stack.
        if (!stackRoom()) {
            setupStack();
            return false;
        }
        op32_ = g_.chance(30);
        if (which < 11) {
            emitPrefixes();
            byte(0x9C);
            name(op32_ ? "PUSHFD" : "PUSHF");
            return true;
        }
        const std::uint32_t top = op32_ ? read(base(machine::kSS) + sp(), 4) : read16(machine::kSS, sp());
        // A set trap flag would cause a single-step interrupt after the following instruction, so
        // such an image is covered by a new one without TF and POPF is built again on the retry.
        if (top & machine::kFlagTF) {
            std::uint32_t flagsValue = g_.u32() & ~static_cast<std::uint32_t>(machine::kFlagTF);
            // A 16-bit push has room for the low half only. For POPFD the random upper bits are
            // sometimes kept.
            if (!op32_ || g_.chance(70)) flagsValue &= 0xFFFF;
            setupPush(flagsValue, op32_);
            return false;
        }
        emitPrefixes();
        byte(0x9D);
        name(op32_ ? "POPFD" : "POPF");
        return true;
    }

    // Reads the entry anew at each call: pointVectors() fills the table, but a generated store can
    // overwrite it later. For vector 4 the offset is at 0x10 and the segment at 0x12.
    bool vectorUsable(unsigned vector) const {
        const std::uint32_t entry = vector * 4;
        const auto ip = static_cast<std::uint16_t>(read(entry, 2));
        const auto cs = static_cast<std::uint16_t>(read(entry + 2, 2));
        return inCode(ip) && codeSegment(cs);
    }
    bool interrupt() {
        if (!stackRoom()) {
            setupStack();
            return false;
        }
        const unsigned kind = g_.below(4);
        if (kind == 3) {  // IRET to a place in code with the trap flag clear
            op32_ = g_.chance(20);
            const unsigned step = wordSize();
            // The frame has IP at SP, CS one slot above and the flags two slots above, a slot
            // being 2 or 4 bytes. All three are checked, and one bad field replaces the whole
            // frame.
            const std::uint16_t top = sp();
            const std::uint32_t ip = op32_ ? read(base(machine::kSS) + top, 4) : read16(machine::kSS, top);
            const std::uint16_t cs = read16(machine::kSS, static_cast<std::uint16_t>(top + step));
            const std::uint32_t flagsValue =
                op32_ ? read(base(machine::kSS) + static_cast<std::uint16_t>(top + 2 * step), 4)
                      : read16(machine::kSS, static_cast<std::uint16_t>(top + 2 * step));
            if (!inCode(ip) || !codeSegment(cs) || (flagsValue & machine::kFlagTF)) {
                std::uint32_t newFlags = g_.u32() & ~static_cast<std::uint32_t>(machine::kFlagTF);
                if (!op32_ || g_.chance(70)) newFlags &= 0xFFFF;
                // Flags, CS, IP: the reverse of the order in which IRET pops them.
                setupPush(newFlags, op32_);
                setupPush(0x1000 + g_.below(0xE000), op32_);
                setupPush(codeTarget(g_), op32_);
                return false;
            }
            emitPrefixes();
            byte(0xCF);
            name(op32_ ? "IRETD" : "IRET");
            return true;
        }
        // INT3 goes through vector 3 and INTO through vector 4. INTO interrupts only when OF is
        // set, but its vector is checked in either case.
        const unsigned vector = kind == 0 ? g_.below(256) : kind == 1 ? 3 : 4;
        // Nothing is queued for an unusable vector, so next() tries another group.
        if (!vectorUsable(vector)) return false;
        if (kind == 0) {
            byte(0xCD);
            byte(vector);
            name("INT " + std::to_string(vector));
        } else {
            byte(kind == 1 ? 0xCC : 0xCE);
            name(kind == 1 ? "INT3" : "INTO");
        }
        return true;
    }

    Generator& g_;
    const CpuState& s_;
    const std::uint8_t* memory_;
    // The prefix choices for this one instruction, read by wordSize(), operand() and
    // emitPrefixes(). -1 in segment_ means no override, and 0 in rep_ means no repeat prefix.
    bool op32_ = false;
    bool addr32_ = false;
    int segment_ = -1;
    std::uint8_t rep_ = 0;
};

// Bit g of the mask admits the group with that number. If no bit matches, Move is put in, because
// pickGroup() needs at least one entry to draw from.
Generator::Generator(std::uint64_t seed, std::uint32_t groups) : rng_(seed) {
    for (int g = 0; g < static_cast<int>(Group::kCount); ++g)
        if (groups & (1u << g)) groups_.push_back(static_cast<Group>(g));
    if (groups_.empty()) groups_.push_back(Group::Move);
}

std::uint32_t Generator::interesting() {
    // Values at the sign and carry limits of 8, 16 and 32 bits, some of them sign-extended. 0x09
    // and 0x99 are the largest one-digit and two-digit packed decimals.
    static constexpr std::uint32_t kEdges[] = {
        0,      1,       2,          0x7F,       0x80,       0xFF,       0x100,      0x7FFF, 0x8000,
        0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFF80, 0xFFFF8000, 0x09,   0x99};
    switch (below(4)) {
        case 0:
            return kEdges[below(std::size(kEdges))];
        case 1:
            return below(0x100);
        default:
            return u32();
    }
}

CpuState Generator::randomState() {
    CpuState s;
    for (auto& r : s.gpr) r = interesting();
    // Replaces the value from the loop above with an SP that stackRoom() accepts, even and from
    // 0x0400 to 0xFBFE. The upper half is random, since 16-bit stack addressing does not use it.
    s.gpr[machine::kESP] = (u32() & 0xFFFF0000u) | ((0x0400 + below(0xF800)) & ~1u);
    // Starts at least 0x400 bytes below kCodeHigh, so there is room to run forward first.
    s.eip = kCodeLow + below(kCodeHigh - kCodeLow - 0x400);
    constexpr std::uint32_t kRandomFlags = machine::kFlagCF | machine::kFlagPF | machine::kFlagAF |
                                           machine::kFlagZF | machine::kFlagSF | machine::kFlagIF |
                                           machine::kFlagDF | machine::kFlagOF;
    // Bit 1 of EFLAGS is fixed at 1. TF is not among the random flags, so no state starts out in
    // single-step mode.
    s.eflags = 0x0002 | (u32() & kRandomFlags);
    for (auto& r : s.sreg) r = static_cast<std::uint16_t>(u32());
    // Has to follow the loop, which also gives CS a random value that codeSegment() might refuse.
    s.sreg[machine::kCS] = static_cast<std::uint16_t>(0x1000 + below(0xE000));
    // With DS equal to SS, data operands and pushes can touch the same bytes. The next line may
    // replace DS once more.
    if (chance(20)) s.sreg[machine::kDS] = s.sreg[machine::kSS];
    if (chance(10)) s.sreg[machine::kDS] = 0xFFFF;  // data past 1 MiB wraps to its start
    return s;
}

void Generator::fillMemory(std::uint8_t* memory) {
    // One 64-bit draw serves eight bytes, stored low byte first whatever the host's byte order.
    // The buffer has to hold kSize bytes. The vector table is filled with random bytes too, so
    // pointVectors() has to run after this.
    for (std::uint32_t i = 0; i < machine::Memory::kSize; i += 8) {
        const std::uint64_t v = rng_();
        for (unsigned b = 0; b < 8; ++b) memory[i + b] = static_cast<std::uint8_t>(v >> (8 * b));
    }
}

// Overwrites the first 0x400 bytes with 256 entries, the offset first and the segment behind it.
// The values lie in the ranges that vectorUsable() tests for, so every interrupt starts out with a
// handler address in the code area.
void Generator::pointVectors(std::uint8_t* memory) {
    for (unsigned v = 0; v < 256; ++v) {
        const std::uint32_t ip = kCodeLow + below(kCodeHigh - kCodeLow);
        const std::uint32_t cs = 0x1000 + below(0xE000);
        memory[v * 4] = static_cast<std::uint8_t>(ip);
        memory[v * 4 + 1] = static_cast<std::uint8_t>(ip >> 8);
        memory[v * 4 + 2] = static_cast<std::uint8_t>(cs);
        memory[v * 4 + 3] = static_cast<std::uint8_t>(cs >> 8);
    }
}

Group Generator::pickGroup() {
    return groups_[below(static_cast<unsigned>(groups_.size()))];
}

// Sources are tried in a set order: an unfinished string instruction, queued set-ups, a jump back
// into the code area, and only then a new build. The caller has to execute what it gets before it
// calls again, because displacements, set-ups and retries are worked out for exactly that
// sequence.
Instruction Generator::next(const CpuState& state, const std::uint8_t* memory) {
    // A REP string instruction that has iterations left runs again.
    if (haveLast_ && last_.group == Group::String && state.eip == lastState_.eip &&
        state.sreg[machine::kCS] == lastState_.sreg[machine::kCS])
        return last_;
    // Remembers the instruction and the state it was made for, so that the next call can tell from
    // an unchanged CS:EIP that a string instruction has not finished.
    auto finish = [&](Instruction i) {
        last_ = i;
        lastState_ = state;
        haveLast_ = true;
        return i;
    };
    // Emptied before anything else is built, since the retry counts on every queued correction
    // having been executed.
    if (!setups_.empty()) {
        Instruction i = std::move(setups_.front());
        setups_.pop_front();
        return finish(std::move(i));
    }
    // Code running straight on may pass kCodeHigh by up to 0x200 bytes before it is sent back. A
    // pending retry survives this jump, because the retry fields are not touched here.
    if (state.ip() < kCodeLow || state.ip() > kCodeHigh + 0x200) {
        Instruction jump;
        jump.setup = true;
        jump.group = Group::JumpNear;
        // The JMP is 3 bytes long and only the low 16 bits of the difference are stored. From IP
        // 0xF000 to 0x2000 that is 0x2000 - 0xF003 = 0x2FFD modulo 0x10000.
        const std::uint32_t rel = Builder::codeTargetFor(*this) - (state.ip() + 3u);
        jump.bytes = {0xE9, static_cast<std::uint8_t>(rel), static_cast<std::uint8_t>(rel >> 8)};
        jump.mnemonic = "JMP rel16 (back into the code area)";
        return finish(std::move(jump));
    }
    // An attempt can fail without queuing a set-up, for instance on an unusable vector, so up to
    // eight are made before a NOP is returned.
    for (int attempt = 0; attempt < 8; ++attempt) {
        Group group = pickGroup();
        if (retrying_) {
            // Replaces the group just picked and rewinds the random generator to where the first
            // build began. The Builder thus draws the same registers and sizes, now on the
            // corrected state.
            group = retryGroup_;
            rng_ = retryRng_;
        } else {
            // Saved after pickGroup() has drawn, so the replay starts with the Builder's first
            // draw. It is not updated during a retry, so repeated retries start from the same
            // point.
            retryRng_ = rng_;
        }
        Builder builder(*this, state, memory);
        if (builder.build(group)) {
            retrying_ = false;
            retries_ = 0;
            return finish(std::move(builder.out));
        }
        if (!setups_.empty()) {
            // The fourth failure in a row ends the retries, though its set-ups are still handed
            // out. Some choices cannot succeed: DIV DX needs DX nonzero as the divisor, but as the
            // high half of the dividend it then makes the quotient at least 0x10000.
            retrying_ = ++retries_ < 4;
            if (!retrying_) retries_ = 0;
            retryGroup_ = group;
            // The first set-up goes out now; the others stay queued for the following calls.
            Instruction i = std::move(setups_.front());
            setups_.pop_front();
            return finish(std::move(i));
        }
        // Failed with nothing queued, so repeating the same draws on this state would fail again.
        // The loop goes on with a newly picked group.
        retrying_ = false;
        retries_ = 0;
    }
    Instruction nop;
    nop.bytes = {0x90};
    nop.mnemonic = "NOP";
    return finish(std::move(nop));
}

}  // namespace cpu_differential
