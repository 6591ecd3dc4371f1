// A stand-in for the resident driver, for testing the client library: it sits
// on the driver's vector of a freshly booted headless machine, keeps a copy
// of every request as it arrived, and answers each one by overwriting every
// word field with the words in `answer`. Whatever a procedure then reports
// can only have come from the fields it chose to read.
#pragma once

#include <vector>

#include "client/kvis_client.h"
#include "machine/machine.h"
#include "support/in_process.h"

namespace kvis_test {

inline constexpr std::uint16_t kProgramDataSegment = 0x1A2B;

struct RecordingDriver {
    std::vector<machine::Registers> requests;
    machine::Registers answer;
    // Text written into an edit box's buffer while answering, when not null.
    const char* typedText = nullptr;

    static void handle(void* context, machine::Registers& regs) {
        auto& self = *static_cast<RecordingDriver*>(context);
        self.requests.push_back(regs);
        if (self.typedText != nullptr && regs.bufferEsSi != nullptr) {
            char* out = regs.bufferEsSi;
            for (const char* in = self.typedText; *in != '\0'; ++in) *out++ = *in;
            *out = '\0';
        }
        regs.ax = self.answer.ax;
        regs.bx = self.answer.bx;
        regs.cx = self.answer.cx;
        regs.dx = self.answer.dx;
        regs.si = self.answer.si;
        regs.di = self.answer.di;
        regs.es = self.answer.es;
        regs.ds = self.answer.ds;
        regs.bp = self.answer.bp;
    }
};

// Answer words that differ from each other and from every request in the
// tests, so a slot or variable filled from the wrong field shows.
inline machine::Registers distinctAnswer() {
    machine::Registers a;
    a.ax = 0x0A11;
    a.bx = 0x0B22;
    a.cx = 0x0C33;
    a.dx = 0x0D44;
    a.si = 0x5155;
    a.di = 0xD166;
    a.es = 0xE577;
    a.ds = 0xD588;
    a.bp = 0xB799;
    return a;
}

// Boots a headless machine (tracing to `traceFile` when it is not empty)
// and installs `driver` on vector 0x64.
inline void bootWithRecordingDriver(RecordingDriver& driver, const std::string& traceFile = {}) {
    machine::Settings settings;
    settings.display = machine::DisplayKind::Headless;
    settings.clock = machine::ClockKind::Steady;
    settings.driverResident = false;
    settings.traceFile = traceFile;
    machine::Machine& pc = testing_support::keepMachine(machine::boot(settings));
    constexpr machine::dos::FarPointer kEntry{0xC800, 0x0064};
    pc.registerEntryPoint(kEntry.segment, kEntry.offset, &RecordingDriver::handle, &driver);
    pc.dos().setInterruptVector(machine::kDriverVector, kEntry);
    kvis::kvUseDataSegment(kProgramDataSegment);
    driver.answer = distinctAnswer();
}

}  // namespace kvis_test
