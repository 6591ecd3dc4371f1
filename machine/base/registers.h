// The x86 register state that an interrupt carries, as this machine models it.
//
// A software interrupt hands the called code the caller's registers and takes
// its answer back in the same record. Besides the 16-bit fields the record
// carries host pointers to the texts that ES:SI and DS:DI address, because the
// programs keep their texts in ordinary C++ storage: the segment and offset
// fields still hold a segment and a 16-bit offset, and the pointers are what
// the called code reads (and, for an edit buffer, writes).
//
// Invariant: `set` names exactly the fields the caller filled, `readBack` the
// fields the caller takes from the answer; the trace prints those and nothing
// else. A field not in `set` holds no meaning for the call.
#pragma once

#include <cstddef>
#include <cstdint>

namespace machine {

// Bits of Registers::set and Registers::readBack.
enum Field : std::uint16_t {
    kFieldAH = 1u << 0,
    kFieldAL = 1u << 1,
    kFieldAX = kFieldAH | kFieldAL,
    kFieldBX = 1u << 2,
    kFieldCX = 1u << 3,
    kFieldDX = 1u << 4,
    kFieldSI = 1u << 5,
    kFieldDI = 1u << 6,
    kFieldES = 1u << 7,
    kFieldDS = 1u << 8,
    kFieldBP = 1u << 9,
    kFieldTextEsSi = 1u << 10,  // ES:SI addresses a NUL-ended text
    kFieldTextDsDi = 1u << 11,  // DS:DI addresses a NUL-ended text
};

struct Registers {
    std::uint16_t ax = 0;
    std::uint16_t bx = 0;
    std::uint16_t cx = 0;
    std::uint16_t dx = 0;
    std::uint16_t si = 0;
    std::uint16_t di = 0;
    std::uint16_t es = 0;
    std::uint16_t ds = 0;
    std::uint16_t bp = 0;
    std::uint16_t set = 0;       // Field bits the caller filled
    std::uint16_t readBack = 0;  // Field bits the caller reads from the answer
    std::uint16_t reserved = 0;
    const char* textEsSi = nullptr;  // the text at ES:SI, when kFieldTextEsSi is set
    const char* textDsDi = nullptr;  // the text at DS:DI, when kFieldTextDsDi is set
    char* bufferEsSi = nullptr;      // ES:SI as a writable buffer (edit box), else null

    std::uint8_t ah() const { return static_cast<std::uint8_t>(ax >> 8); }
    std::uint8_t al() const { return static_cast<std::uint8_t>(ax & 0xFF); }
    std::uint8_t dh() const { return static_cast<std::uint8_t>(dx >> 8); }
    std::uint8_t dl() const { return static_cast<std::uint8_t>(dx & 0xFF); }
    void setAh(std::uint8_t v) { ax = static_cast<std::uint16_t>((ax & 0x00FF) | (v << 8)); }
    void setAl(std::uint8_t v) { ax = static_cast<std::uint16_t>((ax & 0xFF00) | v); }
};

// The record is passed by reference on every driver request; keep it small
// and its word fields where the trace and the tests expect them.
static_assert(offsetof(Registers, ax) == 0);
static_assert(offsetof(Registers, bp) == 16);
static_assert(offsetof(Registers, textEsSi) == 24);
static_assert(sizeof(Registers) == 24 + 3 * sizeof(void*));

}  // namespace machine
