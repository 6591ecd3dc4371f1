#include "machine/host/display/x11_faults.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <atomic>

namespace machine::x11 {

namespace {

enum Fault : int { kNone = 0, kConnectionLost = 1, kProtocolError = 2 };

// Xlib's handlers take no context of their own: what they note lives in
// the one place they can reach. A process has one display at a time.
std::atomic<int>& noted() {
    static std::atomic<int> fault{kNone};
    return fault;
}

std::atomic<int>& errorCode() {
    static std::atomic<int> code{0};
    return code;
}

std::atomic<unsigned long>& guardedWindow() {
    static std::atomic<unsigned long> window{0};
    return window;
}

// Errors about the window itself, or about a window or drawable that no
// longer exists, mean that the window is gone. Others (a request an
// extension refuses) leave it in use, as SDL expects.
int noteProtocolError(Display*, XErrorEvent* error) {
    const bool aboutTheWindow = error->error_code == BadWindow || error->error_code == BadDrawable ||
                                (error->resourceid != 0 && error->resourceid == guardedWindow().load());
    if (!aboutTheWindow) return 0;
    errorCode().store(error->error_code, std::memory_order_relaxed);
    int expected = kNone;
    noted().compare_exchange_strong(expected, kProtocolError);
    return 0;
}

int noteConnectionLost(Display*) {
    noted().store(kConnectionLost);
    return 0;  // returning lets the exit handler below decide
}

// Called after the handler above; returning keeps the process alive, and
// Xlib marks the connection dead so that later calls return at once.
void carryOn(Display*, void*) {}

bool x11Window(SDL_Window* window, SDL_SysWMinfo& info) {
    SDL_VERSION(&info.version);
    return window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11;
}

}  // namespace

void guardProcess() {
    noted().store(kNone);
    XSetErrorHandler(noteProtocolError);
    XSetIOErrorHandler(noteConnectionLost);
}

void guardConnection(SDL_Window* window) {
    SDL_SysWMinfo info;
    if (!x11Window(window, info)) return;
    guardedWindow().store(info.info.x11.window);
    XSetIOErrorExitHandler(info.info.x11.display, carryOn, nullptr);
    // Window-manager events carry DestroyNotify, the sign of a window
    // destroyed by another client while nothing is being drawn.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void probeConnection(SDL_Window* window) {
    SDL_SysWMinfo info;
    if (noted().load() == kConnectionLost || !x11Window(window, info)) return;
    XSync(info.info.x11.display, False);
}

std::string fault() {
    switch (noted().load()) {
        case kConnectionLost:
            return "the connection to the X server was lost";
        case kProtocolError:
            return "the X server refused a request on the window (error " +
                   std::to_string(errorCode().load()) + "); the window was probably destroyed";
        default:
            return {};
    }
}

bool destroysWindow(const SDL_Event& event, SDL_Window* window) {
    SDL_SysWMinfo info;
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || !x11Window(window, info)) return false;
    const SDL_SysWMmsg& msg = *event.syswm.msg;
    if (msg.subsystem != SDL_SYSWM_X11) return false;
    const XEvent& e = msg.msg.x11.event;
    return e.type == DestroyNotify && e.xdestroywindow.window == info.info.x11.window;
}

}  // namespace machine::x11
