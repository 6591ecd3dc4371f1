// The in-memory display: the backend of headless runs, and of tests that
// watch what a window would get. It keeps the frames it is shown in memory
// and takes its events from whoever drives it, so that the machine runs the
// same code with it as with a window: progress frames, pumps, waits.
//
// What it does is set by the screen it shares with its owner
// (`MemoryScreen`): whether it takes progress frames (a run nobody watches
// does not, so that headless drawing costs no composing), whether a user
// acts in it (then the machine waits for its events as for a window's; with
// none left, that user has closed it), and whether a pump waits out its
// time (under the real clock, as a window with no input does; under the
// steady clock no time passes but the clock's own). It never fails.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "machine/host/display/display.h"

namespace machine {

struct MemoryScreen {
    bool wantsFrames = false;
    bool userActs = false;
    bool waitsOutPumps = false;
    // What it was shown: how many frames, and the newest with its size.
    std::uint64_t framesShown = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> lastFrame;
    // Events the user makes, given to the machine at its next pump; the
    // pointer moves the program made.
    std::deque<InputEvent> pending;
    int pointerMovesByProgram = 0;
    // How many times the machine pumped.
    std::uint64_t pumps = 0;
};

// Opens in-memory displays that all show on `screen` (one after another:
// the video card opens one at each switch to graphics after text mode).
DisplayOpener memoryDisplayOpener(std::shared_ptr<MemoryScreen> screen);

}  // namespace machine
