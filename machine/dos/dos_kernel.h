// DOS at the register level, for programs that run on the machine's
// processor: INT 21h and INT 20h act on the caller's register state, over the
// same drives, files, console and memory as the typed calls in dos.h, and the
// loader puts a .COM or MZ .EXE program into memory with its PSP and
// environment, as DOS's load-and-execute does.
//
// A service reports failure as DOS does: CF set and the DOS error code in AX
// (the kernel remembers it for 59h). The flags a service returns are those in
// `cpu.state().eflags` when it returns; the machine's entry stub carries them
// back to the caller through the IRET.
//
// Ending: when the first program ends (4Ch, 00h, INT 20h, or 31h) the kernel
// stops the processor (`Cpu::stop`) and `exitCode()` holds its code; a child
// started with 4Bh returns to its parent instead, which reads the code with 4Dh.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "machine/base/clock_kind.h"
#include "machine/base/result.h"
#include "machine/dos/dos.h"
#include "machine/pc/cpu.h"

namespace machine {

namespace dos {

// What to load: the program's host file, the DOS path it is known by (it
// follows the environment block, and 4Bh loads children by DOS path), and its
// command tail (at most 126 characters, as the PSP holds it).
struct LoadRequest {
    std::string dosPath;              // e.g. "C:\\FILEPICK.COM"
    std::vector<std::uint8_t> image;  // the file's bytes
    std::string commandTail;          // without the leading length byte, e.g. " /A B"
};

class DosKernel {
public:
    // DOS over `parts`; `clock` says whether the date is the host's or the
    // steady clock's fixed one.
    DosKernel(const DosParts& parts, ClockKind clock);
    ~DosKernel();
    DosKernel(const DosKernel&) = delete;
    DosKernel& operator=(const DosKernel&) = delete;

    // Builds the memory control block chain, the PSP, the environment and
    // the image, and sets CS:IP, SS:SP, DS, ES (and AX as DOS does) in `state`.
    // A file that is no program DOS could load (a truncated or invalid header,
    // relocations outside the image, an image larger than free memory) fails
    // with the reason for one line.
    Result<void> load(const LoadRequest& request, CpuState& state);

    void int21(Cpu& cpu);
    void int20(Cpu& cpu);
    // The same on a bare register state, over the machine's memory; the
    // processor form also stops the processor when the first program ends.
    void int21(CpuState& state);
    void int20(CpuState& state);
    // The first program has ended.
    bool ended() const;

    // The first program's exit code, once it has ended.
    std::optional<int> exitCode() const;

    struct Impl;  // the state the service groups share (dos_kernel_impl.h)

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace dos
}  // namespace machine
