// The instruction groups that several opcodes share, at each operand size:
// the arithmetic rows, the immediate, shift and unary groups, division, the
// string instructions with their repeat prefixes, and port access. Defined
// here (not in a .cpp) so that the run loop gets them inlined.
#pragma once

#include "machine/pc/cpu_alu.h"
#include "machine/pc/cpu_executor.h"

namespace machine {

// ADD..CMP (`Op`) in the forms r/m,reg (0), reg,r/m (1) and acc,imm (2).
template <int Bits, int Op>
[[gnu::always_inline]] inline void CpuExecutor::arithmeticForm(int form) {
    std::uint32_t& flags = s_.eflags;
    if (form == 0) {
        decodeModRM();
        std::uint32_t r = alu::arithOp<Bits, Op>(readRM<Bits>(), reg<Bits>(reg_), flags);
        if (Op != 7) writeRM<Bits>(r);
    } else if (form == 1) {
        decodeModRM();
        std::uint32_t r = alu::arithOp<Bits, Op>(reg<Bits>(reg_), readRM<Bits>(), flags);
        if (Op != 7) setReg<Bits>(reg_, r);
    } else {
        std::uint32_t imm = fetchImmediate<Bits>();
        std::uint32_t r = alu::arithOp<Bits, Op>(reg<Bits>(kEAX), imm, flags);
        if (Op != 7) setReg<Bits>(kEAX, r);
    }
}

template <int Bits>
[[gnu::always_inline]] inline void CpuExecutor::immediateGroup(int op, std::uint32_t imm) {
    std::uint32_t r = alu::arith<Bits>(op, readRM<Bits>(), imm, s_.eflags);
    if (op != 7) writeRM<Bits>(r);
}

template <int Bits>
[[gnu::always_inline]] inline void CpuExecutor::shiftGroup(std::uint32_t count) {
    std::uint32_t v = readRM<Bits>();
    if (count == 0) return;
    writeRM<Bits>(alu::shift<Bits>(reg_, v, count, s_.eflags));
}

// The accumulator pair that MUL and DIV use: AX for bytes, DX:AX, EDX:EAX.
template <int Bits>
inline void CpuExecutor::unaryGroup() {
    std::uint32_t& flags = s_.eflags;
    switch (reg_) {
        case 0:
        case 1:  // TEST (/1 is the 8086's alias of /0)
            alu::logic<Bits>(readRM<Bits>() & fetchImmediate<Bits>(), flags);
            break;
        case 2:
            writeRM<Bits>(~readRM<Bits>() & alu::kMask<Bits>);
            break;
        case 3:
            writeRM<Bits>(alu::sub<Bits>(0, readRM<Bits>(), 0, flags));
            break;
        case 4:
        case 5: {
            alu::Product p = alu::multiply<Bits>(reg_ == 5, reg<Bits>(kEAX), readRM<Bits>(), flags);
            if constexpr (Bits == 8) {
                setReg<16>(kEAX, (p.high << 8) | p.low);
            } else {
                setReg<Bits>(kEAX, p.low);
                setReg<Bits>(kEDX, p.high);
            }
            break;
        }
        default:
            if (!divide<Bits>(reg_ == 7, readRM<Bits>())) exception(0);
            break;
    }
}

// DIV and IDIV; false (nothing changed) for a zero divisor or a quotient that
// does not fit. The flags are left as they were.
template <int Bits>
inline bool CpuExecutor::divide(bool isSigned, std::uint32_t divisor) {
    if (divisor == 0) return false;
    std::uint64_t dividend;
    if constexpr (Bits == 8)
        dividend = reg<16>(kEAX);
    else
        dividend = (std::uint64_t{reg<Bits>(kEDX)} << Bits) | reg<Bits>(kEAX);
    std::uint32_t quotient, remainder;
    if (isSigned) {
        std::int64_t n;
        if constexpr (Bits == 8)
            n = static_cast<std::int16_t>(dividend);
        else if constexpr (Bits == 16)
            n = static_cast<std::int32_t>(dividend);
        else
            n = static_cast<std::int64_t>(dividend);
        std::int64_t d = alu::signExtend<Bits>(divisor);
        if (d == -1 && n == INT64_MIN) return false;
        std::int64_t q = n / d;
        constexpr std::int64_t limit = std::int64_t{1} << (Bits - 1);
        if (q < -limit || q >= limit) return false;
        quotient = static_cast<std::uint32_t>(q) & alu::kMask<Bits>;
        remainder = static_cast<std::uint32_t>(n % d) & alu::kMask<Bits>;
    } else {
        std::uint64_t q = dividend / divisor;
        if (q > alu::kMask<Bits>) return false;
        quotient = static_cast<std::uint32_t>(q);
        remainder = static_cast<std::uint32_t>(dividend % divisor);
    }
    if constexpr (Bits == 8) {
        setReg<16>(kEAX, (remainder << 8) | quotient);
    } else {
        setReg<Bits>(kEAX, quotient);
        setReg<Bits>(kEDX, remainder);
    }
    return true;
}

// MOVS, CMPS, STOS, LODS, SCAS, INS, OUTS, once or under REP/REPE/REPNE.
// A repeated instruction runs as many iterations as the budget allows (one
// at a time while single-stepping or for port strings, whose ports may stop
// the run); when it is not finished, IP stays on it so that the next pass,
// after any interrupt, goes on where it left off, as on the real processor.
template <int Bits>
inline void CpuExecutor::stringOp(std::uint8_t opcode) {
    constexpr std::uint32_t size = Bits / 8;
    std::uint32_t& flags = s_.eflags;
    const std::uint32_t step = (flags & kFlagDF) ? 0u - size : size;
    const int source = dataSeg(kDS);
    const std::uint8_t kind = opcode & 0xFE;
    const bool compares = kind == 0xA6 || kind == 0xAE;
    const bool ports = kind == 0x6C || kind == 0x6E;
    if (rep_ && indexReg(kECX) == 0) return;
    const std::uint64_t limit = rep_ && !ports ? iterationLimit_ : 1;
    std::uint64_t done = 0;
    for (;;) {
        std::uint32_t si = indexReg(kESI), di = indexReg(kEDI);
        switch (kind) {
            case 0xA4:
                store<Bits>(kES, di, load<Bits>(source, si, amask_), amask_);
                setIndexReg(kESI, si + step);
                setIndexReg(kEDI, di + step);
                break;
            case 0xA6:
                alu::sub<Bits>(load<Bits>(source, si, amask_), load<Bits>(kES, di, amask_), 0, flags);
                setIndexReg(kESI, si + step);
                setIndexReg(kEDI, di + step);
                break;
            case 0xAA:
                store<Bits>(kES, di, reg<Bits>(kEAX), amask_);
                setIndexReg(kEDI, di + step);
                break;
            case 0xAC:
                setReg<Bits>(kEAX, load<Bits>(source, si, amask_));
                setIndexReg(kESI, si + step);
                break;
            case 0xAE:
                alu::sub<Bits>(reg<Bits>(kEAX), load<Bits>(kES, di, amask_), 0, flags);
                setIndexReg(kEDI, di + step);
                break;
            case 0x6C:
                store<Bits>(kES, di, portIn<Bits>(reg<16>(kEDX)), amask_);
                setIndexReg(kEDI, di + step);
                break;
            default:  // 6Eh
                portOut<Bits>(reg<16>(kEDX), load<Bits>(source, si, amask_));
                setIndexReg(kESI, si + step);
                break;
        }
        ++done;
        if (!rep_) break;
        attention_ = true;  // iterations to count
        std::uint32_t count = (indexReg(kECX) - 1) & amask_;
        setIndexReg(kECX, count);
        if (compares && ((flags & kFlagZF) != 0) != (rep_ == 0xF3)) break;
        if (count == 0) break;
        if (done >= limit) {
            ip_ = startIp_;
            break;
        }
    }
    extraIterations_ = done - 1;
}

// Ports wider than a byte are consecutive byte ports, low byte first.
template <int Bits>
inline std::uint32_t CpuExecutor::portIn(std::uint32_t port) {
    std::uint32_t v = 0;
    s_.eip = ip_;
    syncOut();
    for (std::uint32_t i = 0; i < Bits / 8; ++i)
        v |= std::uint32_t{cpu_.host_.in8(static_cast<std::uint16_t>(port + i))} << (8 * i);
    syncIn();
    attention_ = true;  // the port may have stopped the run
    return v;
}

template <int Bits>
inline void CpuExecutor::portOut(std::uint32_t port, std::uint32_t v) {
    s_.eip = ip_;
    syncOut();
    for (std::uint32_t i = 0; i < Bits / 8; ++i)
        cpu_.host_.out8(static_cast<std::uint16_t>(port + i), static_cast<std::uint8_t>(v >> (8 * i)));
    syncIn();
    attention_ = true;
}

template <int Bits>
inline void CpuExecutor::imulInto(int dest, std::uint32_t a, std::uint32_t b) {
    setReg<Bits>(dest, alu::multiply<Bits>(true, a, b, s_.eflags).low);
}

}  // namespace machine
