// The BIOS at the register level, for programs on the machine's processor:
// video (INT 10h), disk (INT 13h), keyboard (INT 16h), time of day (INT 1Ah)
// and the mouse driver (INT 33h), each acting on the caller's registers over
// the typed BIOS calls, the machine's input and its clock.
//
// A service answers in the registers and flags of `state` as the BIOS does
// (a carry for a failed disk read, ZF for "no key"); the caller's stub carries
// the flags back. A function a service does not know leaves the registers as
// they were, as an absent BIOS extension would. Waiting services (INT 16h
// 00h/10h) wait for the user as the machine's other waits do.
#pragma once

#include <cstdint>

#include "machine/pc/cpu.h"
#include "machine/run/run_parts.h"

namespace machine {

class BiosServices {
public:
    explicit BiosServices(const RunParts& parts) : parts_(parts) {}

    void int10(CpuState& state);
    void int13(CpuState& state);
    void int16(CpuState& state);
    void int1A(CpuState& state);
    void int33(CpuState& state);

private:
    // INT 33h: the range the program confined the pointer to, and where the
    // pointer was when the motion counters were last read.
    struct MouseRange {
        int minX = 0, maxX = 639, minY = 0, maxY = 479;
    };
    void takeMouseEvents();
    int clampedX() const;
    int clampedY() const;
    void scrollDown(std::uint8_t lines, std::uint8_t attribute, std::uint8_t top, std::uint8_t left,
                    std::uint8_t bottom, std::uint8_t right);
    // INT 16h 01h: a key that waits, or none; a second empty look with no
    // driver request between is a wait for the user, as DOS's input status.
    bool keyWaits(CpuState& state);
    RunParts parts_;
    MouseRange range_;
    int mickeyX_ = 0, mickeyY_ = 0;
};

}  // namespace machine
