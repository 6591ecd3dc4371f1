// A processor on its own memory, with a host that records what the code
// asks of it, and a way to write its code in assembly: `assemble` runs nasm
// (16-bit code, `-f bin`) on the text. Tests that use it skip, saying so,
// where nasm is not installed.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "machine/pc/cpu.h"
#include "machine/pc/memory.h"

namespace cpu_test {

using machine::Cpu;
using machine::CpuFault;
using machine::CpuHost;
using machine::CpuState;
using machine::CpuStop;
using machine::Memory;

class RecordingHost : public CpuHost {
public:
    std::vector<std::uint16_t> callbacks;
    std::function<void(Cpu&, std::uint16_t)> onCallback;
    std::map<std::uint16_t, std::uint8_t> portValues;  // what IN reads; others float at FFh
    std::vector<std::uint16_t> portsRead;
    std::vector<std::pair<std::uint16_t, std::uint8_t>> portsWritten;
    std::function<void()> onPortAccess;

    void callback(Cpu& cpu, std::uint16_t number) override {
        callbacks.push_back(number);
        if (onCallback) onCallback(cpu, number);
    }
    std::uint8_t in8(std::uint16_t port) override {
        portsRead.push_back(port);
        if (onPortAccess) onPortAccess();
        auto it = portValues.find(port);
        return it == portValues.end() ? 0xFF : it->second;
    }
    void out8(std::uint16_t port, std::uint8_t value) override {
        portsWritten.emplace_back(port, value);
        if (onPortAccess) onPortAccess();
    }
};

inline bool nasmAvailable() {
    static const bool available = std::system("nasm -v >/dev/null 2>&1") == 0;
    return available;
}

inline std::string readFile(const std::string& path) {
    std::string text;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
        std::fclose(file);
    }
    return text;
}

// nasm's output for `source` (with `bits 16` in front); a source that does
// not assemble fails the test that gave it.
inline std::vector<std::uint8_t> assemble(const std::string& source) {
    char dir[] = "/tmp/cpu_test_XXXXXX";
    if (!mkdtemp(dir)) {
        ADD_FAILURE() << "no temporary folder for nasm";
        return {};
    }
    std::string in = std::string(dir) + "/code.asm", out = std::string(dir) + "/code.bin",
                errors = std::string(dir) + "/errors.txt";
    std::ofstream(in) << "bits 16\n" << source << "\n";
    std::string command = "nasm -f bin -o " + out + " " + in + " 2>" + errors;
    std::vector<std::uint8_t> bytes;
    if (std::system(command.c_str()) != 0)
        ADD_FAILURE() << "nasm refused:\n" << source << "\n" << readFile(errors);
    else
        for (char c : readFile(out)) bytes.push_back(static_cast<std::uint8_t>(c));
    std::remove(in.c_str());
    std::remove(out.c_str());
    std::remove(errors.c_str());
    rmdir(dir);
    return bytes;
}

#define SKIP_WITHOUT_NASM()           \
    if (!::cpu_test::nasmAvailable()) \
    GTEST_SKIP() << "nasm is not installed: these cases are written in assembly"

inline constexpr std::uint32_t CF = machine::kFlagCF, PF = machine::kFlagPF, AF = machine::kFlagAF,
                               ZF = machine::kFlagZF, SF = machine::kFlagSF, OF = machine::kFlagOF,
                               TF = machine::kFlagTF, IF = machine::kFlagIF, DF = machine::kFlagDF;

// The arithmetic flags by name, so that a failing check says which differ.
inline std::string flagNames(std::uint32_t flags) {
    const std::pair<std::uint32_t, const char*> names[] = {{OF, "OF"}, {SF, "SF"}, {ZF, "ZF"},
                                                           {AF, "AF"}, {PF, "PF"}, {CF, "CF"}};
    std::string text;
    for (auto [bit, name] : names)
        if (flags & bit) text += std::string(text.empty() ? "" : " ") + name;
    return text.empty() ? "-" : text;
}

// One instruction (or a few) on EAX, EBX and ECX: the EAX and the
// arithmetic flags it leaves.
struct ArithCase {
    const char* code;
    std::uint32_t eax, ebx, flagsIn;
    std::uint32_t eaxOut, flagsOut;
    std::uint32_t ecx = 0;
};

class CpuTest : public ::testing::Test {
protected:
    static constexpr std::uint16_t kCodeSegment = 0x1000;
    static constexpr std::uint16_t kCodeStart = 0x0100;
    static constexpr std::uint16_t kStackSegment = 0x2000;
    static constexpr std::uint16_t kStackTop = 0xFFFE;
    static constexpr std::uint16_t kDataSegment = 0x3000;
    static constexpr std::uint32_t kArithFlags = machine::kFlagCF | machine::kFlagPF | machine::kFlagAF |
                                                 machine::kFlagZF | machine::kFlagSF | machine::kFlagOF;

    Memory memory;
    RecordingHost host;
    Cpu cpu{memory, host};
    CpuState& s = cpu.state();

    void SetUp() override {
        s = CpuState{};
        s.sreg[machine::kCS] = kCodeSegment;
        s.eip = kCodeStart;
        s.sreg[machine::kSS] = kStackSegment;
        s.gpr[machine::kESP] = kStackTop;
        s.sreg[machine::kDS] = s.sreg[machine::kES] = kDataSegment;
    }

    void put(std::uint16_t segment, std::uint16_t offset, const std::vector<std::uint8_t>& bytes) {
        for (std::size_t i = 0; i < bytes.size(); ++i)
            memory.write8(segment, static_cast<std::uint16_t>(offset + i), bytes[i]);
    }
    void putCode(const std::vector<std::uint8_t>& bytes) { put(kCodeSegment, kCodeStart, bytes); }
    // Runs `steps` instructions of the code given.
    Cpu::RunResult runCode(const std::vector<std::uint8_t>& bytes, std::uint64_t steps) {
        putCode(bytes);
        return cpu.run(steps);
    }
    // Assembles `source`, puts it at CS:IP with HLT after it and runs it to
    // the HLT; true when it got there.
    bool runToHalt(const std::string& source) {
        putCode(assemble(source + "\nhlt"));
        Cpu::RunResult r = cpu.run(100000);
        EXPECT_EQ(r.stop, CpuStop::Halted) << source;
        return r.stop == CpuStop::Halted;
    }
    // Sets the interrupt vector to segment:offset.
    void setVector(std::uint8_t vector, std::uint16_t segment, std::uint16_t offset) {
        memory.write16(0, static_cast<std::uint16_t>(vector * 4), offset);
        memory.write16(0, static_cast<std::uint16_t>(vector * 4 + 2), segment);
    }
    std::uint16_t stackWord(std::uint16_t offset) { return memory.read16(kStackSegment, offset); }
    std::uint32_t arithFlags() const { return s.eflags & kArithFlags; }

    void check(const ArithCase& c) {
        SetUp();
        s.gpr[machine::kEAX] = c.eax;
        s.gpr[machine::kEBX] = c.ebx;
        s.gpr[machine::kECX] = c.ecx;
        s.eflags = 0x2 | c.flagsIn;
        if (!runToHalt(c.code)) return;
        std::ostringstream on;
        on << c.code << " on " << std::hex << c.eax << ", " << c.ebx << ", " << c.ecx << ", flags "
           << flagNames(c.flagsIn);
        EXPECT_EQ(s.gpr[machine::kEAX], c.eaxOut) << on.str();
        EXPECT_EQ(flagNames(arithFlags()), flagNames(c.flagsOut)) << on.str();
    }
};

}  // namespace cpu_test
