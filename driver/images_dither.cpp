#include "driver/images_dither.h"

#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
#include <cstdint>
#include <cstring>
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

// The pixel loop keeps a pixel's three channels in one 64-bit word, 16 bits
// a channel: blue in bits 0-15, green in 16-31, red in 32-47, bits 48-63
// zero. Each channel is held with a bias that keeps it positive, so that
// whole words add without one channel borrowing from another:
// - a start (16 * channel + 8 plus the sixteenths carried from the row
//   above, -2287..6383) is held plus kStartBias;
// - what a pixel passes to the next, 7 * (channel - palette's channel),
//   (-1785..1785) is held plus kAheadBias;
// - their sum, the pixel's value before rounding, is then held plus
//   kStartBias + kAheadBias = 16384, a multiple of 16, so that shifting it
//   right by 4 gives the rounded value (-255..510) plus 1024: its slot in
//   the channel tables, 769..1534.
constexpr std::uint64_t kStartBias = 14336;
constexpr std::uint64_t kAheadBias = 2048;
constexpr std::uint64_t kChannels = 0x0000FFFFFFFFFFFF;
constexpr std::uint64_t kNothingAhead = kAheadBias | kAheadBias << 16 | kAheadBias << 32;
constexpr int kSlotBias = 1024;
constexpr std::size_t kSlots = 1536;

// Per channel and slot: the channel's rounded value clamped to 0..255,
// times 7 and in its place in the word (`seven`), and the clamped value's
// level in the nearest-colour cache moved to its place in the cell
// (`level`). Blue's slot is read from the word as 16 times itself (its
// place's bits 4-15), so its entries are 16 bytes apart.
struct BlueSlot {
    std::uint32_t seven = 0;
    std::uint32_t level = 0;
    std::uint64_t unused = 0;
};
struct GreenSlot {
    std::uint32_t seven = 0;
    std::uint32_t level = 0;
};
struct ChannelTables {
    std::array<BlueSlot, kSlots> blue{};
    std::array<GreenSlot, kSlots> green{};
    std::array<std::uint32_t, kSlots> redSeven{};  // moved to its place by the reader
    std::array<std::uint32_t, kSlots> redLevel{};
    ChannelTables() {
        for (std::size_t slot = 0; slot < kSlots; ++slot) {
            const int channel = std::clamp(static_cast<int>(slot) - kSlotBias, 0, 255);
            const auto seven = static_cast<std::uint32_t>(7 * channel);
            const auto level =
                static_cast<std::uint32_t>(machine::Video::cellLevel(static_cast<std::uint32_t>(channel)));
            blue[slot] = {seven, level, 0};
            green[slot] = {seven << 16, level << 5};
            redSeven[slot] = seven;
            redLevel[slot] = level << 10;
        }
    }
};

const ChannelTables& channelTables() {
    static const ChannelTables tables;
    return tables;
}

// What the pixel loop needs of the palette, flat, so that from one pixel's
// slots to the next pixel's value there are three loads: the slots' levels,
// the cell's entry in the video card's nearest-colour cache, that entry's
// channels. Cells the cache has not looked up yet, and the few cells
// holding a palette colour that does not take the cell's nearest entry,
// are marked for attention, which the loop checks with one bit.
class PaletteTables {
public:
    PaletteTables(const machine::Video& video, const ColourMapper& colours)
        : video_(video),
          colours_(colours),
          nearest_(video.nearestIndexes()),
          ahead_(256),
          redCells_(kSlots),
          exceptions_(machine::Video::kCellWords),
          attention_(video.cellsNotLookedUp().begin(), video.cellsNotLookedUp().end()) {
        for (std::size_t i = 0; i < 256; ++i) {
            const std::uint32_t rgb = video.palette()[i];
            auto behind = [](std::uint32_t channel) {
                return kAheadBias - 7 * static_cast<std::uint64_t>(channel & 0xFF);
            };
            ahead_[i] = behind(rgb) | behind(rgb >> 8) << 16 | behind(rgb >> 16) << 32;
        }
        const ChannelTables& tables = channelTables();
        for (std::size_t slot = 0; slot < kSlots; ++slot) redCells_[slot] = nearest_ + tables.redLevel[slot];
        // A palette colour takes its own entry (the first, if the palette
        // holds it twice), which its cell's nearest entry need not be.
        const int count = video.bitsPerPixel() == 4 ? 16 : 256;
        for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
            const std::uint32_t rgb = video.palette()[i] & 0xFFFFFF;
            const std::size_t cell = machine::Video::nearestCell(rgb);
            if (colours.paletteEntryOf(rgb) >> 24 != video.nearestIndexOfCell(cell)) {
                exceptions_[cell >> 6] |= std::uint64_t{1} << (cell & 63);
                attention_[cell >> 6] |= std::uint64_t{1} << (cell & 63);
            }
        }
    }

    // Where the nearest-colour cache holds the cells of red's level at this
    // slot: the cell's blue and green levels index it.
    const std::uint8_t* const* redCells() const { return redCells_.data(); }
    // Per entry: kAheadBias - 7 * its channel, in each channel's place.
    const std::uint64_t* ahead() const { return ahead_.data(); }

    // The entry that a pixel gets, read from the cache at `entry` unless
    // the cell needs attention; `sevens` is the word of the pixel's clamped
    // channels times 7.
    std::size_t indexAt(const std::uint8_t* entry, std::uint64_t sevens) {
        const auto cell = static_cast<std::size_t>(entry - nearest_);
        if ((attention_[cell >> 6] >> (cell & 63)) & 1) [[unlikely]]
            return lookUp(cell, sevens);
        return *entry;
    }

private:
    // A cell not looked up yet, or one holding a palette colour that does
    // not take the cell's nearest entry.
    std::size_t lookUp(std::size_t cell, std::uint64_t sevens) {
        if ((exceptions_[cell >> 6] >> (cell & 63)) & 1) {
            auto channel = [sevens](int shift) {
                return static_cast<std::uint32_t>((sevens >> shift) & 0xFFFF) / 7;
            };
            return colours_.paletteEntryOf(channel(32) << 16 | channel(16) << 8 | channel(0), cell) >> 24;
        }
        attention_[cell >> 6] &= ~(std::uint64_t{1} << (cell & 63));
        return video_.nearestIndexOfCell(cell);
    }

    const machine::Video& video_;
    const ColourMapper& colours_;
    const std::uint8_t* nearest_;
    std::vector<std::uint64_t> ahead_;
    std::vector<const std::uint8_t*> redCells_;
    std::vector<std::uint64_t> exceptions_;  // one bit a cell
    std::vector<std::uint64_t> attention_;   // one bit a cell: not looked up yet, or an exception
};

// Per pixel, four 16-bit places, blue, green, red and a spare, so that the
// pass over a whole row vectorises and the pixel loop reads or writes a
// pixel as one word: `start`, the pixel's start (biased, as above; the spare
// place is garbage, dropped as it is read); `ahead`, what the pixel passed
// on (biased, as above). Both have a spare pixel on each side (pixel i's
// places are 4 * (i + 1) on): the pixels there pass nothing on, and the
// last pixel of a row may read a next start.
constexpr std::ptrdiff_t kPlaces = 4;
struct RowState {
    explicit RowState(std::size_t width)
        : start((width + 2) * kPlaces), ahead((width + 2) * kPlaces), colours(width) {
        for (std::size_t i = 0; i < ahead.size(); ++i)
            ahead[i] = i % kPlaces == 3 ? 0 : static_cast<std::uint16_t>(kAheadBias);
    }
    std::uint64_t startOf(std::ptrdiff_t i) const {
        std::uint64_t word = 0;
        std::memcpy(&word, start.data() + (i + 1) * kPlaces, sizeof word);
        return word & kChannels;
    }
    void setAhead(std::ptrdiff_t i, std::uint64_t word) {
        std::memcpy(ahead.data() + (i + 1) * kPlaces, &word, sizeof word);
    }
    std::vector<std::uint16_t> start, ahead;
    std::vector<std::uint32_t> colours;  // a translucent row's colours over the screen
};

// What the row before passed to each pixel: 1, 5 and 3 sixteenths of the
// misses of the pixels before, at and after it in that row's order
// (`Step`). A miss is recovered from 7 times it exactly by multiplying with
// the inverse of 7 modulo 2^16; all sums are taken modulo 2^16, where the
// biased results lie. The pixels' bytes are their places' channels (blue,
// green, red, alpha in memory order).
template <int Step>
void startRow(const std::uint32_t* colours, RowState& row, std::ptrdiff_t width) {
    static_assert(std::endian::native == std::endian::little, "a pixel's bytes are blue, green, red, alpha");
    constexpr std::uint32_t kInverseOf7 = 0x6DB7;  // 7 * 0x6DB7 = 3 * 65536 + 1
    const auto* bytes = reinterpret_cast<const unsigned char*>(colours);
    const std::uint16_t* ahead = row.ahead.data() + kPlaces;
    std::uint16_t* start = row.start.data() + kPlaces;
    auto miss = [](std::uint16_t passed) {
        return static_cast<std::uint16_t>((passed - kAheadBias) * kInverseOf7);
    };
    for (std::ptrdiff_t k = 0; k < width * kPlaces; ++k) {
        const std::uint32_t carried =
            miss(ahead[k - Step * kPlaces]) + 5u * miss(ahead[k]) + 3u * miss(ahead[k + Step * kPlaces]);
        start[k] = static_cast<std::uint16_t>(16u * bytes[k] + 8u + carried + kStartBias);
    }
}

// One row in the order of `Step` (+1 left to right, -1 right to left). Each
// pixel waits for what the one before it passes on, so that chain is kept
// short: everything that does not depend on it was done by startRow; each
// slot is one shift or mask of the word away; the next start plus the
// clamped channels times 7 are summed while the palette entry is looked
// up, leaving one addition after it is known.
template <int Step, bool MayBeTransparent>
void ditherRow(PaletteTables& palette, const std::uint32_t* from, std::uint32_t* to, RowState& row,
               std::ptrdiff_t width) {
    const ChannelTables& tables = channelTables();
    const BlueSlot* blue = tables.blue.data();
    const GreenSlot* green = tables.green.data();
    const std::uint32_t* redSeven = tables.redSeven.data();
    const std::uint8_t* const* redCells = palette.redCells();
    const std::uint64_t* ahead = palette.ahead();
    const std::ptrdiff_t first = Step > 0 ? 0 : width - 1;
    std::uint64_t value = row.startOf(first) + kNothingAhead;
    for (std::ptrdiff_t n = 0; n < width; ++n) {
        const std::ptrdiff_t i = Step > 0 ? n : width - 1 - n;
        const std::uint64_t nextStart = row.startOf(i + Step);
        if constexpr (MayBeTransparent) {
            if ((from[i] >> 24) == 0) {  // a transparent pixel passes nothing on
                row.setAhead(i, kNothingAhead);
                value = nextStart + kNothingAhead;
                continue;
            }
        }
        const auto low = static_cast<std::uint32_t>(value);
        const BlueSlot& b = blue[(low & 0xFFF0) / sizeof(BlueSlot)];
        const GreenSlot& g = green[low >> 20];
        const std::size_t r = value >> 36;
        const std::uint64_t sevens = b.seven | g.seven | static_cast<std::uint64_t>(redSeven[r]) << 32;
        const std::size_t index = palette.indexAt(redCells[r] + (b.level | g.level), sevens);
        to[i] = static_cast<std::uint32_t>(index);
        const std::uint64_t passed = sevens + ahead[index];
        row.setAhead(i, passed);
        value = (nextStart + sevens) + ahead[index];
    }
}

template <int Step, bool MayBeTransparent>
void startAndDitherRow(PaletteTables& palette, const std::uint32_t* pixels, const std::uint32_t* from,
                       std::uint32_t* to, RowState& row, std::ptrdiff_t width) {
    startRow<-Step>(pixels, row, width);  // the row before ran the other way
    ditherRow<Step, MayBeTransparent>(palette, from, to, row, width);
}

}  // namespace

void drawDithered(machine::Video& video, const ColourMapper& colours, const images::Picture& picture, int x,
                  int y, const Rect& visible) {
    const auto width = static_cast<std::ptrdiff_t>(visible.width());
    const auto stride = static_cast<std::size_t>(video.width());
    const std::array<std::uint32_t, 256>& palette = video.palette();
    PaletteTables paletteTables(video, colours);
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
                startAndDitherRow<1, false>(paletteTables, pixels, from, to, row, width);
            else
                startAndDitherRow<-1, false>(paletteTables, pixels, from, to, row, width);
        } else if (rightward) {
            startAndDitherRow<1, true>(paletteTables, pixels, from, to, row, width);
        } else {
            startAndDitherRow<-1, true>(paletteTables, pixels, from, to, row, width);
        }
    }
}

}  // namespace driver
