// Instructions on which the machine's processor and unicorn once disagreed,
// each with its state before and what the manuals make of it after. Where
// unicorn was wrong (the known differences) libx86emu is asked too; where
// the machine's processor was wrong the row pins the mended behaviour.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/machine/pc/cpu_differential.h"
#include "tests/machine/pc/cpu_differential_known.h"
#include "tests/machine/pc/cpu_reference.h"

namespace {

using cpu_differential::Differs;
using machine::CpuState;

constexpr std::uint32_t kCode = 0x20100;  // 2000:0100
constexpr std::uint32_t kData = 0x30010;  // DS:BX with DS 3000h, BX 10h
constexpr std::uint32_t kStack = 0x50000;

std::uint32_t dword(const std::uint8_t* m, std::uint32_t at) {
    return m[at] | m[at + 1] << 8 | m[at + 2] << 16 | static_cast<std::uint32_t>(m[at + 3]) << 24;
}
std::uint16_t word(const std::uint8_t* m, std::uint32_t at) {
    return static_cast<std::uint16_t>(m[at] | m[at + 1] << 8);
}

struct Expect {
    std::string failures;
    void eq(const char* what, std::uint32_t actual, std::uint32_t wanted) {
        if (actual != wanted) {
            char text[96];
            std::snprintf(text, sizeof text, "%s is %X, not %X; ", what, actual, wanted);
            failures += text;
        }
    }
};

struct Fixture {
    const char* name;
    std::vector<std::uint8_t> code;
    const char* knownDifference;  // the entry that explains unicorn's answer, or null
    Differs differs;
    std::uint32_t cx, bx, ax, ebp, esp, flags;
    std::uint32_t memory;  // the doubleword at DS:BX
    void (*check)(const CpuState& after, const std::uint8_t* memory, Expect& e);
};

// Stack memory where the word at each even offset holds that offset.
void patternStack(std::uint8_t* m) {
    for (std::uint32_t a = 0; a < 0x10000; a += 2) {
        m[kStack + a] = static_cast<std::uint8_t>(a);
        m[kStack + a + 1] = static_cast<std::uint8_t>(a >> 8);
    }
}

const Fixture kFixtures[] = {
    {"SHR word [BX],CL by 1 of 0001h: CF is the bit shifted out",
     {0xD3, 0x2F},
     "shift of memory by CL",
     Differs::ShiftedOut,
     1,
     0x10,
     0,
     0,
     0x1000,
     0x0002,
     0x0001,
     [](const CpuState& s, const std::uint8_t* m, Expect& e) {
         e.eq("word", word(m, kData), 0);
         e.eq("CF", s.eflags & machine::kFlagCF, machine::kFlagCF);
         e.eq("ZF", s.eflags & machine::kFlagZF, machine::kFlagZF);
     }},
    {"SHL word [BX],CL by 12 of 1234h: CF is bit 4",
     {0xD3, 0x27},
     "shift of memory by CL",
     Differs::ShiftedOut,
     12,
     0x10,
     0,
     0,
     0x1000,
     0x0002,
     0x1234,
     [](const CpuState& s, const std::uint8_t* m, Expect& e) {
         e.eq("word", word(m, kData), 0x4000);
         e.eq("CF", s.eflags & machine::kFlagCF, machine::kFlagCF);
     }},
    {"SAR byte [BX],CL by 3 of 84h: CF is bit 2",
     {0xD2, 0x3F},
     "shift of memory by CL",
     Differs::ShiftedOut,
     3,
     0x10,
     0,
     0,
     0x1000,
     0x0002,
     0x84,
     [](const CpuState& s, const std::uint8_t* m, Expect& e) {
         e.eq("byte", m[kData], 0xF0);
         e.eq("CF", s.eflags & machine::kFlagCF, machine::kFlagCF);
     }},
    {"SHLD word [BX],AX,4 of 1234h: CF is bit 12",
     {0x0F, 0xA4, 0x07, 0x04},
     "double shift of memory",
     Differs::ShiftedOut,
     0,
     0x10,
     0,
     0,
     0x1000,
     0x0002,
     0x1234,
     [](const CpuState& s, const std::uint8_t* m, Expect& e) {
         e.eq("word", word(m, kData), 0x2340);
         e.eq("CF", s.eflags & machine::kFlagCF, machine::kFlagCF);
     }},
    {"SHRD dword [BX],EAX,CL by 2 of 6: CF is bit 1",
     {0x66, 0x0F, 0xAD, 0x07},
     "double shift of memory",
     Differs::ShiftedOut,
     2,
     0x10,
     0,
     0,
     0x1000,
     0x0002,
     0x0006,
     [](const CpuState& s, const std::uint8_t* m, Expect& e) {
         e.eq("dword", dword(m, kData), 1);
         e.eq("CF", s.eflags & machine::kFlagCF, machine::kFlagCF);
     }},
    {"ENTER 4,2 copies the frame pointer at SS:[BP-2]",
     {0xC8, 0x04, 0x00, 0x02},
     "ENTER with a nesting level",
     Differs::StackOnly,
     0,
     0,
     0,
     0x93E0,
     0x936D,
     0x0002,
     0,
     [](const CpuState& s, const std::uint8_t* m, Expect& e) {
         e.eq("BP", s.reg16(machine::kEBP), 0x936B);
         e.eq("SP", s.reg16(machine::kESP), 0x9363);
         e.eq("pushed BP", word(m, kStack + 0x936B), 0x93E0);
         e.eq("copied [BP-2]", word(m, kStack + 0x9369), 0x93DE);
         e.eq("pushed frame", word(m, kStack + 0x9367), 0x936B);
     }},
    // The machine's processor set all of EBP here; BP alone takes the frame.
    {"32-bit ENTER 4,2 on a 16-bit stack keeps EBP's upper half",
     {0x66, 0xC8, 0x04, 0x00, 0x02},
     "32-bit ENTER's frame pointer",
     Differs::StackOnly,
     0,
     0,
     0,
     0x44B393E0,
     0xBB7F936D,
     0x0002,
     0,
     [](const CpuState& s, const std::uint8_t* m, Expect& e) {
         e.eq("EBP", s.gpr[machine::kEBP], 0x44B39369);
         e.eq("ESP", s.gpr[machine::kESP], 0xBB7F935D);
         e.eq("pushed EBP", dword(m, kStack + 0x9369), 0x44B393E0);
         e.eq("copied [BP-4]", dword(m, kStack + 0x9365), 0x93DE93DC);
         e.eq("pushed frame (SP)", dword(m, kStack + 0x9361), 0x00009369);
     }},
};

cpu_reference::StepOutcome run(cpu_reference::ReferenceCore& core, const Fixture& f) {
    std::memset(core.memory(), 0, machine::Memory::kSize);
    patternStack(core.memory());
    for (int i = 0; i < 4; ++i) core.memory()[kData + i] = static_cast<std::uint8_t>(f.memory >> (8 * i));
    CpuState s;
    s.sreg[machine::kCS] = 0x2000;
    s.eip = 0x0100;
    s.sreg[machine::kDS] = 0x3000;
    s.sreg[machine::kSS] = 0x5000;
    s.gpr[machine::kECX] = f.cx;
    s.gpr[machine::kEBX] = f.bx;
    s.gpr[machine::kEAX] = f.ax;
    s.gpr[machine::kEBP] = f.ebp;
    s.gpr[machine::kESP] = f.esp;
    s.eflags = f.flags;
    std::vector<std::uint8_t> code = f.code;
    code.push_back(0xF4);
    core.writeCode(kCode, code.data(), code.size());
    return core.step(s);
}

TEST(CpuMismatchFixtures, OursGivesWhatTheManualsSay) {
    auto ours = cpu_differential::makeOurCore();
    for (const Fixture& f : kFixtures) {
        const auto outcome = run(*ours, f);
        Expect e;
        e.failures = outcome.error;
        f.check(outcome.after, ours->memory(), e);
        EXPECT_EQ(e.failures, "") << f.name;
    }
}

// libx86emu, the second reference, agrees where unicorn does not; its ENTER
// with a 32-bit operand is wrong in yet another way, so that row is the
// manuals' word alone.
TEST(CpuMismatchFixtures, X86emuAgreesWhereUnicornDiffers) {
    auto x86emu = cpu_reference::makeX86emuCore();
    if (!x86emu) GTEST_SKIP() << "libx86emu-dev is not installed: no second reference";
    for (const Fixture& f : kFixtures) {
        if (f.code[0] == 0x66 && f.code[1] == 0xC8) continue;
        const auto outcome = run(*x86emu, f);
        Expect e;
        e.failures = outcome.error;
        f.check(outcome.after, x86emu->memory(), e);
        EXPECT_EQ(e.failures, "") << f.name;
    }
}

// Each row is explained by the entry it names, and each entry has a row.
TEST(CpuMismatchFixtures, KnownDifferencesNameTheirRows) {
    for (const Fixture& f : kFixtures) {
        const auto* known = cpu_differential::knownDifference(f.code, f.differs);
        ASSERT_NE(known, nullptr) << f.name;
        EXPECT_STREQ(known->name, f.knownDifference) << f.name;
    }
    for (const auto& known : cpu_differential::knownDifferences()) {
        bool pinned = false;
        for (const Fixture& f : kFixtures) pinned = pinned || std::string(f.knownDifference) == known.name;
        EXPECT_TRUE(pinned) << known.name;
    }
    // Register forms and shifts by an immediate are compared in full.
    EXPECT_EQ(cpu_differential::knownDifference({0xD3, 0xE8}, Differs::ShiftedOut), nullptr);
    EXPECT_EQ(cpu_differential::knownDifference({0xC1, 0x2F, 0x03}, Differs::ShiftedOut), nullptr);
    EXPECT_EQ(cpu_differential::knownDifference({0xC8, 0x04, 0x00, 0x01}, Differs::StackOnly), nullptr);
}

}  // namespace

namespace {

// An instruction that writes over its own bytes completes as fetched (unicorn
// starts it again with the new bytes instead).
TEST(CpuMismatchFixtures, AnInstructionThatOverwritesItselfCompletesAsFetched) {
    auto ours = cpu_differential::makeOurCore();
    std::memset(ours->memory(), 0, machine::Memory::kSize);
    const std::vector<std::uint8_t> code = {0xC7, 0x07, 0x34, 0x12, 0xF4};  // MOV word [BX],1234h; HLT
    ours->writeCode(kCode, code.data(), code.size());
    CpuState s;
    s.sreg[machine::kCS] = s.sreg[machine::kDS] = 0x2000;
    s.eip = 0x0100;
    s.gpr[machine::kEBX] = 0x0100;  // its own opcode
    const auto outcome = ours->step(s);
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.after.eip, 0x0104u);
    EXPECT_EQ(word(ours->memory(), kCode), 0x1234);
}

}  // namespace
