// The character generator's bitmap fonts: a regular and a bold face.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace machine {

// 8-pixel-wide bitmap fonts of DOS code page 850, heights 8, 14 and 16. A
// glyph is `height` bytes, bit 7 leftmost.
//
// The regular faces are console-data's code page fonts. The bold faces of
// heights 14 and 16 are Terminus Bold (console-setup-linux), whose glyphs
// are found through the font's Unicode table; characters it lacks, and the
// whole 8-pixel face, are the regular glyphs emboldened (see `embolden`).
struct Font {
    int height = 0;
    int capitalTop = 0;                // the first inked row of 'H' (0 for blank glyphs)
    std::vector<std::uint8_t> glyphs;  // 256 * height bytes
    const std::uint8_t* glyph(std::uint8_t character) const {
        return glyphs.data() + static_cast<std::size_t>(character) * static_cast<std::size_t>(height);
    }
};

// The font nearest in height to `height` (8, 14 or 16); never null: when the
// font files are missing, blank glyphs stand in and one line says so.
const Font& font(int height);
// The bold face nearest in height to `height`; when the bold font files are
// missing, the regular face emboldened stands in and one line says so.
const Font& boldFont(int height);

// One glyph row made bold: each stroke grows one pixel to the right, but
// only where that pixel and the one right of it are clear, so that the gap
// between two strokes stays open; the cell's last column stays clear.
std::uint8_t embolden(std::uint8_t row);

}  // namespace machine
