/*
 * Steps a core under test and a reference core through the same generated instructions and reports
 * where their registers or memories part. One CpuState runs through a sequence: the generator
 * chooses the next instruction from it, both cores step from it, and the result becomes the next
 * starting state. Memory is not handed over this way. Each core keeps its own image, and the two
 * must be equal before every instruction, so code, vectors and stop bytes are written to both, and
 * the reference's image is copied over after a mismatch. The machine's own processor takes part
 * through an adapter that turns anything but one normally completed instruction into an error
 * text.
 */
#include "tests/machine/pc/cpu_differential.h"

#include <cstdio>
#include <cstring>

#include "machine/pc/memory.h"

namespace cpu_differential {

using cpu_reference::ReferenceCore;
using cpu_reference::StepOutcome;
using machine::CpuState;

namespace {

// Linear addresses are reduced modulo this size, and whole images are copied and compared with it,
// so each core's memory() must point to at least this many bytes.
constexpr std::uint32_t kMemorySize = machine::Memory::kSize;

// The machine's processor has no host services to offer here: a callback or
// port access in generated code is a generator fault, reported as an error.
class NoHost final : public machine::CpuHost {
public:
    // A callback cannot return an error, so it leaves a message and stops the processor;
    // OurCore::step picks the message up once run() returns.
    void callback(machine::Cpu& cpu, std::uint16_t number) override {
        unexpected = "host callback " + std::to_string(number);
        cpu.stop();
    }
    // Empty means no callback happened; step() clears it before each run so that an old message is
    // not blamed on a later instruction.
    std::string unexpected;
};

class OurCore final : public ReferenceCore {
public:
    OurCore() : cpu_(memory_, host_) {}
    const char* name() const override { return "ours"; }
    std::uint8_t* memory() override { return memory_.data(); }
    // The unnamed flag is mayLeave at the call site and has no effect here. Code that runs past
    // the end of memory wraps to address 0.
    void writeCode(std::uint32_t linear, const std::uint8_t* bytes, std::size_t count, bool) override {
        for (std::size_t i = 0; i < count; ++i) memory_.data()[(linear + i) % kMemorySize] = bytes[i];
    }
    // Loads the whole register state, runs with a budget of one instruction and returns the state
    // after it. The outcome's write list is not filled in, so a caller must look at memory() to
    // see what this core stored.
    StepOutcome step(const CpuState& before) override {
        StepOutcome outcome;
        cpu_.state() = before;
        host_.unexpected.clear();
        const machine::Cpu::RunResult result = cpu_.run(1);
        outcome.after = cpu_.state();
        // The order sets which cause is reported: a fault comes first, then a host callback, and
        // last any other stop. A normal step uses up its budget with exactly one instruction
        // executed.
        if (result.stop == machine::CpuStop::Fault)
            outcome.error = "fault " + std::to_string(static_cast<int>(cpu_.fault().kind));
        else if (!host_.unexpected.empty())
            outcome.error = host_.unexpected;
        else if (result.stop != machine::CpuStop::Budget || result.executed != 1)
            outcome.error = "stopped after " + std::to_string(result.executed) + " instructions";
        return outcome;
    }

private:
    // memory_ and host_ are declared before cpu_ because members are built in declaration order
    // and cpu_ is constructed from both.
    machine::Memory memory_;
    NoHost host_;
    machine::Cpu cpu_;
};

std::string hex(std::uint32_t value, int digits) {
    char text[16];
    // The width is a minimum: hex(0x2A, 4) gives "002A", while a longer value keeps all its
    // digits.
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

// Fields of two states that differ, flags compared outside `flagMask` only.
std::string differences(const CpuState& a, const CpuState& b, std::uint32_t undefinedFlags,
                        int undefinedGpr) {
    // The index is the register number used in gpr and sreg, so both tables must keep this order,
    // as must the fixed indices in formatState.
    static constexpr const char* kGpr[8] = {"EAX", "ECX", "EDX", "EBX", "ESP", "EBP", "ESI", "EDI"};
    static constexpr const char* kSeg[6] = {"ES", "CS", "SS", "DS", "FS", "GS"};
    std::string text;
    // A negative undefinedGpr matches no index, so all eight registers are compared.
    for (int r = 0; r < 8; ++r)
        if (r != undefinedGpr && a.gpr[r] != b.gpr[r]) text += std::string(kGpr[r]) + " ";
    if (a.eip != b.eip) text += "EIP ";
    for (int r = 0; r < 6; ++r)
        if (a.sreg[r] != b.sreg[r]) text += std::string(kSeg[r]) + " ";
    // XOR leaves the bits that differ and the mask drops the undefined ones. With 0x46 and 0x57
    // the XOR is 0x11; if bit 4 is undefined, only 0x01 is reported.
    const std::uint32_t flagsDiffer = (a.eflags ^ b.eflags) & ~undefinedFlags;
    if (flagsDiffer) text += "EFLAGS(bits " + hex(flagsDiffer, 8) + ") ";
    return text;
}

struct Comparison {
    std::string differing;  // empty when the states and writes agree
};

std::string writesText(const std::vector<cpu_reference::MemoryWrite>& writes) {
    std::string text;
    // Two digits per byte written: a 2-byte write of 0x1234 to 0x500 prints as " [00500]=1234".
    for (const auto& w : writes)
        text += " [" + hex(w.linear, 5) +
                "]=" + hex(static_cast<std::uint32_t>(w.value), static_cast<int>(w.size * 2));
    return text.empty() ? " none" : text;
}

// The instructions of the sequence that ran before the last one.
std::string recent(const std::vector<std::string>& history) {
    std::string text;
    // Takes the last four entries, and the loop then leaves out the newest, which is the
    // instruction being reported. With six entries it shows numbers 2, 3 and 4. Writing the test
    // as i + 1 < size also keeps an empty history from wrapping below zero.
    const std::size_t from = history.size() > 4 ? history.size() - 4 : 0;
    for (std::size_t i = from; i + 1 < history.size(); ++i) text += "\n  after: " + history[i];
    return text;
}

}  // namespace

std::unique_ptr<ReferenceCore> makeOurCore() {
    return std::make_unique<OurCore>();
}

std::string formatState(const CpuState& s) {
    std::string text = "EAX=" + hex(s.gpr[0], 8) + " ECX=" + hex(s.gpr[1], 8) + " EDX=" + hex(s.gpr[2], 8) +
                       " EBX=" + hex(s.gpr[3], 8) + " ESP=" + hex(s.gpr[4], 8) + " EBP=" + hex(s.gpr[5], 8) +
                       " ESI=" + hex(s.gpr[6], 8) + " EDI=" + hex(s.gpr[7], 8) +
                       "\n      EIP=" + hex(s.eip, 8) + " EFLAGS=" + hex(s.eflags, 8) +
                       " ES=" + hex(s.sreg[0], 4) + " CS=" + hex(s.sreg[1], 4) + " SS=" + hex(s.sreg[2], 4) +
                       " DS=" + hex(s.sreg[3], 4) + " FS=" + hex(s.sreg[4], 4) + " GS=" + hex(s.sreg[5], 4);
    return text;
}

std::string formatBytes(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    for (std::uint8_t b : bytes) text += (text.empty() ? "" : " ") + hex(b, 2);
    return text;
}

RunSummary runDifferential(const RunOptions& options, ReferenceCore* subject, ReferenceCore& reference) {
    RunSummary summary;
    Generator generator(options.seed, options.groups);
    generator.fillMemory(reference.memory());
    // Both images start out equal; every later check relies on this.
    if (subject) std::memcpy(subject->memory(), reference.memory(), kMemorySize);
    std::uint64_t sequence = 0;
    // Ends when enough instructions are compared or either list of reports is full. Only the inner
    // loop advances the count, so sequenceLength must be at least 1.
    while (summary.compared < options.instructions && summary.mismatches.size() < options.maxMismatches &&
           summary.generatorFaults.size() < options.maxMismatches) {
        generator.pointVectors(reference.memory());
        // 0x400 bytes are the real-mode vector table, 256 vectors of 4 bytes; the images already
        // agree elsewhere, so copying the table is enough.
        if (subject) std::memcpy(subject->memory(), reference.memory(), 0x400);
        CpuState state = generator.randomState();
        std::vector<std::string> history;
        for (unsigned n = 0; n < options.sequenceLength && summary.compared < options.instructions; ++n) {
            const Instruction instruction = generator.next(state, reference.memory());
            // Wraps like a 20-bit address: CS 0xFFFF with IP 0x0010 gives 0x100000, which becomes
            // 0.
            const std::uint32_t linear = (state.sreg[machine::kCS] * 16u + state.ip()) % kMemorySize;
            // A HLT after the instruction ends unicorn's translation there:
            // it translates ahead, and some random bytes abort it.
            std::vector<std::uint8_t> code = instruction.bytes;
            code.push_back(0xF4);
            // Any instruction may end unicorn's translated block (its blocks
            // end at more places than jumps), so each is written as one that may.
            const bool mayLeave = true;
            reference.writeCode(linear, code.data(), code.size(), mayLeave);
            if (subject) subject->writeCode(linear, code.data(), code.size(), mayLeave);
            const std::string where = "seed " + std::to_string(options.seed) + ", sequence " +
                                      std::to_string(sequence) + ", instruction " + std::to_string(n) + ": " +
                                      instruction.mnemonic + " [" + formatBytes(instruction.bytes) + "]";
            // Added before the step, so the newest entry is always the current instruction; the
            // reports count on that when they leave it out.
            history.push_back(where);
            // The core under test runs first: where it goes next gets a HLT in
            // both memories, because unicorn translates the code at a jump's
            // target before it stops, and some random bytes abort it.
            StepOutcome actual;
            if (subject) {
                actual = subject->step(state);
                const std::uint32_t next =
                    (actual.after.sreg[machine::kCS] * 16u + actual.after.ip()) % kMemorySize;
                // code.size() counts the added HLT, so falling through lands inside the range and
                // needs no new byte. For a 2-byte instruction at 0x1000 the range is 0x1000 to
                // 0x1002. A target inside it is left alone, since a HLT there could overwrite the
                // instruction the reference has yet to run.
                if (actual.error.empty() && (next < linear || next >= linear + code.size())) {
                    subject->memory()[next] = 0xF4;
                    reference.memory()[next] = 0xF4;
                }
            }
            const StepOutcome expected = reference.step(state);
            ++summary.compared;
            if (!instruction.setup) ++summary.perGroup[static_cast<int>(instruction.group)];
            if (!expected.error.empty()) {
                std::string text = where + "\n  " + reference.name() + ": " + expected.error +
                                   "\n  before: " + formatState(state) + "\n  after the sequence's:";
                for (std::size_t i = history.size() >= 4 ? history.size() - 4 : 0; i + 1 < history.size();
                     ++i)
                    text += "\n    " + history[i];
                summary.generatorFaults.push_back(text);
                // Without a valid result from the reference there is no state to continue from, so
                // the sequence ends here.
                break;
            }
            if (!subject) {
                state = expected.after;
                continue;
            }
            // An error from the subject takes the place of the register comparison; its text is
            // never empty, so it always counts as a mismatch.
            std::string differing = actual.error.empty()
                                        ? differences(actual.after, expected.after,
                                                      instruction.undefinedFlags, instruction.undefinedGpr)
                                        : "(" + actual.error + ") ";
            std::string memoryDiffering;
            // Looks at the bytes the reference wrote, in both images, after both steps. The
            // address wraps per byte: a word at 0xFFFFF has its second byte at 0.
            for (const auto& w : expected.writes)
                for (unsigned i = 0; i < w.size; ++i) {
                    const std::uint32_t a = (w.linear + i) % kMemorySize;
                    if (subject->memory()[a] != reference.memory()[a])
                        memoryDiffering += " [" + hex(a, 5) + "]=" + hex(subject->memory()[a], 2) + " not " +
                                           hex(reference.memory()[a], 2);
                }
            if (!memoryDiffering.empty()) differing += "memory ";
            if (!differing.empty()) {
                summary.mismatches.push_back(
                    {instruction.mnemonic,
                     where + "\n  differs: " + differing + "\n  before: " + formatState(state) + "\n  " +
                         subject->name() + ":   " + formatState(actual.after) + "\n  " + reference.name() +
                         ": " + formatState(expected.after) + "\n  " + reference.name() +
                         " wrote:" + writesText(expected.writes) +
                         (memoryDiffering.empty() ? "" : "\n  memory:" + memoryDiffering) +
                         "\n  undefined flags " + hex(instruction.undefinedFlags, 8) + recent(history)});
                // The whole image is copied, not just the differing bytes, because the subject may
                // also have written where the reference did not, and that would be reported again
                // at the end of the sequence.
                std::memcpy(subject->memory(), reference.memory(), kMemorySize);
                state = expected.after;
                if (summary.mismatches.size() >= options.maxMismatches) break;
                continue;
            }
            // What the manuals leave open is taken from the reference.
            state = actual.after;
            // The defined bits already agree here, so this only settles the undefined ones. If bit
            // 4 is undefined, 0x0002 from the subject and 0x0012 from the reference give 0x0012.
            state.eflags = (state.eflags & ~instruction.undefinedFlags) |
                           (expected.after.eflags & instruction.undefinedFlags);
            if (instruction.undefinedGpr >= 0)
                state.gpr[instruction.undefinedGpr] = expected.after.gpr[instruction.undefinedGpr];
        }
        if (subject && std::memcmp(subject->memory(), reference.memory(), kMemorySize) != 0) {
            std::string text = "memory differs after the sequence (a write to a wrong address):";
            int shown = 0;
            // Lists the first eight differing addresses at most, so that a long stray write does
            // not flood the report.
            for (std::uint32_t a = 0; a < kMemorySize && shown < 8; ++a)
                if (subject->memory()[a] != reference.memory()[a]) {
                    text += " [" + hex(a, 5) + "]=" + hex(subject->memory()[a], 2) + " not " +
                            hex(reference.memory()[a], 2);
                    ++shown;
                }
            // Any instruction of the sequence may have made the stray write, so all of them are
            // listed, and "memory" stands in for the mnemonic.
            for (const std::string& line : history) text += "\n  " + line;
            summary.mismatches.push_back({"memory", text});
            // Makes the images equal again, so the next sequence does not report the same bytes.
            std::memcpy(subject->memory(), reference.memory(), kMemorySize);
        }
        ++sequence;
    }
    return summary;
}

}  // namespace cpu_differential
