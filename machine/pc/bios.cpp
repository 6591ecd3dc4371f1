// BIOS video services (int 10h) and the time of day (int 1Ah).
//
// In text mode the services work on the colour text memory; in graphics
// modes they draw 8 x 16 character cells into the framebuffer, so text and
// driver graphics share one screen.
#include "machine/pc/bios.h"

#include "machine/host/terminal.h"
#include "machine/pc/font.h"
#include "machine/pc/memory.h"
#include "machine/pc/run_control.h"
#include "machine/pc/video.h"

namespace machine {

namespace {

constexpr std::uint16_t kBiosDataSegment = 0x0040;
// Each display page has two bytes from here, the column first and then the row, so page 1 keeps
// its column at 0x52 and its row at 0x53.
constexpr std::uint16_t kCursorOffset = 0x50;
constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;

// Paints one character cell in a ready colour value. The lower and right edges are clipped, so a
// partly visible cell is filled as far as it shows; row and column must not be negative.
void fillCell(Video& video, int row, int column, std::uint32_t value) {
    for (int y = row * kCellHeight; y < (row + 1) * kCellHeight && y < video.height(); ++y)
        for (int x = column * kCellWidth; x < (column + 1) * kCellWidth && x < video.width(); ++x)
            video.pixels()[static_cast<std::size_t>(y * video.width() + x)] = value;
}

}  // namespace

// Only the low three bits of `page` count, which keeps the write within the eight page slots: page
// 9 lands on page 1. Row and column are stored unchecked.
void Bios::setCursor(std::uint8_t page, std::uint8_t row, std::uint8_t column) {
    const auto at = static_cast<std::uint16_t>(kCursorOffset + (page & 7) * 2);
    memory_.write8(kBiosDataSegment, at, column);
    memory_.write8(kBiosDataSegment, static_cast<std::uint16_t>(at + 1), row);
}

bios::CursorPosition Bios::readCursor(std::uint8_t page) const {
    const auto at = static_cast<std::uint16_t>(kCursorOffset + (page & 7) * 2);
    return {memory_.read8(kBiosDataSegment, static_cast<std::uint16_t>(at + 1)),
            memory_.read8(kBiosDataSegment, at)};
}

// Asks the video card rather than the mode byte that setTextMode stores in BIOS data.
std::uint8_t Bios::videoMode() const {
    return video_.biosMode();
}

void Bios::scrollUp(std::uint8_t lines, std::uint8_t attribute, std::uint8_t top, std::uint8_t left,
                    std::uint8_t bottom, std::uint8_t right) {
    if (video_.graphics())
        scrollGraphics(lines, attribute, top, left, bottom, right);
    else
        scrollText(lines, attribute, top, left, bottom, right);
}

// Copies the window upwards cell by cell. Going from the top down matters because source and
// target share the framebuffer: each source row lies below its target and is read before it is
// overwritten.
void Bios::scrollGraphics(std::uint8_t lines, std::uint8_t attribute, int top, int left, int bottom,
                          int right) {
    Video& video = video_;
    // The extra row and column admit a partial cell at the edge: a height of 350 gives 22 rows,
    // the last starting at pixel 336. When the size divides evenly the extra cell is clipped away
    // entirely.
    const int rows = video.height() / kCellHeight + 1;
    const int columns = video.width() / kCellWidth + 1;
    const std::uint32_t fill = video.colourValue(attribute);
    for (int row = top; row <= bottom && row < rows; ++row)
        for (int column = left; column <= right && column < columns; ++column) {
            // Zero lines means clear the window, so no row has a source. Otherwise, with `lines` 1
            // and `bottom` 24, row 23 takes row 24, and row 24 would need row 25, so it is filled.
            const int source = lines == 0 ? -1 : row + lines;
            if (source < 0 || source > bottom) {
                fillCell(video, row, column, fill);
                continue;
            }
            for (int y = 0; y < kCellHeight; ++y)
                for (int x = 0; x < kCellWidth; ++x) {
                    const int dy = row * kCellHeight + y, sy = source * kCellHeight + y,
                              px = column * kCellWidth + x;
                    if (px >= video.width() || dy >= video.height()) continue;
                    // A source line below the screen has no pixels to read, so the target gets the
                    // fill colour.
                    video.pixels()[static_cast<std::size_t>(dy * video.width() + px)] =
                        sy < video.height()
                            ? video.pixels()[static_cast<std::size_t>(sy * video.width() + px)]
                            : fill;
                }
        }
    video.invalidate();
}

void Bios::scrollText(std::uint8_t lines, std::uint8_t attribute, int top, int left, int bottom, int right) {
    // Rows about to move or vanish reach the terminal first.
    terminal_.sendUnsent(readCursor(0).row);
    // Clamping to the 80 x 25 screen also limits the source rows, which may not pass `bottom`.
    if (right > 79) right = 79;
    if (bottom > 24) bottom = 24;
    for (int row = top; row <= bottom; ++row) {
        const int source = lines == 0 ? -1 : row + lines;
        for (int column = left; column <= right; ++column) {
            // A cell is two bytes, character low and attribute high, so row 1, column 0 is at
            // offset 160.
            const auto at = static_cast<std::uint16_t>((row * 80 + column) * 2);
            std::uint16_t cell = static_cast<std::uint16_t>((attribute << 8) | ' ');
            if (source >= 0 && source <= bottom)
                cell = memory_.read16(kColourTextSegment,
                                      static_cast<std::uint16_t>((source * 80 + column) * 2));
            memory_.write16(kColourTextSegment, at, cell);
        }
    }
    // The rows now hold other text than when they were sent, so the record of sent rows is dropped
    // only after the move.
    terminal_.forgetSent();
}

// Writes `count` copies from the page's cursor and leaves the cursor where it is; teletype does
// its own advancing. `page` selects only the cursor, not a separate area of video memory.
void Bios::writeCharacter(std::uint8_t character, std::uint8_t page, std::uint8_t attribute,
                          std::uint16_t count) {
    const auto cursor = readCursor(page);
    if (!video_.graphics()) {
        for (std::uint16_t i = 0; i < count; ++i) {
            // Cells are numbered straight through the screen, so a run continues on the next row:
            // two characters from row 0, column 79 fill cells 79 and 80.
            const auto cell = static_cast<std::uint16_t>(cursor.row * 80 + cursor.column + i);
            memory_.write16(kColourTextSegment, static_cast<std::uint16_t>(cell * 2),
                            static_cast<std::uint16_t>((attribute << 8) | character));
        }
        return;
    }
    // Graphics: the glyph in the colour, the rest of the cell in colour 0;
    // with bit 7 set the glyph's pixels are XORed into the cell instead.
    Video& video = video_;
    const Font& f = font(kCellHeight);
    const std::uint8_t* glyph = f.glyph(character);
    const bool xorMode = (attribute & 0x80) != 0;
    // Bit 7 is the mode flag, so it is masked off: attribute 0x8F XORs with colour 15. Drawing the
    // same glyph twice this way restores the pixels.
    const std::uint32_t colour = video.colourValue(attribute & 0x7F);
    const std::uint32_t background = video.colourValue(0);
    for (std::uint16_t i = 0; i < count; ++i) {
        // Unlike text mode, a run here does not wrap; whatever passes the right edge is clipped.
        const int cellX = (cursor.column + i) * kCellWidth;
        const int cellY = cursor.row * kCellHeight;
        for (int gy = 0; gy < kCellHeight; ++gy) {
            const int y = cellY + gy;
            if (y >= video.height()) break;
            for (int gx = 0; gx < kCellWidth; ++gx) {
                const int x = cellX + gx;
                if (x >= video.width()) break;
                auto& pixel = video.pixels()[static_cast<std::size_t>(y * video.width() + x)];
                // The highest bit of a glyph row is its leftmost pixel.
                const bool on = (glyph[gy] & (0x80 >> gx)) != 0;
                if (xorMode) {
                    if (on) pixel ^= colour;
                } else {
                    pixel = on ? colour : background;
                }
            }
        }
    }
    video.invalidate();
}

// The cursor goes one row down, the screen scrolling up at the last row.
void Bios::newLine(std::uint8_t& row) {
    // At row 24 the row number stays and the text moves instead. Only the caller's variable
    // changes, so the caller must store it with setCursor.
    if (row >= 24)
        scrollUp(1, 0x07, 0, 0, 24, 79);
    else
        row = static_cast<std::uint8_t>(row + 1);
}

// Teletype output at the BIOS cursor of page 0. In text mode the row the
// cursor leaves, by a new line or by running on past column 80, is sent to
// the host terminal.
void Bios::teletype(std::uint8_t c) {
    auto cursor = readCursor(0);
    if (c == '\r') {
        setCursor(0, cursor.row, 0);
    } else if (c == '\n') {
        // The row must go out before newLine, which may scroll it away.
        if (!video_.graphics()) terminal_.sendRow(cursor.row);
        newLine(cursor.row);
        // The column is kept: a line feed alone does not return to column 0.
        setCursor(0, cursor.row, cursor.column);
    } else if (c == 7) {
        // The bell: nothing to ring.
    } else if (c == 8) {
        // Backspace only moves left, erasing nothing, and stops at column 0.
        if (cursor.column > 0) setCursor(0, cursor.row, static_cast<std::uint8_t>(cursor.column - 1));
    } else {
        // Must come before the cursor is advanced, since writeCharacter reads the stored position.
        writeCharacter(c, 0, 0x07, 1);
        if (cursor.column >= 79) {
            if (!video_.graphics()) terminal_.sendRow(cursor.row);
            cursor.column = 0;
            newLine(cursor.row);
        } else {
            cursor.column = static_cast<std::uint8_t>(cursor.column + 1);
        }
        setCursor(0, cursor.row, cursor.column);
    }
}

// Ticking first lets a program that merely polls the time still reach the run's periodic checks,
// such as a stop signal.
std::uint32_t Bios::ticks() {
    run_.tick();
    return run_.readTicks();
}

void Bios::setTextMode() {
    // Unsent text has to leave before the loop below blanks it.
    terminal_.sendUnsent(readCursor(0).row);
    video_.setTextMode();
    // The BIOS data byte for the current video mode; 3 is 80 x 25 colour text.
    memory_.write8(kBiosDataSegment, 0x49, 3);
    for (std::uint16_t cell = 0; cell < 80 * 25; ++cell)
        memory_.write16(kColourTextSegment, static_cast<std::uint16_t>(cell * 2), 0x0720);
    setCursor(0, 0, 0);
    terminal_.forgetSent();
}

}  // namespace machine
