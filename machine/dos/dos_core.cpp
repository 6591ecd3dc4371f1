// DOS services of the program's own process: vectors, memory, console
// output, input status and termination.
#include <cstdio>

#include "machine/dos/dos_process.h"
#include "machine/host/terminal.h"
#include "machine/machine.h"

namespace machine {

namespace {

constexpr std::uint16_t kPspSegment = DosProcess::kPspSegment;
constexpr std::uint16_t kImageParagraphs = DosProcess::kImageParagraphs;
constexpr std::uint16_t kTopOfMemory = DosProcess::kTopOfMemory;

}  // namespace

namespace dos {

FarPointer getInterruptVector(std::uint8_t vector) {
    auto& memory = pc().memory();
    const auto slot = static_cast<std::uint16_t>(vector * 4);
    return {memory.read16(0, static_cast<std::uint16_t>(slot + 2)), memory.read16(0, slot)};
}

void setInterruptVector(std::uint8_t vector, FarPointer address) {
    auto& memory = pc().memory();
    const auto slot = static_cast<std::uint16_t>(vector * 4);
    memory.write16(0, slot, address.offset);
    memory.write16(0, static_cast<std::uint16_t>(slot + 2), address.segment);
}

bool resizeMemoryBlock(std::uint16_t pspSegment, std::uint16_t paragraphs) {
    if (pspSegment != kPspSegment) return false;  // not a block this machine gave out
    if (static_cast<std::uint32_t>(pspSegment) + paragraphs > kTopOfMemory) return false;
    if (paragraphs < 16) return false;  // the PSP itself must stay
    pc().process().blockParagraphs = paragraphs;
    return true;
}

ProgramImage programImage() {
    ProgramImage image{};
    image.pspSegment = kPspSegment;
    image.codeSegment = kPspSegment + 16;
    image.stackEnd = static_cast<std::uint16_t>(kPspSegment + 16 + kImageParagraphs);
    image.dataSegment = static_cast<std::uint16_t>(kPspSegment + 16 + kImageParagraphs / 2);
    image.blockParagraphs = pc().process().blockParagraphs;
    return image;
}

// Teletype output at the BIOS cursor of page 0 (see bios::teletype).
void displayString(const char* text) {
    for (const char* p = text; *p != '$'; ++p) bios::teletype(static_cast<std::uint8_t>(*p));
}

// A poll that finds nothing right after another such poll, with no driver
// request between them, is a polling loop: the program is waiting for the
// user, so the machine plays the script or waits on the window briefly.
bool inputStatus() {
    Machine& m = pc();
    DosProcess& process = m.process();
    m.tick();
    if (m.input().programSeesKey()) {
        process.lastPollFoundNothing = false;
        return true;
    }
    m.runIdleHook();
    if (process.lastPollFoundNothing && process.lastPollRequests == m.driverRequests()) {
        m.waitForUser(WaitKind::KeyboardPoll);
        m.runIdleHook();
        return m.input().programSeesKey();
    }
    process.lastPollFoundNothing = true;
    process.lastPollRequests = m.driverRequests();
    return false;
}

void terminate(std::uint8_t exitCode) {
    pc().terminate(exitCode);
}

}  // namespace dos
}  // namespace machine
