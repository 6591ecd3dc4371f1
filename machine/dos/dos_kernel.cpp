/*
 * Loads the first program, routes each INT 21h call by its AH, and keeps the handles and transfer
 * area of the running program. load() comes first: it rebuilds the memory arena and sets the
 * current PSP, which the handle methods and services work from. Services answer in the CpuState
 * they are given, so the guest sees results in its registers. Handles are bytes in a table in
 * guest memory that index a reference-counted file table on the host side. Once the outermost
 * program ends, the `ended` flag makes the Cpu overloads stop the processor.
 */
#include "machine/dos/dos_kernel.h"

#include <array>

#include "machine/dos/dos_files.h"
#include "machine/dos/dos_guest_memory.h"
#include "machine/dos/dos_kernel_impl.h"
#include "machine/dos/dos_loader.h"

namespace machine::dos {

namespace {

using Service = void (*)(DosKernel::Impl&, CpuState&);

// Which group answers each function (AH).
constexpr std::array<Service, 256> serviceTable() {
    // Entries left null mean no service, which dispatch checks for. A function added here also
    // needs a case in its group's own switch.
    std::array<Service, 256> table{};
    for (int ah = 0x01; ah <= 0x0C; ++ah) table[ah] = consoleService;
    for (int ah : {0x0E, 0x19, 0x25, 0x2A, 0x2B, 0x2C, 0x2D, 0x30, 0x33, 0x35}) table[ah] = systemService;
    for (int ah : {0x1A, 0x2F, 0x36, 0x39, 0x3A, 0x3B, 0x41, 0x43, 0x47, 0x4E, 0x4F, 0x56})
        table[ah] = directoryService;
    for (int ah : {0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x42, 0x44, 0x45, 0x46, 0x57, 0x5B}) table[ah] = fileService;
    for (int ah : {0x00, 0x31, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x50, 0x51, 0x59, 0x62})
        table[ah] = processService;
    return table;
}

constexpr std::array<Service, 256> kServices = serviceTable();

// The environment a program started from the machine gets.
std::vector<std::string> startingEnvironment() {
    return {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\", "PROMPT=$P$G"};
}

}  // namespace

DosKernel::Impl::Impl(const DosParts& dosParts, ClockKind clockKind)
    : parts(dosParts),
      clock(clockKind),
      memory(dosParts.memory),
      files(dosParts.files),
      blocks(dosParts.memory) {
    blocks.reset(kFirstArenaControl, kTopOfConventionalMemory);
}

void DosKernel::Impl::dispatch(CpuState& s) {
    const Service service = kServices[s.reg8(4)];
    if (service == nullptr) {
        s.setReg8(0, 0);
        unknown(s);
        return;
    }
    service(*this, s);
}

// Ends the program as 4Ch does with code 0.
void DosKernel::Impl::int20(CpuState& s) {
    endProcess(s, 0, 0);
}

// On failure the error is already in the registers, so callers just return.
std::optional<std::string> DosKernel::Impl::path(CpuState& s, std::uint16_t segment, std::uint16_t offset) {
    auto text = readAsciiz(memory, segment, offset, kMaxPathBytes - 1);
    if (!text) fail(s, kErrPathNotFound);
    return text;
}

// ------------------------------------------------------------ handles

std::uint16_t DosKernel::Impl::handleCount() const {
    // With no program loaded the count is 0, which makes openFile and newHandle turn down every
    // handle.
    return currentPsp == 0 ? 0 : memory.read16(currentPsp, kPspHandleCount);
}

// Follows the far pointer in the PSP, since a program may have moved its table. The handle isn't
// checked here: callers compare it with handleCount first.
std::uint32_t DosKernel::Impl::handleSlot(std::uint16_t handle) const {
    const std::uint16_t offset = memory.read16(currentPsp, kPspHandlePointer);
    const std::uint16_t segment = memory.read16(currentPsp, kPspHandlePointer + 2);
    return Memory::linear(segment, static_cast<std::uint16_t>(offset + handle));
}

// `number` receives the raw table entry even for a closed handle, but stays untouched when the
// handle is out of range.
FileTable::OpenFile* DosKernel::Impl::openFile(std::uint16_t handle, std::uint8_t* number) {
    if (handle >= handleCount()) return nullptr;
    const std::uint8_t entry = memory.data()[handleSlot(handle)];
    if (number != nullptr) *number = entry;
    return entry == FileTable::kNoFile ? nullptr : fileTable.get(entry);
}

// Takes the lowest free slot, which programs count on to redirect output: they close handle 1 and
// the next one opened takes its place. The file's reference count is not changed here.
std::optional<std::uint16_t> DosKernel::Impl::newHandle(std::uint8_t file) {
    const std::uint16_t count = handleCount();
    for (std::uint16_t h = 0; h < count; ++h) {
        std::uint8_t& slot = memory.data()[handleSlot(h)];
        if (slot != FileTable::kNoFile) continue;
        slot = file;
        return h;
    }
    return std::nullopt;
}

void DosKernel::Impl::closeAllHandles(std::uint16_t psp) {
    const std::uint16_t saved = currentPsp;
    // handleCount and handleSlot work on currentPsp, so it is switched for the loop and put back
    // after.
    currentPsp = psp;
    const std::uint16_t count = handleCount();
    for (std::uint16_t h = 0; h < count; ++h) {
        std::uint8_t& slot = memory.data()[handleSlot(h)];
        if (slot != FileTable::kNoFile) fileTable.release(slot);
        slot = FileTable::kNoFile;
    }
    currentPsp = saved;
}

// Fills the table in the child's PSP. Parent 0 stands for the machine itself: handles 0 to 2 get
// the console, 3 the auxiliary device, 4 the printer, and the rest stay closed.
void DosKernel::Impl::inheritHandles(std::uint16_t parent, std::uint16_t child) {
    for (std::uint16_t h = 0; h < kPspHandleSlots; ++h) {
        std::uint8_t file = FileTable::kNoFile;
        if (parent != 0) {
            const std::uint16_t saved = currentPsp;
            currentPsp = parent;
            if (h < handleCount()) file = memory.data()[handleSlot(h)];
            currentPsp = saved;
        } else {
            const std::uint8_t standard[] = {FileTable::kConsole, FileTable::kConsole, FileTable::kConsole,
                                             FileTable::kAux, FileTable::kPrinter};
            if (h < 5) file = standard[h];
        }
        if (fileTable.get(file) == nullptr) file = FileTable::kNoFile;
        // Each copied handle counts as one more user, so the file stays open for the parent when
        // the child closes its own.
        if (file != FileTable::kNoFile) fileTable.addReference(file);
        memory.write8(child, static_cast<std::uint16_t>(kPspHandles + h), file);
    }
}

// ------------------------------------------------------------ transfer area

std::uint8_t* DosKernel::Impl::dtaMirror() {
    constexpr std::size_t kMaxMirrors = 64;
    // Keyed by linear address, so 1000:0080 and 1008:0000, both 10080h, share one mirror. A new
    // address beyond 64 mirrors drops them all, so a pointer from an earlier call must not be kept
    // across a change of transfer area.
    const std::uint32_t key = Memory::linear(dtaSegment, dtaOffset);
    if (dtaMirrors.size() >= kMaxMirrors && dtaMirrors.find(key) == dtaMirrors.end()) dtaMirrors.clear();
    return dtaMirrors[key].data();
}

// Call this once the mirror is filled; until then the guest's transfer area holds its old bytes.
void DosKernel::Impl::copyDtaOut() {
    writeBytes(memory, dtaSegment, dtaOffset, dtaMirror(), kDtaSize);
}

// ------------------------------------------------------------ the kernel

DosKernel::DosKernel(const DosParts& parts, ClockKind clock) : impl_(std::make_unique<Impl>(parts, clock)) {}

// Defined here, where Impl is complete, as std::unique_ptr needs to delete it.
DosKernel::~DosKernel() = default;

// When the program can't be loaded, `state` and the current PSP are left as they were, but the
// arena has already been reset.
Result<void> DosKernel::load(const LoadRequest& request, CpuState& state) {
    Impl& k = *impl_;
    k.blocks.reset(kFirstArenaControl, kTopOfConventionalMemory);
    LoadContext context;
    context.variables = startingEnvironment();
    context.driveExists = [&k](std::uint8_t drive) {
        return k.files.driveExists(static_cast<std::uint8_t>(drive - 1));
    };
    auto loaded = loadProgram(k.memory, k.blocks, request, context);
    if (!loaded) return Failure{loaded.error()};
    k.currentPsp = loaded->psp;
    k.inheritHandles(0, loaded->psp);
    k.dtaSegment = loaded->psp;
    k.dtaOffset = 0x80;
    // The entry goes straight into CS:IP: unlike a child started by 4Bh, this program has no
    // pending IRET to start through.
    state.sreg[kCS] = loaded->cs;
    state.eip = loaded->ip;
    state.sreg[kSS] = loaded->ss;
    state.setReg16(kESP, loaded->sp);
    state.sreg[kDS] = state.sreg[kES] = loaded->psp;
    state.setReg16(kEAX, loaded->ax);
    state.eflags = 0x0202;  // interrupts on, as DOS starts a program
    k.exitCode.reset();
    k.ended = false;
    return {};
}

void DosKernel::int21(Cpu& cpu) {
    int21(cpu.state());
    if (impl_->ended) cpu.stop();
}

void DosKernel::int20(Cpu& cpu) {
    int20(cpu.state());
    if (impl_->ended) cpu.stop();
}

void DosKernel::int21(CpuState& state) {
    impl_->dispatch(state);
}

void DosKernel::int20(CpuState& state) {
    impl_->int20(state);
}

bool DosKernel::ended() const {
    return impl_->ended;
}

// Empty from load() until the outermost program ends; a child's code goes to childReturn instead.
std::optional<int> DosKernel::exitCode() const {
    return impl_->exitCode;
}

}  // namespace machine::dos
