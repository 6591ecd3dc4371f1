// INT 21h: the transfer area (1Ah, 2Fh), free space (36h), directories
// (39h-3Bh, 47h), delete (41h), attributes (43h), find (4Eh, 4Fh) and
// rename (56h), over the machine's drives.
#include <cstring>

#include "machine/dos/dos_files.h"
#include "machine/dos/dos_guest_memory.h"
#include "machine/dos/dos_kernel_impl.h"

namespace machine::dos {

namespace {

// Runs a path service on the ASCIIZ path at DS:DX.
template <typename Action>
void onPath(DosKernel::Impl& k, CpuState& s, Action action) {
    auto text = k.path(s, s.sreg[kDS], s.reg16(kEDX));
    if (!text) return;
    k.answer(s, action(text->c_str()));
}

// 4Eh / 4Fh: the search runs on the mirror of the program's transfer area,
// which then gets the record.
void find(DosKernel::Impl& k, CpuState& s, bool first) {
    std::optional<std::string> pattern;
    if (first && !(pattern = k.path(s, s.sreg[kDS], s.reg16(kEDX)))) return;
    // The drives hold the mirror only during the call, so that they keep
    // no pointer into a kernel that may go before them.
    k.files.setDiskTransferArea(k.dtaMirror());
    const std::uint16_t code =
        first ? k.files.findFirst(pattern->c_str(), s.reg16(kECX)) : k.files.findNext();
    k.files.setDiskTransferArea(nullptr);
    if (code != 0) {
        k.fail(s, code);
        return;
    }
    k.copyDtaOut();
    s.setReg16(kEAX, 0);
    k.succeed(s);
}

void attributes(DosKernel::Impl& k, CpuState& s) {
    auto text = k.path(s, s.sreg[kDS], s.reg16(kEDX));
    if (!text) return;
    switch (s.reg8(0)) {
        case 0x00: {
            bool error = false;
            const std::uint16_t value = k.files.getFileAttributes(text->c_str(), error);
            if (error) {
                k.fail(s, value);
                return;
            }
            s.setReg16(kECX, value);
            s.setReg16(kEAX, value);
            k.succeed(s);
            return;
        }
        case 0x01:
            k.answer(s, k.files.setFileAttributes(text->c_str(), s.reg16(kECX)));
            return;
        default:
            k.unknown(s);
            return;
    }
}

void currentDirectory(DosKernel::Impl& k, CpuState& s) {
    char buffer[kMaxDirectoryText + 1] = {};
    if (const std::uint16_t code = k.files.getCurrentDirectory(s.reg8(2), buffer)) {
        k.fail(s, code);
        return;
    }
    writeAsciiz(k.memory, s.sreg[kDS], s.reg16(kESI), buffer);
    s.setReg16(kEAX, 0x0100);  // as DOS leaves it
    k.succeed(s);
}

void freeSpace(DosKernel::Impl& k, CpuState& s) {
    DosFiles::DiskSpace space;
    if (k.files.diskSpace(s.reg8(2), space) != 0) {
        s.setReg16(kEAX, 0xFFFF);  // an invalid drive: no carry, AX = FFFFh
        return;
    }
    s.setReg16(kEAX, space.sectorsPerCluster);
    s.setReg16(kEBX, space.freeClusters);
    s.setReg16(kECX, space.bytesPerSector);
    s.setReg16(kEDX, space.totalClusters);
}

void rename(DosKernel::Impl& k, CpuState& s) {
    auto from = k.path(s, s.sreg[kDS], s.reg16(kEDX));
    if (!from) return;
    auto to = k.path(s, s.sreg[kES], s.reg16(kEDI));
    if (!to) return;
    k.answer(s, k.files.renameEntry(from->c_str(), to->c_str()));
}

}  // namespace

void directoryService(DosKernel::Impl& k, CpuState& s) {
    DosFiles& files = k.files;
    switch (s.reg8(4)) {
        case 0x1A:
            k.dtaSegment = s.sreg[kDS];
            k.dtaOffset = s.reg16(kEDX);
            return;
        case 0x2F:
            s.sreg[kES] = k.dtaSegment;
            s.setReg16(kEBX, k.dtaOffset);
            return;
        case 0x36:
            freeSpace(k, s);
            return;
        case 0x39:
            onPath(k, s, [&](const char* p) { return files.makeDirectory(p); });
            return;
        case 0x3A:
            onPath(k, s, [&](const char* p) { return files.removeDirectory(p); });
            return;
        case 0x3B:
            onPath(k, s, [&](const char* p) { return files.changeDirectory(p); });
            return;
        case 0x41:
            onPath(k, s, [&](const char* p) { return files.deleteFile(p); });
            return;
        case 0x43:
            attributes(k, s);
            return;
        case 0x47:
            currentDirectory(k, s);
            return;
        case 0x4E:
            find(k, s, true);
            return;
        case 0x4F:
            find(k, s, false);
            return;
        case 0x56:
            rename(k, s);
            return;
        default:
            k.unknown(s);
            return;
    }
}

}  // namespace machine::dos
