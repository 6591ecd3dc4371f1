// The driver's video modes: the codes a program passes to the mode switch,
// with the screen each stands for.
#pragma once

#include <optional>

#include "machine/machine.h"

namespace driver {

struct VideoModeInfo {
    int code;
    machine::GraphicsMode mode;
};

// The mode of `code`, or nullopt for a code the driver does not offer.
std::optional<machine::GraphicsMode> videoMode(int code);

// The text screen: 255 or -1.
inline bool isTextModeCode(int code) {
    return code == 255 || code == -1;
}

}  // namespace driver
