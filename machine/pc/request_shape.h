// The shape of one service's request: which fields of the register record a
// caller fills and which it takes from the answer.
//
// A program compiled into the host fills the request record field by field,
// so the record itself knows what was sent. Real-mode code just loads
// registers and raises the interrupt: the machine learns the shape from the
// resident code that serves the interrupt, which describes its services once
// (by function number, AH) and hands that description over with its entry
// point. The machine never knows the services themselves.
#pragma once

#include <cstdint>

namespace machine {

struct RequestShape {
    std::uint16_t sent = 0;      // Field bits a caller fills (see registers.h)
    std::uint16_t readBack = 0;  // Field bits a caller takes from the answer
    bool writesEsSi = false;     // the service writes a text back at ES:SI
};

// The shape of function `function` (AH); a function the resident code does
// not describe gives an empty shape, and the machine then shows every word.
using RequestShapeLookup = RequestShape (*)(std::uint8_t function);

}  // namespace machine
