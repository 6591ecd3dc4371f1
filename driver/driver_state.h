// The driver's state, shared by its services.
//
// Invariant: `switchedOn` is false until the first successful switch to
// standard VGA; while it is false, or while the card is in text mode, drawing
// services draw nothing (the canvas has no framebuffer) and answer as usual.
#pragma once

#include <memory>
#include <string>

#include "driver/canvas.h"
#include "driver/pointer.h"
#include "machine/machine.h"

namespace driver {

class ControlSet;

struct Driver : machine::ResidentCode {
    explicit Driver(machine::Machine& machine);
    ~Driver() override;
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    machine::Machine& pc;
    Canvas canvas;
    bool switchedOn = false;
    int modeCode = -1;  // -1 in text mode
    bool pointerShown = false;
    std::unique_ptr<ControlSet> controls;

    // The pointer follows the mouse: the overlay is placed where the input
    // events taken so far have put the mouse.
    void syncPointer();
};

}  // namespace driver
