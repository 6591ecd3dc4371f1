// Text on the graphics screen (0x29): colours, background, the capitals
// reference, clipping and the width answered.
#include <gtest/gtest.h>

#include <set>

#include "driver/controls/controls_fixture.h"

namespace {

using controls_test::bootWithScript;
using controls_test::colourAt;

// The colour numbers inked within a rectangle other than `ground`.
std::set<int> inks(int x1, int y1, int x2, int y2, int ground) {
    std::set<int> found;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            if (colourAt(x, y) != ground) found.insert(colourAt(x, y));
    return found;
}

TEST(Text, AnswersTheWidthInPixelsAndClipsAtTheScreenEdge) {
    bootWithScript("");
    EXPECT_EQ(kvis::kvText(10, 10, 0, 11, 0, 16, 0, 1, 1, "Selected file:"), 14 * 8);
    EXPECT_EQ(kvis::kvText(630, 470, 0, 11, 0, 16, 0, 1, 1, "cut off"), 7 * 8);
    EXPECT_EQ(kvis::kvText(-20, -5, 0, 11, 0, 16, 0, 1, 1, "cut off"), 7 * 8);
    EXPECT_EQ(kvis::kvText(10, 10, 0, 11, 0, 16, 2, 1, 1, "abc"),
              3 * 10);  // DH high nibble: 2 more a character
    EXPECT_EQ(kvis::kvText(10, 10, 0, 11, 0, 16, 0, 1, 1, ""), 0);
}

TEST(Text, LowByteZeroIsBlackAndTwelveIsBoldRedOnWhite) {
    bootWithScript("");
    kvis::kvBox(0, 0, 639, 479, 15, -1, 1, 0);
    kvis::kvText(10, 10, 0, 11, 1, 14, 0, 1, 0, "Length");
    EXPECT_EQ(inks(10, 10, 10 + 48, 10 + 13, 15), std::set<int>{0});
    kvis::kvText(10, 40, 12, 11, 1, 14, 0, 1, 0, "Klick");
    EXPECT_EQ(inks(10, 40, 10 + 40, 40 + 13, 15), std::set<int>{4});
}

TEST(Text, CapitalsAtYSitInsideTheProgramsElevenPixelEraseBox) {
    // filepick draws at y 90 and erases (124, 90)-(390, 100) before drawing again.
    bootWithScript("");
    kvis::kvBox(0, 0, 639, 479, 15, -1, 1, 0);
    kvis::kvText(124, 90, 12, 11, 0, 16, 0, 1, 1, "C:[GAMES]");
    kvis::kvBox(124, 90, 390, 100, 15, -1, 1, 0);
    EXPECT_TRUE(inks(100, 80, 400, 110, 15).empty());
}

TEST(Text, WithAlBitZeroClearTheHighByteFillsTheCells) {
    bootWithScript("");
    kvis::kvText(10, 10, 0, 14, 0, 16, 0, 0, 0, "I");
    EXPECT_EQ(colourAt(10, 10), 14);
    EXPECT_EQ(colourAt(17, 25), 14);
    EXPECT_EQ(colourAt(18, 10), 3);
}

}  // namespace
