/*
 * Blocks the calling thread for at least the given number of milliseconds.
 */
#include <chrono>
#include <thread>

#include "machine/host/pause.h"

namespace machine {

void pauseProgram(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace machine
