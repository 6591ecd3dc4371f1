// The character generator's bitmap fonts: a regular and a bold face.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace machine {

// 8-pixel-wide bitmap fonts of DOS code page 850, heights 8, 14 and 16. A
// glyph is `height` bytes, bit 7 leftmost.
//
// The regular faces are console-data's code page fonts. The bold faces are
// the regular glyphs emboldened (see `embolden`): the same letters and
// advance, about a third more ink.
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
// The bold face nearest in height to `height`; blank like the regular face
// when the font files are missing.
const Font& boldFont(int height);

// One glyph row made bold: each stroke grows one pixel, to the right where
// that pixel and the one beyond it are clear (never into the cell's last
// column, which keeps characters apart), else to the left where that pixel
// and the one beyond it are clear. A gap between two strokes never closes,
// so the one-pixel counters of m, w and e stay open.
std::uint8_t embolden(std::uint8_t row);

}  // namespace machine
