#include "machine/pc/palette_lookup.h"

namespace machine {

namespace {

// Distance in OKLab, a difference in hue or colourfulness counting twice a
// difference in lightness. A palette of 16 or 256 colours is coarse: a
// colour shown a little lighter or darker still reads as itself, one shown
// in another hue does not (#CC3333 lies about as far from #AA0000, darker,
// as from #AA5500, browner, by plain OKLab), and dithering makes up the
// lightness of an area.
float paletteDistance(const OkLab& p, const OkLab& q) {
    const float dl = p.lightness - q.lightness, da = p.a - q.a, db = p.b - q.b;
    return dl * dl + 2 * (da * da + db * db);
}

// The colour a cell stands for: its levels of 5 bits scaled back to 8
// bits, so that black and white stand for themselves.
std::uint32_t cellColour(std::size_t cell) {
    auto channel = [](std::size_t level) { return static_cast<std::uint32_t>((level * 255 + 15) / 31); };
    return channel(cell >> 10) << 16 | channel((cell >> 5) & 31) << 8 | channel(cell & 31);
}

}  // namespace

void PaletteLookup::reset(const std::array<std::uint32_t, 256>& palette, int entries) {
    palette_ = palette;
    entries_ = entries;
    for (std::size_t i = 0; i < palette_.size(); ++i) paletteLab_[i] = toOkLab(palette_[i]);
    answers_.assign(std::size_t{1} << 15, kNotLookedUp);
}

PaletteLookup::Answer PaletteLookup::lookUp(std::size_t cell) const {
    const auto best = static_cast<std::uint16_t>(nearestIndexByDistance(cellColour(cell)));
    auto answer = best;
    const auto count = static_cast<std::size_t>(entries_);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t rgb = palette_[i] & 0xFFFFFF;
        if (cellOf(rgb) != cell) continue;
        std::size_t first = 0;
        while ((palette_[first] & 0xFFFFFF) != rgb) ++first;
        if (first != best) answer |= kHoldsOtherEntry;
    }
    answers_[cell] = Answer{answer};
    return answers_[cell];
}

int PaletteLookup::nearestIndexByDistance(std::uint32_t rgb) const {
    const OkLab colour = toOkLab(rgb);
    int best = 0;
    float bestDistance = paletteDistance(colour, paletteLab_[0]);
    for (int i = 1; i < entries_; ++i) {
        const float d = paletteDistance(colour, paletteLab_[static_cast<std::size_t>(i)]);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

}  // namespace machine
