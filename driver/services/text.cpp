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
//            4 red, ...); 8 to 15 draw colours 0 to 7 in the bold face, so
//            that a highlighted text (12: bold red) reads well on white and
//            on the light colours. 16 to 255 are those colour numbers as
//            they are.
//            High byte: the background colour number, filled behind each
//            character cell when AL bit 0 is clear.
//   AL       bit 0 set: transparent background (only the strokes are drawn).
// Answer: BX = the width the text takes in pixels (characters x (8 + extra
// spacing)), whether or not the screen edge cut it. The text is clipped at
// the screen edges, and a text that starts inside a window (the topmost one
// whose inside holds x, y) to that window's inside, background included, so
// that a long line never runs over the window's frame; there it ends at the
// last whole character that fits 6 pixels short of the inside's right edge.
#include <algorithm>

#include "driver/controls/control_set.h"
#include "driver/controls/window.h"
#include "driver/services/services.h"
#include "machine/pc/font.h"

namespace driver {

namespace {

Rect intersection(const Rect& a, const Rect& b) {
    return {std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2), std::min(a.y2, b.y2)};
}

// Room a line of text in a window leaves before the inside's right edge:
// dialogs erase their lines up to there, so no part of a character drawn
// before stays beside a shorter line drawn later.
constexpr int kWindowTextRoom = 6;
constexpr int kGlyphWidth = 8;  // every face is 8 pixels wide

// Where a text starting at (x, y) may draw, and whether it is cut at whole
// characters (inside a window) or at the pixel (at the screen's edges).
struct TextClip {
    Rect area;
    bool wholeCharacters = false;
};

TextClip textClip(Driver& d, int x, int y) {
    const Rect screen = d.canvas.screen();
    const Window* w = d.controls->windowAt(x, y);
    if (!w) return {screen, false};
    Rect inside = w->inside();
    inside.x2 -= kWindowTextRoom;
    return {intersection(screen, inside), true};
}

// How many of `length` characters from x are drawn at all.
int charactersShown(const TextClip& clip, int x, int length, int advance) {
    if (!clip.wholeCharacters) return length;
    int shown = 0;
    while (shown < length && x + shown * advance + kGlyphWidth - 1 <= clip.area.x2) ++shown;
    return shown;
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
    const machine::Font& f = bold ? machine::boldFont(height) : machine::font(height);
    const int skip = capitalsAtY ? f.capitalTop : 0;
    const int rows = std::min(height, f.height - skip);
    const TextClip textArea = textClip(d, x, y);
    const Rect& clip = textArea.area;
    const int shown = charactersShown(textArea, x, length, advance);
    if (!transparent && shown > 0)
        d.canvas.fill(intersection(clip, {x, y, x + shown * advance - 1, y + height - 1}), bg);
    const int firstRow = std::max(0, clip.y1 - y), lastRow = std::min(rows - 1, clip.y2 - y);
    for (int i = 0; i < shown; ++i) {
        const int cx = x + i * advance;
        if (cx > clip.x2) break;
        if (cx + 7 < clip.x1) continue;
        const std::uint8_t* glyph = f.glyph(static_cast<std::uint8_t>(text[i]));
        for (int row = firstRow; row <= lastRow; ++row) {
            const unsigned bits = glyph[skip + row];
            if (!bits) continue;
            for (int bit = 0; bit < 8; ++bit) {
                const int px = cx + bit;
                if ((bits & (0x80u >> bit)) && px >= clip.x1 && px <= clip.x2)
                    d.canvas.pixel(px, y + row, fg);
            }
        }
    }
}

}  // namespace driver
