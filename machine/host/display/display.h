// The host side of the video card: where the composed screen is shown and
// where the user's input comes from. Two implementations: an SDL2 window, and
// headless (nothing shown, no input; screenshots come from the framebuffer).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "machine/result.h"

namespace machine {

class Input;

class Display {
public:
    virtual ~Display() = default;
    // Shows a screen of width x height pixels (0xAARRGGBB); resizes as needed.
    virtual void show(const std::uint32_t* argb, int width, int height) = 0;
    // Moves the window's events into `sink`, waiting up to `timeoutMs` for
    // the first. False when the user closed the window.
    virtual bool pump(Input& sink, int timeoutMs) = 0;
    virtual bool isWindow() const = 0;
};

// Opens an SDL2 window for a screen of width x height, or says why it cannot.
// `scale` 0 fits the window to the desktop.
Result<std::unique_ptr<Display>> openWindow(int width, int height, int scale);

}  // namespace machine
