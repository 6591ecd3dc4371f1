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

// Threads. The machine, and so the program it runs, lives on one thread, the
// program's thread; it creates the display, calls every method below, and
// destroys it, and no method is ever called from two threads at once. A
// backend may keep threads of its own (the SDL window has a display thread
// that owns every SDL call), but they stay behind this interface: the host's
// input reaches the machine only through `pump`, on the program's thread.
//
// Time. The program's time is the user's: no method may wait for the host
// (a present, a compositor, the desktop) beyond what is said here.
class Display {
public:
    // May wait for the backend's own threads to end, never for the user.
    virtual ~Display() = default;
    // Shows a screen of width x height pixels (0xAARRGGBB); resizes as needed.
    // Returns at once: the backend copies the pixels (`argb` may be reused as
    // soon as this returns) and shows them when it can; of frames handed over
    // faster than the host shows them, the newest wins.
    virtual void show(const std::uint32_t* argb, int width, int height) = 0;
    // Moves the window's events into `sink`, waiting up to `timeoutMs` for
    // the first: it returns as soon as there is one, or the window is closed,
    // or the time is up; with `timeoutMs` 0 it never waits. The machine pumps
    // with 0 while a program draws, and with a few tens of milliseconds at most
    // while it waits for the user. False when the user closed the window.
    virtual bool pump(Input& sink, int timeoutMs) = 0;
    // True for a backend that shows a window the user can act in.
    virtual bool isWindow() const = 0;
};

// Opens an SDL2 window for a screen of width x height, or says why it cannot.
// `scale` 0 fits the window to the desktop. Called on the program's thread at
// the first switch to graphics; it waits until the window is open or failed.
Result<std::unique_ptr<Display>> openWindow(int width, int height, int scale);

}  // namespace machine
