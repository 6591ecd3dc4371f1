// Whole-row conversions for the direct-colour modes: the wide body and the
// narrow tail give what converting one pixel at a time gives, and a single
// pixel that is not opaque is found wherever in the row it stands.
#include "machine/pc/pixel_rows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using machine::pixel_rows::allOpaque;

// Opaque colours that differ in every channel, so that a lane mixed up with
// its neighbour shows.
std::vector<std::uint32_t> opaqueRow(std::size_t count) {
    std::vector<std::uint32_t> row(count);
    for (std::size_t i = 0; i < count; ++i)
        row[i] = 0xFF000000u | static_cast<std::uint32_t>((i * 0x9E3779B1u) & 0xFFFFFF);
    return row;
}

// Lengths around the width of the wide steps (four and sixteen pixels).
const std::size_t kLengths[] = {0, 1, 3, 4, 5, 15, 16, 17, 31, 33, 1024};

TEST(PixelRows, AnOpaqueRowIsOpaque) {
    for (std::size_t length : kLengths) EXPECT_TRUE(allOpaque(opaqueRow(length).data(), length)) << length;
}

struct AlphaCase {
    std::uint32_t alpha;  // of the one pixel that is not opaque
};

TEST(PixelRows, OnePixelThatIsNotOpaqueIsFoundAnywhere) {
    for (const AlphaCase c : {AlphaCase{0x00}, AlphaCase{0x80}, AlphaCase{0xFE}, AlphaCase{0x7F}}) {
        for (std::size_t length : {1u, 5u, 17u, 40u}) {
            for (std::size_t at = 0; at < length; ++at) {
                std::vector<std::uint32_t> row = opaqueRow(length);
                row[at] = (row[at] & 0xFFFFFF) | c.alpha << 24;
                EXPECT_FALSE(allOpaque(row.data(), length))
                    << "alpha " << c.alpha << ", length " << length << ", at " << at;
            }
        }
    }
}

TEST(PixelRows, RowsConvertAsSinglePixelsDo) {
    // 565 by hand: 0x123456 keeps 0x10, 0x34, 0x50 and repeats their top bits.
    EXPECT_EQ(machine::pixel_rows::rgb565(0xFF123456u), 0x10 << 16 | 0x34 << 8 | 0x52u);
    EXPECT_EQ(machine::pixel_rows::rgb565(0xFFFFFFu), 0xFFFFFFu);
    for (std::size_t length : kLengths) {
        const std::vector<std::uint32_t> row = opaqueRow(length);
        std::vector<std::uint32_t> rgb(length + 1, 0xDEADBEEF), wide(length + 1, 0xDEADBEEF);
        machine::pixel_rows::storeRgb(row.data(), rgb.data(), length);
        machine::pixel_rows::storeRgb565(row.data(), wide.data(), length);
        for (std::size_t i = 0; i < length; ++i) {
            EXPECT_EQ(rgb[i], row[i] & 0xFFFFFF) << length << ", pixel " << i;
            EXPECT_EQ(wide[i], machine::pixel_rows::rgb565(row[i] & 0xFFFFFF)) << length << ", pixel " << i;
        }
        EXPECT_EQ(rgb[length], 0xDEADBEEFu) << "written past the row of " << length;
        EXPECT_EQ(wide[length], 0xDEADBEEFu) << "written past the row of " << length;
    }
}

}  // namespace
