// INT 21h 01h-0Ch: the console, over the machine's keyboard and the text
// screen (which the terminal mirrors), as the typed services use them.
#include "machine/dos/dos_guest_memory.h"
#include "machine/dos/dos_kernel_impl.h"
#include "machine/dos/dos_process.h"
#include "machine/pc/bios.h"

namespace machine::dos {

namespace {
constexpr std::uint8_t kTab = 0x09;
constexpr std::uint8_t kBackspace = 0x08;
constexpr std::uint8_t kEnter = 0x0D;
constexpr int kTabStop = 8;
}  // namespace

void DosKernel::Impl::consoleOut(std::uint8_t c) {
    // The console device expands a tab to the next stop of eight columns.
    if (c == kTab) {
        do parts.bios.teletype(' ');
        while (parts.bios.readCursor(0).column % kTabStop != 0);
        return;
    }
    parts.bios.teletype(c);
}

bool DosKernel::Impl::keyWaits() {
    if (pendingScan) return true;
    DosProcess& process = parts.process;
    parts.run.tick();
    if (parts.input.programSeesKey()) {
        process.lastPollFoundNothing = false;
        return true;
    }
    parts.run.runIdleHook();
    // A second empty look with no driver request between is a polling loop:
    // the program waits for the user.
    if (process.lastPollFoundNothing && process.lastPollRequests == parts.run.driverRequests()) {
        parts.run.waitForUser(WaitKind::KeyboardPoll);
        parts.run.runIdleHook();
        return parts.input.programSeesKey();
    }
    process.lastPollFoundNothing = true;
    process.lastPollRequests = parts.run.driverRequests();
    return false;
}

std::uint8_t DosKernel::Impl::readKeyWaiting() {
    if (pendingScan) {
        const std::uint8_t scan = *pendingScan;
        pendingScan.reset();
        return scan;
    }
    for (;;) {
        if (auto key = parts.input.readKey()) {
            // A key with no character comes as 0, then its scan code.
            if (key->ascii == 0) pendingScan = key->scan;
            return key->ascii;
        }
        parts.run.runIdleHook();
        parts.run.waitForUser(WaitKind::KeyboardPoll);
    }
}

std::string DosKernel::Impl::readLine(std::size_t max, bool echo) {
    std::string line;
    for (;;) {
        const std::uint8_t c = readKeyWaiting();
        if (c == 0) {  // an extended key edits nothing here
            readKeyWaiting();
            continue;
        }
        if (c == kEnter) {
            if (echo) consoleOut(kEnter);
            return line;
        }
        if (c == kBackspace) {
            if (line.empty()) continue;
            line.pop_back();
            if (echo) {
                consoleOut(kBackspace);
                consoleOut(' ');
                consoleOut(kBackspace);
            }
            continue;
        }
        // The line is full: DOS rings the bell and takes nothing more.
        if (line.size() + 1 >= max) {
            if (echo) consoleOut(0x07);
            continue;
        }
        line += static_cast<char>(c);
        if (echo) consoleOut(c);
    }
}

namespace {

// 0Ah: DS:DX holds the room (byte 0, with the CR), the count (byte 1) and the text.
void bufferedInput(DosKernel::Impl& k, CpuState& s) {
    const std::uint16_t segment = s.sreg[kDS], offset = s.reg16(kEDX);
    const std::uint8_t room = k.memory.read8(segment, offset);
    if (room == 0) return;
    const std::string line = k.readLine(room, true);
    k.memory.write8(segment, static_cast<std::uint16_t>(offset + 1), static_cast<std::uint8_t>(line.size()));
    writeBytes(k.memory, segment, static_cast<std::uint16_t>(offset + 2),
               reinterpret_cast<const std::uint8_t*>(line.data()), line.size());
    k.memory.write8(segment, static_cast<std::uint16_t>(offset + 2 + line.size()), kEnter);
}

void directConsole(DosKernel::Impl& k, CpuState& s) {
    const std::uint8_t dl = s.reg8(2);
    if (dl != 0xFF) {
        k.consoleOut(dl);
        s.setReg8(0, dl);
        return;
    }
    const bool waiting = k.keyWaits();
    s.setFlag(kFlagZF, !waiting);
    s.setReg8(0, waiting ? k.readKeyWaiting() : 0);
}

}  // namespace

void consoleService(DosKernel::Impl& k, CpuState& s) {
    switch (s.reg8(4)) {
        case 0x01: {
            const std::uint8_t c = k.readKeyWaiting();
            if (c != 0) k.consoleOut(c);
            s.setReg8(0, c);
            return;
        }
        case 0x02:
            k.consoleOut(s.reg8(2));
            s.setReg8(0, s.reg8(2));
            return;
        case 0x03:  // AUX: nothing is attached
            s.setReg8(0, 0x1A);
            return;
        case 0x04:
        case 0x05:  // AUX and the printer take the character and drop it
            return;
        case 0x06:
            directConsole(k, s);
            return;
        case 0x07:
        case 0x08:
            s.setReg8(0, k.readKeyWaiting());
            return;
        case 0x09:
            for (char c : readUntil(k.memory, s.sreg[kDS], s.reg16(kEDX), '$'))
                k.consoleOut(static_cast<std::uint8_t>(c));
            s.setReg8(0, '$');
            return;
        case 0x0A:
            bufferedInput(k, s);
            return;
        case 0x0B:
            s.setReg8(0, k.keyWaits() ? 0xFF : 0x00);
            return;
        case 0x0C: {
            // Empties the keyboard buffer, then runs the input function in AL.
            while (k.parts.input.readKey()) {
            }
            k.pendingScan.reset();
            const std::uint8_t function = s.reg8(0);
            if (function == 0x01 || function == 0x06 || function == 0x07 || function == 0x08 ||
                function == 0x0A) {
                s.setReg8(4, function);
                consoleService(k, s);
                s.setReg8(4, 0x0C);
            } else {
                s.setReg8(0, 0);
            }
            return;
        }
        default:
            s.setReg8(0, 0);
            k.unknown(s);
            return;
    }
}

}  // namespace machine::dos
