// Pixels and lines. Coordinates are signed; whatever lies off the screen is
// dropped, so a pixel one step beyond the last column or row is ignored. The
// extra word (ES) is reserved: the programs pass -1.
#include "driver/services/services.h"

namespace driver {

void servicePutPixel(Driver& d, machine::Registers& regs) {
    d.canvas.pixel(static_cast<std::int16_t>(regs.bx), static_cast<std::int16_t>(regs.cx),
                   d.canvas.colour(regs.si & 0xFF));
}

void serviceLine(Driver& d, machine::Registers& regs) {
    d.canvas.line(static_cast<std::int16_t>(regs.bx), static_cast<std::int16_t>(regs.cx),
                  static_cast<std::int16_t>(regs.dx), static_cast<std::int16_t>(regs.di),
                  d.canvas.colour(regs.si & 0xFF));
}

}  // namespace driver
