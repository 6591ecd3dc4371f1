// Drawing decoded pictures (0xAARRGGBB, top row first) on the canvas.
//
// A picture is placed with its top left corner at (x, y), anywhere: the part
// off the screen is dropped, the rest of the screen is left alone. Colours
// become pixel values of the current mode: in the 64k and 16M modes the
// colour itself at the mode's precision. In the 16- and 256-colour modes a
// picture whose every pixel is transparent or opaque in a palette colour is
// drawn exactly, each colour as its entry; any other picture is dithered
// (driver/pictures/dither.h), so that its areas keep their colours on
// average. Alpha 0 leaves the screen's pixel, 255 covers it, anything
// between is blended over what the screen shows there.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>

#include "driver/canvas.h"
#include "driver/pictures/picture.h"

namespace driver {

// 0x00RRGGBB to the pixel value of the video card's current mode, and back.
// Built for one drawing: it caches, and the mode must not change meanwhile.
class ColourMapper {
public:
    explicit ColourMapper(const machine::Video& video);

    std::uint32_t valueOf(std::uint32_t rgb);
    std::uint32_t rgbOf(std::uint32_t value) const { return video_.rgbOf(value); }
    // The colour `argb` over the pixel value `under`, as a pixel value.
    std::uint32_t blend(std::uint32_t argb, std::uint32_t under);
    // Whether the palette holds the colour exactly (palette modes).
    bool holds(std::uint32_t rgb) const;
    // For a palette mode and a 0x00RRGGBB colour: the entry valueOf gives,
    // as its index (top byte) and its colour (low three bytes).
    std::uint32_t paletteEntryOf(std::uint32_t rgb) const {
        const int exact = exactIndex(rgb);
        return exact >= 0 ? static_cast<std::uint32_t>(exact) << 24 | rgb
                          : video_.paletteLookup().nearestEntry(rgb);
    }
    // The same, for a colour whose nearest-colour cell the caller already has.
    std::uint32_t paletteEntryOf(std::uint32_t rgb, std::size_t cell) const {
        const int exact = paletteCells_[cell] ? exactIndexInCell(rgb) : -1;  // cell < 32768
        return exact >= 0 ? static_cast<std::uint32_t>(exact) << 24 | rgb
                          : video_.paletteLookup().nearestEntryOfCell(cell);
    }

private:
    // The palette entry of exactly this colour, or -1.
    int exactIndex(std::uint32_t rgb) const {
        return paletteCells_.test(machine::PaletteLookup::cellOf(rgb)) ? exactIndexInCell(rgb) : -1;
    }
    int exactIndexInCell(std::uint32_t rgb) const;
    // Open-addressed table of the palette's own colours, so that an exact
    // palette colour maps to its entry whatever the nearest-colour search
    // has cached for its neighbours.
    static constexpr std::size_t kSlots = 1024;
    struct Slot {
        std::uint32_t rgb = 0;
        std::int16_t index = -1;
    };
    const machine::Video& video_;
    int bits_;
    std::array<Slot, kSlots> exact_{};
    // The nearest-colour cells that hold a palette colour: most colours of a
    // dithered picture fall in none, and need no look-up in `exact_`.
    std::bitset<32768> paletteCells_;
    std::uint32_t lastRgb_ = 0xFFFFFFFF;  // never an 0x00RRGGBB colour
    std::uint32_t lastValue_ = 0;
};

// Draws `picture` with its top left corner at (x, y), clipped to the screen.
void drawPicture(Canvas& canvas, const images::Picture& picture, int x, int y);

}  // namespace driver
