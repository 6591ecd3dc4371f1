// Seeded random real-mode instruction sequences for the differential tests.
//
// The generator writes one instruction at a time, looking at the register
// state and memory it will run on, so that what it writes can be compared on
// every core: memory operands stay inside their segment (no access across
// offset FFFFh, and 32-bit effective addresses below 10000h, where an 80386
// in real mode would fault), the stack stays away from the segment's ends,
// jumps, calls and returns land inside the code area, dividers are not zero
// and quotients fit (unless a divide error is wanted on purpose), string
// instructions repeat a few times at most, and POPF never sets the trap flag.
// When the state does not allow an instruction it first writes set-up
// instructions (MOV reg, imm; PUSH imm) and then the instruction itself.
//
// Every group of instructions named in `Group` is covered, with operand- and
// address-size prefixes, segment overrides and REP prefixes where they apply.
#pragma once

#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "machine/pc/cpu.h"
#include "tests/machine/pc/cpu_differential_flags.h"

namespace cpu_differential {

enum class Group {
    Alu,   // ADD..CMP, TEST, NOT, NEG
    Move,  // MOV in all its forms, MOV sreg, LDS/LES/LFS/LGS/LSS
    IncDec,
    MulDiv,       // MUL, IMUL (all forms), DIV, IDIV
    ShiftRotate,  // by 1, by CL, by an immediate
    Bcd,          // DAA, DAS, AAA, AAS, AAM, AAD
    String,       // MOVS, CMPS, STOS, LODS, SCAS with REP/REPE/REPNE
    PushPop,      // registers, immediates, memory, segment registers
    PushaPopa,
    EnterLeave,
    Lea,
    Xchg,
    Xlat,
    Convert,    // CBW, CWDE, CWD, CDQ
    MovExtend,  // MOVZX, MOVSX
    Setcc,
    BitTest,      // BT, BTS, BTR, BTC
    BitScan,      // BSF, BSR
    DoubleShift,  // SHLD, SHRD
    JumpShort,    // Jcc rel8, JMP rel8
    JumpNear,     // Jcc rel16/32, JMP rel16/32, JMP r/m, JMP far
    CallReturn,   // CALL near/far, RET, RET n, RETF
    Loop,         // LOOP, LOOPE, LOOPNE, JCXZ
    Flags,        // CLC, STC, CMC, CLD, STD, CLI, STI, LAHF, SAHF, PUSHF, POPF
    Interrupt,    // INT n, INT3, INTO, IRET, divide errors
    kCount
};
const char* groupName(Group group);
constexpr std::uint32_t kAllGroups = (1u << static_cast<int>(Group::kCount)) - 1;
constexpr std::uint32_t groupBit(Group group) {
    return 1u << static_cast<int>(group);
}

struct Instruction {
    std::vector<std::uint8_t> bytes;
    Group group = Group::Move;
    std::string mnemonic;
    std::uint32_t undefinedFlags = 0;  // EFLAGS bits not compared after it
    int undefinedGpr = -1;             // a register whose value the manuals leave undefined, or -1
    bool setup = false;                // written to bring the state into range for the next one
};

// Where generated code lives inside the code segment.
inline constexpr std::uint16_t kCodeLow = 0x0100;
inline constexpr std::uint16_t kCodeHigh = 0xF000;

class Generator {
public:
    explicit Generator(std::uint64_t seed, std::uint32_t groups = kAllGroups);

    // The start of a sequence: registers, flags and segments at random (the
    // stack and code inside their areas).
    machine::CpuState randomState();
    void fillMemory(std::uint8_t* memory);  // all of the 1 MiB
    // Every interrupt vector pointed into code memory (0000:0000-0000:03FF).
    void pointVectors(std::uint8_t* memory);
    // The next instruction to run on `state` over `memory` (1 MiB).
    Instruction next(const machine::CpuState& state, const std::uint8_t* memory);

private:
    Group pickGroup();

    std::uint32_t u32() { return static_cast<std::uint32_t>(rng_()); }
    unsigned below(unsigned n) { return static_cast<unsigned>(rng_() % n); }
    bool chance(unsigned percent) { return below(100) < percent; }
    std::uint32_t interesting();

    std::mt19937_64 rng_;
    std::vector<Group> groups_;
    std::deque<Instruction> setups_;
    Instruction last_;
    machine::CpuState lastState_;
    bool haveLast_ = false;
    int retries_ = 0;
    bool retrying_ = false;
    Group retryGroup_ = Group::Alu;
    std::mt19937_64 retryRng_;

    friend class Builder;
};

}  // namespace cpu_differential
