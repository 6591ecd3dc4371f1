// A driver request from real-mode code: the processor's registers turned
// into the machine's request record, and the answer turned back.
//
// The record gets the fields the driver's description of the function (AH)
// names, so that the trace shows what the client library would have sent for
// the same call; its texts point into the machine's memory at ES:SI and
// DS:DI (a text runs on linearly and ends at the zero pad behind memory at
// the latest). Only a service that writes its text back (the edit box) gets
// ES:SI as a writable buffer, and only outside the ROM at F000, which a real
// card's memory map would not let it write either.
#pragma once

#include <cstdint>

#include "machine/base/registers.h"
#include "machine/pc/cpu.h"
#include "machine/pc/memory.h"
#include "machine/pc/request_shape.h"

namespace machine {

// The request record for `shape` from `state`; an empty shape (a function
// the resident code does not describe) sends every word field.
Registers requestFromState(const CpuState& state, Memory& memory, const RequestShape& shape);

// The answer's word fields into `state` (the record started as the state's
// own words, so a field the service left alone stays as it was). Bytes the
// service wrote past the end of memory into the pad wrap round to its
// start, as addresses do, and the pad is zero again.
void answerToState(const Registers& answer, CpuState& state, Memory& memory);

// The arithmetic flags a service left in `state` (CF, PF, AF, ZF, SF, OF)
// into the FLAGS image at SS:SP+4, which the stub's IRET restores: that is
// how a carry or zero answer reaches the code that raised the interrupt.
void mergeFlagsIntoFrame(const CpuState& state, Memory& memory);

}  // namespace machine
