// The X connection's faults as notes for the program. Xlib's own answer to a
// lost connection or a protocol error (such as a request on a window another
// client destroyed) is to print and call exit() on whatever thread noticed,
// which would end the process under the program's feet. Here the handlers
// note what happened and tell the listener, which lets the program end the
// run on its own thread. After a lost connection the thread that noticed it
// (the display thread: no other makes X calls) never returns into the window
// system: carrying on over a dead connection has SDL and the GL drivers
// crash or spin on replies that never come, so that thread sleeps until the
// process ends. A protocol error returns, as Xlib expects.
#pragma once

#include <SDL.h>

#include <string>

namespace machine::x11 {

// Called on the thread that met the fault, with no lock of Xlib's held; it
// must not make X calls.
using FaultListener = void (*)(void* context);

// Takes over Xlib's process-wide error handlers and tells `listener` of
// every fault from then on. Call before SDL opens its X connection: SDL keeps the handler it found and calls
// it from its own, and puts it back when it closes the connection, so errors that arrive while the connection
// closes meet these handlers too.
void guardProcess(FaultListener listener, void* context);
// No listener any more (its owner goes); faults are still noted.
void stopListening();
// Watches `window` (errors about it mean it is gone) and has its
// destruction reported as an event; does nothing when the window is not an
// X11 one.
void guardConnection(SDL_Window* window);
// Asks the X server for an answer, so that a server that went away without
// a word (its end of the connection not yet seen) is noticed. Call on the
// display thread, which must have SIGPIPE blocked.
void probeConnection(SDL_Window* window);
// Call on the display thread, before the window system's first call: a
// crash of that thread inside the window system's libraries while its X
// connection is gone (GL drivers read replies that never came, over an X
// connection of their own whose loss Xlib never sees) is a lost connection:
// noted, and the thread sleeps until the process ends. Any other crash, or
// one on another thread, goes to the handler that was there before.
void watchDisplayThreadCrashes();
// What went wrong with the X connection since it was guarded, or empty.
std::string fault();
// Whether a window-manager event says that `window` was destroyed by
// another client. `event` must be an SDL_SYSWMEVENT.
bool destroysWindow(const SDL_Event& event, SDL_Window* window);

// Whether `event` (an SDL_SYSWMEVENT) is the X server's key press of Enter
// with Alt held at the moment of the press. SDL's own modifier state can lose
// Alt when the window's focus moves under a chord (a full-screen switch
// does): the server's record of the press does not.
bool altEnterPress(const SDL_Event& event);

}  // namespace machine::x11
