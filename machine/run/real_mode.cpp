/*
 * Runs the emulated processor in short slices and ties it to the machine's time, keyboard and
 * services. Between slices the loop counts executed instructions down to the next timer tick and
 * raises the timer and keyboard interrupts. Calls from the emulated side come back through
 * callback(), which sends them either to a registered entry point or to serve(), where the BIOS
 * and DOS services are chosen by vector. The tick count lives in emulated memory: the constructor
 * seeds it, the timer service advances it, and programs can read or change it.
 */
#include "machine/run/real_mode.h"

#include <cstdio>

#include "machine/pc/clock.h"
#include "machine/run/request_bridge.h"
#include "machine/run/rom.h"

namespace machine {

namespace {

constexpr std::uint16_t kBiosDataSegment = 0x0040;
constexpr std::uint16_t kTickOffset = 0x6C;
constexpr std::uint16_t kMidnightFlagOffset = 0x70;
constexpr std::uint16_t kEquipmentOffset = 0x10;
constexpr std::uint16_t kMemorySizeOffset = 0x13;
constexpr std::uint8_t kTimerVector = 0x08;
constexpr std::uint8_t kKeyboardVector = 0x09;
constexpr std::uint16_t kKeyboardDataPort = 0x60;
// At most this many instructions run between two looks at the machine's
// time, its stop signals and its window.
constexpr std::uint64_t kSlice = 4096;
// Keeps the low 16 bits, so the text is four digits and fits the buffer.
std::string hex4(unsigned v) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", v & 0xFFFF);
    return text;
}

const char* faultName(CpuFault kind) {
    switch (kind) {
        case CpuFault::UndefinedOpcode:
            return "undefined opcode";
        case CpuFault::X87:
            return "floating-point instruction, and there is no coprocessor";
        case CpuFault::VectorTable:
            return "execution reached the interrupt vector table";
        case CpuFault::StackWrap:
            return "the stack wrapped round its segment";
        case CpuFault::None:
            break;
    }
    return "processor fault";
}

}  // namespace

// Zero or a negative speed selects the default. At 1000 instructions per ms a tick is 65536000000
// / 1193180 = 54925 instructions; multiplying first, in 64 bits, keeps the precision. Even a speed
// of 1 gives 54, so the countdown in run() never restarts at 0.
std::uint64_t RealModeRun::instructionsPerTick(int instructionsPerMs) {
    const int speed = instructionsPerMs > 0 ? instructionsPerMs : kDefaultInstructionsPerMs;
    // 65536 / 1193180 s a tick.
    return static_cast<std::uint64_t>(speed) * 65536 * 1000 / 1193180;
}

// The countdown starts as a copy of perTick_, so perTick_ has to be declared before untilTick_ in
// the class.
RealModeRun::RealModeRun(const RunParts& parts, DosInterrupts& dos)
    : parts_(parts),
      cpu_(parts.memory, *this),
      dos_(dos),
      bios_(parts),
      perTick_(instructionsPerTick(parts.settings.instructionsPerMs)),
      untilTick_(perTick_) {
    installRom(parts);
    describeHardware();
    // The BIOS tick count starts as the machine's clock gives it.
    const std::uint32_t ticks = parts.run.readTicks();
    parts.memory.write16(kBiosDataSegment, kTickOffset, static_cast<std::uint16_t>(ticks));
    parts.memory.write16(kBiosDataSegment, kTickOffset + 2, static_cast<std::uint16_t>(ticks >> 16));
    // Input queued before the start is part of the baseline and raises no keyboard interrupt.
    inputSize_ = parts.input.size();
}

RealModeRun::~RealModeRun() = default;

// What start-up code of the era reads from the BIOS data area: one floppy
// drive and an 80 x 25 colour display (the equipment word), 640 KiB of
// memory, the text screen's columns, page size, rows and character height,
// and the colour card's CRT controller port.
void RealModeRun::describeHardware() {
    Memory& memory = parts_.memory;
    // Bit 0 says a floppy drive is fitted, and 0x20 is the 80 x 25 colour display. INT 11h and INT
    // 12h read this word and the next from memory, so they report whatever a program has stored
    // there.
    memory.write16(kBiosDataSegment, kEquipmentOffset, 0x0021);
    memory.write16(kBiosDataSegment, kMemorySizeOffset, 640);
    memory.write16(kBiosDataSegment, 0x4A, 80);
    memory.write16(kBiosDataSegment, 0x4C, 80 * 25 * 2);
    memory.write16(kBiosDataSegment, 0x63, 0x3D4);
    // The number of the last row, one less than the 25 rows.
    memory.write8(kBiosDataSegment, 0x84, 24);
    memory.write16(kBiosDataSegment, 0x85, 16);
}

void RealModeRun::refuse(const std::string& reason) {
    parts_.run.fail(programName_ + ": " + reason);
}

void RealModeRun::callback(Cpu& cpu, std::uint16_t number) {
    // Entry points are tested first, so their count must stay below kServiceCallbacks or they
    // would hide services. AH goes into the choice of request shape because one entry point can
    // have several functions.
    if (number < parts_.entryPoints.entryPointCount()) {
        CpuState& state = cpu.state();
        Registers regs =
            requestFromState(state, parts_.memory, parts_.entryPoints.requestShape(number, state.reg8(4)));
        parts_.entryPoints.callEntryPoint(number, regs);
        answerToState(regs, state, parts_.memory);
        return;
    }
    if (number >= kServiceCallbacks && number < kServiceCallbacks + 0x100) {
        serve(static_cast<std::uint8_t>(number - kServiceCallbacks));
        // The caller's flags sit on the stack and the closing IRET restores them from there.
        // Without this step a carry or zero flag set by a service would be lost.
        mergeFlagsIntoFrame(cpu.state(), parts_.memory);
        return;
    }
    const CpuState& s = cpu.state();
    // IP has already moved on, so 4 is taken off to report the place of the call.
    fault("no machine service " + hex4(number), s.sreg[kCS], static_cast<std::uint16_t>(s.ip() - 4));
}

void RealModeRun::serve(std::uint8_t vector) {
    CpuState& s = cpu_.state();
    switch (vector) {
        case 0x00: {  // divide error: DOS's own handler ends the program
            // SS:SP is taken to point at the interrupt frame, with IP first and CS two bytes
            // above, so the message names the interrupted code and not the ROM. fault() ends the
            // run, so control does not fall into the timer case.
            const std::uint16_t sp = s.reg16(kESP);
            fault("divide overflow", parts_.memory.read16(s.sreg[kSS], static_cast<std::uint16_t>(sp + 2)),
                  parts_.memory.read16(s.sreg[kSS], sp));
        }
        case 0x08:
            countTick();
            return;
        case 0x10:
            bios_.int10(s);
            return;
        case 0x11:
            s.setReg16(kEAX, parts_.memory.read16(kBiosDataSegment, kEquipmentOffset));
            return;
        case 0x12:
            s.setReg16(kEAX, parts_.memory.read16(kBiosDataSegment, kMemorySizeOffset));
            return;
        case 0x15:  // no system services: the answer of a PC/XT BIOS
            s.setReg8(4, 0x86);
            s.setFlag(kFlagCF, true);
            return;
        case 0x13:
            bios_.int13(s);
            return;
        case 0x16:
            bios_.int16(s);
            return;
        case 0x1A:
            bios_.int1A(s);
            return;
        case 0x20:
            dos_.int20(cpu_);
            return;
        case 0x21:
            dos_.int21(cpu_);
            return;
        case 0x33:
            bios_.int33(s);
            return;
        default:  // single step, NMI, breakpoint, overflow, print screen, the keyboard, the other
                  // hardware interrupts, serial ports, printer, Ctrl+Break, the user tick: an IRET
            return;
    }
}

// Runs when the timer interrupt is served; run() itself just raises the vector.
void RealModeRun::countTick() {
    Memory& memory = parts_.memory;
    std::uint32_t ticks = static_cast<std::uint32_t>(memory.read16(kBiosDataSegment, kTickOffset)) |
                          static_cast<std::uint32_t>(memory.read16(kBiosDataSegment, kTickOffset + 2)) << 16;
    // The count goes from 0 to kTicksPerDay - 1. Testing with >= also brings back a count that a
    // program set beyond the day. The flag stays at 1 until INT 1Ah reads it or sets the time.
    if (++ticks >= Clock::kTicksPerDay) {
        ticks = 0;
        memory.write8(kBiosDataSegment, kMidnightFlagOffset, 1);
    }
    memory.write16(kBiosDataSegment, kTickOffset, static_cast<std::uint16_t>(ticks));
    memory.write16(kBiosDataSegment, kTickOffset + 2, static_cast<std::uint16_t>(ticks >> 16));
}

std::uint8_t RealModeRun::in8(std::uint16_t port) {
    if (port == kKeyboardDataPort) {
        // Peeks, so a handler that reads the port leaves the key for INT 16h to deliver.
        const auto key = parts_.input.peekKey();
        return key ? key->scan : 0;
    }
    return CpuHost::in8(port);
}

void RealModeRun::fault(const std::string& what, std::uint16_t cs, std::uint16_t ip) {
    std::string line = programName_ + ": " + what + " at " + hex4(cs) + ":" + hex4(ip) + ":";
    // Adds the eight bytes at the reported address to the message. The offset wraps within the
    // segment, and byte holds exactly a space, two digits and the terminator.
    for (std::uint16_t i = 0; i < 8; ++i) {
        char byte[4];
        std::snprintf(byte, sizeof byte, " %02X",
                      parts_.memory.read8(cs, static_cast<std::uint16_t>(ip + i)));
        line += byte;
    }
    parts_.run.fail(line);
}

void RealModeRun::waitForEver() {
    for (;;) {
        // No key can reach a processor halted with interrupts off.
        parts_.input.clear();
        parts_.run.waitForUser(WaitKind::KeyboardPoll);
    }
}

void RealModeRun::raiseKeyboardWhenKeysArrive() {
    // Interrupts on growth since the last look, once however many keys came. The size is stored
    // even when it shrinks: after 2 keys are read and the queue is seen empty, a single new one
    // counts as growth.
    const std::size_t size = parts_.input.size();
    if (size > inputSize_ && parts_.input.hasKey()) cpu_.requestInterrupt(kKeyboardVector);
    inputSize_ = size;
}

void RealModeRun::run() {
    for (;;) {
        // Never runs past the next tick: with 54925 instructions to go, 13 slices of 4096 leave
        // 1677 for the last.
        const Cpu::RunResult result = cpu_.run(untilTick_ < kSlice ? untilTick_ : kSlice);
        // Stops at 0 when more was executed than remained, as the unsigned countdown would
        // otherwise wrap to a huge value.
        untilTick_ -= result.executed < untilTick_ ? result.executed : untilTick_;
        // Tested before the stop reason, so a program that has already ended is not reported as a
        // fault or left waiting in a halt.
        if (const auto code = dos_.exitCode()) parts_.run.terminate(*code);
        switch (result.stop) {
            case CpuStop::Fault: {
                const CpuFaultInfo& f = cpu_.fault();
                fault(faultName(f.kind), f.cs, f.ip);
            }
            case CpuStop::Halted:
                // With interrupts off neither the timer nor the keyboard can wake the processor,
                // so this halt is final.
                if (!cpu_.state().flag(kFlagIF)) waitForEver();
                // Nothing to do until the next tick: the machine's time runs on to it.
                untilTick_ = 0;
                break;
            case CpuStop::Budget:
            case CpuStop::Stopped:
                break;
        }
        // Reached by the countdown or by a halt; both raise the timer and begin a full new tick.
        if (untilTick_ == 0) {
            cpu_.requestInterrupt(kTimerVector);
            untilTick_ = perTick_;
        }
        raiseKeyboardWhenKeysArrive();
        // Counts the instructions really executed, so the part of a tick skipped by a halt is not
        // added as work.
        parts_.run.addWork(result.executed);
        parts_.run.tick();
    }
}

}  // namespace machine
