#include "driver/pictures/dither.h"

#include <algorithm>
#include <array>
#include <bit>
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

// The pixel loop keeps a pixel's three channels in one 64-bit word, in
// lanes of 16 bits: blue in bits 0-15, green in 16-31, red in 32-47, bits
// 48-63 zero. Each lane is held with a bias that keeps it positive, so that
// whole words add without one lane borrowing from another:
// - a start (16 * channel + 8 plus the sixteenths of error diffused from
//   the row above, -2287..6383) is held plus kStartBias;
// - the error diffused to the next pixel, 7 times the quantisation error
//   (channel - palette's channel; -1785..1785), is held plus kAheadBias;
// - their sum, the pixel's value before rounding, is then held plus
//   kStartBias + kAheadBias = 16384, a multiple of 16, so that shifting it
//   right by 4 gives the rounded value (-255..510) plus 1024: its slot in
//   the channel tables, 769..1534;
// - the quantisation error itself (-255..255), which the row below takes
//   in sixteenths, is held plus kErrorBias.
constexpr std::uint64_t kStartBias = 14336;
constexpr std::uint64_t kAheadBias = 2048;
constexpr std::uint64_t kErrorBias = 256;
constexpr std::uint64_t kChannels = 0x0000FFFFFFFFFFFF;
constexpr std::uint64_t kNoErrorAhead = kAheadBias | kAheadBias << 16 | kAheadBias << 32;
constexpr std::uint64_t kNoError = kErrorBias | kErrorBias << 16 | kErrorBias << 32;
constexpr int kSlotBias = 1024;
constexpr std::size_t kSlots = 1536;

// Per channel and slot: the channel's rounded value clamped to 0..255 in
// its lane of the word (`clamped`), and where the clamped value's level
// puts the colour among the palette lookup's cells (`level`, moved to its
// place in the cell number; red's as the address of its part of the
// answers). Each slot is one shift or mask of the word away: blue's is read
// as 16 times itself (its lane's bits 4-15) and red's likewise, so their
// entries are 16 bytes apart.
struct BlueSlot {
    std::uint32_t clamped = 0;
    std::uint32_t level = 0;
    std::uint64_t unused = 0;
};
struct GreenSlot {
    std::uint32_t clamped = 0;
    std::uint32_t level = 0;
};
struct RedSlot {
    const machine::PaletteLookup::Answer* cells = nullptr;
    std::uint64_t clamped = 0;
};
struct ChannelTables {
    std::array<BlueSlot, kSlots> blue{};
    std::array<GreenSlot, kSlots> green{};
    std::array<std::uint32_t, kSlots> redLevel{};
    ChannelTables() {
        for (std::size_t slot = 0; slot < kSlots; ++slot) {
            const std::uint32_t channel = clampedOf(slot);
            const auto level = static_cast<std::uint32_t>(machine::PaletteLookup::cellLevel(channel));
            blue[slot] = {channel, level, 0};
            green[slot] = {channel << 16, level << 5};
            redLevel[slot] = level << 10;
        }
    }
    static std::uint32_t clampedOf(std::size_t slot) {
        return static_cast<std::uint32_t>(std::clamp(static_cast<int>(slot) - kSlotBias, 0, 255));
    }
};

const ChannelTables& channelTables() {
    static const ChannelTables tables;
    return tables;
}

// What the pixel loop needs of the palette, flat, so that from one pixel's
// slots to the next pixel's value there are three loads: the slots' levels,
// the cell's answer in the palette lookup, that entry's channels. An
// unsettled answer is a cell to look at more closely.
class PaletteTables {
public:
    PaletteTables(const machine::PaletteLookup& lookup, const ColourMapper& colours)
        : lookup_(lookup), colours_(colours), ahead_(256), errors_(256), red_(kSlots) {
        for (std::size_t i = 0; i < 256; ++i) {
            const std::uint32_t rgb = lookup.palette()[i];
            auto word = [rgb](std::uint64_t bias, std::uint64_t times) {
                auto lane = [&](int shift) { return bias - times * ((rgb >> shift) & 0xFF); };
                return lane(0) | lane(8) << 16 | lane(16) << 32;
            };
            ahead_[i] = word(kAheadBias, 7);
            errors_[i] = word(kErrorBias, 1);
        }
        const ChannelTables& tables = channelTables();
        for (std::size_t slot = 0; slot < kSlots; ++slot)
            red_[slot] = {lookup.answers() + tables.redLevel[slot],
                          static_cast<std::uint64_t>(ChannelTables::clampedOf(slot)) << 32};
    }

    const RedSlot* red() const { return red_.data(); }
    // Per entry, in each channel's lane: kAheadBias - 7 * its channel.
    const std::uint64_t* ahead() const { return ahead_.data(); }
    // Per entry, in each channel's lane: kErrorBias - its channel.
    const std::uint64_t* errors() const { return errors_.data(); }

    // The entry that a pixel gets, from its cell's answer at `answer` and
    // the word of its clamped channels.
    std::size_t indexAt(const machine::PaletteLookup::Answer* answer, std::uint64_t clamped) const {
        if (!machine::PaletteLookup::settled(*answer)) [[unlikely]]
            return lookUp(answer, clamped);
        return machine::PaletteLookup::entryOf(*answer);
    }

private:
    // A cell not looked up yet, or one holding a palette colour that takes
    // another entry; kept out of the pixel loop, which it would crowd.
    [[gnu::noinline]] std::size_t lookUp(const machine::PaletteLookup::Answer* answer,
                                         std::uint64_t clamped) const {
        const auto cell = static_cast<std::size_t>(answer - lookup_.answers());
        if (!lookup_.holdsOtherEntry(cell)) return lookup_.nearestIndexOfCell(cell);
        auto channel = [clamped](int shift) { return static_cast<std::uint32_t>((clamped >> shift) & 0xFF); };
        return colours_.paletteEntryOf(channel(32) << 16 | channel(16) << 8 | channel(0), cell) >> 24;
    }

    const machine::PaletteLookup& lookup_;
    const ColourMapper& colours_;
    std::vector<std::uint64_t> ahead_;
    std::vector<std::uint64_t> errors_;
    std::vector<RedSlot> red_;
};

// One row's words, per pixel four 16-bit lanes (blue, green, red and a
// spare), so that the passes over a whole row vectorise and the pixel
// loop reads or writes a pixel as one word. Each has two spare pixels on
// each side (pixel i's lanes are 4 * (i + kSpare) on), holding `fill`: the
// pixels there have no error, and those at a row's ends may read past it.
constexpr std::ptrdiff_t kLanes = 4;
constexpr std::ptrdiff_t kSpare = 2;
std::uint64_t wordAt(const std::uint16_t* lanes, std::ptrdiff_t i) {
    std::uint64_t word = 0;
    std::memcpy(&word, lanes + i * kLanes, sizeof word);
    return word;
}
void setWordAt(std::uint16_t* lanes, std::ptrdiff_t i, std::uint64_t word) {
    std::memcpy(lanes + i * kLanes, &word, sizeof word);
}
class RowWords {
public:
    explicit RowWords(std::ptrdiff_t width, std::uint64_t fill = 0)
        : lanes_(static_cast<std::size_t>((width + 2 * kSpare) * kLanes)) {
        for (std::ptrdiff_t i = -kSpare; i < width + kSpare; ++i) setWordAt(lanes(), i, fill);
    }
    // Pixel 0's first lane.
    std::uint16_t* lanes() { return lanes_.data() + kSpare * kLanes; }
    const std::uint16_t* lanes() const { return lanes_.data() + kSpare * kLanes; }

private:
    std::vector<std::uint16_t> lanes_;
};

// A row's starts (`WithAbove`), or its colours' part of them alone (the row
// above not done yet), from its colours and the errors of the row above,
// which ran in the order of `AboveStep`: 1, 5 and 3 sixteenths of the
// errors of the pixels before, at and after each pixel in that order. The
// pixels' bytes are their lanes' channels (blue, green, red, alpha in
// memory order; the spare lane is garbage, dropped as the pixel loop
// reads it); sums are taken modulo 2^16, where the biased results lie.
constexpr std::uint32_t kColourBias = 8 + kStartBias - 9 * kErrorBias;
template <int AboveStep, bool WithAbove>
void startRow(const std::uint32_t* colours, const RowWords& above, RowWords& starts, std::ptrdiff_t width) {
    static_assert(std::endian::native == std::endian::little, "a pixel's bytes are blue, green, red, alpha");
    const auto* bytes = reinterpret_cast<const unsigned char*>(colours);
    const std::uint16_t* errors = above.lanes();
    std::uint16_t* start = starts.lanes();
    for (std::ptrdiff_t k = 0; k < width * kLanes; ++k) {
        std::uint32_t sum = 16u * bytes[k] + kColourBias;
        if constexpr (WithAbove)
            sum += errors[k - AboveStep * kLanes] + 5u * errors[k] + 3u * errors[k + AboveStep * kLanes];
        start[k] = static_cast<std::uint16_t>(sum);
    }
}

// A row in flight: its pixels, the screen under them, its starts (or, when
// the row above is in flight too, its colours' part of them and that row's
// errors, of which the two it takes next are at hand), its own errors, and
// the value its next pixel starts from.
struct RowInFlight {
    const std::uint32_t* from = nullptr;
    std::uint32_t* to = nullptr;
    const std::uint16_t* starts = nullptr;
    const std::uint16_t* above = nullptr;
    std::uint16_t* errors = nullptr;
    std::uint64_t value = 0;
    std::uint64_t aboveAt = 0, aboveNext = 0;
};

// Pixel i of a row running in the order of `Step` (+1 left to right, -1
// right to left). Each pixel waits for the error diffused from the one
// before it, so that chain is kept short: everything that does not depend on it was
// done before; each slot is one shift or mask of the word away; the next
// start plus the clamped channels times 7 are summed while the palette
// entry is looked up, leaving one addition after it is known.
template <int Step, bool MayBeTransparent, bool AboveInFlight>
[[gnu::always_inline]] inline void ditherPixel(const PaletteTables& palette, const ChannelTables& tables,
                                               RowInFlight& row, std::ptrdiff_t i) {
    std::uint64_t nextStart = wordAt(row.starts, i + Step) & kChannels;
    if constexpr (AboveInFlight) {
        const std::uint64_t aboveAfter = wordAt(row.above, i + 2 * Step);
        nextStart += row.aboveAt + 5 * row.aboveNext + 3 * aboveAfter;
        row.aboveAt = row.aboveNext;
        row.aboveNext = aboveAfter;
    }
    if constexpr (MayBeTransparent) {
        if ((row.from[i] >> 24) == 0) {  // a transparent pixel diffuses no error
            setWordAt(row.errors, i, kNoError);
            row.value = nextStart + kNoErrorAhead;
            return;
        }
    }
    const std::uint64_t value = row.value;
    const auto low = static_cast<std::uint32_t>(value);
    const BlueSlot& b = tables.blue[(low & 0xFFF0) / sizeof(BlueSlot)];
    const GreenSlot& g = tables.green[low >> 20];
    const RedSlot& r = palette.red()[(value >> 32 & 0xFFF0) / sizeof(RedSlot)];
    const std::uint64_t clamped = b.clamped | g.clamped | r.clamped;
    const std::size_t index = palette.indexAt(r.cells + (b.level | g.level), clamped);
    row.to[i] = static_cast<std::uint32_t>(index);
    setWordAt(row.errors, i, clamped + palette.errors()[index]);
    const std::uint64_t sevens = (clamped << 3) - clamped;
    row.value = (nextStart + sevens) + palette.ahead()[index];
}

template <int Step, bool AboveInFlight>
void startRowInFlight(RowInFlight& row, std::ptrdiff_t width) {
    const std::ptrdiff_t first = Step > 0 ? 0 : width - 1;
    std::uint64_t start = wordAt(row.starts, first) & kChannels;
    if constexpr (AboveInFlight) {
        row.aboveAt = wordAt(row.above, first);
        row.aboveNext = wordAt(row.above, first + Step);
        start += wordAt(row.above, first - Step) + 5 * row.aboveAt + 3 * row.aboveNext;
    }
    row.value = start + kNoErrorAhead;
}

// Rows go in bands of kBand rows (the last band may have fewer), all rows
// of a band in the same order, the bands alternately left to right and
// right to left. Each row of a band runs kLag pixels behind the one above
// it, so that the pixels it takes errors from are done: the rows' chains
// from pixel to pixel do not wait for each other, and the processor works
// on them all at once.
constexpr int kBand = 3;
constexpr std::ptrdiff_t kLag = 3;
template <int Step, bool MayBeTransparent, int Rows>
void ditherBand(const PaletteTables& palette, const std::array<RowInFlight, kBand>& band,
                std::ptrdiff_t width) {
    std::array<RowInFlight, Rows> rows;  // locals the compiler keeps in registers
    std::copy_n(band.begin(), Rows, rows.begin());
    const ChannelTables& tables = channelTables();
    auto at = [width](std::ptrdiff_t n) { return Step > 0 ? n : width - 1 - n; };
    // Step n: row r dithers its pixel n - r * kLag in its order, if it has
    // one. Up to the step where the last row starts, and after the first
    // row's end, not every row has; in between, every row has.
    auto lowerRow = [&](RowInFlight& row, std::ptrdiff_t m) {
        if (m < 0 || m >= width) return;
        if (m == 0) startRowInFlight<Step, true>(row, width);
        ditherPixel<Step, MayBeTransparent, true>(palette, tables, row, at(m));
    };
    auto someRows = [&](std::ptrdiff_t n) {
        if (n < width) ditherPixel<Step, MayBeTransparent, false>(palette, tables, rows[0], at(n));
        if constexpr (Rows > 1) lowerRow(rows[1], n - kLag);
        if constexpr (Rows > 2) lowerRow(rows[2], n - 2 * kLag);
    };
    startRowInFlight<Step, false>(rows[0], width);
    constexpr std::ptrdiff_t kAllStarted = (Rows - 1) * kLag;
    std::ptrdiff_t n = 0;
    for (; n <= kAllStarted; ++n) someRows(n);
    for (; n < width; ++n) {
        ditherPixel<Step, MayBeTransparent, false>(palette, tables, rows[0], at(n));
        if constexpr (Rows > 1)
            ditherPixel<Step, MayBeTransparent, true>(palette, tables, rows[1], at(n - kLag));
        if constexpr (Rows > 2)
            ditherPixel<Step, MayBeTransparent, true>(palette, tables, rows[2], at(n - 2 * kLag));
    }
    for (; n < width + kAllStarted; ++n) someRows(n);
}

template <int Step, bool MayBeTransparent>
void ditherBand(const PaletteTables& palette, const std::array<RowInFlight, kBand>& band, int rows,
                std::ptrdiff_t width) {
    static_assert(kBand == 3, "a band of three rows, or the last of two or one");
    if (rows == 3)
        ditherBand<Step, MayBeTransparent, 3>(palette, band, width);
    else if (rows == 2)
        ditherBand<Step, MayBeTransparent, 2>(palette, band, width);
    else
        ditherBand<Step, MayBeTransparent, 1>(palette, band, width);
}

// A translucent row's colours are seen over the screen under them, which
// the row has not drawn on yet; an opaque row's are its own. Gives the
// colours and whether the row may have transparent pixels.
const std::uint32_t* rowColours(const std::uint32_t* from, const std::uint32_t* to, std::ptrdiff_t width,
                                const std::array<std::uint32_t, 256>& palette,
                                std::vector<std::uint32_t>& seen, bool& mayBeTransparent) {
    std::uint32_t opaque = 0xFF000000;
    for (std::ptrdiff_t i = 0; i < width; ++i) opaque &= from[i];
    mayBeTransparent = opaque != 0xFF000000;
    if (!mayBeTransparent) return from;
    for (std::ptrdiff_t i = 0; i < width; ++i) {
        const std::uint32_t argb = from[i];
        const std::uint32_t alpha = argb >> 24;
        seen[static_cast<std::size_t>(i)] =
            alpha == 0xFF || alpha == 0 ? argb : over(argb, palette[to[i] & 0xFF]);
    }
    return seen.data();
}

}  // namespace

void drawDithered(machine::Video& video, const ColourMapper& colours, const images::Picture& picture, int x,
                  int y, const Rect& visible) {
    const auto width = static_cast<std::ptrdiff_t>(visible.width());
    const auto stride = static_cast<std::size_t>(video.width());
    const PaletteTables palette(video.paletteLookup(), colours);
    // Per row of a band: its starts, its errors (none above the top), the
    // colours its translucent pixels are seen in.
    std::vector<RowWords> starts(kBand, RowWords(width)), errors(kBand, RowWords(width, kNoError));
    std::vector<std::vector<std::uint32_t>> seen(kBand,
                                                 std::vector<std::uint32_t>(static_cast<std::size_t>(width)));
    for (int top = visible.y1; top <= visible.y2; top += kBand) {
        const int rows = std::min(kBand, visible.y2 - top + 1);
        const bool rightward = (top - visible.y1) / kBand % 2 == 0;
        std::array<RowInFlight, kBand> band{};
        bool mayBeTransparent = false;
        for (int r = 0; r < rows; ++r) {
            const auto k = static_cast<std::size_t>(r);
            const int sy = top + r;
            const std::uint32_t* from =
                picture.argb.data() +
                static_cast<std::size_t>(sy - y) * static_cast<std::size_t>(picture.width) +
                static_cast<std::size_t>(visible.x1 - x);
            std::uint32_t* to =
                video.pixels() + static_cast<std::size_t>(sy) * stride + static_cast<std::size_t>(visible.x1);
            bool transparent = false;
            const std::uint32_t* seenColours =
                rowColours(from, to, width, video.palette(), seen[k], transparent);
            mayBeTransparent = mayBeTransparent || transparent;
            if (r > 0)  // the row above is in flight: its errors are added as they come
                startRow<1, false>(seenColours, errors[k - 1], starts[k], width);
            else if (rightward)  // the row above, the last of the band before, ran the other way
                startRow<-1, true>(seenColours, errors[kBand - 1], starts[k], width);
            else
                startRow<1, true>(seenColours, errors[kBand - 1], starts[k], width);
            band[k] = {from, to, starts[k].lanes(), r > 0 ? errors[k - 1].lanes() : nullptr,
                       errors[k].lanes()};
        }
        if (rightward)
            mayBeTransparent ? ditherBand<1, true>(palette, band, rows, width)
                             : ditherBand<1, false>(palette, band, rows, width);
        else
            mayBeTransparent ? ditherBand<-1, true>(palette, band, rows, width)
                             : ditherBand<-1, false>(palette, band, rows, width);
    }
}

}  // namespace driver
