// Placeholder services for controls, text and events until the controls exist.
#include "driver/services.h"

namespace driver {

// Each kind of control answers its own fixed number in BX, from 1 here to 5 for the slider,
// whatever the request holds.
void serviceWindow(Driver&, machine::Registers& regs) { regs.bx = 1; }
void serviceButton(Driver&, machine::Registers& regs) { regs.bx = 2; }
void serviceEditBox(Driver&, machine::Registers& regs) { regs.bx = 3; }
void serviceListBox(Driver& d, machine::Registers& regs) {
    regs.bx = 4;
    regs.cx = 0;
    regs.dx = 0;
    // A modal list box waits for the user.
    if (regs.al() & 0x10) {
        // Only Enter leaves this loop, with 1 in CX; other keys are taken and dropped.
        for (;;) {
            if (auto key = d.pc.input().readKey()) {
                if (key->scan == machine::kScanEnter) {
                    regs.cx = 1;
                    return;
                }
            }
            // Mouse events are read and dropped before the wait, so none read here stays queued
            // for a later service.
            while (d.pc.input().nextMouse()) {
            }
            d.pc.waitForUser(machine::WaitKind::ListBox);
        }
    }
}
void serviceSlider(Driver&, machine::Registers& regs) { regs.bx = 5; }
void serviceText(Driver&, machine::Registers&) {}
void serviceRemoveControl(Driver&, machine::Registers&) {}
// Any key ends the wait; the 0 answered in BX is none of the control numbers 1 to 5.
void serviceWaitEvent(Driver& d, machine::Registers& regs) {
    for (;;) {
        if (d.pc.input().readKey()) {
            regs.bx = 0;
            regs.cx = 0;
            regs.dx = 0;
            return;
        }
        while (d.pc.input().nextMouse()) {
        }
        d.pc.waitForUser(machine::WaitKind::Event);
    }
}

}  // namespace driver
