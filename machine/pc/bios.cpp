// BIOS video services (int 10h) and the time of day (int 1Ah).
//
// In text mode the services work on the colour text memory; in graphics
// modes they draw 8 x 16 character cells into the framebuffer, so text and
// driver graphics share one screen.
#include "machine/host/terminal.h"
#include "machine/machine.h"

namespace machine {

namespace {

constexpr std::uint16_t kBiosDataSegment = 0x0040;
constexpr std::uint16_t kCursorOffset = 0x50;
constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;

void fillCell(Video& video, int row, int column, std::uint32_t value) {
    for (int y = row * kCellHeight; y < (row + 1) * kCellHeight && y < video.height(); ++y)
        for (int x = column * kCellWidth; x < (column + 1) * kCellWidth && x < video.width(); ++x)
            video.pixels()[static_cast<std::size_t>(y * video.width() + x)] = value;
}

}  // namespace

namespace bios {

void setCursor(std::uint8_t page, std::uint8_t row, std::uint8_t column) {
    auto& memory = pc().memory();
    const auto at = static_cast<std::uint16_t>(kCursorOffset + (page & 7) * 2);
    memory.write8(kBiosDataSegment, at, column);
    memory.write8(kBiosDataSegment, static_cast<std::uint16_t>(at + 1), row);
}

CursorPosition readCursor(std::uint8_t page) {
    auto& memory = pc().memory();
    const auto at = static_cast<std::uint16_t>(kCursorOffset + (page & 7) * 2);
    return {memory.read8(kBiosDataSegment, static_cast<std::uint16_t>(at + 1)),
            memory.read8(kBiosDataSegment, at)};
}

std::uint8_t videoMode() {
    return pc().video().biosMode();
}

void scrollUp(std::uint8_t lines, std::uint8_t attribute, std::uint8_t top, std::uint8_t left,
              std::uint8_t bottom, std::uint8_t right) {
    Machine& m = pc();
    if (m.video().graphics()) {
        Video& video = m.video();
        const int rows = video.height() / kCellHeight + 1;
        const int columns = video.width() / kCellWidth + 1;
        const std::uint32_t fill = video.colourValue(attribute);
        for (int row = top; row <= bottom && row < rows; ++row)
            for (int column = left; column <= right && column < columns; ++column) {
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
                        video.pixels()[static_cast<std::size_t>(dy * video.width() + px)] =
                            sy < video.height()
                                ? video.pixels()[static_cast<std::size_t>(sy * video.width() + px)]
                                : fill;
                    }
            }
        video.invalidate();
        return;
    }
    // Rows about to move or vanish reach the terminal first.
    m.terminal().sendUnsent(readCursor(0).row);
    Memory& memory = m.memory();
    if (right > 79) right = 79;
    if (bottom > 24) bottom = 24;
    for (int row = top; row <= bottom; ++row) {
        const int source = lines == 0 ? -1 : row + lines;
        for (int column = left; column <= right; ++column) {
            const auto at = static_cast<std::uint16_t>((row * 80 + column) * 2);
            std::uint16_t cell = static_cast<std::uint16_t>((attribute << 8) | ' ');
            if (source >= 0 && source <= bottom)
                cell =
                    memory.read16(kColourTextSegment, static_cast<std::uint16_t>((source * 80 + column) * 2));
            memory.write16(kColourTextSegment, at, cell);
        }
    }
    m.terminal().forgetSent();
}

void writeCharacter(std::uint8_t character, std::uint8_t page, std::uint8_t attribute, std::uint16_t count) {
    Machine& m = pc();
    const auto cursor = readCursor(page);
    if (!m.video().graphics()) {
        for (std::uint16_t i = 0; i < count; ++i) {
            const auto cell = static_cast<std::uint16_t>(cursor.row * 80 + cursor.column + i);
            m.memory().write16(kColourTextSegment, static_cast<std::uint16_t>(cell * 2),
                               static_cast<std::uint16_t>((attribute << 8) | character));
        }
        return;
    }
    // Graphics: the glyph in the colour, the rest of the cell in colour 0;
    // with bit 7 set the glyph's pixels are XORed into the cell instead.
    Video& video = m.video();
    const Font& f = font(kCellHeight);
    const std::uint8_t* glyph = f.glyph(character);
    const bool xorMode = (attribute & 0x80) != 0;
    const std::uint32_t colour = video.colourValue(attribute & 0x7F);
    const std::uint32_t background = video.colourValue(0);
    for (std::uint16_t i = 0; i < count; ++i) {
        const int cellX = (cursor.column + i) * kCellWidth;
        const int cellY = cursor.row * kCellHeight;
        for (int gy = 0; gy < kCellHeight; ++gy) {
            const int y = cellY + gy;
            if (y >= video.height()) break;
            for (int gx = 0; gx < kCellWidth; ++gx) {
                const int x = cellX + gx;
                if (x >= video.width()) break;
                auto& pixel = video.pixels()[static_cast<std::size_t>(y * video.width() + x)];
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

// Teletype output at the BIOS cursor of page 0. In text mode the row the
// cursor leaves, by a new line or by running on past column 80, is sent to
// the host terminal.
void teletype(std::uint8_t c) {
    Machine& m = pc();
    auto cursor = readCursor(0);
    if (c == '\r') {
        setCursor(0, cursor.row, 0);
    } else if (c == '\n') {
        if (!m.video().graphics()) m.terminal().sendRow(cursor.row);
        if (cursor.row >= 24)
            scrollUp(1, 0x07, 0, 0, 24, 79);
        else
            cursor.row = static_cast<std::uint8_t>(cursor.row + 1);
        setCursor(0, cursor.row, cursor.column);
    } else if (c == 7) {
        // The bell: nothing to ring.
    } else if (c == 8) {
        if (cursor.column > 0) setCursor(0, cursor.row, static_cast<std::uint8_t>(cursor.column - 1));
    } else {
        writeCharacter(c, 0, 0x07, 1);
        if (cursor.column >= 79) {
            if (!m.video().graphics()) m.terminal().sendRow(cursor.row);
            cursor.column = 0;
            if (cursor.row >= 24)
                scrollUp(1, 0x07, 0, 0, 24, 79);
            else
                cursor.row = static_cast<std::uint8_t>(cursor.row + 1);
        } else {
            cursor.column = static_cast<std::uint8_t>(cursor.column + 1);
        }
        setCursor(0, cursor.row, cursor.column);
    }
}

std::uint32_t ticks() {
    Machine& m = pc();
    m.tick();
    return m.readTicks();
}

}  // namespace bios
}  // namespace machine

namespace machine::bios {

void setTextMode() {
    Machine& m = pc();
    m.terminal().sendUnsent(readCursor(0).row);
    m.video().setTextMode();
    m.memory().write8(kBiosDataSegment, 0x49, 3);
    for (std::uint16_t cell = 0; cell < 80 * 25; ++cell)
        m.memory().write16(kColourTextSegment, static_cast<std::uint16_t>(cell * 2), 0x0720);
    setCursor(0, 0, 0);
    m.terminal().forgetSent();
}

}  // namespace machine::bios
