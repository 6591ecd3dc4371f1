// How the SDL window's display thread sleeps until it has something to do:
// the desktop sent events, or the program's thread handed over a frame, a
// pointer move or the end. The program's thread wakes it through a
// descriptor of its own, never through SDL: SDL's wake-up is a message over
// a second X connection of SDL's, written from the waking thread, and when
// the X server is gone that write would end the process on the program's
// thread (Xlib's default answer to a lost connection) in the middle of
// SDL's event queue, where the display thread then waits for ever.
#pragma once

#include <SDL.h>

namespace machine {

class DisplayThreadWait {
public:
    DisplayThreadWait();
    ~DisplayThreadWait();
    DisplayThreadWait(const DisplayThreadWait&) = delete;
    DisplayThreadWait& operator=(const DisplayThreadWait&) = delete;

    // Whether the wake-up descriptor could be made; if not, the host's
    // reason (an errno value).
    bool ready() const { return wake_ >= 0; }
    int error() const { return error_; }
    // Any thread: the next or current `sleep` returns at once. Touches no
    // window system.
    void wake();
    // Display thread: returns when woken, when `window`'s desktop connection
    // has events (or has ended), or after `timeoutMs`. With no window, or
    // one on a desktop whose connection cannot be waited on, SDL's events
    // are looked at at least every few milliseconds.
    void sleep(SDL_Window* window, int timeoutMs);
    // Display thread: sleeps until woken or `timeoutMs` passed, without
    // touching the desktop (once its connection is lost).
    void sleepAway(int timeoutMs);

private:
    int wake_ = -1;
    int error_ = 0;
};

}  // namespace machine
