/*
 * Lets a service work on the machine's registers and memory through a Registers record.
 * requestFromState copies the words out and aims the text pointers straight into memory, so the
 * service reads and writes texts in place. answerToState puts the words back and folds round what
 * ran into the pad; mergeFlagsIntoFrame needs the interrupt's frame still at SS:SP.
 */
#include "machine/run/request_bridge.h"

#include <cstring>

namespace machine {

namespace {

constexpr std::uint16_t kEveryWord =
    kFieldAX | kFieldBX | kFieldCX | kFieldDX | kFieldSI | kFieldDI | kFieldES | kFieldDS | kFieldBP;
constexpr std::uint32_t kRomStart = 0xF0000;
constexpr std::uint32_t kArithmeticFlags = kFlagCF | kFlagPF | kFlagAF | kFlagZF | kFlagSF | kFlagOF;

}  // namespace

Registers requestFromState(const CpuState& state, Memory& memory, const RequestShape& shape) {
    Registers regs;
    regs.ax = state.reg16(kEAX);
    regs.bx = state.reg16(kEBX);
    regs.cx = state.reg16(kECX);
    regs.dx = state.reg16(kEDX);
    regs.si = state.reg16(kESI);
    regs.di = state.reg16(kEDI);
    regs.bp = state.reg16(kEBP);
    regs.es = state.sreg[kES];
    regs.ds = state.sreg[kDS];
    const bool described = shape.sent != 0;
    // An undescribed function gets words alone: kEveryWord names no text field, so neither text
    // pointer is set below.
    regs.set = described ? shape.sent : kEveryWord;
    regs.readBack = described ? shape.readBack : 0;
    char* bytes = reinterpret_cast<char*>(memory.data());
    if (regs.set & kFieldTextEsSi) {
        const std::uint32_t at = Memory::linear(regs.es, regs.si);
        regs.textEsSi = bytes + at;
        if (shape.writesEsSi && at < kRomStart) regs.bufferEsSi = bytes + at;
    }
    if (regs.set & kFieldTextDsDi) regs.textDsDi = bytes + Memory::linear(regs.ds, regs.di);
    return regs;
}

void answerToState(const Registers& answer, CpuState& state, Memory& memory) {
    state.setReg16(kEAX, answer.ax);
    state.setReg16(kEBX, answer.bx);
    state.setReg16(kECX, answer.cx);
    state.setReg16(kEDX, answer.dx);
    state.setReg16(kESI, answer.si);
    state.setReg16(kEDI, answer.di);
    state.setReg16(kEBP, answer.bp);
    state.sreg[kES] = answer.es;
    state.sreg[kDS] = answer.ds;
    std::uint8_t* pad = memory.data() + Memory::kSize;
    if (pad[0] == 0) return;
    // A text written across the end of memory: its tail belongs at address 0.
    std::uint32_t n = 0;
    while (n < Memory::kTextPad && pad[n] != 0) ++n;
    // A pad holding "ab" gives n = 2 and copies 3 bytes, the end zero included; a full pad has no
    // end zero, so the copy stops at its last byte.
    std::memcpy(memory.data(), pad, n < Memory::kTextPad ? n + 1 : n);
    std::memset(pad, 0, n);
}

void mergeFlagsIntoFrame(const CpuState& state, Memory& memory) {
    const std::uint16_t ss = state.sreg[kSS];
    // The frame holds IP, CS, FLAGS in that order; the cast wraps within the stack segment, so SP
    // FFFE gives 0002.
    const auto at = static_cast<std::uint16_t>(state.reg16(kESP) + 4);
    const std::uint16_t image = memory.read16(ss, at);
    const auto merged =
        static_cast<std::uint16_t>((image & ~kArithmeticFlags) | (state.eflags & kArithmeticFlags));
    memory.write16(ss, at, merged);
}

}  // namespace machine
