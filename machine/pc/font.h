// The character generator's bitmap fonts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace machine {

// 8-pixel-wide bitmap fonts of DOS code page 850, heights 8, 14 and 16, read
// from the console-data package. A glyph is `height` bytes, bit 7 leftmost.
struct Font {
    int height = 0;
    std::vector<std::uint8_t> glyphs;  // 256 * height bytes
    const std::uint8_t* glyph(std::uint8_t character) const {
        return glyphs.data() + static_cast<std::size_t>(character) * static_cast<std::size_t>(height);
    }
};
// The font nearest in height to `height` (8, 14 or 16); never null: when the
// font files are missing, blank glyphs stand in and one line says so.
const Font& font(int height);

}  // namespace machine
