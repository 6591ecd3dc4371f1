// The character generator's faces: the bold faces are the regular glyphs
// emboldened, with clearly more ink, and the emboldening keeps the gaps
// between strokes.
#include "machine/pc/font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "machine/machine.h"

namespace {

// The ink runs of one glyph row, as (first column, last column) pairs.
std::vector<std::pair<int, int>> runsOf(std::uint8_t row) {
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < 8; ++x) {
        if (!(row & (0x80 >> x))) continue;
        if (!runs.empty() && runs.back().second == x - 1)
            runs.back().second = x;
        else
            runs.push_back({x, x});
    }
    return runs;
}

TEST(Embolden, GrowsEachStrokeOnePixelButNeverClosesAGapNorInksTheLastColumn) {
    struct Case {
        std::uint8_t row, bold;
    };
    const Case cases[] = {
        {0b11000110, 0b11101110},  // a 3-pixel gap narrows to 1: right, and left against the last column
        {0b01000100, 0b01100110},  // both strokes grow right
        {0b10100000,
         0b10110000},  // a 1-pixel gap stays; the first stroke cannot grow, the second grows right
        {0b00101000, 0b01101100},  // the first stroke, blocked on the right, grows left
        {0b01010100, 0b11010110},  // three strokes one pixel apart: the outer two grow outwards
        {0b10001000, 0b11001100},  // both grow right: a 3-pixel gap narrows to 2
        {0b00000110, 0b00001110},  // against the last column: grows left
        {0b11111110, 0b11111110},  // a bar reaching the last-but-one column
        {0b11111111, 0b11111111},  // a box-drawing line keeps its last column
        {0b00000001, 0b00000011},  // a stroke in the last column grows left
        {0b00000000, 0b00000000},
    };
    for (const auto& c : cases) EXPECT_EQ(machine::embolden(c.row), c.bold) << int{c.row};
    // Every row whatsoever: the same strokes, each as wide or one wider, none
    // new, none merged, and growth never reaches the last column.
    for (int row = 0; row < 256; ++row) {
        const auto before = runsOf(static_cast<std::uint8_t>(row));
        const auto after = runsOf(machine::embolden(static_cast<std::uint8_t>(row)));
        ASSERT_EQ(before.size(), after.size()) << row;
        for (std::size_t i = 0; i < before.size(); ++i) {
            const int grown = (before[i].first - after[i].first) + (after[i].second - before[i].second);
            EXPECT_GE(after[i].second, before[i].second) << row;
            EXPECT_LE(after[i].first, before[i].first) << row;
            EXPECT_LE(grown, 1) << row;
            if (after[i].second != before[i].second) {
                EXPECT_LE(after[i].second, 6) << row;
            }
        }
    }
}

// Ink (set pixels) over the printable ASCII characters of a face.
long inkOf(const machine::Font& face) {
    long ink = 0;
    for (int c = 0x20; c < 0x7F; ++c) {
        const std::uint8_t* glyph = face.glyph(static_cast<std::uint8_t>(c));
        for (int y = 0; y < face.height; ++y) ink += __builtin_popcount(glyph[y]);
    }
    return ink;
}

TEST(BoldFont, CarriesAtLeastAThirdMoreInkThanTheRegularFaceAtEveryHeight) {
    for (int height : {8, 14, 16}) {
        const long regular = inkOf(machine::font(height));
        const long bold = inkOf(machine::boldFont(height));
        ASSERT_GT(regular, 0) << "height " << height << ": the regular font is missing";
        EXPECT_GE(static_cast<double>(bold) / static_cast<double>(regular), 1.3) << "height " << height;
    }
}

TEST(BoldFont, EveryHeightHasABoldFaceOfItsOwn) {
    for (int height : {8, 14, 16}) {
        const machine::Font& regular = machine::font(height);
        const machine::Font& bold = machine::boldFont(height);
        EXPECT_EQ(bold.height, regular.height);
        const std::string letters = "TMPUXAINDabcdefghijklmnopqrstuvwxyz";
        std::size_t differing = 0;
        for (char c : letters)
            differing += !std::equal(bold.glyph(c), bold.glyph(c) + height, regular.glyph(c));
        EXPECT_GT(differing, letters.size() / 2) << "height " << height;
    }
}

TEST(BoldFont, AccentedLettersKeepTheirAccents) {
    // An accented letter of code page 850 is, from the x-height down, the
    // plain letter in bold too, with its accent above.
    struct Case {
        std::uint8_t accented;
        char plain;
    };
    const Case cases[] = {{0x82, 'e'}, {0x81, 'u'}, {0x94, 'o'}, {0x83, 'a'}, {0xA4, 'n'}};
    for (int height : {14, 16}) {
        const machine::Font& bold = machine::boldFont(height);
        for (const auto& c : cases) {
            const std::uint8_t* a = bold.glyph(c.accented);
            const std::uint8_t* p = bold.glyph(static_cast<std::uint8_t>(c.plain));
            const int xHeight = height / 2 - 1;
            EXPECT_TRUE(std::equal(a + xHeight, a + height, p + xHeight)) << height << " " << c.plain;
            EXPECT_FALSE(std::equal(a, a + xHeight, p)) << height << " " << c.plain << ": no accent";
        }
    }
}

}  // namespace
