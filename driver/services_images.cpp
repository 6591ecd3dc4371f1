// Placeholder picture services until the decoders are wired in.
#include "driver/services.h"

namespace driver {

void serviceDrawIcon(Driver&, machine::Registers& regs) { regs.bx = 0; }
void serviceDrawBitmap(Driver&, machine::Registers& regs) { regs.bx = 0; }
void serviceBackground(Driver& d, machine::Registers& regs) {
    d.canvas.fill(d.canvas.screen(), d.canvas.colour(regs.di & 0xFF));
    regs.bx = 0;
}

}  // namespace driver
