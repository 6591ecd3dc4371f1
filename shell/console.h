// The programs' small text console, cursor bookkeeping, tick delay,
// keyboard poll and random numbers, on DOS and BIOS services only.
//
// The console position (conColumn, conRow, from 1) is the program's own; the
// BIOS cursor follows it only through conPlaceCursor, conNewLine and the text
// case of conClear. Nothing wraps or scrolls in conPrint: text past column 80
// runs on into the next row's cells of the text memory.
#pragma once

#include <cstdint>

namespace shell {

extern std::int16_t conColumn;
extern std::int16_t conRow;
extern std::uint16_t conAttribute;   // 7: light grey on black
extern std::uint16_t conForeground;  // 7
extern std::uint16_t conBackground;  // 0

// The console position from the BIOS cursor of page 0.
void conReadCursor();
// The BIOS cursor to the console position.
void conPlaceCursor();
// Blanks the text screen (text modes) or the top 44 text rows (graphics
// modes); the console position becomes row 1, column 1.
void conClear();
// Writes a text into the text memory at the console position.
void conPrint(const char* text);
// Draws a text through the BIOS at the console position, in a graphics mode.
void conPrintGraphic(const char* text);
// Column 1 of the next row (at most row 25); DOS writes CR LF.
void conNewLine();

// Waits until at least count x multiplier timer ticks have passed.
void waitTicks(std::uint8_t count, std::uint8_t multiplier);
// -1 when a key is waiting (it stays waiting), 0 when none is.
std::int16_t keyPressed();
// A pseudo-random number from 0 to limit, mixed with the timer ticks; 0 for a
// limit below 1.
std::int16_t randomUpTo(std::int16_t limit);

}  // namespace shell
