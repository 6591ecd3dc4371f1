// A program on the machine's processor, in this process: the BIOS through
// its vectors, the driver's requests traced, answers in the flags, the
// timer's ticks, and the ways a run ends. The programs are a few bytes of
// machine code each, loaded as a .COM would be; DOS here is just its exit.
#include "machine/run/real_mode.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "support/in_process.h"

namespace {

using namespace machine;

constexpr std::uint16_t kLoadSegment = 0x1000;

// INT 21h 4Ch and INT 20h: the program ends with its code.
class ExitOnlyDos final : public DosInterrupts {
public:
    void int21(Cpu& cpu) override {
        if (cpu.state().reg8(4) != 0x4C) return;
        code_ = cpu.state().reg8(0);
        cpu.stop();
    }
    void int20(Cpu& cpu) override {
        code_ = 0;
        cpu.stop();
    }
    std::optional<int> exitCode() const override { return code_; }

private:
    std::optional<int> code_;
};

struct Outcome {
    int exitCode = -1;
    std::string err;
};

Outcome runProgram(Machine& m, const std::vector<std::uint8_t>& code, bool interruptsOn = true,
                   const std::function<void()>& whenLoaded = {}) {
    ExitOnlyDos dos;
    RealModeRun run(m.runParts(), dos);
    run.setProgramName("TEST.COM");
    for (std::size_t i = 0; i < code.size(); ++i)
        m.memory().write8(kLoadSegment, static_cast<std::uint16_t>(0x100 + i), code[i]);
    CpuState& s = run.cpu().state();
    for (const int seg : {kCS, kDS, kES, kSS}) s.sreg[seg] = kLoadSegment;
    s.eip = 0x100;
    s.setReg16(kESP, 0xFFFE);
    s.setFlag(kFlagIF, interruptsOn);
    if (whenLoaded) whenLoaded();
    Outcome outcome;
    ::testing::internal::CaptureStderr();
    try {
        run.run();
    } catch (const testing_support::ProgramExit& exit) {
        outcome.exitCode = exit.code;
    }
    outcome.err = ::testing::internal::GetCapturedStderr();
    return outcome;
}

// mov ax, 4C00h + code; int 21h
std::vector<std::uint8_t> exitWith(std::uint8_t code) {
    return {0xB8, code, 0x4C, 0xCD, 0x21};
}

std::vector<std::uint8_t> operator+(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(RealModeRun, TheBiosAnswersThroughItsVectors) {
    testing_support::bootHeadless(testing_support::headlessSettings(), false);
    // mov ax, 0E41h; int 10h (teletype 'A'); mov ah, 03h; int 10h (cursor: DL = 1);
    // mov al, dl; add al, '0'; mov ah, 0Eh; int 10h
    const Outcome out = runProgram(
        kvis::kvMachine(), std::vector<std::uint8_t>{0xB8, 0x41, 0x0E, 0xCD, 0x10, 0xB4, 0x03, 0xCD, 0x10,
                                                     0x88, 0xD0, 0x04, 0x30, 0xB4, 0x0E, 0xCD, 0x10} +
                               exitWith(7));
    EXPECT_EQ(out.exitCode, 7) << out.err;
    EXPECT_EQ(testing_support::textRow(1), "A1");
}

TEST(RealModeRun, StartUpCodeFindsTheEquipmentAndMemory) {
    testing_support::bootHeadless(testing_support::headlessSettings(), false);
    // int 12h; cmp ax, 640; jne +6; int 11h; (exit with AL, the equipment's low byte); (exit 0)
    const Outcome out =
        runProgram(kvis::kvMachine(), std::vector<std::uint8_t>{0xCD, 0x12, 0x3D, 0x80, 0x02, 0x75, 0x06,
                                                                0xCD, 0x11, 0xB4, 0x4C, 0xCD, 0x21} +
                                          exitWith(0));
    EXPECT_EQ(out.exitCode, 0x21) << out.err;
    EXPECT_EQ(kvis::kvMachine().memory().read16(0x40, 0x4A), 80) << "columns";
}

TEST(RealModeRun, AServicesZeroFlagReachesTheCaller) {
    struct Case {
        bool keyWaits;
        int exitCode;
    };
    for (const Case c : {Case{false, 1}, Case{true, 2}}) {
        SCOPED_TRACE(c.keyWaits);
        Machine& m = testing_support::bootHeadless(testing_support::headlessSettings(), false);
        if (c.keyWaits) m.input().pushKey({0x39, ' ', 0});
        // mov ah, 01h; int 16h; jz +5; (exit 2); (exit 1)
        const Outcome out = runProgram(
            m, std::vector<std::uint8_t>{0xB4, 0x01, 0xCD, 0x16, 0x74, 0x05} + exitWith(2) + exitWith(1));
        EXPECT_EQ(out.exitCode, c.exitCode) << out.err;
    }
}

// tests/dos_programs/hook_video.asm
const std::vector<std::uint8_t> kHookVideo = {
    0x31, 0xC0, 0x8E, 0xC0, 0x26, 0xA1, 0x40, 0x00, 0xA3, 0x38, 0x01, 0x26, 0xA1, 0x42, 0x00, 0xA3,
    0x3A, 0x01, 0xFA, 0x26, 0xC7, 0x06, 0x40, 0x00, 0x2E, 0x01, 0x26, 0x8C, 0x0E, 0x42, 0x00, 0xFB,
    0xB8, 0x41, 0x0E, 0xCD, 0x10, 0xB8, 0x00, 0x4C, 0x0A, 0x06, 0x3C, 0x01, 0xCD, 0x21, 0x2E, 0xFE,
    0x06, 0x3C, 0x01, 0x2E, 0xFF, 0x2E, 0x38, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00};

TEST(RealModeRun, AHookedVectorRunsTheProgramsHandlerWhichChainsToTheBios) {
    testing_support::bootHeadless(testing_support::headlessSettings(), false);
    const Outcome out = runProgram(kvis::kvMachine(), kHookVideo);
    EXPECT_EQ(out.exitCode, 1) << out.err;
    EXPECT_EQ(testing_support::textRow(1), "A") << "the BIOS's teletype, reached through the chain";
}

// tests/dos_programs/key_interrupt.asm
const std::vector<std::uint8_t> kKeyInterrupt = {
    0x31, 0xC0, 0x8E, 0xC0, 0x26, 0xA1, 0x24, 0x00, 0xA3, 0x4B, 0x01, 0x26, 0xA1, 0x26, 0x00, 0xA3,
    0x4D, 0x01, 0xFA, 0x26, 0xC7, 0x06, 0x24, 0x00, 0x3E, 0x01, 0x26, 0x8C, 0x0E, 0x26, 0x00, 0xFB,
    0xF4, 0x80, 0x3E, 0x4F, 0x01, 0x00, 0x74, 0xF8, 0x30, 0xE4, 0xCD, 0x16, 0x3A, 0x26, 0x4F, 0x01,
    0x75, 0x07, 0xB4, 0x4C, 0xA0, 0x4F, 0x01, 0xCD, 0x21, 0xB8, 0xFF, 0x4C, 0xCD, 0x21, 0x50, 0xE4,
    0x60, 0x2E, 0xA2, 0x4F, 0x01, 0x58, 0x2E, 0xFF, 0x2E, 0x4B, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00};

TEST(RealModeRun, AKeyThatArrivesRaisesTheKeyboardInterrupt) {
    Machine& m = testing_support::bootHeadless(testing_support::headlessSettings(), false);
    const Outcome out = runProgram(m, kKeyInterrupt, true, [&] { m.input().pushKey({0x1C, 0x0D, 0}); });
    EXPECT_EQ(out.exitCode, 0x1C) << out.err;
}

TEST(RealModeRun, ADriverRequestIsTracedWithTheFieldsOfItsService) {
    const std::string trace = ::testing::TempDir() + "real_mode_trace.txt";
    machine::Settings s = testing_support::headlessSettings();
    s.traceFile = trace;
    Machine& m = testing_support::bootHeadless(s, true);
    // mov ax, 2E77h (AL is no part of the pointer-off request); int 64h;
    // mov ah, 0Eh; mov di, 5; int 64h (empty report: BX, CX, DX = 0)
    const Outcome out =
        runProgram(m, std::vector<std::uint8_t>{0xB8, 0x77, 0x2E, 0xCD, 0x64, 0xBB, 0x34, 0x12, 0xB4, 0x0E,
                                                0xBF, 0x05, 0x00, 0xCD, 0x64} +
                          exitWith(0));
    EXPECT_EQ(out.exitCode, 0) << out.err;
    std::ifstream in(trace);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "0x64 AH=2E\n0x64 AH=0E DI=0005 -> BX=0000 CX=0000 DX=0000\n");
}

TEST(RealModeRun, TheTimerCountsTicksInTheBiosDataArea) {
    testing_support::bootHeadless(testing_support::headlessSettings(), false);
    // mov ax, 40h; mov ds, ax; mov bx, [6Ch]; add bx, 3; wait: cmp [6Ch], bx; jne wait; exit 3
    const Outcome out = runProgram(
        kvis::kvMachine(), std::vector<std::uint8_t>{0xB8, 0x40, 0x00, 0x8E, 0xD8, 0x8B, 0x1E, 0x6C, 0x00,
                                                     0x83, 0xC3, 0x03, 0x39, 0x1E, 0x6C, 0x00, 0x75, 0xFA} +
                               exitWith(3));
    EXPECT_EQ(out.exitCode, 3) << out.err;
    EXPECT_GE(kvis::kvMachine().work(), 2 * RealModeRun::instructionsPerTick(kDefaultInstructionsPerMs))
        << "the instructions that made the ticks are the machine's work";
}

TEST(RealModeRun, FaultsEndTheRunWithOneLine) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> code;
        bool interruptsOn;
        const char* line;
    };
    const Case cases[] = {
        {"x87",
         {0x90, 0xD9, 0xE8},
         true,
         "kvis: TEST.COM: floating-point instruction, and there is no coprocessor at 1000:0101: D9 E8 00 00 "
         "00 00 "
         "00 00\n"},
        {"divide",
         {0x31, 0xC9, 0xF7, 0xF1},
         true,
         "kvis: TEST.COM: divide overflow at 1000:0102: F7 F1 00 00 00 00 00 00\n"},
        {"halt with interrupts off",
         {0xFA, 0xF4},
         false,
         "kvis: no user input: a run without a window needs a script (KVIS_SCRIPT)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::bootHeadless(testing_support::headlessSettings(), false);
        const Outcome out = runProgram(kvis::kvMachine(), c.code, c.interruptsOn);
        EXPECT_EQ(out.exitCode, 2);
        EXPECT_EQ(out.err, c.line);
    }
}

TEST(RealModeRun, TicksPerInstructionsFollowTheSpeed) {
    struct Case {
        int speed;
        std::uint64_t perTick;
    };
    const Case cases[] = {{20000, 1098509}, {1, 54}, {0, 1098509}, {4770, 261994}};
    for (const Case& c : cases) EXPECT_EQ(RealModeRun::instructionsPerTick(c.speed), c.perTick) << c.speed;
}

}  // namespace
