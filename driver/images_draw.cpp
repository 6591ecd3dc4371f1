/*
 * Draws a picture of ARGB pixels onto the video surface, cut to the rectangle the canvas allows.
 * drawPicture walks the visible rows and gets each value it writes from a ColourMapper, built anew
 * for every call so that its table matches the current palette. On palette screens the mapper
 * tries an exact match in a small hash table before asking the video for the nearest value.
 */
#include "driver/images_draw.h"

#include <algorithm>

namespace driver {

namespace {

// The product wraps at 32 bits and the shift keeps its top 10, one slot number out of 1024.
std::size_t slotOf(std::uint32_t rgb) {
    return static_cast<std::size_t>((rgb * 2654435761u) >> 22) & 1023u;
}

// Adding 127 rounds to nearest: over 200, under 100, alpha 128 gives (25600 + 12700 + 127) / 255 =
// 150.
std::uint32_t mix(std::uint32_t over, std::uint32_t under, std::uint32_t alpha) {
    return (over * alpha + under * (255 - alpha) + 127) / 255;
}

}  // namespace

ColourMapper::ColourMapper(const machine::Video& video) : video_(video), bits_(video.bitsPerPixel()) {
    static_assert(kSlots == 1024, "slotOf keeps 10 bits");
    if (bits_ > 8) return;
    const int count = bits_ == 4 ? 16 : 256;
    for (int i = 0; i < count; ++i) {
        const std::uint32_t rgb = video.palette()[static_cast<std::size_t>(i)] & 0xFFFFFF;
        // At most 256 colours enter 1024 slots, so an empty slot remains to end the probing here
        // and in valueOf.
        std::size_t s = slotOf(rgb);
        while (exact_[s].index >= 0 && exact_[s].rgb != rgb) s = (s + 1) % kSlots;
        if (exact_[s].index < 0) exact_[s] = {rgb, static_cast<std::int16_t>(i)};  // first entry wins
    }
}

std::uint32_t ColourMapper::valueOf(std::uint32_t rgb) {
    rgb &= 0xFFFFFF;
    if (bits_ == 24) return rgb;
    if (rgb == lastRgb_) return lastValue_;
    std::uint32_t value = 0;
    bool found = false;
    if (bits_ <= 8) {
        for (std::size_t s = slotOf(rgb); exact_[s].index >= 0; s = (s + 1) % kSlots) {
            if (exact_[s].rgb == rgb) {
                value = static_cast<std::uint32_t>(exact_[s].index);
                found = true;
                break;
            }
        }
    }
    if (!found) value = video_.nearestValue(rgb);
    // Nearest matches are remembered too, so a run of one colour is searched once.
    lastRgb_ = rgb;
    lastValue_ = value;
    return value;
}

std::uint32_t ColourMapper::blend(std::uint32_t argb, std::uint32_t under) {
    const std::uint32_t alpha = argb >> 24;
    const std::uint32_t below = rgbOf(under);
    const std::uint32_t r = mix((argb >> 16) & 0xFF, (below >> 16) & 0xFF, alpha);
    const std::uint32_t g = mix((argb >> 8) & 0xFF, (below >> 8) & 0xFF, alpha);
    const std::uint32_t b = mix(argb & 0xFF, below & 0xFF, alpha);
    return valueOf((r << 16) | (g << 8) | b);
}

void drawPicture(Canvas& canvas, const images::Picture& picture, int x, int y) {
    if (!canvas.active() || picture.width <= 0 || picture.height <= 0) return;
    // Positions are 16-bit and pictures at most a few thousand pixels wide,
    // so the corners fit an int comfortably.
    const Rect visible = canvas.clip({x, y, x + picture.width - 1, y + picture.height - 1});
    if (visible.empty()) return;
    machine::Video& video = canvas.video();
    ColourMapper colours(video);
    const auto stride = static_cast<std::size_t>(video.width());
    const auto count = static_cast<std::size_t>(visible.width());
    for (int sy = visible.y1; sy <= visible.y2; ++sy) {
        // Starts past the clipped columns: with x = -3 and visible.x1 = 0, reading begins at
        // picture column 3.
        const std::uint32_t* from =
            picture.argb.data() + static_cast<std::size_t>(sy - y) * static_cast<std::size_t>(picture.width) +
            static_cast<std::size_t>(visible.x1 - x);
        std::uint32_t* to =
            video.pixels() + static_cast<std::size_t>(sy) * stride + static_cast<std::size_t>(visible.x1);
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
