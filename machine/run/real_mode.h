// A DOS program run on the machine's processor.
//
// The run owns the processor over the machine's memory and is its host: it
// puts the machine's code in memory (see rom.h), loads the program through
// the DOS kernel, and runs it in slices until it ends. A trap runs the
// service it names on the register state: resident code (the driver) through
// the request record (request_bridge.h), DOS through the kernel, the BIOS
// through BiosServices; the service's flags reach the caller through the
// stub's IRET. Between slices the run keeps the machine's time: the timer
// interrupt (INT 8, then INT 1Ch) 18.2 times a second of machine time, which
// is instructions executed at the machine's speed (KVIS_SPEED); the
// instructions are the machine's work, which it paces to the host's time
// with the real clock (RunControl::addWork); a key that arrives raises INT 9. It also
// looks at the machine's stop signals and pumps the window as a compiled
// program's requests do.
//
// The caller loads the program into memory and the processor's state first.
//
// Ends: the program's exit (its code is the process's); a fault of the
// processor, an unhandled divide error or a program that cannot be loaded
// end the run with one line naming the program, CS:IP and the bytes there,
// and exit code 2. HLT with interrupts off waits for the user for ever: the
// window's close, a stop signal or a used-up script ends it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "machine/pc/cpu.h"
#include "machine/run/bios_services.h"
#include "machine/run/run_parts.h"

namespace machine {

// DOS as the run reaches it: the services of INT 21h and INT 20h on the
// processor's state, and the first program's exit code once it has ended
// (the DOS kernel, dos_kernel.h, through an adapter of the caller's).
class DosInterrupts {
public:
    virtual ~DosInterrupts() = default;
    virtual void int21(Cpu& cpu) = 0;
    virtual void int20(Cpu& cpu) = 0;
    virtual std::optional<int> exitCode() const = 0;
};

class RealModeRun final : public CpuHost {
public:
    RealModeRun(const RunParts& parts, DosInterrupts& dos);
    ~RealModeRun() override;
    RealModeRun(const RealModeRun&) = delete;
    RealModeRun& operator=(const RealModeRun&) = delete;

    // The program's name in diagnostics; ends the run (one line naming the
    // program, exit code 2) with `reason` when DOS could not load it.
    void setProgramName(const std::string& name) { programName_ = name; }
    [[noreturn]] void refuse(const std::string& reason);
    // Runs the loaded program to its end; never returns.
    [[noreturn]] void run();

    Cpu& cpu() { return cpu_; }

    void callback(Cpu& cpu, std::uint16_t number) override;
    std::uint8_t in8(std::uint16_t port) override;

    // Instructions of machine time between two timer ticks at `instructionsPerMs`.
    static std::uint64_t instructionsPerTick(int instructionsPerMs);

private:
    void serve(std::uint8_t vector);
    void describeHardware();
    void countTick();
    [[noreturn]] void fault(const std::string& what, std::uint16_t cs, std::uint16_t ip);
    [[noreturn]] void waitForEver();
    void raiseKeyboardWhenKeysArrive();
    RunParts parts_;
    Cpu cpu_;
    DosInterrupts& dos_;
    BiosServices bios_;
    std::string programName_;
    std::uint64_t perTick_;
    std::uint64_t untilTick_;
    std::size_t inputSize_ = 0;
};

}  // namespace machine
