// The BIOS of one machine as the programs call it: video (int 10h), time of
// day (int 1Ah) and the floppy disk read (int 13h), as typed calls. It acts
// on the parts it is built with: the memory (BIOS data area, text memory),
// the video card, the terminal that receives the text screen's rows, the
// floppy drive, and the run for the pacing of clock reads.
#pragma once

#include <cstdint>

#include "machine/pc/floppy.h"

namespace machine {

class Memory;
class Video;
class Terminal;
class RunControl;

namespace bios {
struct CursorPosition {
    std::uint8_t row = 0;
    std::uint8_t column = 0;
};
}  // namespace bios

class Bios {
public:
    Bios(Memory& memory, Video& video, Terminal& terminal, Floppy& floppy, RunControl& run)
        : memory_(memory), video_(video), terminal_(terminal), floppy_(floppy), run_(run) {}

    void setCursor(std::uint8_t page, std::uint8_t row, std::uint8_t column);  // int 10h, 02h
    bios::CursorPosition readCursor(std::uint8_t page) const;                  // int 10h, 03h
    std::uint8_t videoMode() const;                                            // int 10h, 0Fh
    // int 10h, 00h with mode 3: the 80 x 25 colour text screen, blanked, with
    // the cursor at the top left. Closes the window.
    void setTextMode();
    // int 10h, 06h with lines = 0: blank the window with `attribute` (text
    // modes) or the colour `attribute` (graphics modes).
    void scrollUp(std::uint8_t lines, std::uint8_t attribute, std::uint8_t top, std::uint8_t left,
                  std::uint8_t bottom, std::uint8_t right);
    // int 10h, 09h: write `count` copies of `character` at the cursor of `page`;
    // in graphics modes bit 7 of `attribute` XORs the glyph into the cell.
    void writeCharacter(std::uint8_t character, std::uint8_t page, std::uint8_t attribute,
                        std::uint16_t count);
    // int 10h, 0Eh: teletype output at the cursor of page 0: CR, LF, BS and
    // the bell act; other characters are written in light grey and the cursor
    // moves on, wrapping and scrolling at the screen's edges.
    void teletype(std::uint8_t character);
    std::uint32_t ticks();  // int 1Ah, 00h: ticks since midnight
    // int 13h, 02h.
    bios::DiskResult readSectors(std::uint8_t drive, std::uint8_t head, std::uint8_t cylinder,
                                 std::uint8_t sector, std::uint8_t count, std::uint8_t* buffer) {
        return floppy_.readSectors(drive, head, cylinder, sector, count, buffer);
    }

private:
    void scrollGraphics(std::uint8_t lines, std::uint8_t attribute, int top, int left, int bottom, int right);
    void scrollText(std::uint8_t lines, std::uint8_t attribute, int top, int left, int bottom, int right);
    void newLine(std::uint8_t& row);
    Memory& memory_;
    Video& video_;
    Terminal& terminal_;
    Floppy& floppy_;
    RunControl& run_;
};

}  // namespace machine
