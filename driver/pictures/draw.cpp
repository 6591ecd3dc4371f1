/*
 * Puts a decoded picture on the canvas, either exactly or dithered. The picture is clipped first;
 * then one ColourMapper, filled from the current palette, serves both the palette check and the
 * drawing. In a palette mode a single visible pixel that is translucent or of a foreign colour
 * sends the whole visible part to drawDithered. Otherwise rows go straight into the video's
 * pixels, pixel by pixel where storeOpaqueRow declines a row. Both ways end by invalidating the
 * video.
 */
#include "driver/pictures/draw.h"

#include <algorithm>

#include "driver/pictures/dither.h"

namespace driver {

namespace {

// Multiplicative hash: the product wraps at 32 bits and its top 10 bits are the slot, so colour 1
// gives 2654435761 >> 22 = 632.
std::size_t slotOf(std::uint32_t rgb) {
    return static_cast<std::size_t>((rgb * 2654435761u) >> 22) & 1023u;
}

// Adding 127 rounds to nearest: 200 over 100 at alpha 128 is (25600 + 12700 + 127) / 255 = 150.
// Alpha 255 gives exactly `over`, alpha 0 exactly `under`.
std::uint32_t mix(std::uint32_t over, std::uint32_t under, std::uint32_t alpha) {
    return (over * alpha + under * (255 - alpha) + 127) / 255;
}

}  // namespace

ColourMapper::ColourMapper(const machine::Video& video) : video_(video), bits_(video.bitsPerPixel()) {
    static_assert(kSlots == 1024, "slotOf keeps 10 bits");
    // Direct-colour modes leave the table and the cell bits empty, so holds() is false for every
    // colour there.
    if (bits_ > 8) return;
    const int count = bits_ == 4 ? 16 : 256;
    for (int i = 0; i < count; ++i) {
        const std::uint32_t rgb = video.palette()[static_cast<std::size_t>(i)] & 0xFFFFFF;
        std::size_t s = slotOf(rgb);
        while (exact_[s].index >= 0 && exact_[s].rgb != rgb) s = (s + 1) % kSlots;
        if (exact_[s].index < 0) exact_[s] = {rgb, static_cast<std::int16_t>(i)};  // first entry wins
        // exactIndex tests this bit before it probes, so a colour whose cell is not marked would
        // never be found.
        paletteCells_.set(machine::PaletteLookup::cellOf(rgb));
    }
}

// Probes from the colour's hash slot to the first empty one. At most 256 of the 1024 slots are
// filled, so the loop ends.
int ColourMapper::exactIndexInCell(std::uint32_t rgb) const {
    for (std::size_t s = slotOf(rgb); exact_[s].index >= 0; s = (s + 1) % kSlots) {
        if (exact_[s].rgb == rgb) return exact_[s].index;
    }
    return -1;
}

std::uint32_t ColourMapper::valueOf(std::uint32_t rgb) {
    // Callers pass colours with alpha still in the top byte; the table holds none, so it must go
    // before the comparisons.
    rgb &= 0xFFFFFF;
    if (bits_ > 8) return bits_ == 24 ? rgb : video_.nearestValue(rgb);
    if (rgb == lastRgb_) return lastValue_;
    const int exact = exactIndex(rgb);
    lastRgb_ = rgb;
    lastValue_ = exact >= 0 ? static_cast<std::uint32_t>(exact) : video_.nearestValue(rgb);
    return lastValue_;
}

bool ColourMapper::holds(std::uint32_t rgb) const {
    return exactIndex(rgb & 0xFFFFFF) >= 0;
}

// `under` is a pixel value, in a palette mode an index, so it is turned into a colour before the
// channels are mixed.
std::uint32_t ColourMapper::blend(std::uint32_t argb, std::uint32_t under) {
    const std::uint32_t alpha = argb >> 24;
    const std::uint32_t below = rgbOf(under);
    const std::uint32_t r = mix((argb >> 16) & 0xFF, (below >> 16) & 0xFF, alpha);
    const std::uint32_t g = mix((argb >> 8) & 0xFF, (below >> 8) & 0xFF, alpha);
    const std::uint32_t b = mix(argb & 0xFF, below & 0xFF, alpha);
    return valueOf((r << 16) | (g << 8) | b);
}

namespace {

// Whether every pixel of the part is transparent or opaque in a colour the
// palette holds: then the picture is drawn exactly, without dithering.
bool paletteHolds(const ColourMapper& colours, const images::Picture& picture, int x, int y,
                  const Rect& part) {
    std::uint32_t lastHeld = 0;  // transparent: never looked up
    for (int sy = part.y1; sy <= part.y2; ++sy) {
        const std::uint32_t* from =
            picture.argb.data() + static_cast<std::size_t>(sy - y) * static_cast<std::size_t>(picture.width) +
            static_cast<std::size_t>(part.x1 - x);
        for (std::size_t i = 0; i < static_cast<std::size_t>(part.width()); ++i) {
            const std::uint32_t argb = from[i];
            const std::uint32_t alpha = argb >> 24;
            // A run of one held colour costs a single look-up.
            if (alpha == 0 || argb == lastHeld) continue;
            if (alpha != 0xFF || !colours.holds(argb)) return false;
            lastHeld = argb;
        }
    }
    return true;
}

}  // namespace

void drawPicture(Canvas& canvas, const images::Picture& picture, int x, int y) {
    if (!canvas.active() || picture.width <= 0 || picture.height <= 0) return;
    // Positions are 16-bit and pictures at most a few thousand pixels wide,
    // so the corners fit an int comfortably.
    const Rect visible = canvas.clip({x, y, x + picture.width - 1, y + picture.height - 1});
    if (visible.empty()) return;
    machine::Video& video = canvas.video();
    ColourMapper colours(video);
    if (video.indexed() && !paletteHolds(colours, picture, x, y, visible)) {
        drawDithered(video, colours, picture, x, y, visible);
        video.invalidate();
        return;
    }
    const auto stride = static_cast<std::size_t>(video.width());
    const auto count = static_cast<std::size_t>(visible.width());
    for (int sy = visible.y1; sy <= visible.y2; ++sy) {
        // Clipping can cut off the picture's top and left: with y = -5, screen row 0 reads picture
        // row 5.
        const std::uint32_t* from =
            picture.argb.data() + static_cast<std::size_t>(sy - y) * static_cast<std::size_t>(picture.width) +
            static_cast<std::size_t>(visible.x1 - x);
        std::uint32_t* to =
            video.pixels() + static_cast<std::size_t>(sy) * stride + static_cast<std::size_t>(visible.x1);
        // An opaque row in a direct-colour mode is each colour at the mode's
        // precision: converted as a whole, with no test a pixel.
        if (video.storeOpaqueRow(from, to, count)) continue;
        // In a palette mode paletteHolds has passed, so only alpha 0 and 255 occur here and blend
        // serves direct colour alone.
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t argb = from[i];
            const std::uint32_t alpha = argb >> 24;
            if (alpha == 0xFF)
                to[i] = colours.valueOf(argb);
            else if (alpha != 0)
                to[i] = colours.blend(argb, to[i]);
        }
    }
    video.invalidate();
}

}  // namespace driver
