// The machine's processor against unicorn on seeded random instruction
// sequences, group by group, and the reference cores' own handling of the
// real-mode points they are known to get wrong. A deeper search runs with
// KVIS_CPU_DIFFERENTIAL_INSTRUCTIONS=N (and KVIS_CPU_DIFFERENTIAL_SEED, and
// KVIS_CPU_DIFFERENTIAL_GROUPS=alu,jump_short,... to search some groups only).
#include "tests/machine/pc/cpu_differential.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/machine/pc/cpu_reference.h"

namespace {

using cpu_differential::Group;
using cpu_reference::ReferenceCore;
using machine::CpuState;

// The groups compared with unicorn on every run. The others still show
// differences whose side is not settled yet; the long run compares every
// group.
constexpr Group kComparedGroups[] = {
    Group::Alu,     Group::Move,    Group::IncDec,    Group::Bcd,      Group::PushPop,    Group::PushaPopa,
    Group::Lea,     Group::Xchg,    Group::Xlat,      Group::Convert,  Group::MovExtend,  Group::Setcc,
    Group::BitTest, Group::BitScan, Group::JumpShort, Group::JumpNear, Group::CallReturn, Group::Loop};
// Unicorn alone translates the random bytes at a jump's target, and some of
// them abort its code generator (unicorn 2.0.1): the generator's own check
// leaves those groups to the comparison, where the target gets a HLT first.
bool jumps(Group g) {
    return g == Group::JumpShort || g == Group::JumpNear || g == Group::CallReturn || g == Group::Loop ||
           g == Group::Interrupt;
}

// ORs one bit per entry of kComparedGroups, in the form RunOptions::groups takes, so the mixed run
// draws on the same groups as the per-group comparison.
std::uint32_t comparedGroupMask() {
    std::uint32_t mask = 0;
    for (Group g : kComparedGroups) mask |= cpu_differential::groupBit(g);
    return mask;
}

// gtest accepts only letters, digits and underscores in a parameter's name, so every other
// character becomes an underscore. groupMask matches against this same form, so a change here also
// changes what the environment variable accepts.
std::string paramName(int group) {
    std::string name = cpu_differential::groupName(static_cast<Group>(group));
    // The cast keeps a negative char away from std::isalnum, which is defined only for unsigned
    // char values and EOF.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

constexpr const char* kNoUnicorn = "libunicorn-dev is not installed: no reference core to compare with";

// Puts mismatches first and generator faults after them, each on a line of its own and the faults
// marked by a prefix. The text is empty when the summary holds neither.
std::string report(const cpu_differential::RunSummary& summary) {
    std::string text;
    for (const auto& m : summary.mismatches) text += m.report + "\n";
    for (const auto& f : summary.generatorFaults) text += "generator: " + f + "\n";
    return text;
}

// ---- the reference cores, checked on cases worked out from the manuals ----

struct ReferenceCase {
    const char* name;
    std::vector<std::uint8_t> code;  // at 2000:0100
    // Runs after memory is cleared and CS:IP is set, so it can change any of that. It is a plain
    // function pointer, so the lambdas in the table cannot capture anything.
    void (*prepare)(CpuState&, std::uint8_t* memory);
    // Appends to `failures` for each value that is wrong and leaves the string alone when all is
    // well; the test then wants it empty.
    void (*expect)(const CpuState& after, const std::uint8_t* memory, std::string& failures);
};

// Collects text instead of asserting, so one step can show several wrong values beside the core's
// and the case's name. The numbers are printed in decimal: an IP of 0100h where 0103h was wanted
// reads "IP is 256, not 259; ".
void expectEq(std::string& failures, const char* what, std::uint32_t actual, std::uint32_t wanted) {
    if (actual != wanted)
        failures +=
            std::string(what) + " is " + std::to_string(actual) + ", not " + std::to_string(wanted) + "; ";
}

const ReferenceCase kReferenceCases[] = {
    {"MOV AX,[0010] reads DS*16+10",
     {0xA1, 0x10, 0x00},
     [](CpuState& s, std::uint8_t* m) {
         // 1234h * 16 + 0010h = 12350h, and the low byte comes first, so 34h 12h reads as 1234h.
         s.sreg[machine::kDS] = 0x1234;
         m[0x12350] = 0x34;
         m[0x12351] = 0x12;
     },
     [](const CpuState& s, const std::uint8_t*, std::string& f) {
         expectEq(f, "AX", s.reg16(machine::kEAX), 0x1234);
         expectEq(f, "IP", s.eip, 0x0103);
     }},
    {"FS:[0] reads FS*16",
     {0x64, 0xA0, 0x00, 0x00},
     [](CpuState& s, std::uint8_t* m) {
         // The 64h prefix selects FS for the access: 4321h * 16 + 0 = 43210h.
         s.sreg[machine::kFS] = 0x4321;
         m[0x43210] = 0x5A;
     },
     [](const CpuState& s, const std::uint8_t*, std::string& f) { expectEq(f, "AL", s.reg8(0), 0x5A); }},
    {"FFFF:0020 wraps to 0:0010",
     {0xA0, 0x20, 0x00},
     [](CpuState& s, std::uint8_t* m) {
         // FFFF0h + 20h = 100010h; with address bit 20 dropped, as on a machine with 20 address
         // lines, that is 00010h.
         s.sreg[machine::kDS] = 0xFFFF;
         m[0x10] = 0x77;
     },
     [](const CpuState& s, const std::uint8_t*, std::string& f) { expectEq(f, "AL", s.reg8(0), 0x77); }},
    {"JMP short leaves IP as an offset",
     {0xEB, 0x10},
     [](CpuState&, std::uint8_t*) {},
     [](const CpuState& s, const std::uint8_t*, std::string& f) { expectEq(f, "IP", s.eip, 0x0112); }},
    {"JMP far loads CS and IP",
     {0xEA, 0x34, 0x12, 0x00, 0x30},
     [](CpuState&, std::uint8_t*) {},
     [](const CpuState& s, const std::uint8_t*, std::string& f) {
         // The instruction holds the offset before the segment: 34h 12h is IP 1234h and 00h 30h is
         // CS 3000h.
         expectEq(f, "CS", s.sreg[machine::kCS], 0x3000);
         expectEq(f, "IP", s.eip, 0x1234);
     }},
    {"INT 21h pushes FLAGS, CS, IP after it",
     {0xCD, 0x21},
     [](CpuState& s, std::uint8_t* m) {
         // The stack top is linear 50100h, so the three pushed words fill 500FAh to 500FFh.
         s.sreg[machine::kSS] = 0x5000;
         s.gpr[machine::kESP] = 0x0100;
         // IF (0200h) is set on entry so that both halves can be seen: the handler starts with it
         // clear, while the pushed copy still has it.
         s.eflags = 0x0202;
         // Vector 21h lies at 21h * 4 = 84h, offset word first: the handler is 4000:5678.
         m[0x84] = 0x78;
         m[0x85] = 0x56;
         m[0x86] = 0x00;
         m[0x87] = 0x40;
     },
     [](const CpuState& s, const std::uint8_t* m, std::string& f) {
         expectEq(f, "CS", s.sreg[machine::kCS], 0x4000);
         expectEq(f, "IP", s.eip, 0x5678);
         expectEq(f, "SP", s.reg16(machine::kESP), 0x00FA);
         expectEq(f, "IF", s.eflags & machine::kFlagIF, 0);
         // The INT is two bytes long, so the return address is 0100h + 2. FLAGS went first and is
         // at the highest address, IP last and at the lowest.
         expectEq(f, "pushed IP", m[0x500FA] | m[0x500FB] << 8, 0x0102);
         expectEq(f, "pushed CS", m[0x500FC] | m[0x500FD] << 8, 0x2000);
         expectEq(f, "pushed FLAGS", m[0x500FE] | m[0x500FF] << 8, 0x0202);
     }},
    {"DIV by 0 pushes the DIV's own IP",
     {0xF6, 0xF3},
     [](CpuState& s, std::uint8_t* m) {
         s.sreg[machine::kSS] = 0x5000;
         s.gpr[machine::kESP] = 0x0100;
         // F6 F3 is DIV BL, so clearing EBX makes the divisor zero.
         s.gpr[machine::kEBX] = 0;
         // Divide error is vector 0, at linear 0: the handler is 4000:0100. Its offset equals the
         // DIV's own, so it is CS that shows the vector was taken.
         m[0] = 0x00;
         m[1] = 0x01;
         m[2] = 0x00;
         m[3] = 0x40;
     },
     [](const CpuState& s, const std::uint8_t* m, std::string& f) {
         expectEq(f, "CS", s.sreg[machine::kCS], 0x4000);
         expectEq(f, "IP", s.eip, 0x0100);
         // A divide error is a fault, which returns to the instruction that raised it, not past it
         // as the INT case does.
         expectEq(f, "pushed IP", m[0x500FA] | m[0x500FB] << 8, 0x0100);
     }},
};

TEST(CpuReferenceCores, AndOursMeetTheManualOnRealModeAddressingAndInterrupts) {
    std::vector<std::unique_ptr<ReferenceCore>> cores;
    cores.push_back(cpu_differential::makeOurCore());
    // A factory that returns null leaves its core out; ours is already in the list, so the cases
    // run even with no reference library.
    if (auto core = cpu_reference::makeUnicornCore()) cores.push_back(std::move(core));
    if (auto core = cpu_reference::makeX86emuCore()) cores.push_back(std::move(core));
    for (auto& core : cores)
        for (const ReferenceCase& c : kReferenceCases) {
            // One core runs all the cases, so whatever an earlier case left, such as its vectors
            // or pushed words, has to go first.
            std::memset(core->memory(), 0, machine::Memory::kSize);
            CpuState before;
            before.sreg[machine::kCS] = 0x2000;
            before.eip = 0x0100;
            c.prepare(before, core->memory());
            // 2000h * 16 + 0100h = 20100h. The code goes in after `prepare`, through writeCode
            // instead of a plain copy into memory(); the next test checks that cores run what this
            // call wrote over older code.
            core->writeCode(0x20100, c.code.data(), c.code.size());
            const cpu_reference::StepOutcome outcome = core->step(before);
            // Starting from the core's own error makes a step that failed fail the case, even if
            // the values happen to match.
            std::string failures = outcome.error;
            c.expect(outcome.after, core->memory(), failures);
            EXPECT_EQ(failures, "") << core->name() << ": " << c.name;
        }
}

// Code written over code that already ran runs as written (a core that
// kept its translation of the old bytes would run those).
TEST(CpuReferenceCores, RunNewCodeWrittenWhereOldCodeRan) {
    std::vector<std::unique_ptr<ReferenceCore>> cores;
    if (auto core = cpu_reference::makeUnicornCore()) cores.push_back(std::move(core));
    if (auto core = cpu_reference::makeX86emuCore()) cores.push_back(std::move(core));
    if (cores.empty()) GTEST_SKIP() << "neither libunicorn-dev nor libx86emu-dev is installed";
    const std::uint8_t kIncAx[] = {0x40}, kDecAx[] = {0x48};
    for (auto& core : cores) {
        CpuState state;
        state.sreg[machine::kCS] = 0x2000;
        state.eip = 0x0100;
        state.gpr[machine::kEAX] = 100;
        // Six steps alternate INC AX and DEC AX at one address, so from the second on each
        // overwrites the other opcode after it has run. `state` is never updated, so each step
        // starts from 100 and stale code would show as 99 for 101 or the reverse.
        for (int round = 0; round < 3; ++round)
            for (const std::uint8_t* code : {kIncAx, kDecAx}) {
                core->writeCode(0x20100, code, 1);
                const auto outcome = core->step(state);
                // Comparing addresses is enough here, because the loop's list holds pointers to
                // these two arrays.
                const std::uint32_t wanted = code == kIncAx ? 101 : 99;
                EXPECT_EQ(outcome.after.gpr[machine::kEAX], wanted) << core->name() << " round " << round;
            }
    }
}

// ---- the generator ---------------------------------------------------------

class CpuDifferentialGroup : public testing::TestWithParam<int> {
protected:
    Group group() const { return static_cast<Group>(GetParam()); }
};

// Passes null in place of our core, so what is judged here is the generated code and not our
// processor.
TEST_P(CpuDifferentialGroup, GeneratedCodeRunsOnTheReference) {
    auto unicorn = cpu_reference::makeUnicornCore();
    if (!unicorn) GTEST_SKIP() << kNoUnicorn;
    cpu_differential::RunOptions options;
    // The seed is fixed for each group, so a failure comes back on the next run; group 3, for
    // instance, uses 1003.
    options.seed = 1000 + static_cast<std::uint64_t>(GetParam());
    options.instructions = 2000;
    options.groups = cpu_differential::groupBit(group());
    const auto summary = cpu_differential::runDifferential(options, nullptr, *unicorn);
    EXPECT_TRUE(summary.generatorFaults.empty()) << report(summary);
    // Set-ups aside, most of what ran belongs to the group asked for.
    EXPECT_GT(summary.perGroup[GetParam()], options.instructions / 4) << cpu_differential::groupName(group());
}

// Adds nothing to its base: gtest instantiates by suite, and a suite of its own lets the
// comparison take the jump groups that the generator's check leaves out.
class CpuDifferentialCompared : public CpuDifferentialGroup {};

TEST_P(CpuDifferentialCompared, OursMatchesUnicorn) {
    auto unicorn = cpu_reference::makeUnicornCore();
    if (!unicorn) GTEST_SKIP() << kNoUnicorn;
    auto ours = cpu_differential::makeOurCore();
    cpu_differential::RunOptions options;
    options.seed = 20 + static_cast<std::uint64_t>(GetParam());
    // Unicorn needs a new engine for most instructions (a third of a
    // millisecond each): the bounded run stays small, the long run goes deep.
    options.instructions = 1000;
    options.groups = cpu_differential::groupBit(group());
    const auto summary = cpu_differential::runDifferential(options, ours.get(), *unicorn);
    // An empty mismatch list would also come from a run that ended early, so the count has to
    // reach the number asked for.
    EXPECT_EQ(summary.compared, options.instructions) << report(summary);
    EXPECT_TRUE(summary.mismatches.empty() && summary.generatorFaults.empty()) << report(summary);
}

// Gives the group numbers used as test parameters. Without jumps, 14 of the 18 compared groups
// remain.
std::vector<int> comparedGroups(bool withJumps) {
    std::vector<int> groups;
    for (Group g : kComparedGroups)
        if (withJumps || !jumps(g)) groups.push_back(static_cast<int>(g));
    return groups;
}
INSTANTIATE_TEST_SUITE_P(Groups, CpuDifferentialGroup, testing::ValuesIn(comparedGroups(false)),
                         [](const testing::TestParamInfo<int>& param) { return paramName(param.param); });
INSTANTIATE_TEST_SUITE_P(Groups, CpuDifferentialCompared, testing::ValuesIn(comparedGroups(true)),
                         [](const testing::TestParamInfo<int>& param) { return paramName(param.param); });

// Mixes the compared groups in one sequence, so that registers, flags and memory left by one group
// become the input of another, which the per-group runs cannot show.
TEST(CpuDifferential, OursMatchesUnicornOnMixedSequences) {
    auto unicorn = cpu_reference::makeUnicornCore();
    if (!unicorn) GTEST_SKIP() << kNoUnicorn;
    auto ours = cpu_differential::makeOurCore();
    for (std::uint64_t seed : {1u, 2u, 3u, 4u}) {
        cpu_differential::RunOptions options;
        options.seed = seed;
        options.instructions = 1500;
        options.groups = comparedGroupMask();
        const auto summary = cpu_differential::runDifferential(options, ours.get(), *unicorn);
        EXPECT_TRUE(summary.mismatches.empty() && summary.generatorFaults.empty()) << report(summary);
    }
}

// Groups named as the tests name them ("alu,jump_short"), or all.
std::uint32_t groupMask(const std::string& names) {
    std::uint32_t mask = 0;
    for (int g = 0; g < static_cast<int>(Group::kCount); ++g) {
        const std::string name = paramName(g);
        // Looks at each place the name occurs, since an early one may be part of a longer name,
        // and accepts it only between commas or the ends of the text. In "xchg,alu" the name "alu"
        // is at 5, after a comma, and ends at 8, the text's length. A space after a comma prevents
        // the match.
        for (std::size_t at = names.find(name); at != std::string::npos; at = names.find(name, at + 1)) {
            const bool starts = at == 0 || names[at - 1] == ',';
            const bool ends = at + name.size() == names.size() || names[at + name.size()] == ',';
            if (starts && ends) mask |= cpu_differential::groupBit(static_cast<Group>(g));
        }
    }
    // Names that fit no group are passed over; the mask becomes all groups only when not one name
    // fitted.
    return mask ? mask : cpu_differential::kAllGroups;
}

// A long search, only when asked for: prints every distinct mismatch found.
TEST(CpuDifferential, LongRunFromTheEnvironment) {
    const char* count = std::getenv("KVIS_CPU_DIFFERENTIAL_INSTRUCTIONS");
    if (!count) GTEST_SKIP() << "set KVIS_CPU_DIFFERENTIAL_INSTRUCTIONS to run a long search";
    auto unicorn = cpu_reference::makeUnicornCore();
    if (!unicorn) GTEST_SKIP() << kNoUnicorn;
    auto ours = cpu_differential::makeOurCore();
    const char* seedText = std::getenv("KVIS_CPU_DIFFERENTIAL_SEED");
    cpu_differential::RunOptions options;
    // Base 0 accepts hexadecimal with 0x and octal with a leading 0 as well as decimal, so a seed
    // of 0x10 is 16. The instruction count is read the same way.
    options.seed = seedText ? std::strtoull(seedText, nullptr, 0) : 7;
    options.instructions = std::strtoull(count, nullptr, 0);
    options.maxMismatches = 200;
    // Without the variable, options.groups keeps its default.
    if (const char* groups = std::getenv("KVIS_CPU_DIFFERENTIAL_GROUPS")) options.groups = groupMask(groups);
    const auto summary = cpu_differential::runDifferential(options, ours.get(), *unicorn);
    // Printed on success too, so the log shows how far the search went.
    std::printf("compared %llu instructions, %zu mismatches\n",
                static_cast<unsigned long long>(summary.compared), summary.mismatches.size());
    EXPECT_TRUE(summary.mismatches.empty() && summary.generatorFaults.empty()) << report(summary);
}

}  // namespace
