// The program runs on the page's own thread, suspended by Asyncify while it
// sleeps: the page handles its events and draws in the meantime.
#include <emscripten.h>

#include "machine/host/pause.h"

namespace machine {

void pauseProgram(int milliseconds) {
    emscripten_sleep(static_cast<unsigned>(milliseconds));
}

}  // namespace machine
