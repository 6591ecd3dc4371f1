// The machine's entry points: a vector is looked up again after it is
// written, whoever writes it, and a request to the driver's entry point is
// counted and traced the same whether it came through the vector or from
// real-mode code's trap.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "machine/machine.h"
#include "support/in_process.h"

namespace {

using namespace machine;

struct Calls {
    int first = 0;
    int second = 0;
};

void first(void* context, Registers&) {
    ++static_cast<Calls*>(context)->first;
}
void second(void* context, Registers&) {
    ++static_cast<Calls*>(context)->second;
}

RequestShape oneShape(std::uint8_t function) {
    if (function != 0x2E) return {};
    return {kFieldAH, 0, false};
}

TEST(EntryPoints, AVectorWrittenSinceItsLastLookupLeadsToItsNewTarget) {
    Machine& m = testing_support::bootHeadless(testing_support::headlessSettings(), false);
    Calls calls;
    m.registerEntryPoint(0x0900, 0x0000, first, &calls);
    m.registerEntryPoint(0x0900, 0x0010, second, &calls);
    struct Step {
        std::uint16_t segment, offset;  // written into vector 60h
        int first, second;              // calls so far after one interrupt
    };
    const Step steps[] = {
        {0x0900, 0x0000, 1, 0}, {0x0900, 0x0000, 2, 0},
        {0x0900, 0x0010, 2, 1},                          // written as memory, as a program would
        {0x0901, 0x0000, 2, 2},                          // another segment and offset, the same address
        {0x0000, 0x0000, 2, 2}, {0x1234, 0x0000, 2, 2},  // no code of the machine's there
        {0x0900, 0x0000, 3, 2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.segment) + ":" + std::to_string(step.offset));
        m.memory().write16(0, 0x60 * 4, step.offset);
        m.memory().write16(0, 0x60 * 4 + 2, step.segment);
        Registers regs;
        m.interrupt(0x60, regs);
        EXPECT_EQ(calls.first, step.first);
        EXPECT_EQ(calls.second, step.second);
    }
}

TEST(EntryPoints, EachRequestIsAFixedAmountOfTheMachinesWork) {
    Machine& m = testing_support::bootHeadless(testing_support::headlessSettings(), false);
    Calls calls;
    m.registerEntryPoint(0x0900, 0x0000, first, &calls, oneShape);
    m.memory().write16(0, kDriverVector * 4, 0x0000);
    m.memory().write16(0, kDriverVector * 4 + 2, 0x0900);
    const std::uint64_t before = m.work();
    Registers regs;
    m.interrupt(kDriverVector, regs);
    m.callEntryPoint(0, regs);
    EXPECT_EQ(m.work() - before, 2 * Machine::kInstructionsPerCall);
    m.addWork(12345);
    EXPECT_EQ(m.work() - before, 2 * Machine::kInstructionsPerCall + 12345);
}

TEST(EntryPoints, ADriverRequestFromATrapIsCountedAndTraced) {
    const std::string trace = ::testing::TempDir() + "entry_points_trace.txt";
    Settings s = testing_support::headlessSettings();
    s.traceFile = trace;
    Machine& m = testing_support::bootHeadless(s, false);
    Calls calls;
    m.registerEntryPoint(0x0900, 0x0000, first, &calls, oneShape);
    m.registerEntryPoint(0x0900, 0x0010, second, &calls);
    EXPECT_EQ(m.requestShape(0, 0x2E).sent, kFieldAH);
    EXPECT_EQ(m.requestShape(0, 0x2F).sent, 0);
    EXPECT_EQ(m.requestShape(1, 0x2E).sent, 0) << "resident code that describes nothing";

    Registers request;
    request.ax = 0x2E00;
    request.set = kFieldAH;
    const std::uint64_t before = m.driverRequests();
    m.callEntryPoint(0, request);
    m.callEntryPoint(1, request);
    EXPECT_EQ(m.driverRequests(), before + 1) << "only the driver's requests count";
    EXPECT_EQ(calls.first, 1);
    EXPECT_EQ(calls.second, 1);
    try {
        m.terminate(0);
    } catch (const testing_support::ProgramExit&) {
    }
    std::ifstream in(trace);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "0x64 AH=2E\n");
}

}  // namespace
