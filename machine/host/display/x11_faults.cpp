#include "machine/host/display/x11_faults.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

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

struct Listener {
    std::mutex mutex;
    FaultListener call = nullptr;
    void* context = nullptr;
};

Listener& listener() {
    static Listener l;
    return l;
}

void tellListener() {
    Listener& l = listener();
    std::lock_guard<std::mutex> lock(l.mutex);
    if (l.call) l.call(l.context);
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
    tellListener();
    return 0;
}

[[noreturn]] int noteConnectionLost(Display*) {
    noted().store(kConnectionLost);
    tellListener();
    // Never back into Xlib, whose next step is exit(), nor into SDL, which
    // would go on with replies that never come: the process ends soon,
    // from the program's thread.
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

// The display thread and its X connection's descriptor (-1 until the window
// exists), for the crash handler, which may read only lock-free state.
std::atomic<pthread_t>& displayThread() {
    static std::atomic<pthread_t> thread{};
    return thread;
}

std::atomic<int>& connectionDescriptor() {
    static std::atomic<int> fd{-1};
    return fd;
}

struct sigaction previousSegv {
}, previousBus{};

// Whether the server's end of the connection is closed (the server gone,
// or the client killed): async-signal-safe.
bool connectionClosed() {
    const int fd = connectionDescriptor().load();
    if (fd < 0) return false;
    pollfd p{fd, POLLIN | POLLRDHUP, 0};
    if (poll(&p, 1, 0) < 0) return false;
    return (p.revents & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL)) != 0;
}

extern "C" void displayThreadCrashed(int signal, siginfo_t*, void*) {
    if (pthread_equal(pthread_self(), displayThread().load()) && connectionClosed()) {
        noted().store(kConnectionLost);
        for (;;) pause();
    }
    // Not the window system over a lost connection: the handler from before
    // takes the fault when the instruction runs again.
    sigaction(signal, signal == SIGSEGV ? &previousSegv : &previousBus, nullptr);
}

bool x11Window(SDL_Window* window, SDL_SysWMinfo& info) {
    SDL_VERSION(&info.version);
    return window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11;
}

}  // namespace

void guardProcess(FaultListener call, void* context) {
    noted().store(kNone);
    {
        Listener& l = listener();
        std::lock_guard<std::mutex> lock(l.mutex);
        l.call = call;
        l.context = context;
    }
    XSetErrorHandler(noteProtocolError);
    XSetIOErrorHandler(noteConnectionLost);
}

void stopListening() {
    Listener& l = listener();
    std::lock_guard<std::mutex> lock(l.mutex);
    l.call = nullptr;
    l.context = nullptr;
}

void watchDisplayThreadCrashes() {
    static_assert(std::atomic<pthread_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
                  "the crash handler may only touch lock-free state");
    displayThread().store(pthread_self());
    connectionDescriptor().store(-1);
    static const bool installed = [] {
        struct sigaction action {};
        action.sa_sigaction = displayThreadCrashed;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigaction(SIGSEGV, &action, &previousSegv);
        sigaction(SIGBUS, &action, &previousBus);
        return true;
    }();
    static_cast<void>(installed);
}

void guardConnection(SDL_Window* window) {
    SDL_SysWMinfo info;
    if (!x11Window(window, info)) return;
    guardedWindow().store(info.info.x11.window);
    connectionDescriptor().store(ConnectionNumber(info.info.x11.display));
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
            // A window or drawable that no longer exists: the same loss as the
            // destruction the window's events tell, in the same words,
            // whichever of the two the display thread meets first.
            if (errorCode().load() == BadWindow || errorCode().load() == BadDrawable)
                return "another program destroyed it";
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

bool altEnterPress(const SDL_Event& event) {
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11)
        return false;
    XEvent e = event.syswm.msg->msg.x11.event;
    if (e.type != KeyPress || (e.xkey.state & Mod1Mask) == 0) return false;
    const KeySym sym = XLookupKeysym(&e.xkey, 0);
    return sym == XK_Return || sym == XK_KP_Enter;
}

}  // namespace machine::x11
