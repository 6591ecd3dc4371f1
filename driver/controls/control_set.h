// The live controls of the driver: windows, buttons, list boxes, sliders and
// edit boxes, their handles, focus and events.
#pragma once

#include "machine/machine.h"

namespace driver {

struct Driver;

class ControlSet {
public:
    explicit ControlSet(Driver& driver) : driver_(driver) {}
    // Every control ends (a mode switch or the return to text mode).
    void clear() {}

private:
    [[maybe_unused]] Driver& driver_;
};

}  // namespace driver
