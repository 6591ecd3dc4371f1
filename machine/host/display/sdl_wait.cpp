#include "machine/host/display/sdl_wait.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace machine {

namespace {

// Where SDL's events are not tied to a descriptor we can wait on, they are
// looked at this often.
constexpr int kPollingMs = 5;

// The X connection's descriptor when `window` is an X11 window whose queue
// is empty and whose requests went out; -1 when the window's events cannot
// be waited on; -2 when events are waiting already.
int x11Connection(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return -1;
    Display* display = info.info.x11.display;
    // As SDL's own wait does: what was drawn goes out, and events already
    // read (while waiting for a reply, say) are not left lying in the queue.
    if (XPending(display) > 0) return -2;
    return ConnectionNumber(display);
}

void drain(int wake) {
    std::uint64_t count = 0;
    (void)!::read(wake, &count, sizeof count);
}

}  // namespace

DisplayThreadWait::DisplayThreadWait() : wake_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    if (wake_ < 0) error_ = errno;
}

DisplayThreadWait::~DisplayThreadWait() {
    if (wake_ >= 0) ::close(wake_);
}

void DisplayThreadWait::wake() {
    const std::uint64_t one = 1;
    // Fails only when the counter is full, which wakes as well.
    while (::write(wake_, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void DisplayThreadWait::sleep(SDL_Window* window, int timeoutMs) {
    const int connection = x11Connection(window);
    if (connection == -2) return;
    pollfd fds[2] = {{wake_, POLLIN, 0}, {connection, POLLIN, 0}};
    const int count = connection >= 0 ? 2 : 1;
    const int timeout = connection >= 0 ? timeoutMs : std::min(timeoutMs, kPollingMs);
    if (::poll(fds, static_cast<nfds_t>(count), timeout) > 0 && (fds[0].revents & POLLIN)) drain(wake_);
}

void DisplayThreadWait::sleepAway(int timeoutMs) {
    pollfd fd{wake_, POLLIN, 0};
    if (::poll(&fd, 1, timeoutMs) > 0) drain(wake_);
}

}  // namespace machine
