// DOS services of the program's own process: vectors, memory, console
// output, input status and termination.
#include <cstdio>
#include <cstdlib>

#include "machine/dos/dos.h"
#include "machine/dos/dos_process.h"
#include "machine/host/terminal.h"
#include "machine/pc/bios.h"
#include "machine/pc/input.h"
#include "machine/pc/memory.h"
#include "machine/pc/run_control.h"
#include "machine/pc/video.h"

namespace machine {

namespace {

constexpr std::uint16_t kPspSegment = DosProcess::kPspSegment;
constexpr std::uint16_t kImageParagraphs = DosProcess::kImageParagraphs;
constexpr std::uint16_t kTopOfMemory = DosProcess::kTopOfMemory;

}  // namespace

dos::FarPointer Dos::getInterruptVector(std::uint8_t vector) const {
    const auto slot = static_cast<std::uint16_t>(vector * 4);
    return {parts_.memory.read16(0, static_cast<std::uint16_t>(slot + 2)), parts_.memory.read16(0, slot)};
}

void Dos::setInterruptVector(std::uint8_t vector, dos::FarPointer address) {
    const auto slot = static_cast<std::uint16_t>(vector * 4);
    parts_.memory.write16(0, slot, address.offset);
    parts_.memory.write16(0, static_cast<std::uint16_t>(slot + 2), address.segment);
}

bool Dos::resizeMemoryBlock(std::uint16_t pspSegment, std::uint16_t paragraphs) {
    if (pspSegment != kPspSegment) return false;  // not a block this machine gave out
    if (static_cast<std::uint32_t>(pspSegment) + paragraphs > kTopOfMemory) return false;
    if (paragraphs < 16) return false;  // the PSP itself must stay
    parts_.process.blockParagraphs = paragraphs;
    return true;
}

dos::ProgramImage Dos::programImage() const {
    dos::ProgramImage image{};
    image.pspSegment = kPspSegment;
    image.codeSegment = kPspSegment + 16;
    image.stackEnd = static_cast<std::uint16_t>(kPspSegment + 16 + kImageParagraphs);
    image.dataSegment = static_cast<std::uint16_t>(kPspSegment + 16 + kImageParagraphs / 2);
    image.blockParagraphs = parts_.process.blockParagraphs;
    return image;
}

// Teletype output at the BIOS cursor of page 0 (see Bios::teletype).
void Dos::displayString(const char* text) {
    for (const char* p = text; *p != '$'; ++p) parts_.bios.teletype(static_cast<std::uint8_t>(*p));
}

// A poll that finds nothing right after another such poll, with no driver
// request between them, is a polling loop: the program is waiting for the
// user, so the machine plays the script or waits on the window briefly.
bool Dos::inputStatus() {
    RunControl& run = parts_.run;
    DosProcess& process = parts_.process;
    run.tick();
    if (parts_.input.programSeesKey()) {
        process.lastPollFoundNothing = false;
        return true;
    }
    run.runIdleHook();
    if (process.lastPollFoundNothing && process.lastPollRequests == run.driverRequests()) {
        run.waitForUser(WaitKind::KeyboardPoll);
        run.runIdleHook();
        return parts_.input.programSeesKey();
    }
    process.lastPollFoundNothing = true;
    process.lastPollRequests = run.driverRequests();
    return false;
}

void Dos::terminate(std::uint8_t exitCode) {
    parts_.run.terminate(exitCode);
    std::abort();  // the run's end never returns; a control that did is broken
}

}  // namespace machine
