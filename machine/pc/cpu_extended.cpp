// The 0Fh page of opcodes: the 80286's real-mode system instructions and
// the 80386's additions (long conditional jumps, SETcc, FS/GS, bit tests and
// scans, double shifts, MOVZX/MOVSX, two-operand IMUL, LSS/LFS/LGS).
// Everything else on the page (protected-mode instructions, control
// registers, CPUID and the 486's additions) is an undefined opcode.
#include <bit>

#include "machine/pc/cpu_alu.h"
#include "machine/pc/cpu_executor.h"
#include "machine/pc/cpu_groups.h"

namespace machine {

void CpuExecutor::extendedOpcode() {
    std::uint8_t opcode = fetch8();
    if (op32_)
        extendedOpcodeSized<32>(opcode);
    else
        extendedOpcodeSized<16>(opcode);
}

// BT, BTS, BTR, BTC (op 0-3). With the bit number in a register and the
// operand in memory, the number is signed and may reach outside the word:
// the address moves by whole words first.
template <int Bits>
void CpuExecutor::bitTest(int op, std::uint32_t bit, bool registerOffset) {
    if (mod_ != 3 && registerOffset) {
        std::int64_t words = alu::signExtend<Bits>(bit) >> (Bits == 16 ? 4 : 5);
        eaOff_ = (eaOff_ + static_cast<std::uint32_t>(words * (Bits / 8))) & amask_;
    }
    std::uint32_t mask = 1u << (bit & (Bits - 1));
    std::uint32_t v = readRM<Bits>();
    s_.eflags = (v & mask) ? s_.eflags | kFlagCF : s_.eflags & ~static_cast<std::uint32_t>(kFlagCF);
    switch (op) {
        case 1:
            writeRM<Bits>(v | mask);
            break;
        case 2:
            writeRM<Bits>(v & ~mask);
            break;
        case 3:
            writeRM<Bits>(v ^ mask);
            break;
        default:
            break;
    }
}

template <int Bits>
void CpuExecutor::extendedOpcodeSized(std::uint8_t opcode) {
    std::uint32_t& flags = s_.eflags;
    constexpr std::uint32_t bytes = Bits / 8;
    if (opcode >= 0x80 && opcode <= 0x8F) {  // Jcc with a 16- or 32-bit displacement
        std::uint32_t d = fetchImmediate<Bits>();
        if (condition(opcode & 0xF)) relativeJump(d);
        return;
    }
    if (opcode >= 0x90 && opcode <= 0x9F) {  // SETcc
        decodeModRM();
        writeRM<8>(condition(opcode & 0xF) ? 1 : 0);
        return;
    }
    switch (opcode) {
        case 0x01: {  // SGDT, SIDT, LGDT, LIDT, SMSW, LMSW
            decodeModRM();
            Cpu::TableRegister* table = (reg_ & 1) ? &cpu_.idtr_ : &cpu_.gdtr_;
            // With a 16-bit operand the base has 24 bits (the 80286's).
            const std::uint32_t baseMask = Bits == 32 ? 0xFFFFFFFFu : 0x00FFFFFFu;
            switch (reg_) {
                case 0:
                case 1:
                    if (mod_ == 3) return fault(CpuFault::UndefinedOpcode);
                    writeRM<16>(table->limit);
                    store<32>(eaSeg_, (eaOff_ + 2) & amask_, table->base & baseMask, amask_);
                    return;
                case 2:
                case 3:
                    if (mod_ == 3) return fault(CpuFault::UndefinedOpcode);
                    table->limit = static_cast<std::uint16_t>(readRM<16>());
                    table->base = loadAfterOperand<32>(2) & baseMask;
                    return;
                case 4:
                    writeRM<16>(cpu_.msw_);
                    return;
                case 6: {
                    std::uint32_t v = readRM<16>();
                    // Protected mode is beyond this processor: a program that
                    // switches it on cannot go on.
                    if (v & 1) return fault(CpuFault::UndefinedOpcode);
                    cpu_.msw_ = static_cast<std::uint16_t>(0x0010 | (v & 0x000E));
                    return;
                }
                default:
                    return fault(CpuFault::UndefinedOpcode);
            }
        }
        case 0x06:
            cpu_.msw_ &= static_cast<std::uint16_t>(~0x0008u);
            return;  // CLTS
        case 0xA0:
        case 0xA8:
            if (!canPush(bytes)) return fault(CpuFault::StackWrap);
            push<Bits>(s_.sreg[opcode == 0xA0 ? kFS : kGS]);
            return;
        case 0xA1:
        case 0xA9:
            if (!canPop(bytes)) return fault(CpuFault::StackWrap);
            s_.sreg[opcode == 0xA1 ? kFS : kGS] = static_cast<std::uint16_t>(pop<Bits>());
            return;
        case 0xA3:
        case 0xAB:
        case 0xB3:
        case 0xBB:
            decodeModRM();
            bitTest<Bits>((opcode >> 3) & 3, reg<Bits>(reg_), true);
            return;
        case 0xBA: {
            decodeModRM();
            std::uint32_t bit = fetch8();
            if (reg_ < 4) return fault(CpuFault::UndefinedOpcode);
            bitTest<Bits>(reg_ - 4, bit, false);
            return;
        }
        case 0xA4:
        case 0xA5:
        case 0xAC:
        case 0xAD: {
            decodeModRM();
            std::uint32_t count = ((opcode & 1) ? reg<8>(kECX) : fetch8()) & 0x1F;
            std::uint32_t v = readRM<Bits>();
            if (count == 0) return;
            writeRM<Bits>(alu::doubleShift<Bits>(opcode < 0xAC, v, reg<Bits>(reg_), count, flags));
            return;
        }
        case 0xAF:
            decodeModRM();
            imulInto<Bits>(reg_, reg<Bits>(reg_), readRM<Bits>());
            return;
        case 0xB2:
            loadFarPointer(kSS);
            return;
        case 0xB4:
            loadFarPointer(kFS);
            return;
        case 0xB5:
            loadFarPointer(kGS);
            return;
        case 0xB6:
            decodeModRM();
            setReg<Bits>(reg_, readRM<8>());
            return;
        case 0xB7:
            decodeModRM();
            setReg<Bits>(reg_, readRM<16>());
            return;
        case 0xBE:
            decodeModRM();
            setReg<Bits>(reg_, static_cast<std::uint32_t>(alu::signExtend<8>(readRM<8>())));
            return;
        case 0xBF:
            decodeModRM();
            setReg<Bits>(reg_, static_cast<std::uint32_t>(alu::signExtend<16>(readRM<16>())));
            return;
        case 0xBC:
        case 0xBD: {
            // BSF, BSR: ZF tells whether the source is zero, and then the
            // destination is left as it was; the other flags (undefined)
            // are those of a logical operation on the source.
            decodeModRM();
            std::uint32_t v = readRM<Bits>();
            alu::logic<Bits>(v, flags);
            if (v == 0) return;
            int index = opcode == 0xBC ? std::countr_zero(v) : 31 - std::countl_zero(v);
            setReg<Bits>(reg_, static_cast<std::uint32_t>(index));
            return;
        }
        default:
            return fault(CpuFault::UndefinedOpcode);
    }
}

}  // namespace machine
