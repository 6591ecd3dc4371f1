// The processor's arithmetic: each operation returns its result and sets the
// six arithmetic flags (CF, PF, AF, ZF, SF, OF) of `flags` the way the 80386
// does, leaving every other bit alone. Operands and results are held in the
// low `Bits` bits of a 32-bit word (8, 16 or 32); callers pass them masked.
//
// Where the manuals leave a flag undefined the choice here is fixed, so that
// a run is repeatable, and follows what the reference emulator core does:
// - logical operations, shifts, SHLD/SHRD, multiplications, AAM, AAD: AF = 0;
// - shifts and rotates by more than one: OF is computed by the one-bit rule
//   applied to the last step (shifts: the top bit of the value before the
//   last step XOR the top bit of the result);
// - multiplications: SF, ZF and PF follow the low half of the product;
// - SHL/SHR by the width or more: CF is the last bit shifted out of the
//   value extended with zeros (0 beyond the width);
// - AAM and AAD: CF = OF = 0; DAA and DAS: OF = 0; AAA and AAS leave OF, SF,
//   ZF and PF as they were;
// - 16-bit SHLD/SHRD by 17..31 shift through the 48-bit pattern dest:src:dest.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "machine/pc/cpu.h"

namespace machine::alu {

// The flags as plain words, so that they mix with other words in expressions.
inline constexpr std::uint32_t kCF = kFlagCF, kPF = kFlagPF, kAF = kFlagAF, kZF = kFlagZF, kSF = kFlagSF,
                               kOF = kFlagOF;

inline constexpr std::uint32_t kArithFlags = kCF | kPF | kAF | kZF | kSF | kOF;

template <int Bits>
inline constexpr std::uint32_t kMask = Bits == 32 ? 0xFFFFFFFFu : (1u << Bits) - 1;
template <int Bits>
inline constexpr std::uint32_t kSign = 1u << (Bits - 1);

// The value of `v` (held in `Bits` bits) as a signed number.
template <int Bits>
inline std::int64_t signExtend(std::uint32_t v) {
    if constexpr (Bits == 8) return static_cast<std::int8_t>(v);
    if constexpr (Bits == 16) return static_cast<std::int16_t>(v);
    return static_cast<std::int32_t>(v);
}

// PF: set when the low byte holds an even number of one bits.
inline constexpr auto kParity = [] {
    std::array<std::uint8_t, 256> table{};
    for (unsigned v = 0; v < 256; ++v) table[v] = (std::popcount(v) & 1) ? 0 : static_cast<std::uint8_t>(kPF);
    return table;
}();
[[gnu::always_inline]] inline std::uint32_t parityFlag(std::uint32_t v) {
    return kParity[v & 0xFFu];
}

template <int Bits>
[[gnu::always_inline]] inline std::uint32_t signZeroParity(std::uint32_t r) {
    return (r == 0 ? kZF : 0) | ((r & kSign<Bits>) ? kSF : 0) | parityFlag(r);
}

inline void setArith(std::uint32_t& flags, std::uint32_t arith) {
    flags = (flags & ~kArithFlags) | arith;
}

template <int Bits>
[[gnu::always_inline]] inline std::uint32_t add(std::uint32_t a, std::uint32_t b, std::uint32_t carry,
                                                std::uint32_t& flags) {
    std::uint64_t wide = std::uint64_t{a} + b + carry;
    std::uint32_t r = static_cast<std::uint32_t>(wide) & kMask<Bits>;
    std::uint32_t f = signZeroParity<Bits>(r) | ((a ^ b ^ r) & kAF);
    if ((a ^ r) & (b ^ r) & kSign<Bits>) f |= kOF;
    if (wide >> Bits) f |= kCF;
    setArith(flags, f);
    return r;
}

template <int Bits>
[[gnu::always_inline]] inline std::uint32_t sub(std::uint32_t a, std::uint32_t b, std::uint32_t borrow,
                                                std::uint32_t& flags) {
    std::uint32_t r = (a - b - borrow) & kMask<Bits>;
    std::uint32_t f = signZeroParity<Bits>(r) | ((a ^ b ^ r) & kAF);
    if ((a ^ b) & (a ^ r) & kSign<Bits>) f |= kOF;
    if (std::uint64_t{a} < std::uint64_t{b} + borrow) f |= kCF;
    setArith(flags, f);
    return r;
}

// AND, OR, XOR, TEST: CF = OF = 0.
template <int Bits>
[[gnu::always_inline]] inline std::uint32_t logic(std::uint32_t r, std::uint32_t& flags) {
    setArith(flags, signZeroParity<Bits>(r));
    return r;
}

// INC and DEC leave CF alone.
template <int Bits>
[[gnu::always_inline]] inline std::uint32_t inc(std::uint32_t a, std::uint32_t& flags) {
    std::uint32_t carry = flags & kCF;
    std::uint32_t r = add<Bits>(a, 1, 0, flags);
    flags = (flags & ~kCF) | carry;
    return r;
}

template <int Bits>
[[gnu::always_inline]] inline std::uint32_t dec(std::uint32_t a, std::uint32_t& flags) {
    std::uint32_t carry = flags & kCF;
    std::uint32_t r = sub<Bits>(a, 1, 0, flags);
    flags = (flags & ~kCF) | carry;
    return r;
}

// The eight operations of the 00h-3Fh and 80h-83h rows, by their encoding
// number: ADD, OR, ADC, SBB, AND, SUB, XOR, CMP (CMP returns the difference;
// the caller does not store it).
template <int Bits>
[[gnu::always_inline]] inline std::uint32_t arith(int op, std::uint32_t a, std::uint32_t b,
                                                  std::uint32_t& flags) {
    switch (op) {
        case 0:
            return add<Bits>(a, b, 0, flags);
        case 1:
            return logic<Bits>(a | b, flags);
        case 2:
            return add<Bits>(a, b, flags & kCF, flags);
        case 3:
            return sub<Bits>(a, b, flags & kCF, flags);
        case 4:
            return logic<Bits>(a & b, flags);
        case 6:
            return logic<Bits>(a ^ b, flags);
        default:
            return sub<Bits>(a, b, 0, flags);  // SUB, CMP
    }
}

// The same with the operation known when compiling (the run loop's rows).
template <int Bits, int Op>
[[gnu::always_inline]] inline std::uint32_t arithOp(std::uint32_t a, std::uint32_t b, std::uint32_t& flags) {
    if constexpr (Op == 0) return add<Bits>(a, b, 0, flags);
    if constexpr (Op == 1) return logic<Bits>(a | b, flags);
    if constexpr (Op == 2) return add<Bits>(a, b, flags & kCF, flags);
    if constexpr (Op == 3) return sub<Bits>(a, b, flags & kCF, flags);
    if constexpr (Op == 4) return logic<Bits>(a & b, flags);
    if constexpr (Op == 6) return logic<Bits>(a ^ b, flags);
    if constexpr (Op == 5 || Op == 7) return sub<Bits>(a, b, 0, flags);
}

// The rotates and shifts of the C0h/C1h/D0h-D3h rows, by their encoding
// number: ROL, ROR, RCL, RCR, SHL, SHR, SAL (the same as SHL), SAR. `count`
// is already masked to five bits; a count of 0 changes nothing.
template <int Bits>
inline std::uint32_t shift(int op, std::uint32_t v, std::uint32_t count, std::uint32_t& flags) {
    constexpr std::uint32_t mask = kMask<Bits>;
    constexpr std::uint32_t top = kSign<Bits>;
    if (count == 0) return v;
    auto setCarryOverflow = [&](bool carry, bool overflow) {
        flags = (flags & ~(kCF | kOF)) | (carry ? kCF : 0) | (overflow ? kOF : 0);
    };
    switch (op) {
        case 0: {  // ROL: CF is the bit rotated into bit 0
            std::uint32_t c = count % Bits;
            std::uint32_t r = c ? ((v << c) | (v >> (Bits - c))) & mask : v;
            bool carry = r & 1;
            setCarryOverflow(carry, ((r & top) != 0) != carry);
            return r;
        }
        case 1: {  // ROR: CF is the bit rotated into the top
            std::uint32_t c = count % Bits;
            std::uint32_t r = c ? ((v >> c) | (v << (Bits - c))) & mask : v;
            bool carry = r & top;
            setCarryOverflow(carry, carry != ((r & (top >> 1)) != 0));
            return r;
        }
        case 2:
        case 3: {  // RCL, RCR: a rotation of Bits + 1 bits through CF
            std::uint32_t c = count % (Bits + 1);
            if (c == 0) return v;
            std::uint64_t wide = (std::uint64_t{(flags & kCF) ? 1u : 0u} << Bits) | v;
            std::uint64_t wideMask = (std::uint64_t{1} << (Bits + 1)) - 1;
            std::uint64_t rotated = op == 2 ? ((wide << c) | (wide >> (Bits + 1 - c))) & wideMask
                                            : ((wide >> c) | (wide << (Bits + 1 - c))) & wideMask;
            std::uint32_t r = static_cast<std::uint32_t>(rotated) & mask;
            bool carry = (rotated >> Bits) & 1;
            bool overflow =
                op == 2 ? (((r & top) != 0) != carry) : (((r & top) != 0) != ((r & (top >> 1)) != 0));
            setCarryOverflow(carry, overflow);
            return r;
        }
        case 4:
        case 6: {  // SHL
            std::uint64_t before = std::uint64_t{v} << (count - 1);
            std::uint32_t r = static_cast<std::uint32_t>(before << 1) & mask;
            bool carry = (before >> (Bits - 1)) & 1;
            setArith(flags, signZeroParity<Bits>(r));
            setCarryOverflow(carry, carry != ((r & top) != 0));
            return r;
        }
        case 5: {  // SHR
            std::uint32_t before = static_cast<std::uint32_t>(std::uint64_t{v} >> (count - 1));
            std::uint32_t r = before >> 1;
            setArith(flags, signZeroParity<Bits>(r));
            setCarryOverflow(before & 1, ((before ^ r) & top) != 0);
            return r;
        }
        default: {  // SAR: OF = 0
            std::int64_t before = signExtend<Bits>(v) >> (count - 1);
            std::uint32_t r = static_cast<std::uint32_t>(before >> 1) & mask;
            setArith(flags, signZeroParity<Bits>(r));
            setCarryOverflow(before & 1, false);
            return r;
        }
    }
}

// SHLD/SHRD (16 or 32 bits): `dest` shifted by `count` (masked to five bits,
// 0 changes nothing), the vacated bits filled from `src`.
template <int Bits>
inline std::uint32_t doubleShift(bool left, std::uint32_t dest, std::uint32_t src, std::uint32_t count,
                                 std::uint32_t& flags) {
    constexpr std::uint32_t top = kSign<Bits>;
    if (count == 0) return dest;
    std::uint32_t r;
    bool carry, overflow;
    if constexpr (Bits == 16) {
        std::uint64_t pattern = (std::uint64_t{dest} << 32) | (std::uint64_t{src} << 16) | dest;
        if (left) {
            r = static_cast<std::uint32_t>(pattern >> (32 - count)) & 0xFFFF;
            carry = (pattern >> (48 - count)) & 1;
            overflow = carry != ((r & top) != 0);
        } else {
            std::uint64_t before = pattern >> (count - 1);
            r = static_cast<std::uint32_t>(before >> 1) & 0xFFFF;
            carry = before & 1;
            overflow = ((before ^ r) & top) != 0;
        }
    } else if (left) {
        std::uint64_t pattern = (std::uint64_t{dest} << 32) | src;
        r = static_cast<std::uint32_t>(pattern >> (32 - count));
        carry = (pattern >> (64 - count)) & 1;
        overflow = carry != ((r & top) != 0);
    } else {
        std::uint64_t before = ((std::uint64_t{src} << 32) | dest) >> (count - 1);
        r = static_cast<std::uint32_t>(before >> 1);
        carry = before & 1;
        overflow = ((static_cast<std::uint32_t>(before) ^ r) & top) != 0;
    }
    setArith(flags, signZeroParity<Bits>(r) | (carry ? kCF : 0) | (overflow ? kOF : 0));
    return r;
}

// MUL and IMUL: the product in two halves; CF = OF = the high half carries
// information (unsigned: is not zero; signed: is not the sign of the low half).
struct Product {
    std::uint32_t low, high;
};

template <int Bits>
inline Product multiply(bool isSigned, std::uint32_t a, std::uint32_t b, std::uint32_t& flags) {
    std::uint64_t wide;
    bool overflow;
    if (isSigned) {
        std::int64_t p = signExtend<Bits>(a) * signExtend<Bits>(b);
        wide = static_cast<std::uint64_t>(p);
        overflow = p != signExtend<Bits>(static_cast<std::uint32_t>(wide) & kMask<Bits>);
    } else {
        wide = std::uint64_t{a} * b;
        overflow = (wide >> Bits) != 0;
    }
    Product product{static_cast<std::uint32_t>(wide) & kMask<Bits>,
                    static_cast<std::uint32_t>(wide >> Bits) & kMask<Bits>};
    setArith(flags, signZeroParity<Bits>(product.low) | (overflow ? kCF | kOF : 0));
    return product;
}

// The decimal adjustments of AL (and AH for AAA/AAS); `ax` is AX.
inline std::uint16_t daa(std::uint16_t ax, std::uint32_t& flags) {
    auto al = static_cast<std::uint8_t>(ax), oldAl = al;
    bool carry = flags & kCF;
    std::uint32_t f = 0;
    if ((al & 0x0F) > 9 || (flags & kAF)) {
        al = static_cast<std::uint8_t>(al + 6);
        f |= kAF;
    }
    if (oldAl > 0x99 || carry) {
        al = static_cast<std::uint8_t>(al + 0x60);
        f |= kCF;
    }
    setArith(flags, f | signZeroParity<8>(al));
    return static_cast<std::uint16_t>((ax & 0xFF00) | al);
}

inline std::uint16_t das(std::uint16_t ax, std::uint32_t& flags) {
    auto al = static_cast<std::uint8_t>(ax), oldAl = al;
    bool carry = flags & kCF;
    std::uint32_t f = 0;
    if ((al & 0x0F) > 9 || (flags & kAF)) {
        if (al < 6 || carry) f |= kCF;
        al = static_cast<std::uint8_t>(al - 6);
        f |= kAF;
    }
    if (oldAl > 0x99 || carry) {
        al = static_cast<std::uint8_t>(al - 0x60);
        f |= kCF;
    }
    setArith(flags, f | signZeroParity<8>(al));
    return static_cast<std::uint16_t>((ax & 0xFF00) | al);
}

inline std::uint16_t aaa(std::uint16_t ax, std::uint32_t& flags) {
    bool adjust = (ax & 0x0F) > 9 || (flags & kAF);
    if (adjust) ax = static_cast<std::uint16_t>(ax + 0x106);
    flags = adjust ? flags | kAF | kCF : flags & ~(kAF | kCF);
    return static_cast<std::uint16_t>(ax & 0xFF0F);
}

inline std::uint16_t aas(std::uint16_t ax, std::uint32_t& flags) {
    bool adjust = (ax & 0x0F) > 9 || (flags & kAF);
    if (adjust) ax = static_cast<std::uint16_t>(ax - 6 - 0x100);
    flags = adjust ? flags | kAF | kCF : flags & ~(kAF | kCF);
    return static_cast<std::uint16_t>(ax & 0xFF0F);
}

// AAM with a base that is not 0 (0 is a divide error, raised by the caller).
inline std::uint16_t aam(std::uint16_t ax, std::uint8_t base, std::uint32_t& flags) {
    auto al = static_cast<std::uint8_t>(ax);
    auto low = static_cast<std::uint8_t>(al % base);
    setArith(flags, signZeroParity<8>(low));
    return static_cast<std::uint16_t>(((al / base) << 8) | low);
}

inline std::uint16_t aad(std::uint16_t ax, std::uint8_t base, std::uint32_t& flags) {
    auto al = static_cast<std::uint8_t>((ax & 0xFF) + (ax >> 8) * base);
    setArith(flags, signZeroParity<8>(al));
    return al;
}

}  // namespace machine::alu
