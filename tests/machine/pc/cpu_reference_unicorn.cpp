// The unicorn 2 core in 16-bit real mode.
//
// What unicorn does differently from a PC, and how this wrapper meets it:
// - Writing a segment register in UC_MODE_16 sets its base to selector * 16.
// - With A20 on, linear addresses run past 1 MiB: the first 64 KiB above it
//   are mapped onto the start of memory, so they wrap as on the PC.
// - A run ended by the instruction count leaves EIP now as the linear
//   address, now as the offset: with code segments at 1000h and above (as
//   the generator keeps them) a value of 10000h or more is the linear one.
//   After some taken jumps it reports the instruction after the jump.
// - Code it has translated once is kept, per code segment base and offset:
//   neither uc_mem_write nor a host write makes it look again, and its cache
//   removal takes most of a millisecond (and crashes after some ten thousand
//   calls). So the wrapper remembers the bytes at each CS:IP it started at,
//   and at each CS:IP a jump took it to (it translates the code there
//   before it stops), and when different bytes are to run at a remembered
//   CS:IP it starts again with a new engine (about a millisecond).
// - After a load of SS it may call valid instructions invalid for a while:
//   an instruction it refuses runs again on a new engine.
// - Interrupts and exceptions do not dispatch in real mode: the interrupt
//   hook stops the run and the delivery is done here.
// - A word at offset FFFFh is not wrapped inside the segment (the generator
//   keeps accesses off that edge, where an 80386 faults anyway).
#include <array>
#include <cstring>
#include <stdexcept>
#include <unordered_map>

#include "tests/machine/pc/cpu_reference.h"

#ifdef KVIS_HAVE_UNICORN
#include <unicorn/unicorn.h>
#endif

namespace cpu_reference {

#ifdef KVIS_HAVE_UNICORN
namespace {

constexpr std::uint32_t kMemorySize = machine::Memory::kSize;
constexpr std::uint32_t kWrapAlias = 0x10000;
// Bytes remembered at each start of a run: longer than any instruction.
constexpr std::size_t kSignature = 16;

constexpr int kGprIds[8] = {UC_X86_REG_EAX, UC_X86_REG_ECX, UC_X86_REG_EDX, UC_X86_REG_EBX,
                            UC_X86_REG_ESP, UC_X86_REG_EBP, UC_X86_REG_ESI, UC_X86_REG_EDI};
constexpr int kSegIds[6] = {UC_X86_REG_ES, UC_X86_REG_CS, UC_X86_REG_SS,
                            UC_X86_REG_DS, UC_X86_REG_FS, UC_X86_REG_GS};

class UnicornCore final : public ReferenceCore {
public:
    UnicornCore() : memory_(kMemorySize, 0) { open(); }
    ~UnicornCore() override { uc_close(uc_); }
    void open() {
        if (uc_) uc_close(uc_);
        uc_ = nullptr;
        ran_.clear();
        check(uc_open(UC_ARCH_X86, UC_MODE_16, &uc_), "uc_open");
        check(uc_mem_map_ptr(uc_, 0, kMemorySize, UC_PROT_ALL, memory_.data()), "map");
        check(uc_mem_map_ptr(uc_, kMemorySize, kWrapAlias, UC_PROT_ALL, memory_.data()), "map wrap");
        check(uc_hook_add(uc_, &writeHook_, UC_HOOK_MEM_WRITE, reinterpret_cast<void*>(&onWrite), this, 1, 0),
              "write hook");
        check(uc_hook_add(uc_, &interruptHook_, UC_HOOK_INTR, reinterpret_cast<void*>(&onInterrupt), this, 1,
                          0),
              "interrupt hook");
    }
    UnicornCore(const UnicornCore&) = delete;
    UnicornCore& operator=(const UnicornCore&) = delete;

    const char* name() const override { return "unicorn"; }
    std::uint8_t* memory() override { return memory_.data(); }
    void writeCode(std::uint32_t linear, const std::uint8_t* bytes, std::size_t count,
                   bool mayLeave) override {
        codeStart_ = linear;
        codeEnd_ = linear + static_cast<std::uint32_t>(count);
        mayLeave_ = mayLeave;
        for (std::size_t i = 0; i < count; ++i) memory_[(linear + i) % kMemorySize] = bytes[i];
    }

    StepOutcome step(const machine::CpuState& before) override {
        StepOutcome outcome;
        const std::uint32_t linear = (before.sreg[machine::kCS] * 16u + before.ip()) % kMemorySize;
        forgetIfChanged(before.sreg[machine::kCS], before.ip(), linear);
        load(before);
        writes_ = &outcome.writes;
        interrupt_ = -1;
        uc_err err = uc_emu_start(uc_, linear, 0, 0, 1);
        if (err == UC_ERR_INSN_INVALID && interrupt_ < 0) {
            // After some loads of SS it refuses the next instructions it is
            // given; a new engine runs them.
            open();
            load(before);
            err = uc_emu_start(uc_, linear, 0, 0, 1);
        }
        writes_ = nullptr;
        outcome.after = read();
        if (interrupt_ >= 0) {
            outcome.after.eip = interruptIp_;
            deliver(outcome, static_cast<std::uint8_t>(interrupt_));
        } else if (err != UC_ERR_OK) {
            outcome.error = uc_strerror(err);
        } else {
            if (outcome.after.eip >= 0x10000) outcome.after.eip -= outcome.after.sreg[machine::kCS] * 16u;
            // Before it stops it may have translated the next instruction's
            // block from the bytes there now: new code there needs a new engine.
            const std::uint16_t cs = outcome.after.sreg[machine::kCS];
            const std::uint32_t next = (cs * 16u + outcome.after.ip()) % kMemorySize;
            if (mayLeave_ || next < codeStart_ || next >= codeEnd_) remember(cs, outcome.after.ip(), next);
        }
        return outcome;
    }

private:
    std::array<std::uint8_t, kSignature> bytesAt(std::uint32_t linear) const {
        std::array<std::uint8_t, kSignature> bytes;
        for (std::size_t i = 0; i < kSignature; ++i) bytes[i] = memory_[(linear + i) % kMemorySize];
        return bytes;
    }
    void remember(std::uint16_t cs, std::uint16_t ip, std::uint32_t linear) {
        ran_.insert_or_assign(std::uint32_t{cs} << 16 | ip, bytesAt(linear));
    }
    void forgetIfChanged(std::uint16_t cs, std::uint16_t ip, std::uint32_t linear) {
        const auto now = bytesAt(linear);
        const std::uint32_t key = std::uint32_t{cs} << 16 | ip;
        auto [it, fresh] = ran_.try_emplace(key, now);
        if (fresh || it->second == now) return;
        open();
        ran_.emplace(key, now);
    }
    static void check(uc_err err, const char* what) {
        if (err != UC_ERR_OK)
            throw std::runtime_error(std::string("unicorn ") + what + ": " + uc_strerror(err));
    }
    static void onWrite(uc_engine*, uc_mem_type, std::uint64_t address, int size, std::int64_t value,
                        void* self) {
        auto* core = static_cast<UnicornCore*>(self);
        if (core->writes_)
            core->writes_->push_back({static_cast<std::uint32_t>(address % kMemorySize),
                                      static_cast<unsigned>(size), static_cast<std::uint64_t>(value)});
    }
    static void onInterrupt(uc_engine* uc, std::uint32_t number, void* self) {
        auto* core = static_cast<UnicornCore*>(self);
        core->interrupt_ = static_cast<int>(number);
        std::uint32_t eip = 0;
        uc_reg_read(uc, UC_X86_REG_EIP, &eip);
        core->interruptIp_ = eip;
        uc_emu_stop(uc);
    }

    void load(const machine::CpuState& s) {
        for (int r = 0; r < 8; ++r) uc_reg_write(uc_, kGprIds[r], &s.gpr[r]);
        for (int r = 0; r < 6; ++r) {
            const std::uint32_t selector = s.sreg[r];
            uc_reg_write(uc_, kSegIds[r], &selector);
        }
        uc_reg_write(uc_, UC_X86_REG_EFLAGS, &s.eflags);
        uc_reg_write(uc_, UC_X86_REG_EIP, &s.eip);
    }
    machine::CpuState read() {
        machine::CpuState s;
        for (int r = 0; r < 8; ++r) uc_reg_read(uc_, kGprIds[r], &s.gpr[r]);
        for (int r = 0; r < 6; ++r) {
            std::uint32_t selector = 0;
            uc_reg_read(uc_, kSegIds[r], &selector);
            s.sreg[r] = static_cast<std::uint16_t>(selector);
        }
        uc_reg_read(uc_, UC_X86_REG_EFLAGS, &s.eflags);
        uc_reg_read(uc_, UC_X86_REG_EIP, &s.eip);
        return s;
    }

    void push16(StepOutcome& outcome, std::uint16_t value) {
        machine::CpuState& s = outcome.after;
        const auto sp = static_cast<std::uint16_t>(s.reg16(machine::kESP) - 2);
        s.setReg16(machine::kESP, sp);
        const std::uint32_t base = s.sreg[machine::kSS] * 16u;
        memory_[(base + sp) % kMemorySize] = static_cast<std::uint8_t>(value);
        memory_[(base + static_cast<std::uint16_t>(sp + 1)) % kMemorySize] =
            static_cast<std::uint8_t>(value >> 8);
        outcome.writes.push_back({(base + sp) % kMemorySize, 2, value});
    }
    void deliver(StepOutcome& outcome, std::uint8_t vector) {
        machine::CpuState& s = outcome.after;
        push16(outcome, static_cast<std::uint16_t>(s.eflags));
        push16(outcome, s.sreg[machine::kCS]);
        push16(outcome, s.ip());
        s.eflags &= ~static_cast<std::uint32_t>(machine::kFlagIF | machine::kFlagTF);
        const std::uint32_t entry = vector * 4u;
        s.eip = static_cast<std::uint32_t>(memory_[entry] | memory_[entry + 1] << 8);
        s.sreg[machine::kCS] = static_cast<std::uint16_t>(memory_[entry + 2] | memory_[entry + 3] << 8);
        outcome.interrupt = vector;
    }

    std::vector<std::uint8_t> memory_;
    uc_engine* uc_ = nullptr;
    std::unordered_map<std::uint32_t, std::array<std::uint8_t, kSignature>> ran_;
    std::uint32_t codeStart_ = 0;  // the code last written, [start, end)
    std::uint32_t codeEnd_ = 0;
    bool mayLeave_ = true;
    uc_hook writeHook_ = 0;
    uc_hook interruptHook_ = 0;
    std::vector<MemoryWrite>* writes_ = nullptr;
    int interrupt_ = -1;
    std::uint32_t interruptIp_ = 0;
};

}  // namespace

std::unique_ptr<ReferenceCore> makeUnicornCore() {
    return std::make_unique<UnicornCore>();
}
#else
std::unique_ptr<ReferenceCore> makeUnicornCore() {
    return nullptr;
}
#endif

}  // namespace cpu_reference
