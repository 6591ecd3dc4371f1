// A headless machine in the test process, with the real driver resident or
// not, and program exits turned into exceptions so tests can watch them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/kvis_client.h"
#include "driver/driver.h"
#include "machine/machine.h"

namespace testing_support {

struct ProgramExit {
    int code;
};

inline machine::Settings headlessSettings() {
    machine::Settings s;
    s.display = machine::DisplayKind::Headless;
    s.clock = machine::ClockKind::Steady;
    s.home = std::string(KVIS_SOURCE_DIR) + "/data";
    return s;
}

// Keeps a test's machine until the next one replaces it (a program's exit
// leaves it to be looked at), and hands it to the client library as a
// program's start does.
inline machine::Machine& keepMachine(std::unique_ptr<machine::Machine> booted) {
    static std::unique_ptr<machine::Machine> kept;
    kept = std::move(booted);
    kvis::kvUseMachine(*kept);
    return *kept;
}

inline machine::Machine& bootHeadless(machine::Settings s = headlessSettings(), bool withDriver = true) {
    machine::setTerminateHandler([](int code) { throw ProgramExit{code}; });
    machine::Machine& pc = keepMachine(machine::boot(std::move(s)));
    if (withDriver) driver::install(pc);
    kvis::kvUseDataSegment(pc.dos().programImage().dataSegment);
    return pc;
}

// The text of row `row` (from 1) of the colour text screen, blanks cut.
inline std::string textRow(int row) {
    std::string text;
    for (int column = 0; column < 80; ++column)
        text += static_cast<char>(kvis::kvMachine().memory().read8(
            machine::kColourTextSegment, static_cast<std::uint16_t>(((row - 1) * 80 + column) * 2)));
    auto end = text.find_last_not_of(' ');
    return text.substr(0, end == std::string::npos ? 0 : end + 1);
}

inline std::uint8_t textAttribute(int row, int column) {
    return kvis::kvMachine().memory().read8(
        machine::kColourTextSegment, static_cast<std::uint16_t>(((row - 1) * 80 + (column - 1)) * 2 + 1));
}

}  // namespace testing_support
