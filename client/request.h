// Filling one driver request and raising the driver's interrupt.
//
// A Request starts empty (the caller's state holds no meaning for a call);
// each setter marks its field as set, so the trace shows exactly what a call
// sent. `raise` also records which fields the procedure reads back, so name
// there exactly the fields the procedure then takes from the answer.
//
// Packing helpers keep to the library's byte rule: a byte argument is the low
// byte of its word, and byte arithmetic wraps at 8 bits.
#pragma once

#include <cstdint>

#include "client/kvis_client.h"
#include "client/kvis_services.h"
#include "machine/machine.h"

namespace kvis::detail {

inline std::uint16_t word(std::int16_t value) {
    return static_cast<std::uint16_t>(value);
}
inline std::uint8_t lowByte(int value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}
// Two byte arguments packed into DX: the first into DH, the second into DL.
inline std::uint16_t packBytes(int high, int low) {
    return static_cast<std::uint16_t>((lowByte(high) << 8) | lowByte(low));
}
inline std::uint16_t textOffset(const char* text) {
    return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(text) & 0xFFFF);
}
// A function word from its function number and a sub-function byte.
inline std::uint16_t functionWord(std::uint8_t function, int subFunction) {
    return static_cast<std::uint16_t>((function << 8) | lowByte(subFunction));
}
// The increment a flag adds to a computed function word: only exactly 1 sets it.
inline std::uint16_t flagIncrement(std::int16_t flag, std::uint16_t increment) {
    return flag == 1 ? increment : 0;
}

// What a null text pointer is sent as: a text is never a null pointer on the
// way to the driver, an absent text is the empty one.
inline constexpr char kEmptyText[] = "";
inline const char* textOrEmpty(const char* text) {
    return text != nullptr ? text : kEmptyText;
}

class Request {
public:
    machine::Registers regs;

    Request& ah(std::uint8_t v) {
        regs.ax = static_cast<std::uint16_t>(v << 8);
        regs.set |= machine::kFieldAH;
        return *this;
    }
    // The whole function word: function number and sub-function.
    Request& ax(std::uint16_t v) {
        regs.ax = v;
        regs.set |= machine::kFieldAX;
        return *this;
    }
    Request& bx(std::int16_t v) { return field(regs.bx, word(v), machine::kFieldBX); }
    Request& cx(std::int16_t v) { return field(regs.cx, word(v), machine::kFieldCX); }
    Request& dx(std::int16_t v) { return field(regs.dx, word(v), machine::kFieldDX); }
    // DX as two packed bytes (see packBytes) or another computed word.
    Request& dxWord(std::uint16_t v) { return field(regs.dx, v, machine::kFieldDX); }
    Request& si(std::int16_t v) { return field(regs.si, word(v), machine::kFieldSI); }
    Request& di(std::int16_t v) { return field(regs.di, word(v), machine::kFieldDI); }
    Request& diWord(std::uint16_t v) { return field(regs.di, v, machine::kFieldDI); }
    Request& es(std::int16_t v) { return field(regs.es, word(v), machine::kFieldES); }
    // BP is 0 for the services that ask for it; the caller's BP is untouched
    // because the request is a fresh record.
    Request& bpZero() { return field(regs.bp, 0, machine::kFieldBP); }
    Request& textEsSi(const char* text) {
        text = textOrEmpty(text);
        regs.es = kvDataSegment();
        regs.si = textOffset(text);
        regs.textEsSi = text;
        regs.set |= machine::kFieldES | machine::kFieldSI | machine::kFieldTextEsSi;
        return *this;
    }
    // A buffer that the driver reads and later writes back (the edit box).
    // A null buffer travels as the empty text with no writable buffer, so
    // the driver has nowhere to write.
    Request& bufferEsSi(char* buffer) {
        textEsSi(buffer);
        regs.bufferEsSi = buffer;
        return *this;
    }
    Request& textDsDi(const char* text) {
        text = textOrEmpty(text);
        regs.ds = kvDataSegment();
        regs.di = textOffset(text);
        regs.textDsDi = text;
        regs.set |= machine::kFieldDS | machine::kFieldDI | machine::kFieldTextDsDi;
        return *this;
    }
    // Raises interrupt 0x64; `readBack` names the fields taken from the answer.
    const machine::Registers& raise(std::uint16_t readBack = 0) {
        regs.readBack = readBack;
        kvMachine().interrupt(machine::kDriverVector, regs);
        return regs;
    }

private:
    Request& field(std::uint16_t& slot, std::uint16_t v, std::uint16_t bit) {
        slot = v;
        regs.set |= bit;
        return *this;
    }
};

inline std::int16_t asSigned(std::uint16_t v) {
    return static_cast<std::int16_t>(v);
}

// Slot k (1, 2, 3) of a caller's result record: a little-endian word at byte
// offset 2k - 1. Written byte by byte: the record need not be aligned, and
// nothing but the slot's two bytes is touched. A null record receives nothing.
inline void writeSlot(ResultRecord record, int slot, std::uint16_t value) {
    if (record == nullptr) return;
    record[2 * slot - 1] = static_cast<std::uint8_t>(value & 0xFF);
    record[2 * slot] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace kvis::detail
