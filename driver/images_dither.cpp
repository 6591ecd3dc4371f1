#include "driver/images_dither.h"

#include <algorithm>
#include <array>
#include <vector>

namespace driver {

namespace {

// An error of red, green and blue, in sixteenths of a colour step.
struct Error {
    int r = 0, g = 0, b = 0;
};

Error operator*(int k, const Error& e) {
    return {k * e.r, k * e.g, k * e.b};
}
Error operator+(const Error& p, const Error& q) {
    return {p.r + q.r, p.g + q.g, p.b + q.b};
}

std::uint32_t mix(std::uint32_t over, std::uint32_t under, std::uint32_t alpha) {
    return (over * alpha + under * (255 - alpha) + 127) / 255;
}

std::uint32_t over(std::uint32_t argb, std::uint32_t under) {
    const std::uint32_t alpha = argb >> 24;
    return (mix((argb >> 16) & 0xFF, (under >> 16) & 0xFF, alpha) << 16) |
           (mix((argb >> 8) & 0xFF, (under >> 8) & 0xFF, alpha) << 8) | mix(argb & 0xFF, under & 0xFF, alpha);
}

int plusError(std::uint32_t channel, int error) {
    // Rounded to the nearest step; >> of a negative number rounds down.
    return std::clamp(static_cast<int>(channel) + ((error + 8) >> 4), 0, 255);
}

// One row in the order given by `step` (+1 or -1 from `first`). `carried`
// is the error the row above left for each pixel; `below` gets the error
// this row leaves for the next. Both have a spare place on each side: pixel
// i's is i + 1.
//
// Each pixel waits for the error of the pixel before it, so that error is
// kept in registers, and so are the two places below still being summed:
// the place below the previous pixel is complete once this pixel has given
// it its 3, and is stored then, with no read back from memory.
void ditherRow(const ColourMapper& colours, const std::array<std::uint32_t, 256>& palette,
               const std::uint32_t* from, std::uint32_t* to, std::ptrdiff_t first, std::ptrdiff_t step,
               std::ptrdiff_t count, const Error* carried, Error* below) {
    Error ahead, belowPrevious, belowThis;
    std::ptrdiff_t i = first;
    for (std::ptrdiff_t n = 0; n < count; ++n, i += step) {
        const std::uint32_t argb = from[i];
        const std::uint32_t alpha = argb >> 24;
        Error missed;  // a transparent pixel passes nothing on
        if (alpha != 0) {
            const std::uint32_t rgb = alpha == 0xFF ? argb : over(argb, palette[to[i] & 0xFF]);
            const Error& e = carried[i + 1];
            const int r = plusError((rgb >> 16) & 0xFF, e.r + ahead.r);
            const int g = plusError((rgb >> 8) & 0xFF, e.g + ahead.g);
            const int b = plusError(rgb & 0xFF, e.b + ahead.b);
            const std::uint32_t entry =
                colours.paletteEntryOf(static_cast<std::uint32_t>(r << 16 | g << 8 | b));
            to[i] = entry >> 24;
            missed = {r - static_cast<int>((entry >> 16) & 0xFF), g - static_cast<int>((entry >> 8) & 0xFF),
                      b - static_cast<int>(entry & 0xFF)};
        }
        ahead = 7 * missed;
        below[i - step + 1] = belowPrevious + 3 * missed;
        belowPrevious = belowThis + 5 * missed;
        belowThis = missed;
    }
    below[i - step + 1] = belowPrevious;
}

}  // namespace

void drawDithered(machine::Video& video, const ColourMapper& colours, const images::Picture& picture, int x,
                  int y, const Rect& visible) {
    const auto width = static_cast<std::ptrdiff_t>(visible.width());
    const auto stride = static_cast<std::size_t>(video.width());
    const std::array<std::uint32_t, 256>& palette = video.palette();
    std::vector<Error> carried(static_cast<std::size_t>(width) + 2), below(carried.size());
    for (int sy = visible.y1; sy <= visible.y2; ++sy) {
        const std::uint32_t* from =
            picture.argb.data() + static_cast<std::size_t>(sy - y) * static_cast<std::size_t>(picture.width) +
            static_cast<std::size_t>(visible.x1 - x);
        std::uint32_t* to =
            video.pixels() + static_cast<std::size_t>(sy) * stride + static_cast<std::size_t>(visible.x1);
        const bool rightward = (sy - visible.y1) % 2 == 0;
        ditherRow(colours, palette, from, to, rightward ? 0 : width - 1, rightward ? 1 : -1, width,
                  carried.data(), below.data());
        std::swap(carried, below);
    }
}

}  // namespace driver
