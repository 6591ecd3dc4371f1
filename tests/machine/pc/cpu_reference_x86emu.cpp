// The libx86emu core (the real-mode emulator behind hwinfo's video BIOS
// calls), the second opinion where unicorn and the manuals part.
//
// Its memory is paged: every 4 KiB page of the 1 MiB is pointed at this
// wrapper's buffer, and the 64 KiB above 1 MiB at its start, so addresses
// wrap as with A20 off. It delivers real-mode interrupts itself through the
// vector table. Writes are seen through its memory handler. It runs a REP
// string instruction to its end in one step, so it is asked about single
// instructions only.
#include "tests/machine/pc/cpu_reference.h"

#ifdef KVIS_HAVE_X86EMU
#include <x86emu.h>
#endif

namespace cpu_reference {

#ifdef KVIS_HAVE_X86EMU
namespace {

constexpr std::uint32_t kMemorySize = machine::Memory::kSize;
constexpr std::uint32_t kPage = 0x1000;

class X86emuCore final : public ReferenceCore {
public:
    X86emuCore() : memory_(kMemorySize, 0) {
        emu_ = x86emu_new(X86EMU_PERM_RWX, X86EMU_PERM_RW);
        for (std::uint32_t page = 0; page < kMemorySize / kPage; ++page)
            x86emu_set_page(emu_, page * kPage, memory_.data() + page * kPage);
        for (std::uint32_t page = 0; page < 0x10000 / kPage; ++page)
            x86emu_set_page(emu_, kMemorySize + page * kPage, memory_.data() + page * kPage);
        emu_->_private = this;
        defaultMemio_ = x86emu_set_memio_handler(emu_, &onMemory);
        x86emu_set_intr_handler(emu_, &onInterrupt);
    }
    ~X86emuCore() override { x86emu_done(emu_); }
    X86emuCore(const X86emuCore&) = delete;
    X86emuCore& operator=(const X86emuCore&) = delete;

    const char* name() const override { return "libx86emu"; }
    std::uint8_t* memory() override { return memory_.data(); }
    void writeCode(std::uint32_t linear, const std::uint8_t* bytes, std::size_t count, bool) override {
        for (std::size_t i = 0; i < count; ++i) memory_[(linear + i) % kMemorySize] = bytes[i];
    }

    StepOutcome step(const machine::CpuState& before) override {
        StepOutcome outcome;
        load(before);
        writes_ = &outcome.writes;
        interrupt_ = -1;
        emu_->max_instr = emu_->x86.R_TSC + 1;
        const unsigned stop = x86emu_run(emu_, X86EMU_RUN_MAX_INSTR | X86EMU_RUN_NO_CODE);
        writes_ = nullptr;
        outcome.after = read();
        outcome.interrupt = interrupt_;
        if (stop != X86EMU_RUN_MAX_INSTR)
            outcome.error = "x86emu stopped with reason " + std::to_string(stop);
        return outcome;
    }

private:
    static unsigned onMemory(x86emu_t* emu, std::uint32_t address, std::uint32_t* value, unsigned type) {
        auto* core = static_cast<X86emuCore*>(emu->_private);
        if ((type & ~0xFFu) == X86EMU_MEMIO_W && core->writes_) {
            static constexpr unsigned kSizes[] = {1, 2, 4, 1};
            core->writes_->push_back({address % kMemorySize, kSizes[type & 3], *value});
        }
        return core->defaultMemio_(emu, address, value, type);
    }
    static int onInterrupt(x86emu_t* emu, std::uint8_t number, unsigned) {
        static_cast<X86emuCore*>(emu->_private)->interrupt_ = number;
        return 0;  // not handled here: the core dispatches through the vector table
    }

    void load(const machine::CpuState& s) {
        auto& x = emu_->x86;
        x.R_EAX = s.gpr[machine::kEAX];
        x.R_ECX = s.gpr[machine::kECX];
        x.R_EDX = s.gpr[machine::kEDX];
        x.R_EBX = s.gpr[machine::kEBX];
        x.R_ESP = s.gpr[machine::kESP];
        x.R_EBP = s.gpr[machine::kEBP];
        x.R_ESI = s.gpr[machine::kESI];
        x.R_EDI = s.gpr[machine::kEDI];
        x.R_EIP = s.eip;
        x.R_EFLG = s.eflags;
        for (int r = 0; r < 6; ++r) x86emu_set_seg_register(emu_, x.seg + r, s.sreg[r]);
    }
    machine::CpuState read() const {
        const auto& x = emu_->x86;
        machine::CpuState s;
        s.gpr[machine::kEAX] = x.R_EAX;
        s.gpr[machine::kECX] = x.R_ECX;
        s.gpr[machine::kEDX] = x.R_EDX;
        s.gpr[machine::kEBX] = x.R_EBX;
        s.gpr[machine::kESP] = x.R_ESP;
        s.gpr[machine::kEBP] = x.R_EBP;
        s.gpr[machine::kESI] = x.R_ESI;
        s.gpr[machine::kEDI] = x.R_EDI;
        s.eip = x.R_EIP;
        s.eflags = x.R_EFLG;
        for (int r = 0; r < 6; ++r) s.sreg[r] = x.seg[r].sel;
        return s;
    }

    std::vector<std::uint8_t> memory_;
    x86emu_t* emu_ = nullptr;
    x86emu_memio_handler_t defaultMemio_ = nullptr;
    std::vector<MemoryWrite>* writes_ = nullptr;
    int interrupt_ = -1;
};

}  // namespace

std::unique_ptr<ReferenceCore> makeX86emuCore() {
    return std::make_unique<X86emuCore>();
}
#else
std::unique_ptr<ReferenceCore> makeX86emuCore() {
    return nullptr;
}
#endif

}  // namespace cpu_reference
