// The driver's services, described once as a table: number, name, handler,
// and the request's shape (the fields a caller fills and those it takes from
// the answer). Dispatch reads the table; so does the machine, which shows a
// real-mode caller's request with the fields of its shape, as the client
// library fills them. A number with no row is accepted and answered without
// effect, like the services no program calls.
//
// A handler reads its fields from the request record and writes its answer
// into the same record.
#pragma once

#include <cstdint>

#include "driver/driver_state.h"
#include "machine/machine.h"

namespace driver {

using ServiceHandler = void (*)(Driver& driver, machine::Registers& regs);

struct ServiceInfo {
    std::uint8_t number;
    const char* name;
    ServiceHandler handler;
    machine::RequestShape shape;
};

// The row of service `number`, or null.
const ServiceInfo* findService(std::uint8_t number);

// Modes, boxes and the pointer (mode.cpp).
void serviceSetMode(Driver&, machine::Registers&);    // 0x0A
void serviceBox(Driver&, machine::Registers&);        // 0x10
void serviceMouseOn(Driver&, machine::Registers&);    // 0x2D
void serviceMouseOff(Driver&, machine::Registers&);   // 0x2E
void serviceMouseMove(Driver&, machine::Registers&);  // 0x2F
// Pixels and lines (drawing.cpp).
void servicePutPixel(Driver&, machine::Registers&);  // 0x0B
void serviceLine(Driver&, machine::Registers&);      // 0x0F
// Controls, text and events (controls.cpp).
void serviceWindow(Driver&, machine::Registers&);         // 0x14
void serviceButton(Driver&, machine::Registers&);         // 0x16
void serviceEditBox(Driver&, machine::Registers&);        // 0x1A
void serviceListBox(Driver&, machine::Registers&);        // 0x1B
void serviceSlider(Driver&, machine::Registers&);         // 0x1D
void serviceText(Driver&, machine::Registers&);           // 0x29
void serviceRemoveControl(Driver&, machine::Registers&);  // 0x32
void serviceWaitEvent(Driver&, machine::Registers&);      // 0x3B
// Pictures (images.cpp).
void serviceDrawIcon(Driver&, machine::Registers&);    // 0x3C
void serviceDrawBitmap(Driver&, machine::Registers&);  // 0x3D
void serviceBackground(Driver&, machine::Registers&);  // 0x3E
// Services no program calls (unused.cpp).
void serviceNothing(Driver&, machine::Registers&);      // 0 and every number without a row
void serviceReadPixel(Driver&, machine::Registers&);    // 0x0C: colour number in SI, ES = 0xFFFF
void serviceEmptyReport(Driver&, machine::Registers&);  // 0x0E: 0 in BX, CX, DX

}  // namespace driver
