// K_VIS, the resident graphical user-interface driver.
//
// `install` makes the driver resident in a machine: it places its entry point
// in memory and points interrupt 0x64 at it. From then on every request on
// that interrupt is served here: video modes, drawing, text, pictures, the
// mouse pointer, controls and the wait for the user's next action. The driver
// draws only into the machine's video card and reads only the machine's
// input, files and clock.
//
// The driver is off until the first mode switch to standard VGA; requests
// before that (the pointer hide that every program sends first) are
// harmless.
#pragma once

#include "machine/machine.h"

namespace driver {

// Where the resident driver's entry point lives in the machine's memory.
inline constexpr std::uint16_t kEntrySegment = 0x0800;
inline constexpr std::uint16_t kEntryOffset = 0x0010;

void install(machine::Machine& pc);

// The shape of service `number`'s request (the fields a caller fills and
// takes back), from the driver's table of services; empty for a number
// with no row. The machine is handed it with the entry point.
machine::RequestShape requestShape(std::uint8_t number);

}  // namespace driver
