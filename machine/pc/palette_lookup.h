// The nearest entry of a palette mode's palette for any 0x00RRGGBB colour.
//
// Nearest means nearest in OKLab (machine/pc/oklab.h) with a difference in
// hue or colourfulness weighted twice a difference in lightness, to the
// colour rounded to 5 bits a channel; of equally near entries the first.
// The answers are cached per rounded colour, a cell (0 to 32767), and the
// cache is filled as colours are asked for.
//
// Loops that ask for every pixel of a picture (dithering) read the cache
// directly through `answers`: one load and one test a pixel. A cell's
// answer is settled once the cell has been looked up and every colour in it
// takes that one entry; it is unsettled before the look-up, and stays so
// when a palette colour lying in the cell has an entry of its own (the
// first that holds it) that is not the cell's; such a colour is the
// caller's to map exactly (driver/pictures/draw.h's ColourMapper does).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "machine/pc/oklab.h"

namespace machine {

class PaletteLookup {
public:
    // A cell's cached answer: read it with `settled` and `entryOf`.
    enum class Answer : std::uint16_t {};

    // Forgets every answer: the palette is `palette` (0x00RRGGBB), of which
    // the first `entries` (16 or 256) are the mode's.
    void reset(const std::array<std::uint32_t, 256>& palette, int entries);

    // The cell that a 0x00RRGGBB colour falls in: the colour rounded to 5
    // bits a channel.
    static std::size_t cellOf(std::uint32_t rgb) {
        return (cellLevel(rgb >> 16) << 10) | (cellLevel(rgb >> 8) << 5) | cellLevel(rgb);
    }
    // A channel 0 to 255 rounded to a level 0 to 31; x / 255 computed as
    // (x + 1 + x / 256) / 256, exact for the x that occur here.
    static std::size_t cellLevel(std::uint32_t channel) {
        const std::uint32_t x = (channel & 0xFF) * 31 + 127;
        return (x + 1 + (x >> 8)) >> 8;
    }

    // The nearest entry of a colour, as its index.
    std::size_t nearestIndex(std::uint32_t rgb) const { return nearestIndexOfCell(cellOf(rgb)); }
    // The same for a cell, looked up if need be.
    std::size_t nearestIndexOfCell(std::size_t cell) const { return entryOf(answerOf(cell)); }
    // The nearest entry of a cell as its index (top byte) and its colour
    // (low three bytes), for callers that need both at once.
    std::uint32_t nearestEntryOfCell(std::size_t cell) const {
        const std::size_t index = nearestIndexOfCell(cell);
        return static_cast<std::uint32_t>(index) << 24 | (palette_[index] & 0xFFFFFF);
    }
    std::uint32_t nearestEntry(std::uint32_t rgb) const { return nearestEntryOfCell(cellOf(rgb)); }
    // Whether a palette colour lying in the cell has an entry of its own
    // other than the cell's nearest (the cell looked up if need be).
    bool holdsOtherEntry(std::size_t cell) const { return (code(answerOf(cell)) & kHoldsOtherEntry) != 0; }

    // The cache, 32768 answers in cell order, for loops over many pixels.
    const Answer* answers() const { return answers_.data(); }
    static bool settled(Answer answer) { return code(answer) <= kEntry; }
    // The entry of a settled answer, or of any answer once looked up.
    static std::size_t entryOf(Answer answer) { return code(answer) & kEntry; }
    // The answer of a cell, looked up if need be.
    Answer answerOf(std::size_t cell) const {
        const Answer answer = answers_[cell];
        return answer != kNotLookedUp ? answer : lookUp(cell);
    }

    const std::array<std::uint32_t, 256>& palette() const { return palette_; }

private:
    // An answer's code: the entry in the low byte, kHoldsOtherEntry beside
    // it; kNotLookedUp before the look-up.
    static constexpr std::uint16_t kEntry = 0xFF;
    static constexpr std::uint16_t kHoldsOtherEntry = 0x100;
    static constexpr Answer kNotLookedUp{0x200};
    static std::uint16_t code(Answer answer) { return static_cast<std::uint16_t>(answer); }

    Answer lookUp(std::size_t cell) const;
    int nearestIndexByDistance(std::uint32_t rgb) const;

    std::array<std::uint32_t, 256> palette_{};
    std::array<OkLab, 256> paletteLab_{};
    int entries_ = 16;
    mutable std::vector<Answer> answers_;
};

}  // namespace machine
