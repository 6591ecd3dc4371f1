// The DOS process the machine runs: where the program sits in memory, the
// size of its memory block, and what the last keyboard poll found. One per
// machine, so a machine booted after another starts as DOS would load a
// program afresh.
#pragma once

#include <cstdint>

namespace machine {

struct DosProcess {
    // The program's PSP, then 64 KiB of code, data and stack.
    static constexpr std::uint16_t kPspSegment = 0x1000;
    static constexpr std::uint16_t kImageParagraphs = 0x1000;
    static constexpr std::uint16_t kTopOfMemory = 0xA000;  // 640 KiB of conventional memory

    std::uint16_t blockParagraphs = kTopOfMemory - kPspSegment;
    // A poll that found nothing, and the driver request count at that poll:
    // tells a polling loop from the single poll after each drawing request.
    bool lastPollFoundNothing = false;
    std::uint64_t lastPollRequests = 0;
};

}  // namespace machine
