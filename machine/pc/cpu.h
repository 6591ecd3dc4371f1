// The PC's processor: a real-mode x86 (8086/80186 instructions, the 80286's
// real-mode ones and the 80386's real-mode extensions: operand- and
// address-size prefixes, 32-bit registers and addressing, FS and GS), running
// the program's code in the machine's 1 MiB of memory.
//
// The processor knows nothing of DOS or of the host. It reaches the rest of
// the machine in two ways only, both through `CpuHost`:
// - ports (IN/OUT and their string forms), and
// - the machine's own code: memory holding the trap sequence `FE 38 nn nn`
//   (an encoding the processor leaves undefined) runs callback number `nnnn`
//   on the register state, then execution goes on after the four bytes. The
//   machine puts such a sequence, followed by IRET, at each of its entry
//   points, so that an INT through a vector that points there, a far call or
//   a jump to it (a program chaining to the old handler of a vector it
//   hooked) all run the host service and return as the real code would.
//
// Invariants: offsets wrap at 64 KiB inside a segment (at 4 GiB with a 32-bit
// address size, then the linear address wraps at 1 MiB, as with the A20 line
// off); the state is only changed by `run`, `interrupt` and the caller.
// Faults that a program of the era could not survive (below) stop `run` with
// the faulting instruction's CS:IP; the state is then that before it.
#pragma once

#include <cstdint>

#include "machine/pc/memory.h"

namespace machine {

// Bits of EFLAGS.
enum CpuFlag : std::uint32_t {
    kFlagCF = 1u << 0,
    kFlagPF = 1u << 2,
    kFlagAF = 1u << 4,
    kFlagZF = 1u << 6,
    kFlagSF = 1u << 7,
    kFlagTF = 1u << 8,
    kFlagIF = 1u << 9,
    kFlagDF = 1u << 10,
    kFlagOF = 1u << 11,
};

// Register numbers as the instruction encoding gives them.
enum CpuReg : int { kEAX, kECX, kEDX, kEBX, kESP, kEBP, kESI, kEDI };
enum CpuSeg : int { kES, kCS, kSS, kDS, kFS, kGS };

struct CpuState {
    std::uint32_t gpr[8] = {};  // EAX, ECX, EDX, EBX, ESP, EBP, ESI, EDI
    std::uint32_t eip = 0;
    std::uint32_t eflags = 0x0002;  // bit 1 always reads as 1
    std::uint16_t sreg[6] = {};     // ES, CS, SS, DS, FS, GS

    std::uint16_t reg16(int r) const { return static_cast<std::uint16_t>(gpr[r]); }
    void setReg16(int r, std::uint16_t v) { gpr[r] = (gpr[r] & 0xFFFF0000u) | v; }
    // AL, CL, DL, BL, AH, CH, DH, BH as the encoding numbers them.
    std::uint8_t reg8(int r) const { return static_cast<std::uint8_t>(r < 4 ? gpr[r] : gpr[r - 4] >> 8); }
    void setReg8(int r, std::uint8_t v) {
        if (r < 4)
            gpr[r] = (gpr[r] & 0xFFFFFF00u) | v;
        else
            gpr[r - 4] = (gpr[r - 4] & 0xFFFF00FFu) | (static_cast<std::uint32_t>(v) << 8);
    }
    std::uint16_t ip() const { return static_cast<std::uint16_t>(eip); }
    bool flag(CpuFlag f) const { return (eflags & f) != 0; }
    void setFlag(CpuFlag f, bool on) {
        eflags = on ? (eflags | f) : (eflags & ~static_cast<std::uint32_t>(f));
    }
};

// Why `run` returned.
enum class CpuStop {
    Budget,   // the instruction budget is spent
    Halted,   // HLT with no interrupt pending (IP is after the HLT)
    Stopped,  // a callback or port access called `Cpu::stop`
    Fault,    // see `CpuFault`
};

enum class CpuFault {
    None,
    UndefinedOpcode,  // an encoding no real-mode processor of the family defines
    X87,              // a floating-point instruction: there is no coprocessor
    VectorTable,      // execution reached the interrupt vector table (0000:0000-0000:03FF)
    StackWrap,        // a push below SS:0000 or a pop above SS:FFFF
};

struct CpuFaultInfo {
    CpuFault kind = CpuFault::None;
    std::uint16_t cs = 0;  // where the faulting instruction starts
    std::uint16_t ip = 0;
};

class Cpu;

// What the processor asks of the machine around it.
class CpuHost {
public:
    virtual ~CpuHost() = default;
    // The trap sequence `FE 38 nn nn` ran: the machine's service `number`
    // acts on `cpu.state()` (IP is already past the four bytes).
    virtual void callback(Cpu& cpu, std::uint16_t number) = 0;
    virtual std::uint8_t in8(std::uint16_t port) {
        (void)port;
        return 0xFF;  // nothing answers: the bus floats high
    }
    virtual void out8(std::uint16_t port, std::uint8_t value) {
        (void)port;
        (void)value;
    }
};

class Cpu {
public:
    static constexpr std::uint8_t kTrapByte0 = 0xFE;
    static constexpr std::uint8_t kTrapByte1 = 0x38;

    Cpu(Memory& memory, CpuHost& host);

    CpuState& state() { return state_; }
    const CpuState& state() const { return state_; }
    Memory& memory() { return memory_; }

    struct RunResult {
        std::uint64_t executed = 0;  // instructions completed (a REP string counts one per iteration)
        CpuStop stop = CpuStop::Budget;
    };
    // Executes instructions until `budget` of them have run, or HLT, a fault
    // or `stop()` ends the run earlier.
    RunResult run(std::uint64_t budget);
    // From a callback or port access: `run` returns after the current instruction.
    void stop() { stopRequested_ = true; }
    // A hardware interrupt line (timer, keyboard): taken before the next
    // instruction once IF is set; it also ends HLT.
    void requestInterrupt(std::uint8_t vector);
    // INT `vector` as the instruction performs it: FLAGS, CS and IP pushed,
    // IF and TF cleared, CS:IP loaded from the vector table.
    void interrupt(std::uint8_t vector);
    const CpuFaultInfo& fault() const { return fault_; }

private:
    Memory& memory_;
    CpuHost& host_;
    CpuState state_;
    CpuFaultInfo fault_;
    bool stopRequested_ = false;

    friend class CpuExecutor;
    // Hardware interrupts waiting for IF, oldest first; a vector already
    // waiting is not queued twice (as an interrupt controller's request bit).
    static constexpr int kMaxPendingInterrupts = 16;
    std::uint8_t pending_[kMaxPendingInterrupts] = {};
    int pendingCount_ = 0;
    // After STI (with IF clear), MOV SS and POP SS the next instruction runs
    // before any interrupt or single-step trap, as on the real processor.
    bool interruptShadow_ = false;
    // `interrupt` found no room on the stack: the next `run` reports it.
    bool faultPending_ = false;
    // The machine status word (SMSW/LMSW: ET set, protection never on) and
    // the descriptor table registers that real-mode code may load and store;
    // the interrupt table's base is honoured.
    std::uint16_t msw_ = 0x0010;
    struct TableRegister {
        std::uint16_t limit;
        std::uint32_t base;
    };
    TableRegister gdtr_ = {0xFFFF, 0};
    TableRegister idtr_ = {0x03FF, 0};
};

}  // namespace machine
