// The X connection's faults as notes for the display thread. Xlib's own
// answer to a lost connection or a protocol error (such as a request on a
// window another client destroyed) is to print and call exit() on whatever
// thread noticed, which would end the process under the program's feet. Here
// the handlers only note what happened, Xlib carries on with the dead
// connection (its calls then do nothing), and the display thread reports the
// loss to the program, which ends the run on its own thread.
#pragma once

#include <SDL.h>

#include <string>

namespace machine::x11 {

// Takes over Xlib's process-wide error handlers. Call before SDL opens its
// X connection: SDL keeps the handler it found and calls it from its own,
// and puts it back when it closes the connection, so errors that arrive
// while the connection closes meet these handlers too.
void guardProcess();
// Keeps Xlib from ending the process when the connection of `window` is
// lost; does nothing when the window is not an X11 one.
void guardConnection(SDL_Window* window);
// Asks the X server for an answer, so that a server that went away without
// a word (its end of the connection not yet seen) is noticed. Call on the
// display thread, which must have SIGPIPE blocked.
void probeConnection(SDL_Window* window);
// What went wrong with the X connection since it was guarded, or empty.
std::string fault();
// Whether a window-manager event says that `window` was destroyed by
// another client. `event` must be an SDL_SYSWMEVENT.
bool destroysWindow(const SDL_Event& event, SDL_Window* window);

}  // namespace machine::x11
