/*
 * Answers software interrupts by picking a function number out of the caller's registers and
 * writing the result back into the same registers. INT 33h selects on the whole of AX, the others
 * on AH. Video, disk and mouse calls mostly translate registers into calls on the machine's parts,
 * while some text-cell work goes straight to colour text memory. The time services share the tick
 * count and midnight flag in the BIOS data area with the timer interrupt. Keyboard polling keeps
 * its memory of the last empty look in the DOS process, and the mouse range and motion baseline
 * live in this object between calls.
 */
#include "machine/run/bios_services.h"

#include <algorithm>
#include <ctime>
#include <vector>

#include "machine/dos/dos_process.h"
#include "machine/pc/clock.h"

namespace machine {

namespace {

constexpr std::uint16_t kBiosDataSegment = 0x0040;
constexpr std::uint16_t kMidnightFlagOffset = 0x70;
// Low word of the 32-bit tick count; the high word follows at 0x6E.
constexpr std::uint16_t kTickOffset = 0x6C;
constexpr std::uint16_t kCursorShape = 0x0607;  // lines 6 to 7 of the cell, the colour card's own
constexpr std::uint16_t kSectorBytes = 512;
constexpr std::uint16_t kMousePresent = 0xFFFF;
constexpr std::uint16_t kMouseButtons = 2;

// The numbers given to reg8 and setReg8 are the processor's own byte register codes: 0 to 3 are
// AL, CL, DL, BL and 4 to 7 are AH, CH, DH, BH. The bare numbers in the services below follow the
// same order.
std::uint8_t ah(const CpuState& s) {
    return s.reg8(4);
}
std::uint8_t al(const CpuState& s) {
    return s.reg8(0);
}
std::uint8_t bh(const CpuState& s) {
    return s.reg8(7);
}
std::uint8_t bl(const CpuState& s) {
    return s.reg8(3);
}
std::uint8_t ch(const CpuState& s) {
    return s.reg8(5);
}
std::uint8_t cl(const CpuState& s) {
    return s.reg8(1);
}
std::uint8_t dh(const CpuState& s) {
    return s.reg8(6);
}
std::uint8_t dl(const CpuState& s) {
    return s.reg8(2);
}

struct CalendarDate {
    int year, month, day;
};

// The host's date; a steady run has a fixed one, so that it repeats.
CalendarDate today(ClockKind kind) {
    // The early return keeps the host's time out of a steady run altogether.
    if (kind == ClockKind::Steady) return {1994, 6, 1};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The C library counts years from 1900 and months from 0, so 94 and 5 become 1994 and 6.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// Scan code in the high byte and character in the low one, as INT 16h returns them in AX: Enter,
// scan 0x1C and character 0x0D, gives 0x1C0D.
std::uint16_t keyWord(const Key& key) {
    return static_cast<std::uint16_t>((key.scan << 8) | key.ascii);
}

}  // namespace

// ------------------------------------------------------------------ INT 10h
void BiosServices::int10(CpuState& s) {
    Memory& memory = parts_.memory;
    switch (ah(s)) {
        case 0x00:  // set mode: the text modes; graphics are the driver's
            // The top bit of AL asks the BIOS not to clear the screen; it is masked off so that
            // 0x83 is still taken as mode 3. Modes 0 to 3 share one text mode here.
            if ((al(s) & 0x7F) <= 3) parts_.bios.setTextMode();
            return;
        case 0x02:
            parts_.bios.setCursor(bh(s), dh(s), dl(s));
            return;
        case 0x03: {
            const auto cursor = parts_.bios.readCursor(bh(s));
            // Row goes to DH and column to DL: row 12, column 40 gives 0x0C28. The shape in CX is
            // a constant, so a program does not read back a shape it set.
            s.setReg16(kEDX, static_cast<std::uint16_t>((cursor.row << 8) | cursor.column));
            s.setReg16(kECX, kCursorShape);
            return;
        }
        case 0x06:
            parts_.bios.scrollUp(al(s), bh(s), ch(s), cl(s), dh(s), dl(s));
            return;
        case 0x07:
            scrollDown(al(s), bh(s), ch(s), cl(s), dh(s), dl(s));
            return;
        case 0x08: {  // character and attribute at the cursor (text mode)
            const auto cursor = parts_.bios.readCursor(bh(s));
            // Two bytes a cell and 80 cells a row: row 2, column 5 is at (2 * 80 + 5) * 2 = 330.
            // The word read there puts the character in AL and the attribute in AH.
            const auto at = static_cast<std::uint16_t>((cursor.row * 80 + cursor.column) * 2);
            s.setReg16(kEAX, parts_.video.graphics() ? 0 : memory.read16(kColourTextSegment, at));
            return;
        }
        case 0x09:
            parts_.bios.writeCharacter(al(s), bh(s), bl(s), s.reg16(kECX));
            return;
        case 0x0A: {  // the character alone: the cells keep their attributes
            const auto cursor = parts_.bios.readCursor(bh(s));
            // Graphics modes have no attribute bytes to keep, so the character is drawn in a fixed
            // colour instead.
            if (parts_.video.graphics()) {
                parts_.bios.writeCharacter(al(s), bh(s), 0x0F, s.reg16(kECX));
                return;
            }
            // Writes the even byte of a cell and skips the odd one, which holds the attribute. The
            // cursor stays where it was, and a count of 0 writes nothing.
            for (std::uint16_t i = 0; i < s.reg16(kECX); ++i) {
                const auto at = static_cast<std::uint16_t>((cursor.row * 80 + cursor.column + i) * 2);
                memory.write8(kColourTextSegment, at, al(s));
            }
            return;
        }
        case 0x0E:
            parts_.bios.teletype(al(s));
            return;
        case 0x0F:
            // AH carries the column count and AL the mode; BH, set next, is the active page, which
            // is reported as 0.
            s.setReg16(kEAX, static_cast<std::uint16_t>((80 << 8) | parts_.bios.videoMode()));
            s.setReg8(7, 0);
            return;
        case 0x12:  // EGA information: a colour card with 256 KiB
            if (bl(s) == 0x10) s.setReg16(kEBX, 0x0003), s.setReg16(kECX, 0x0009);
            return;
        case 0x1A:  // display combination: a VGA with a colour display
            // AL = 0x1A in the answer is how a program learns that the function exists, so it is
            // set along with BX.
            if (al(s) == 0x00) s.setReg8(0, 0x1A), s.setReg16(kEBX, 0x0008);
            return;
        default:
            return;
    }
}

// Moves a window of text cells down and fills the rows uncovered at the top with blanks in the
// given attribute. The window has bottom - top + 1 rows, so a count equal to bottom - top still
// keeps one row; anything larger keeps none and is handed on as a blanking.
void BiosServices::scrollDown(std::uint8_t lines, std::uint8_t attribute, std::uint8_t top, std::uint8_t left,
                              std::uint8_t bottom, std::uint8_t right) {
    // Blanking is the same either way; in graphics modes only blanking is offered.
    if (lines == 0 || lines > bottom - top) {
        parts_.bios.scrollUp(0, attribute, top, left, bottom, right);
        return;
    }
    if (parts_.video.graphics()) return;
    Memory& memory = parts_.memory;
    // The limits are the last column and row of the 80 x 25 screen; without them a larger window
    // would run on into the following row or past the visible page.
    right = std::min<std::uint8_t>(right, 79);
    bottom = std::min<std::uint8_t>(bottom, 24);
    // Works from the bottom up so that a row is read before it is overwritten. With top 0, bottom
    // 4 and 2 lines, rows 4, 3, 2 take rows 2, 1, 0, and rows 1 and 0 become blank. The index is a
    // signed int because it must pass below 0 to end the loop when top is 0.
    for (int row = bottom; row >= top; --row) {
        const int source = row - lines;
        for (int column = left; column <= right; ++column) {
            auto cell = static_cast<std::uint16_t>((attribute << 8) | ' ');
            if (source >= top)
                cell =
                    memory.read16(kColourTextSegment, static_cast<std::uint16_t>((source * 80 + column) * 2));
            memory.write16(kColourTextSegment, static_cast<std::uint16_t>((row * 80 + column) * 2), cell);
        }
    }
}

// ------------------------------------------------------------------ INT 13h
void BiosServices::int13(CpuState& s) {
    std::uint8_t status = 0;
    switch (ah(s)) {
        case 0x00:  // reset
            break;
        case 0x02: {
            const std::uint8_t count = al(s);
            // Sized for the count requested, at most 255 sectors, while the copy below stops at
            // the sectors actually read. A read that fails part way therefore still delivers its
            // good sectors, with their number in AL beside the error in AH.
            std::vector<std::uint8_t> buffer(static_cast<std::size_t>(count) * kSectorBytes);
            const auto read =
                parts_.bios.readSectors(dl(s), dh(s), ch(s), cl(s) & 0x3F, count, buffer.data());
            status = read.status;
            // Into ES:BX, wrapping at the end of the segment as the card's DMA would not,
            // but as every address here does: nothing lands outside memory.
            Memory& memory = parts_.memory;
            for (std::size_t i = 0; i < static_cast<std::size_t>(read.sectorsRead) * kSectorBytes; ++i)
                memory.write8(s.sreg[kES], static_cast<std::uint16_t>(s.reg16(kEBX) + i), buffer[i]);
            s.setReg8(0, read.sectorsRead);
            break;
        }
        default:
            status = 0x01;  // invalid function
            break;
    }
    s.setReg8(4, status);
    s.setFlag(kFlagCF, status != 0);
}

// ------------------------------------------------------------------ INT 16h
bool BiosServices::keyWaits(CpuState& s) {
    Input& input = parts_.input;
    DosProcess& process = parts_.process;
    parts_.run.tick();
    auto key = input.peekKey();
    if (!key) {
        parts_.run.runIdleHook();
        if (process.lastPollFoundNothing && process.lastPollRequests == parts_.run.driverRequests()) {
            parts_.run.waitForUser(WaitKind::KeyboardPoll);
            // The hook runs again after the wait and before the second look, so input it brings in
            // can still answer this call. If there is still no key, the record stands and the next
            // unchanged look waits again.
            parts_.run.runIdleHook();
            key = input.peekKey();
        } else {
            process.lastPollFoundNothing = true;
            process.lastPollRequests = parts_.run.driverRequests();
        }
    }
    if (!key) return false;
    // A key ends the run of empty looks, so the next empty one returns without waiting.
    process.lastPollFoundNothing = false;
    s.setReg16(kEAX, keyWord(*key));
    return true;
}

void BiosServices::int16(CpuState& s) {
    Input& input = parts_.input;
    switch (ah(s)) {
        case 0x00:
        case 0x10:
            // Takes the key out of the queue, unlike the polling calls, and does not return
            // without one. The queue is tried before waiting, so a key already there is delivered
            // without delay.
            for (;;) {
                if (auto key = input.readKey()) {
                    s.setReg16(kEAX, keyWord(*key));
                    return;
                }
                parts_.run.runIdleHook();
                parts_.run.waitForUser(WaitKind::KeyboardPoll);
            }
        case 0x01:
        case 0x11:
            // ZF set means no key; AX is then left untouched.
            s.setFlag(kFlagZF, !keyWaits(s));
            return;
        case 0x02:
        case 0x12: {
            // The flags come from the key at the head of the queue, so with an empty queue no
            // shift key is reported. Either Shift key shows as the left one.
            const auto key = input.peekKey();
            const std::uint8_t m = key ? key->modifiers : 0;
            // Shift flags: right shift 0, left shift 1, Ctrl 2, Alt 3.
            std::uint8_t flags = 0;
            if (m & kModShift) flags |= 0x02;
            if (m & kModCtrl) flags |= 0x04;
            if (m & kModAlt) flags |= 0x08;
            s.setReg8(0, flags);
            return;
        }
        default:
            return;
    }
}

// ------------------------------------------------------------------ INT 1Ah
// The tick count is the one in the BIOS data area, which the timer
// interrupt counts (see the real-mode run); 01h sets it.
void BiosServices::int1A(CpuState& s) {
    Memory& memory = parts_.memory;
    switch (ah(s)) {
        case 0x00: {
            s.setReg16(kECX, memory.read16(kBiosDataSegment, kTickOffset + 2));
            s.setReg16(kEDX, memory.read16(kBiosDataSegment, kTickOffset));
            s.setReg8(0, memory.read8(kBiosDataSegment, kMidnightFlagOffset));
            // Reading clears the midnight flag, so one passing of midnight is reported to one
            // caller.
            memory.write8(kBiosDataSegment, kMidnightFlagOffset, 0);
            return;
        }
        case 0x01:
            memory.write16(kBiosDataSegment, kTickOffset + 2, s.reg16(kECX));
            memory.write16(kBiosDataSegment, kTickOffset, s.reg16(kEDX));
            memory.write8(kBiosDataSegment, kMidnightFlagOffset, 0);
            return;
        case 0x02:    // the real-time clock: hours, minutes, seconds in BCD
        case 0x04: {  // its date: century, year, month, day in BCD
            // The time of day is worked out from the tick count, so setting the count with 01h
            // also moves this clock. The date comes from today() and does not move with it.
            const std::uint32_t ticks =
                static_cast<std::uint32_t>(memory.read16(kBiosDataSegment, kTickOffset)) |
                static_cast<std::uint32_t>(memory.read16(kBiosDataSegment, kTickOffset + 2)) << 16;
            // Holds for 0 to 99, one decimal digit in each half byte: 59 becomes 0x59.
            auto bcd = [](unsigned v) { return static_cast<std::uint8_t>(((v / 10) << 4) | (v % 10)); };
            if (ah(s) == 0x02) {
                // A tick lasts 65536 / 1193180 s, so 65544 ticks give 3600 s, or 01:00:00. The
                // product needs 64 bits: it passes 32 bits at tick 65536, just under an hour.
                const std::uint64_t seconds = static_cast<std::uint64_t>(ticks) * 65536 / 1193180;
                s.setReg8(5, bcd(static_cast<unsigned>(seconds / 3600 % 24)));
                s.setReg8(1, bcd(static_cast<unsigned>(seconds / 60 % 60)));
                s.setReg8(6, bcd(static_cast<unsigned>(seconds % 60)));
                s.setReg8(2, 0);
            } else {
                const CalendarDate date = today(parts_.clock.kind());
                s.setReg8(5, bcd(static_cast<unsigned>(date.year / 100)));
                s.setReg8(1, bcd(static_cast<unsigned>(date.year % 100)));
                s.setReg8(6, bcd(static_cast<unsigned>(date.month)));
                s.setReg8(2, bcd(static_cast<unsigned>(date.day)));
            }
            s.setFlag(kFlagCF, false);
            return;
        }
        default:
            return;
    }
}

// ------------------------------------------------------------------ INT 33h
void BiosServices::takeMouseEvents() {
    parts_.run.runIdleHook();
}

// Confines the reported position and leaves the input's own alone. The clamp needs the minimum not
// to exceed the maximum, which both the reset and the range calls in int33 ensure.
int BiosServices::clampedX() const {
    return std::clamp(parts_.input.mouseX(), range_.minX, range_.maxX);
}

int BiosServices::clampedY() const {
    return std::clamp(parts_.input.mouseY(), range_.minY, range_.maxY);
}

void BiosServices::int33(CpuState& s) {
    const std::uint16_t function = s.reg16(kEAX);
    switch (function) {
        case 0x0000:  // reset and presence
            if (!parts_.settings.mousePresent) {
                s.setReg16(kEAX, 0);
                return;
            }
            range_ = {};
            // A 320 x 200 screen gets the range 0 to 639 by 0 to 199; larger screens get their
            // full size.
            range_.maxX = std::max(parts_.video.width(), 640) - 1;
            range_.maxY = std::max(parts_.video.height(), 200) - 1;
            // Starting the motion baseline here keeps movement from before the reset out of the
            // first 000Bh answer.
            mickeyX_ = parts_.input.mouseX();
            mickeyY_ = parts_.input.mouseY();
            s.setReg16(kEAX, kMousePresent);
            s.setReg16(kEBX, kMouseButtons);
            return;
        case 0x0001:  // show, hide: the driver draws the pointer itself
        case 0x0002:
            return;
        case 0x0003:
            takeMouseEvents();
            s.setReg16(kEBX, parts_.input.buttons() & (kButtonLeft | kButtonRight | kButtonMiddle));
            s.setReg16(kECX, static_cast<std::uint16_t>(clampedX()));
            s.setReg16(kEDX, static_cast<std::uint16_t>(clampedY()));
            return;
        case 0x0004:
            parts_.run.movePointer(static_cast<std::int16_t>(s.reg16(kECX)),
                                   static_cast<std::int16_t>(s.reg16(kEDX)));
            return;
        case 0x0007:
        case 0x0008: {
            // Coordinates are signed 16-bit values, so 0xFFFF is -1. The ends may come in either
            // order: 300 and 20 give a range of 20 to 300.
            const int a = static_cast<std::int16_t>(s.reg16(kECX));
            const int b = static_cast<std::int16_t>(s.reg16(kEDX));
            (function == 0x0007 ? range_.minX : range_.minY) = std::min(a, b);
            (function == 0x0007 ? range_.maxX : range_.maxY) = std::max(a, b);
            return;
        }
        case 0x000B: {  // motion since the last look, one mickey a pixel
            takeMouseEvents();
            const int x = parts_.input.mouseX(), y = parts_.input.mouseY();
            // Uses the unconfined position, so motion is still reported while the pointer is held
            // at the edge of its range. Negative motion is in two's complement: 3 to the left
            // gives 0xFFFD.
            s.setReg16(kECX, static_cast<std::uint16_t>(x - mickeyX_));
            s.setReg16(kEDX, static_cast<std::uint16_t>(y - mickeyY_));
            mickeyX_ = x;
            mickeyY_ = y;
            return;
        }
        default:
            return;
    }
}

}  // namespace machine
