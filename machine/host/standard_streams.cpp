#include "machine/host/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

namespace machine {

namespace {

// Opens /dev/null onto `descriptor` when it is closed; true when it was.
bool reopenWhenClosed(int descriptor) {
    if (fcntl(descriptor, F_GETFD) != -1) return false;
    const int opened = open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY);
    // open() takes the lowest free number, which is `descriptor` itself when
    // the lower ones are open, as they are by the time this one is tried.
    if (opened >= 0 && opened != descriptor) {
        dup2(opened, descriptor);
        close(opened);
    }
    return true;
}

}  // namespace

ClosedStandardStreams reopenClosedStandardStreams() {
    ClosedStandardStreams closed;
    closed.input = reopenWhenClosed(0);
    closed.output = reopenWhenClosed(1);
    closed.error = reopenWhenClosed(2);
    return closed;
}

}  // namespace machine
