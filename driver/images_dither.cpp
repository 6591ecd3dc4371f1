#include "driver/images_dither.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace driver {

namespace {

std::uint32_t mix(std::uint32_t over, std::uint32_t under, std::uint32_t alpha) {
    return (over * alpha + under * (255 - alpha) + 127) / 255;
}

std::uint32_t over(std::uint32_t argb, std::uint32_t under) {
    const std::uint32_t alpha = argb >> 24;
    return (mix((argb >> 16) & 0xFF, (under >> 16) & 0xFF, alpha) << 16) |
           (mix((argb >> 8) & 0xFF, (under >> 8) & 0xFF, alpha) << 8) | mix(argb & 0xFF, under & 0xFF, alpha);
}

// A channel plus its rounded error, (16 * channel + error + 8) >> 4, lies in
// -255..510: each error a pixel misses is at most 255 a channel, and the
// sixteenths it passes on add up to 16. Indexed by that value plus kOffset,
// these tables give it clamped to 0..255 and the clamped value's level in the
// nearest-colour cache, so that neither costs a branch or a division in the
// loop that waits on the pixel before.
constexpr int kOffset = 256;
struct ChannelTables {
    std::array<std::int16_t, 1024> clamped{};
    // The level moved to its place in the cell: red's, green's, blue's.
    std::array<std::uint16_t, 1024> levelR{}, levelG{}, levelB{};
    ChannelTables() {
        for (int v = 0; v < 1024; ++v) {
            const int channel = std::clamp(v - kOffset, 0, 255);
            clamped[static_cast<std::size_t>(v)] = static_cast<std::int16_t>(channel);
            const std::size_t level = machine::Video::cellLevel(static_cast<std::uint32_t>(channel));
            levelR[static_cast<std::size_t>(v)] = static_cast<std::uint16_t>(level << 10);
            levelG[static_cast<std::size_t>(v)] = static_cast<std::uint16_t>(level << 5);
            levelB[static_cast<std::size_t>(v)] = static_cast<std::uint16_t>(level);
        }
    }
};

// Per channel, one value a pixel, laid out so that the passes over a whole
// row vectorise: `start` is 16 * channel + 8 plus the error carried from the
// row above (sixteenths, rounded by the final >> 4); `missed` what the
// choice of colour missed, with a zero place on each side (pixel i's is
// i + 1), so the pixels off the row's ends pass on nothing.
struct RowState {
    explicit RowState(std::size_t width)
        : startR(width),
          startG(width),
          startB(width),
          missedR(width + 2),
          missedG(width + 2),
          missedB(width + 2),
          colours(width) {}
    std::vector<std::int16_t> startR, startG, startB;
    std::vector<std::int16_t> missedR, missedG, missedB;
    std::vector<std::uint32_t> colours;  // a translucent row's colours over the screen
};

// What the row before passed to pixel i: 1, 5 and 3 sixteenths of the misses
// of the pixels before, at and after it in that row's order (`step`).
template <int Step>
void startRow(const std::uint32_t* colours, const std::int16_t* missed, std::int16_t* start, int shift,
              std::ptrdiff_t width) {
    for (std::ptrdiff_t i = 0; i < width; ++i) {
        const int channel = static_cast<int>((colours[i] >> shift) & 0xFF);
        const int carried = missed[i + 1 - Step] + 5 * missed[i + 1] + 3 * missed[i + 1 + Step];
        start[i] = static_cast<std::int16_t>(16 * channel + 8 + carried);
    }
}

// One row in the order of `Step` (+1 left to right, -1 right to left). Each
// pixel waits for the 7 sixteenths of the one before it, so that chain is
// kept short: everything that does not depend on it was done by startRow.
template <int Step, bool MayBeTransparent>
void ditherRow(const ColourMapper& colours, const ChannelTables& tables, const std::uint32_t* from,
               std::uint32_t* to, RowState& row, std::ptrdiff_t width) {
    const std::int16_t* startR = row.startR.data();
    const std::int16_t* startG = row.startG.data();
    const std::int16_t* startB = row.startB.data();
    std::int16_t* missedR = row.missedR.data() + 1;
    std::int16_t* missedG = row.missedG.data() + 1;
    std::int16_t* missedB = row.missedB.data() + 1;
    int aheadR = 0, aheadG = 0, aheadB = 0;
    for (std::ptrdiff_t n = 0; n < width; ++n) {
        const std::ptrdiff_t i = Step > 0 ? n : width - 1 - n;
        if constexpr (MayBeTransparent) {
            if ((from[i] >> 24) == 0) {  // a transparent pixel passes nothing on
                missedR[i] = missedG[i] = missedB[i] = 0;
                aheadR = aheadG = aheadB = 0;
                continue;
            }
        }
        const auto slotR = static_cast<std::size_t>(((startR[i] + aheadR) >> 4) + kOffset);
        const auto slotG = static_cast<std::size_t>(((startG[i] + aheadG) >> 4) + kOffset);
        const auto slotB = static_cast<std::size_t>(((startB[i] + aheadB) >> 4) + kOffset);
        const int r = tables.clamped[slotR];
        const int g = tables.clamped[slotG];
        const int b = tables.clamped[slotB];
        const std::size_t cell = tables.levelR[slotR] | tables.levelG[slotG] | tables.levelB[slotB];
        const std::uint32_t entry =
            colours.paletteEntryOf(static_cast<std::uint32_t>(r << 16 | g << 8 | b), cell);
        to[i] = entry >> 24;
        const int mr = r - static_cast<int>((entry >> 16) & 0xFF);
        const int mg = g - static_cast<int>((entry >> 8) & 0xFF);
        const int mb = b - static_cast<int>(entry & 0xFF);
        missedR[i] = static_cast<std::int16_t>(mr);
        missedG[i] = static_cast<std::int16_t>(mg);
        missedB[i] = static_cast<std::int16_t>(mb);
        aheadR = 7 * mr;
        aheadG = 7 * mg;
        aheadB = 7 * mb;
    }
}

template <int Step, bool MayBeTransparent>
void startAndDitherRow(const ColourMapper& colours, const ChannelTables& tables, const std::uint32_t* pixels,
                       const std::uint32_t* from, std::uint32_t* to, RowState& row, std::ptrdiff_t width) {
    // The row before ran the other way.
    startRow<-Step>(pixels, row.missedR.data(), row.startR.data(), 16, width);
    startRow<-Step>(pixels, row.missedG.data(), row.startG.data(), 8, width);
    startRow<-Step>(pixels, row.missedB.data(), row.startB.data(), 0, width);
    ditherRow<Step, MayBeTransparent>(colours, tables, from, to, row, width);
}

}  // namespace

void drawDithered(machine::Video& video, const ColourMapper& colours, const images::Picture& picture, int x,
                  int y, const Rect& visible) {
    const auto width = static_cast<std::ptrdiff_t>(visible.width());
    const auto stride = static_cast<std::size_t>(video.width());
    const std::array<std::uint32_t, 256>& palette = video.palette();
    const ChannelTables tables;
    RowState row(static_cast<std::size_t>(width));  // no misses before the top row
    for (int sy = visible.y1; sy <= visible.y2; ++sy) {
        const std::uint32_t* from =
            picture.argb.data() + static_cast<std::size_t>(sy - y) * static_cast<std::size_t>(picture.width) +
            static_cast<std::size_t>(visible.x1 - x);
        std::uint32_t* to =
            video.pixels() + static_cast<std::size_t>(sy) * stride + static_cast<std::size_t>(visible.x1);
        std::uint32_t opaque = 0xFF000000;
        for (std::ptrdiff_t i = 0; i < width; ++i) opaque &= from[i];
        const std::uint32_t* pixels = from;
        if (opaque != 0xFF000000) {
            // Translucent pixels are seen over the screen under them, which
            // the row has not drawn on yet.
            for (std::ptrdiff_t i = 0; i < width; ++i) {
                const std::uint32_t argb = from[i];
                const std::uint32_t alpha = argb >> 24;
                row.colours[static_cast<std::size_t>(i)] =
                    alpha == 0xFF || alpha == 0 ? argb : over(argb, palette[to[i] & 0xFF]);
            }
            pixels = row.colours.data();
        }
        const bool rightward = (sy - visible.y1) % 2 == 0;
        if (opaque == 0xFF000000) {
            if (rightward)
                startAndDitherRow<1, false>(colours, tables, pixels, from, to, row, width);
            else
                startAndDitherRow<-1, false>(colours, tables, pixels, from, to, row, width);
        } else if (rightward) {
            startAndDitherRow<1, true>(colours, tables, pixels, from, to, row, width);
        } else {
            startAndDitherRow<-1, true>(colours, tables, pixels, from, to, row, width);
        }
    }
}

}  // namespace driver
