/*
 * Builds palettes and maps canvas pixels to palette indices. quantize shifts a pixel by an ordered
 * pattern and asks nearest for the closest entry, which is judged by distance2; the palette
 * functions supply the lists it searches. Alpha plays no part in any of this, so transparency has
 * to be settled by the caller.
 */
#include "tools/sample_disk/palettes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <stdexcept>
#include <string>

namespace sample_disk {

namespace {

// Squared distance is enough for comparing. The weights favour green, to which the eye is most
// sensitive, over red and blue.
float distance2(const Colour& a, const Colour& b) {
    const float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return 0.30f * dr * dr + 0.59f * dg * dg + 0.11f * db * db;
}

// The strict comparison gives ties to the earlier entry. The index must fit a byte, so a palette
// may hold at most 256 colours.
std::uint8_t nearest(const std::vector<Colour>& palette, const Colour& c) {
    std::size_t best = 0;
    float bestDistance = 1e30f;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const float d = distance2(palette[i], c);
        if (d < bestDistance) bestDistance = d, best = i;
    }
    return static_cast<std::uint8_t>(best);
}

}  // namespace

std::vector<std::uint8_t> quantize(const Canvas& canvas, const std::vector<Colour>& palette, float spread) {
    static constexpr std::array<int, 16> kBayer{0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};
    std::vector<std::uint8_t> indices;
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            Colour c = canvas.at(x, y);
            // Maps 0..15 to -0.469..+0.469, centred on zero so that average brightness holds. A
            // spread of 0 turns dithering off.
            const float offset =
                (static_cast<float>(kBayer[static_cast<std::size_t>((y % 4) * 4 + x % 4)]) + 0.5f) / 16.0f -
                0.5f;
            c.r += offset * spread, c.g += offset * spread, c.b += offset * spread;
            indices.push_back(nearest(palette, c));
        }
    }
    return indices;
}

std::vector<Colour> vgaPalette() {
    return {kVga.begin(), kVga.end()};
}

// 216 cube entries, then 24 greys from 8 to 238: 240 in all. Entry 0 is black, which iconImage
// relies on for masked pixels.
std::vector<Colour> cubePalette() {
    std::vector<Colour> palette;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) palette.push_back(rgb(r * 51, g * 51, b * 51));
    for (int i = 0; i < 24; ++i) palette.push_back(rgb(8 + i * 10, 8 + i * 10, 8 + i * 10));
    return palette;
}

std::uint8_t byteOf(float v) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

std::vector<Colour> ownPalette(const Canvas& canvas) {
    std::map<std::uint32_t, std::size_t> seen;
    std::vector<Colour> palette;
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            const Colour& c = canvas.at(x, y);
            const std::uint32_t key =
                std::uint32_t{byteOf(c.r)} << 16 | std::uint32_t{byteOf(c.g)} << 8 | byteOf(c.b);
            // emplace succeeds only for a new key, so a repeated colour adds no entry. Keys use
            // rounded bytes, so colours that differ only in fractions count as one.
            if (seen.emplace(key, palette.size()).second)
                palette.push_back(rgb(byteOf(c.r), byteOf(c.g), byteOf(c.b)));
        }
    }
    if (palette.size() > 256) throw std::runtime_error("too many colours: " + std::to_string(palette.size()));
    return palette;
}

}  // namespace sample_disk
