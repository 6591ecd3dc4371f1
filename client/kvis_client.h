// kvis_client: the programs' only way to the resident K_VIS driver.
//
// One procedure per driver service. Each packs its arguments into a driver
// request (the register record of interrupt 0x64), raises the interrupt, and
// hands the answer back as its value, in the shared result variables, or in a
// caller's result record. Texts travel as the program's data segment and the
// text's offset, with the text itself beside them (machine/base/registers.h).
//
// Contract: the library never looks for the driver; a program runs the
// presence test first. Selector arguments pick a sub-function by exact
// comparison, flags count only when exactly 1, and a selector outside its
// table sends function number 0. Arguments packed as bytes keep their low
// byte. Texts are NUL-ended; a null text pointer is sent as the empty text.
// Only kvSetMode writes kvStatus; only kvSetMode, kvListBox and kvWaitEvent
// write kvResult1 and kvResult2 (on every call); no other procedure touches
// them.
#pragma once

#include <cstdint>

namespace machine {
class Machine;
}

namespace kvis {

// The machine this program runs on: the program's start hands it over once,
// before any procedure is called; every request is raised on it, and the
// program's own DOS and BIOS calls go to it. Calling kvMachine before
// kvUseMachine is a programming error and aborts.
void kvUseMachine(machine::Machine& machine);
machine::Machine& kvMachine();

// Shared result variables, 0 at program start.
extern std::int16_t kvStatus;   // AX of the last kvSetMode
extern std::int16_t kvResult1;  // CX of the last kvSetMode, kvListBox or kvWaitEvent
extern std::int16_t kvResult2;  // DX of the same calls

// The segment that every text address carries (the program's data segment).
void kvUseDataSegment(std::uint16_t segment);
std::uint16_t kvDataSegment();

// A caller's result record: one leading byte, then 16-bit little-endian
// slots at byte offsets 1, 3 and 5. Only the slots a service fills are
// written; byte 0 and everything after them stay as they were. A null
// record receives nothing.
using ResultRecord = std::uint8_t*;

// ---- 0x0A, 0x10 and the pointer
// Switches the screen mode (0 standard VGA; 255 or -1 back to text); status,
// width and height land in kvStatus, kvResult1, kvResult2.
void kvSetMode(std::int16_t mode, std::int16_t subFunction);
// Draws a box; style 1 without the flag fills it with the colour.
void kvBox(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t colour,
           std::int16_t extra, std::int16_t style, std::int16_t flag);
// Shows the mouse pointer.
void kvMouseOn(std::int16_t option);
// Hides the mouse pointer.
void kvMouseOff();
// Places the mouse pointer at (x, y).
void kvMouseMove(std::int16_t x, std::int16_t y, std::int16_t option);

// ---- drawing
// Sets one pixel to a colour.
void kvPutPixel(std::int16_t x, std::int16_t y, std::int16_t colour, std::int16_t extra);
// Reads back the pixel at (first, second): its colour number in slot 1 and
// 0xFFFF (the extra word) in slot 2.
void kvService0C(std::int16_t first, std::int16_t second, ResultRecord record);
// Service 0x0D: four words the driver accepts without effect.
void kvService0D(std::int16_t first, std::int16_t second, std::int16_t third, std::int16_t fourth);
// Service 0x0E: the driver accepts the word and answers 0 in all three slots.
void kvService0E(std::int16_t first, ResultRecord record);
// Draws a line from (x1, y1) to (x2, y2).
void kvLine(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t colour,
            std::int16_t extra);
// Service 0x11: six words in the fields of a line request, accepted
// without effect.
void kvService11(std::int16_t first, std::int16_t second, std::int16_t third, std::int16_t fourth,
                 std::int16_t fifth, std::int16_t sixth);

// ---- controls (each returns the control's handle)
// Opens a window with a title bar and a close box.
std::int16_t kvWindow(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, const char* title);
// Service 0x15 (variant 0 to 2, flag adds 0x0A): accepted without effect;
// returns the driver's BX.
std::int16_t kvService15(std::int16_t first, std::int16_t second, std::int16_t third, std::int16_t fourth,
                         std::int16_t flag, const char* text1, std::int16_t variant, const char* text2);
// Creates a push button with a caption, its top left corner at (x, y). The
// sub-function and the two bytes sent in DH and DL are reserved: pass 0.
std::int16_t kvButton(std::int16_t x, std::int16_t y, std::int16_t subFunction, std::int16_t reservedDh,
                      std::int16_t reservedDl, const char* caption);
// Service 0x17: accepted without effect; returns the driver's BX.
std::int16_t kvService17(std::int16_t first, std::int16_t second, std::int16_t third, const char* text);
// Service 0x18 (two texts): accepted without effect; returns the driver's BX.
std::int16_t kvService18(std::int16_t first, std::int16_t second, std::int16_t third, std::int16_t fourth,
                         std::int16_t subFunction, const char* text1, const char* text2);
// Service 0x19: accepted without effect; returns the driver's BX.
std::int16_t kvService19(std::int16_t first, std::int16_t second, std::int16_t third, std::int16_t fourth,
                         const char* text);
// Creates an edit box of columns x lines characters that edits `buffer` in place.
std::int16_t kvEditBox(std::int16_t x, std::int16_t y, std::int16_t columns, std::int16_t lines,
                       std::int16_t subFunction, char* buffer);
// Creates a list box from a comma-ended list text and returns its handle;
// with wait 1 it returns only after the user's choice, the chosen row
// (from 1) in kvResult1. Every variant writes kvResult1 and kvResult2.
std::int16_t kvListBox(std::int16_t x, std::int16_t y, std::int16_t kind, std::int16_t rowsHigh,
                       std::int16_t rowsLow, std::int16_t rowWidth, std::int16_t option1,
                       std::int16_t option3, std::int16_t wait, const char* text);
// Service 0x1C (variant 0 or 1): accepted without effect; returns the driver's BX.
std::int16_t kvService1C(std::int16_t first, std::int16_t second, std::int16_t third, std::int16_t fourth,
                         std::int16_t variant, const char* text);
// Creates a slider with its knob at `position` and returns its handle, or,
// when `slider` is an existing slider's handle, moves that slider's knob.
std::int16_t kvSlider(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                      std::int16_t position, std::int16_t variant, std::int16_t slider);
// Service 0x1E: accepted without effect; returns the driver's BX.
std::int16_t kvService1E(std::int16_t first, std::int16_t second, std::int16_t third, std::int16_t fourth,
                         std::int16_t fifth, std::int16_t sixth);
// Service 0x1F: accepted without effect; returns the driver's BX.
std::int16_t kvService1F(std::int16_t first, std::int16_t second, std::int16_t third, std::int16_t fourth,
                         const char* text);

// ---- events and text
// Service 0x28: a text the driver accepts without effect.
void kvService28(const char* text);
// Draws a text at (x, y) and returns its width in pixels: `colour` (8 to 15:
// colours 0 to 7 in the bold face), `background` filled behind the
// characters unless `strokesOnly` is 1, `height` 1 to 16, `spacing` pixels
// between characters, and with `capitalTop` 1 y is the top of the capital
// letters rather than of the character cells. `reserved`: pass 0. (They
// travel as DI = background:colour, DH = spacing:height - 1 and
// DL = capitalTop:reserved, in nibbles for DH and DL.)
std::int16_t kvText(std::int16_t x, std::int16_t y, std::int16_t colour, std::int16_t background,
                    std::int16_t reserved, std::int16_t height, std::int16_t spacing,
                    std::int16_t strokesOnly, std::int16_t capitalTop, const char* text);
// Removes a control and gives back what was under it.
void kvRemoveControl(std::int16_t handle);
// Service 0x33: a word in DI, accepted without effect.
void kvService33(std::int16_t first);
// Service 0x34: three words, accepted without effect. The first travels in
// BX, the second in CX, the third in DI.
void kvService34(std::int16_t first, std::int16_t second, std::int16_t third);
// Waits for the user to act on a control; returns its handle, details in
// kvResult1 (list box: chosen row from 1; slider: 3 pages back, else
// forward) and kvResult2, both written on every call.
std::int16_t kvWaitEvent();

// ---- images
// Draws an icon file at (x, y) with its label under it.
std::int16_t kvDrawIcon(std::int16_t x, std::int16_t y, const char* file, const char* label);
// Draws a bitmap file with its top left corner at (x, y).
std::int16_t kvDrawBitmap(std::int16_t x, std::int16_t y, const char* file);
// Fills the background with a colour, or with a bitmap file when `file` is
// not empty.
std::int16_t kvBackground(std::int16_t colour, std::int16_t extra, std::int16_t subFunction,
                          const char* file);
// Service 0x46: a request without arguments, accepted without effect.
void kvService46();

}  // namespace kvis
