// The processor's working parts, private to its implementation: one
// `CpuExecutor` lives for one `Cpu::run` (or one `Cpu::interrupt`) and holds
// the instruction being decoded (prefixes, ModRM operand, the next IP), with
// the accessors of registers, memory and stack that every instruction uses.
//
// Invariants: `ip_` is the offset of the next byte to fetch and stays below
// 64 KiB (a 32-bit near transfer keeps its low 16 bits, where a real
// processor would raise a limit fault no real-mode program provokes); while
// running, IP lives in `ip_` and the registers in the executor's copy `s_`,
// handed to `Cpu` around each call to the host and at the end of the run. An
// instruction that faults changes nothing before it is found out (stack
// accesses use SP, the 16-bit stack of real mode, and check for room first),
// and leaves CS:IP at its first byte.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "machine/pc/cpu.h"

namespace machine {

static_assert(std::endian::native == std::endian::little,
              "memory words are read and written in the host's byte order");

class CpuExecutor {
public:
    explicit CpuExecutor(Cpu& cpu) : cpu_(cpu), s_(cpu.state_), mem_(cpu.memory_.data()) {}

    // The executor works on its own copy of the registers (which the
    // compiler can keep apart from memory writes); the host sees them only
    // through `Cpu`, so they are handed over around every call to the host.
    void syncOut() { cpu_.state_ = s_; }
    void syncIn() {
        s_ = cpu_.state_;
        if (sp() != 0) cpu_.stackFull_ = false;
        ip_ = s_.eip & 0xFFFF;
        csChanged();
        if (cpu_.pendingCount_ || (s_.eflags & kFlagTF)) boundaryWork_ = true;
    }
    // The end of a run: IP, kept in `ip_` while running, goes back to the state.
    void finish() {
        s_.eip = ip_;
        syncOut();
    }

    Cpu::RunResult run(std::uint64_t budget);
    // Pushes FLAGS, CS and `returnIp`, clears IF and TF and loads CS:IP from
    // the vector table. False, with nothing changed, when the stack has no
    // room for the three words.
    bool enterInterrupt(std::uint8_t vector, std::uint32_t returnIp);

private:
    static constexpr std::uint32_t kAddressMask = Memory::kSize - 1;
    static constexpr std::uint32_t kStackMask = 0xFFFF;
    // The flags POPF and IRET may change on a 386 in real mode: the
    // arithmetic flags, TF, IF, DF, IOPL and NT (bit 1 always reads 1).
    static constexpr std::uint32_t kWritableFlags = 0x7FD5;

    // ---- fetching the instruction
    [[gnu::always_inline]] std::uint8_t fetch8() {
        std::uint8_t v = mem_[(csBase_ + ip_) & kAddressMask];
        ip_ = (ip_ + 1) & 0xFFFF;
        return v;
    }
    [[gnu::always_inline]] std::uint32_t fetch16() {
        std::uint32_t a = (csBase_ + ip_) & kAddressMask;
        if (ip_ < 0xFFFF && a < kAddressMask) {
            std::uint16_t v;
            std::memcpy(&v, mem_ + a, 2);
            ip_ += 2;
            return v;
        }
        std::uint32_t low = fetch8();
        return low | (std::uint32_t{fetch8()} << 8);
    }
    std::uint32_t fetch32() {
        std::uint32_t low = fetch16();
        return low | (fetch16() << 16);
    }
    template <int Bits>
    std::uint32_t fetchImmediate() {
        if constexpr (Bits == 8) return fetch8();
        if constexpr (Bits == 16) return fetch16();
        return fetch32();
    }
    std::uint32_t fetchSigned8() { return static_cast<std::uint32_t>(static_cast<std::int8_t>(fetch8())); }

    // ---- registers
    template <int Bits>
    [[gnu::always_inline]] std::uint32_t reg(int r) const {
        if constexpr (Bits == 8) return s_.reg8(r);
        if constexpr (Bits == 16) return s_.gpr[r] & 0xFFFF;
        return s_.gpr[r];
    }
    template <int Bits>
    [[gnu::always_inline]] void setReg(int r, std::uint32_t v) {
        if constexpr (Bits == 8) s_.setReg8(r, static_cast<std::uint8_t>(v));
        if constexpr (Bits == 16) s_.gpr[r] = (s_.gpr[r] & 0xFFFF0000u) | (v & 0xFFFF);
        if constexpr (Bits == 32) s_.gpr[r] = v;
    }
    // A string or loop register (SI, DI, CX or their 32-bit forms) by the address size.
    std::uint32_t indexReg(int r) const { return s_.gpr[r] & amask_; }
    void setIndexReg(int r, std::uint32_t v) {
        s_.gpr[r] = a32_ ? v : (s_.gpr[r] & 0xFFFF0000u) | (v & 0xFFFF);
    }

    // ---- memory: offsets wrap at `amask` inside the segment, linear addresses at 1 MiB
    std::uint32_t segBase(int seg) const { return std::uint32_t{s_.sreg[seg]} << 4; }
    template <int Bits>
    [[gnu::always_inline]] std::uint32_t load(int seg, std::uint32_t off, std::uint32_t amask) const {
        std::uint32_t base = segBase(seg);
        std::uint32_t a = (base + off) & kAddressMask;
        if constexpr (Bits == 8) {
            return mem_[a];
        } else {
            constexpr std::uint32_t n = Bits / 8;
            if (off <= amask - (n - 1) && a <= kAddressMask - (n - 1)) {
                if constexpr (Bits == 16) {
                    std::uint16_t v;
                    std::memcpy(&v, mem_ + a, 2);
                    return v;
                } else {
                    std::uint32_t v;
                    std::memcpy(&v, mem_ + a, 4);
                    return v;
                }
            }
            std::uint32_t v = 0;
            for (std::uint32_t i = 0; i < n; ++i)
                v |= std::uint32_t{mem_[(base + ((off + i) & amask)) & kAddressMask]} << (8 * i);
            return v;
        }
    }
    template <int Bits>
    [[gnu::always_inline]] void store(int seg, std::uint32_t off, std::uint32_t v, std::uint32_t amask) {
        std::uint32_t base = segBase(seg);
        std::uint32_t a = (base + off) & kAddressMask;
        if constexpr (Bits == 8) {
            mem_[a] = static_cast<std::uint8_t>(v);
        } else {
            constexpr std::uint32_t n = Bits / 8;
            if (off <= amask - (n - 1) && a <= kAddressMask - (n - 1)) {
                if constexpr (Bits == 16) {
                    auto word = static_cast<std::uint16_t>(v);
                    std::memcpy(mem_ + a, &word, 2);
                } else {
                    std::memcpy(mem_ + a, &v, 4);
                }
                return;
            }
            for (std::uint32_t i = 0; i < n; ++i)
                mem_[(base + ((off + i) & amask)) & kAddressMask] = static_cast<std::uint8_t>(v >> (8 * i));
        }
    }

    // ---- the ModRM operand
    int dataSeg(int defaultSeg) const { return segOverride_ >= 0 ? segOverride_ : defaultSeg; }
    // Reads the ModRM byte; for a memory operand also its SIB byte and
    // displacement, giving `eaSeg_`:`eaOff_`.
    [[gnu::always_inline]] void decodeModRM() {
        std::uint32_t m = fetch8();
        mod_ = static_cast<int>(m >> 6);
        reg_ = static_cast<int>((m >> 3) & 7);
        rm_ = static_cast<int>(m & 7);
        if (mod_ != 3) decodeAddress();
    }
    void decodeAddress();
    template <int Bits>
    [[gnu::always_inline]] std::uint32_t readRM() const {
        return mod_ == 3 ? reg<Bits>(rm_) : load<Bits>(eaSeg_, eaOff_, amask_);
    }
    template <int Bits>
    [[gnu::always_inline]] void writeRM(std::uint32_t v) {
        if (mod_ == 3)
            setReg<Bits>(rm_, v);
        else
            store<Bits>(eaSeg_, eaOff_, v, amask_);
    }
    // The word after the operand (the segment of a far pointer, BOUND's upper limit).
    template <int Bits>
    std::uint32_t loadAfterOperand(int operandBytes) const {
        return load<Bits>(eaSeg_, (eaOff_ + static_cast<std::uint32_t>(operandBytes)) & amask_, amask_);
    }

    // ---- the stack
    std::uint32_t sp() const { return s_.gpr[kESP] & kStackMask; }
    // SP 0 is the top of a 64 KiB stack (a push goes to SS:FFFE) unless
    // pushes brought it there and the segment is full.
    bool canPush(std::uint32_t bytes) const { return sp() >= bytes || (sp() == 0 && !cpu_.stackFull_); }
    bool canPop(std::uint32_t bytes) const { return sp() + bytes <= kStackMask + 1; }
    template <int Bits>
    void push(std::uint32_t v) {
        std::uint32_t top = (sp() - Bits / 8) & kStackMask;
        store<Bits>(kSS, top, v, kStackMask);
        setReg<16>(kESP, top);
        cpu_.stackFull_ = top == 0;
        if (top == 0) [[unlikely]]
            cpu_.stackFullSegment_ = s_.sreg[kSS];
    }
    template <int Bits>
    std::uint32_t pop() {
        std::uint32_t top = sp();
        std::uint32_t v = load<Bits>(kSS, top, kStackMask);
        setReg<16>(kESP, (top + Bits / 8) & kStackMask);
        cpu_.stackFull_ = false;
        return v;
    }
    void loadFlags(std::uint32_t v) {
        s_.eflags = (v & kWritableFlags) | 0x2;
        if (s_.eflags & kFlagTF) boundaryWork_ = true;
    }
    // Code near the bottom of memory (or a segment that wraps past 1 MiB into
    // it) is checked for the vector table at every instruction.
    bool csNearVectorTable() const { return csBase_ < 0x400 || csBase_ > 0xF0000; }
    void csChanged() {
        csBase_ = segBase(kCS);
        if (csNearVectorTable()) boundaryWork_ = true;
    }

    template <int Cc>
    [[gnu::always_inline]] bool conditionHolds() const {
        return condition(Cc);
    }
    [[gnu::always_inline]] bool condition(int cc) const {
        std::uint32_t f = s_.eflags;
        bool sfNotOf = ((f & kFlagSF) != 0) != ((f & kFlagOF) != 0);
        bool r;
        switch (cc >> 1) {
            case 0:
                r = f & kFlagOF;
                break;
            case 1:
                r = f & kFlagCF;
                break;
            case 2:
                r = f & kFlagZF;
                break;
            case 3:
                r = f & (kFlagCF | kFlagZF);
                break;
            case 4:
                r = f & kFlagSF;
                break;
            case 5:
                r = f & kFlagPF;
                break;
            case 6:
                r = sfNotOf;
                break;
            default:
                r = (f & kFlagZF) || sfNotOf;
                break;
        }
        return r != ((cc & 1) != 0);
    }
    void fault(CpuFault kind) {
        faulted_ = attention_ = true;
        faultKind_ = kind;
    }
    // Raises a processor exception (divide error, BOUND) with the faulting
    // instruction's address pushed, as the 286 and later do.
    void exception(std::uint8_t vector);
    void softwareInterrupt(std::uint8_t vector);
    // A far call's return address, CS then IP, in the operand size; the
    // caller has checked that the stack has room for both.
    void pushReturnAddress() {
        if (op32_) {
            push<32>(s_.sreg[kCS]);
            push<32>(ip_);
        } else {
            push<16>(s_.sreg[kCS]);
            push<16>(ip_);
        }
    }
    void farTransfer(std::uint32_t segment, std::uint32_t offset) {
        s_.sreg[kCS] = static_cast<std::uint16_t>(segment);
        csChanged();
        ip_ = offset & 0xFFFF;
    }
    void relativeJump(std::uint32_t displacement) { ip_ = (ip_ + displacement) & 0xFFFF; }
    std::uint32_t opBytes() const { return op32_ ? 4u : 2u; }

    // ---- instruction groups (cpu_groups.h; the 0Fh page in cpu_extended.cpp)
    template <int Bits, int Op>
    void arithmeticForm(int form);
    template <int Bits>
    void immediateGroup(int op, std::uint32_t imm);
    template <int Bits>
    void shiftGroup(std::uint32_t count);
    template <int Bits>
    void unaryGroup();
    template <int Bits>
    bool divide(bool isSigned, std::uint32_t divisor);
    template <int Bits>
    void stringOp(std::uint8_t opcode);
    template <int Bits>
    std::uint32_t portIn(std::uint32_t port);
    template <int Bits>
    void portOut(std::uint32_t port, std::uint32_t v);
    void extendedOpcode();
    template <int Bits>
    void extendedOpcodeSized(std::uint8_t opcode);
    template <int Bits>
    void bitTest(int op, std::uint32_t bit, bool registerOffset);
    template <int Bits>
    void imulInto(int dest, std::uint32_t a, std::uint32_t b);
    void loadFarPointer(int seg);
    void trapCallback();

    Cpu& cpu_;
    CpuState s_;
    std::uint8_t* mem_;
    // An interrupt may be waiting or held off: the next boundary looks.
    bool boundaryWork_ = false;

    // The instruction being decoded.
    std::uint32_t startIp_ = 0;
    std::uint32_t ip_ = 0;
    std::uint32_t csBase_ = 0;
    int segOverride_ = -1;
    bool op32_ = false;
    bool a32_ = false;
    std::uint8_t rep_ = 0;  // 0, F2h (REPNE) or F3h (REP, REPE)
    std::uint32_t amask_ = 0xFFFF;
    int mod_ = 0, reg_ = 0, rm_ = 0;
    int eaSeg_ = kDS;
    std::uint32_t eaOff_ = 0;
    bool eaBaseIsEsp_ = false;

    // What the instruction did beyond its registers; `attention_` says that
    // one of these (or a host call, or single-stepping) needs a look after it.
    bool attention_ = false;
    bool faulted_ = false;
    CpuFault faultKind_ = CpuFault::None;
    bool stackLoaded_ = false;    // MOV SS, POP SS: no single-step trap until after the next instruction
    bool softInterrupt_ = false;  // an interrupt was entered: no single-step trap after it
    bool halted_ = false;         // HLT
    std::uint64_t extraIterations_ = 0;  // REP iterations after the first
    std::uint64_t iterationLimit_ = 1;   // how many REP iterations this pass may run
};

}  // namespace machine
