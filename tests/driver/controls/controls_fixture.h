// A headless machine with the driver switched on in standard VGA and a
// script of user actions, for driving the controls in the test process.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/in_process.h"
#include "support/run_program.h"

namespace controls_test {

// Boots with `script` as the user's actions and paints the screen in colour 3.
inline void bootWithScript(const std::string& script, int videoMemoryKiB = 4096) {
    static int count = 0;
    auto dir = testing_support::scratchDirectory("controls");
    auto path = testing_support::writeScript(dir, "script" + std::to_string(++count) + ".txt", script);
    machine::Settings s = testing_support::headlessSettings();
    s.scriptFile = path.string();
    s.videoMemoryKiB = videoMemoryKiB;
    testing_support::bootHeadless(s);
    kvis::kvSetMode(0, 0);
    kvis::kvBox(0, 0, 640, 480, 3, -1, 1, 0);
}

inline std::vector<std::uint32_t> framebuffer() {
    auto& v = kvis::kvMachine().video();
    return {v.pixels(),
            v.pixels() + static_cast<std::size_t>(v.width()) * static_cast<std::size_t>(v.height())};
}

// The colour number (0 to 15) of a pixel in standard VGA.
inline int colourAt(int x, int y) {
    auto& v = kvis::kvMachine().video();
    return static_cast<int>(v.pixels()[static_cast<std::size_t>(y) * static_cast<std::size_t>(v.width()) +
                                       static_cast<std::size_t>(x)]);
}

// Runs `body` and reports the exit code it ended the run with, or -1.
template <class F>
int exitCodeOf(F body) {
    try {
        body();
    } catch (const testing_support::ProgramExit& e) {
        return e.code;
    }
    return -1;
}

}  // namespace controls_test
