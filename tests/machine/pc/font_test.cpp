// The character generator's faces: the bold faces are real bold glyphs
// found through the font's Unicode table, and the emboldening that stands in
// for the 8-pixel face keeps the gaps between strokes.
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

TEST(Embolden, GrowsStrokesRightButNeverClosesAGapNorInksTheLastColumn) {
    struct Case {
        std::uint8_t row, bold;
    };
    const Case cases[] = {
        {0b11000110, 0b11100110},  // a 2-pixel gap narrows to 1; the last column stays clear
        {0b10100000, 0b10110000},  // a 1-pixel gap stays; the second stroke grows
        {0b01010100, 0b01010110},  // three strokes one pixel apart: only the last grows
        {0b11111110, 0b11111110},  // a bar reaching the last-but-one column
        {0b11111111, 0b11111111},  // a box-drawing line keeps its last column
        {0b00000001, 0b00000001}, {0b00000000, 0b00000000},
    };
    for (const auto& c : cases) EXPECT_EQ(machine::embolden(c.row), c.bold) << int{c.row};
    // Every row whatsoever: the same strokes, each as wide or wider, none new.
    for (int row = 0; row < 256; ++row) {
        const auto before = runsOf(static_cast<std::uint8_t>(row));
        const auto after = runsOf(machine::embolden(static_cast<std::uint8_t>(row)));
        ASSERT_EQ(before.size(), after.size()) << row;
        for (std::size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(after[i].first, before[i].first) << row;
            EXPECT_GE(after[i].second, before[i].second) << row;
            EXPECT_LE(after[i].second, before[i].second + 1) << row;
            if (after[i].second != before[i].second) {
                EXPECT_LE(after[i].second, 6) << row;
            }
        }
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

TEST(BoldFont, CodePageCharactersFindTheirGlyphsThroughTheUnicodeTable) {
    // An accented letter in code page 850 is the plain letter of the bold face
    // with an accent above: from the x-height down, the two glyphs agree.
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
            EXPECT_TRUE(std::equal(a + 4, a + height, p + 4)) << height << " " << c.plain;
            EXPECT_FALSE(std::equal(a, a + 4, p)) << height << " " << c.plain << ": no accent";
        }
    }
}

}  // namespace
