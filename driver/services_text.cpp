// Text on the graphics screen (service 0x29).
//
// Fields:
//   BX, CX   x and y of the text (see DL high nibble for what y names).
//   ES:SI    the text, NUL-ended, in the DOS code page (850).
//   DH       low nibble: the character height in pixels minus 1 (1 to 16
//            pixels; the fonts are 8, 14 and 16 high, other heights draw the
//            nearest font cut to the height). High nibble: extra pixels
//            between characters (0 for none).
//   DL       high nibble: 0, y is the top of the character cells; nonzero, y
//            is the top of the capital letters (the font's blank rows above
//            them are skipped), so that a text drawn at y sits inside a box
//            erased from y down by the height of a capital letter and a
//            little more. Low nibble: reserved.
//   DI       low byte: the text colour. 0 to 7 are colours 0 to 7 (0 black,
//            4 red, ...); 8 to 15 draw colours 0 to 7 in bold, so that a
//            highlighted text (12: bold red) reads well on white and on the
//            light colours. 16 to 255 are those colour numbers as they are.
//            High byte: the background colour number, filled behind each
//            character cell when AL bit 0 is clear.
//   AL       bit 0 set: transparent background (only the strokes are drawn).
// Answer: BX = the width the text takes in pixels (characters x (8 + extra
// spacing)), whether or not the screen edge cut it. The text is clipped at
// the screen edges.
#include <algorithm>

#include "driver/services.h"

namespace driver {

namespace {

// Blank rows above the capitals of the font `f`: the row of 'H' that is
// first inked (at most 16 rows to look at, so not worth keeping).
int leadingRows(const machine::Font& f) {
    int lead = 0;
    const std::uint8_t* glyph = f.glyph('H');
    while (lead < f.height && glyph[lead] == 0) ++lead;
    if (lead == f.height) lead = 0;  // blank stand-in glyphs
    return lead;
}

}  // namespace

void serviceText(Driver& d, machine::Registers& regs) {
    const int x = static_cast<std::int16_t>(regs.bx);
    const int y = static_cast<std::int16_t>(regs.cx);
    const char* text = regs.textEsSi ? regs.textEsSi : "";
    const int height = (regs.dh() & 0x0F) + 1;
    const int spacing = regs.dh() >> 4;
    const bool capitalsAtY = (regs.dl() >> 4) != 0;
    const int colourByte = regs.di & 0xFF;
    const int background = regs.di >> 8;
    const bool transparent = (regs.al() & 1) != 0;
    const int advance = 8 + spacing;
    int length = 0;
    while (text[length]) ++length;
    regs.bx = static_cast<std::uint16_t>(length * advance);
    if (!d.canvas.active()) return;

    const bool bold = colourByte >= 8 && colourByte <= 15;
    const std::uint32_t fg = d.canvas.colour(bold ? colourByte - 8 : colourByte);
    const std::uint32_t bg = d.canvas.colour(background);
    const machine::Font& f = machine::font(height);
    const int skip = capitalsAtY ? leadingRows(f) : 0;
    const int rows = std::min(height, f.height - skip);
    if (!transparent) d.canvas.fill({x, y, x + length * advance - 1, y + height - 1}, bg);
    for (int i = 0; i < length; ++i) {
        const int cx = x + i * advance;
        if (cx >= d.canvas.width()) break;
        if (cx + advance < 0) continue;
        const std::uint8_t* glyph = f.glyph(static_cast<std::uint8_t>(text[i]));
        for (int row = 0; row < rows; ++row) {
            const unsigned bits = glyph[skip + row];
            if (!bits) continue;
            // Bold: each stroke doubled one pixel to the right.
            const unsigned ink = bold ? (bits | (bits >> 1)) : bits;
            for (int bit = 0; bit < 8; ++bit)
                if (ink & (0x80u >> bit)) d.canvas.pixel(cx + bit, y + row, fg);
        }
    }
}

}  // namespace driver
