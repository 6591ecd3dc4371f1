// INT 21h: memory (48h-4Ah), the end of a program (00h, 31h, 4Ch, INT 20h)
// and its code (4Dh), running a child (4Bh), the PSP (50h, 51h, 62h) and
// the extended error (59h).
//
// A child started with 4Bh runs on its own stack from its own entry: its
// parent's registers are kept and come back when the child ends, so the
// parent goes on after its INT 21h as if the call had just returned.
#include <unistd.h>

#include <cerrno>

#include "machine/dos/dos_files.h"
#include "machine/dos/dos_guest_memory.h"
#include "machine/dos/dos_kernel_impl.h"
#include "machine/dos/dos_loader.h"
#include "machine/dos/dos_short_names.h"

namespace machine::dos {

namespace {

constexpr std::size_t kMaxProgramBytes = 0xA0000;  // no more fits in conventional memory
// These values become the high byte of the word 4Dh returns: a child that stays resident with code
// 2 reads back as 0302h, one that ends normally with code 5 as 0005h.
enum EndedHow : std::uint8_t { kEndedNormally = 0, kEndedResident = 3 };

// Sizes are in paragraphs of 16 bytes. A refusal also puts the largest free size in BX, and
// programs commonly ask for FFFFh paragraphs just to learn it.
void allocate(DosKernel::Impl& k, CpuState& s) {
    std::uint16_t segment = 0, largest = 0;
    const std::uint16_t code = k.blocks.allocate(s.reg16(kEBX), k.currentPsp, segment, largest);
    if (code != 0) {
        k.fail(s, code);
        s.setReg16(kEBX, largest);
        return;
    }
    s.setReg16(kEAX, segment);
    k.succeed(s);
}

// BX carries the largest possible size only when memory ran out. With the other errors it keeps
// the caller's value, since no useful size goes with them.
void resize(DosKernel::Impl& k, CpuState& s) {
    std::uint16_t largest = 0;
    const std::uint16_t code = k.blocks.resize(s.sreg[kES], s.reg16(kEBX), largest);
    if (code != 0) {
        k.fail(s, code);
        if (code == kErrInsufficientMemory) s.setReg16(kEBX, largest);
        return;
    }
    k.succeed(s);
}

// The full DOS path of `path`, as the environment block names a program.
std::string fullPath(DosFiles& files, const std::string& path) {
    // Upper case comes first because the drive number below is the letter minus 'A', so "c:" has
    // to become "C:" to give 2.
    std::string text = dos_names::upperCaseCp850(path);
    for (char& c : text)
        if (c == '/') c = '\\';
    std::uint8_t drive = files.currentDisk();
    if (text.size() >= 2 && text[1] == ':') {
        drive = static_cast<std::uint8_t>(text[0] - 'A');
        text.erase(0, 2);
    }
    if (text.empty() || text[0] != '\\') {
        char current[kMaxDirectoryText + 1] = {};
        // getCurrentDirectory counts drives from 1, while `drive` counts from 0. Its text has no
        // leading backslash and is empty at the root, so the root takes the other branch and gets
        // no doubled separator. With GAMES current on C:, "play.exe" becomes C:\GAMES\PLAY.EXE.
        if (files.getCurrentDirectory(static_cast<std::uint8_t>(drive + 1), current) == 0 && current[0] != 0)
            text = "\\" + std::string(current) + "\\" + text;
        else
            text = "\\" + text;
    }
    return std::string(1, static_cast<char>('A' + drive)) + ":" + text;
}

// The program file's bytes, or the DOS error code.
std::uint16_t readProgram(DosKernel::Impl& k, const std::string& path, std::vector<std::uint8_t>& bytes) {
    DosFiles::OpenedFile opened;
    if (const std::uint16_t code = k.files.openFile(path.c_str(), DosFiles::FileAccess::Read, opened))
        return code;
    std::uint8_t buffer[16384];
    for (;;) {
        const ssize_t n = ::read(opened.fd.get(), buffer, sizeof buffer);
        // A signal can interrupt the read before it delivers any data; that is no disk error, so
        // the read is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return kErrReadFault;
        if (n == 0) return 0;
        bytes.insert(bytes.end(), buffer, buffer + n);
        // Checked after each chunk, so an oversized file is given up at most one buffer past the
        // limit instead of being read whole.
        if (bytes.size() > kMaxProgramBytes) return kErrInsufficientMemory;
    }
}

// SP is cut to 16 bits, so a push at SP = 0 wraps to FFFEh within the stack segment. The write
// goes through the SS in `s`, which must therefore already be that of the wanted stack.
void pushWord(Memory& memory, CpuState& s, std::uint16_t value) {
    const auto sp = static_cast<std::uint16_t>(s.reg16(kESP) - 2);
    s.setReg16(kESP, sp);
    memory.write16(s.sreg[kSS], sp, value);
}

// Starts a child. The parameter block, command tail and environment are all read through the
// parent's registers before any of them change, and a failed load returns to the parent with
// nothing switched.
void execute(DosKernel::Impl& k, CpuState& s, const std::string& path) {
    std::vector<std::uint8_t> image;
    if (const std::uint16_t code = readProgram(k, path, image)) {
        k.fail(s, code);
        return;
    }
    const std::uint16_t block = s.reg16(kEBX), blockSegment = s.sreg[kES];
    // The parameter block holds the environment segment at offset 0 and a far pointer to the
    // command tail at 2 (offset) and 4 (segment).
    const std::uint16_t environment = k.memory.read16(blockSegment, block);
    const std::uint16_t tailOffset = k.memory.read16(blockSegment, static_cast<std::uint16_t>(block + 2));
    const std::uint16_t tailSegment = k.memory.read16(blockSegment, static_cast<std::uint16_t>(block + 4));
    // The tail starts with its length byte. The PSP has 128 bytes for it, and the count and the
    // closing carriage return take two, which leaves 126 characters.
    const std::uint8_t tailLength = std::min<std::uint8_t>(k.memory.read8(tailSegment, tailOffset), 126);
    const auto tail =
        readBytes(k.memory, tailSegment, static_cast<std::uint16_t>(tailOffset + 1), tailLength);

    LoadRequest request;
    request.dosPath = fullPath(k.files, path);
    request.image = std::move(image);
    request.commandTail.assign(tail.begin(), tail.end());
    LoadContext context;
    context.parentPsp = k.currentPsp;
    // Environment segment 0 asks for a copy of the parent's own, whose segment stands in the
    // parent's PSP.
    context.variables = readEnvironment(
        k.memory, environment != 0 ? environment : k.memory.read16(k.currentPsp, kPspEnvironment));
    // The loader numbers drives from 1 (A: is 1), DosFiles from 0.
    context.driveExists = [&k](std::uint8_t drive) {
        return k.files.driveExists(static_cast<std::uint8_t>(drive - 1));
    };
    context.returnSegment = s.sreg[kCS];
    context.returnOffset = s.ip();
    auto loaded = loadProgram(k.memory, k.blocks, request, context);
    if (!loaded) {
        // The loader reports failures as text, and the word "memory" in it picks the DOS error.
        // Rewording those messages can change the code a program sees.
        k.fail(s,
               loaded.error().find("memory") != std::string::npos ? kErrInsufficientMemory : kErrBadFormat);
        return;
    }
    s.setFlag(kFlagCF, false);
    // Must be taken before SS:SP and the other registers change: endProcess puts this copy back
    // whole, together with the parent's PSP and transfer area.
    k.parents.push_back({s, k.currentPsp, k.dtaSegment, k.dtaOffset});
    k.inheritHandles(k.currentPsp, loaded->psp);
    k.currentPsp = loaded->psp;
    k.dtaSegment = loaded->psp;
    // DOS gives a new program its transfer area at PSP:0080h, the same bytes that hold its command
    // tail.
    k.dtaOffset = 0x80;
    // The child starts through the IRET that follows this service: its
    // entry and flags are the frame on top of its own stack.
    s.sreg[kSS] = loaded->ss;
    s.setReg16(kESP, loaded->sp);
    // IRET pops IP, CS and then flags, so they go on in reverse order. 0202h is the interrupt flag
    // plus bit 1, which is always set. Afterwards SP is back at the loader's value.
    pushWord(k.memory, s, 0x0202);
    pushWord(k.memory, s, loaded->cs);
    pushWord(k.memory, s, loaded->ip);
    s.sreg[kDS] = s.sreg[kES] = loaded->psp;
    s.setReg16(kEAX, loaded->ax);
    s.setReg16(kEBX, 0);
    s.setReg16(kECX, 0);
    s.setReg16(kEDX, 0);
}

// Loads code into memory the caller already holds: no block is allocated, no PSP is made and no
// parent is pushed, so control goes straight back to the caller. The block holds the load segment
// and then the relocation factor.
void overlay(DosKernel::Impl& k, CpuState& s, const std::string& path) {
    std::vector<std::uint8_t> image;
    if (const std::uint16_t code = readProgram(k, path, image)) {
        k.fail(s, code);
        return;
    }
    const std::uint16_t block = s.reg16(kEBX), blockSegment = s.sreg[kES];
    const std::uint16_t segment = k.memory.read16(blockSegment, block);
    const std::uint16_t relocation = k.memory.read16(blockSegment, static_cast<std::uint16_t>(block + 2));
    if (auto loaded = loadOverlay(k.memory, image, segment, relocation); !loaded) {
        k.fail(s, kErrBadFormat);
        return;
    }
    k.succeed(s);
}

void exec(DosKernel::Impl& k, CpuState& s) {
    const std::uint8_t mode = s.reg8(0);
    if (mode != 0x00 && mode != 0x03) {
        k.unknown(s);
        return;
    }
    auto path = k.path(s, s.sreg[kDS], s.reg16(kEDX));
    // path() has already put the error in the registers.
    if (!path) return;
    if (mode == 0x00)
        execute(k, s, *path);
    else
        overlay(k, s, *path);
}

// Answers from lastError without clearing it: AX the code, BH the class, BL the action, CH the
// locus. The 8-bit registers go by their x86 numbers: 0 to 3 are AL, CL, DL, BL and 4 to 7 are AH,
// CH, DH, BH.
void extendedError(DosKernel::Impl& k, CpuState& s) {
    const ErrorDetail detail = errorDetail(k.lastError);
    s.setReg16(kEAX, k.lastError);
    s.setReg8(7, detail.errorClass);
    s.setReg8(3, detail.action);
    s.setReg8(5, detail.locus);
    s.setReg8(1, 0);
}

}  // namespace

// Ends the current program. With no parent waiting, the machine itself is done and the code is
// kept for the host; otherwise the parent's saved state replaces the child's.
void DosKernel::Impl::endProcess(CpuState& s, std::uint8_t code, std::uint8_t how) {
    const std::uint16_t ending = currentPsp;
    // A resident program keeps its handles and memory. For the others the handles go first, as
    // their table is reached through the PSP of the program whose memory is then freed.
    if (how != kEndedResident) {
        closeAllHandles(ending);
        blocks.releaseOwnedBy(ending);
    }
    if (parents.empty()) {
        exitCode = code;
        ended = true;
        return;
    }
    const Parent parent = parents.back();
    parents.pop_back();
    childReturn = static_cast<std::uint16_t>(code | (how << 8));
    currentPsp = parent.psp;
    dtaSegment = parent.dtaSegment;
    dtaOffset = parent.dtaOffset;
    // This brings back CS:IP and SS:SP along with the rest. succeed() has to follow, or the copy
    // would overwrite what it sets.
    s = parent.state;
    succeed(s);
}

void processService(DosKernel::Impl& k, CpuState& s) {
    switch (s.reg8(4)) {
        case 0x00:
            k.endProcess(s, 0, kEndedNormally);
            return;
        case 0x31: {
            // DX is the number of paragraphs to keep, and at least 6 (96 bytes) stay: DX = 2 keeps
            // 6. The program ends whatever the resize answers.
            std::uint16_t largest = 0;
            (void)k.blocks.resize(k.currentPsp, std::max<std::uint16_t>(s.reg16(kEDX), 6), largest);
            k.endProcess(s, s.reg8(0), kEndedResident);
            return;
        }
        case 0x48:
            allocate(k, s);
            return;
        case 0x49:
            k.answer(s, k.blocks.release(s.sreg[kES]));
            return;
        case 0x4A:
            resize(k, s);
            return;
        case 0x4B:
            exec(k, s);
            return;
        case 0x4C:
            k.endProcess(s, s.reg8(0), kEndedNormally);
            return;
        case 0x4D:
            s.setReg16(kEAX, k.childReturn);
            k.childReturn = 0;  // DOS gives it once
            k.succeed(s);
            return;
        case 0x50:
            // From here on, handle lookups and new memory blocks belong to this PSP, since both go
            // by currentPsp.
            k.currentPsp = s.reg16(kEBX);
            return;
        case 0x51:
        case 0x62:
            s.setReg16(kEBX, k.currentPsp);
            return;
        case 0x59:
            extendedError(k, s);
            return;
        default:
            k.unknown(s);
            return;
    }
}

// Turns an error code into the three values 59h reports. File not found gives class 8, action 3
// and locus 2; no error gives all zeros, and codes not listed count as application errors.
ErrorDetail errorDetail(std::uint16_t code) {
    // Class, suggested action, locus (DOS's 59h answer).
    constexpr std::uint8_t kClassOutOfResource = 1, kClassNotFound = 8, kClassAuthorization = 3,
                           kClassBadFormat = 9, kClassApplication = 7, kClassMedia = 11, kClassHardware = 13;
    constexpr std::uint8_t kActionAbort = 4, kActionUser = 3, kActionRetry = 1;
    constexpr std::uint8_t kLocusUnknown = 1, kLocusBlock = 2, kLocusMemory = 5;
    switch (code) {
        case 0:
            return {0, 0, 0};
        case kErrFileNotFound:
        case kErrPathNotFound:
        case kErrNoMoreFiles:
            return {kClassNotFound, kActionUser, kLocusBlock};
        case kErrTooManyOpenFiles:
            return {kClassOutOfResource, kActionAbort, kLocusUnknown};
        case kErrAccessDenied:
        case kErrFileExists:
            return {kClassAuthorization, kActionUser, kLocusBlock};
        case kErrBlocksDestroyed:
        case kErrInsufficientMemory:
        case kErrInvalidBlock:
            return {kClassOutOfResource, kActionAbort, kLocusMemory};
        case kErrBadFormat:
        case kErrBadEnvironment:
            return {kClassBadFormat, kActionAbort, kLocusMemory};
        case kErrDriveNotReady:
            return {kClassHardware, kActionRetry, kLocusBlock};
        case kErrWriteFault:
        case kErrReadFault:
            return {kClassMedia, kActionRetry, kLocusBlock};
        default:
            return {kClassApplication, kActionAbort, kLocusUnknown};
    }
}

}  // namespace machine::dos
