// Text on the graphics screen (0x29): colours, background, the capitals
// reference, clipping and the width answered.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "driver/controls/controls_fixture.h"
#include "driver/controls/window.h"
#include "machine/machine.h"
#include "machine/pc/font.h"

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

namespace {

// Bold (colours 8 to 15) draws the bold face at every height the service
// offers, with the pixels of the face's glyphs and nothing else.
TEST(Text, BoldColoursDrawTheBoldFaceAtEveryHeight) {
    const std::string path = "TMP\\UX\\MAIN\\DATA";
    for (int height : {8, 14, 16}) {
        bootWithScript("");
        kvis::kvBox(0, 0, 639, 479, 15, -1, 1, 0);
        kvis::kvText(20, 20, 12, 0, 0, static_cast<std::int16_t>(height), 0, 1, 0, path.c_str());
        const machine::Font& bold = machine::boldFont(height);
        for (std::size_t i = 0; i < path.size(); ++i) {
            const std::uint8_t* glyph = bold.glyph(static_cast<std::uint8_t>(path[i]));
            for (int row = 0; row < height; ++row)
                for (int bit = 0; bit < 8; ++bit) {
                    const int x = 20 + static_cast<int>(i) * 8 + bit, y = 20 + row;
                    const bool ink = (glyph[row] & (0x80 >> bit)) != 0;
                    ASSERT_EQ(colourAt(x, y), ink ? 4 : 15)
                        << height << " '" << path[i] << "' " << x << "," << y;
                }
        }
    }
}

TEST(Text, ATextStartingInAWindowStaysInsideIt) {
    struct Case {
        int x, y;
        bool transparent;
    };
    // Starting inside the window: cut at its inside's edges, background
    // included. Starting outside any window: drawn up to the screen edge.
    const driver::Rect inside = driver::Window(100, 50, 400, 455, "Select file").inside();
    for (const Case c : {Case{145, 90, true}, Case{145, 90, false}, Case{20, 470, true}}) {
        bootWithScript("");
        kvis::kvWindow(100, 50, 400, 455, "Select file");
        const std::string text(80, 'W');
        kvis::kvText(static_cast<std::int16_t>(c.x), static_cast<std::int16_t>(c.y), 12, 2, 0, 16, 0,
                     c.transparent ? 1 : 0, 1, text.c_str());
        int inkedBeyond = 0, inkedWithin = 0, inkedNearScreenEdge = 0;
        for (int y = std::max(0, c.y - 4); y < std::min(480, c.y + 16); ++y)
            for (int x = c.x; x < 640; ++x) {
                const int colour = colourAt(x, y);
                const bool ours = colour == 4 || colour == 2;
                (inside.contains(x, y) ? inkedWithin : inkedBeyond) += ours;
                inkedNearScreenEdge += ours && x >= 630;
            }
        if (inside.contains(c.x, c.y)) {
            EXPECT_GT(inkedWithin, 0);
            EXPECT_EQ(inkedBeyond, 0) << c.x << "," << c.y;
        } else {
            EXPECT_GT(inkedNearScreenEdge, 0) << c.x << "," << c.y;
        }
    }
}

// filepick's path line: drawn at (145, 90) in its dialog, erased with the
// box (124, 90)-(390, 100) before a shorter path is drawn.
struct PathLine {
    const char* text;
    std::int16_t colour;
};
const PathLine kLongPathLines[] = {
    {"PROJECTS\\KVISDEMO\\SOURCES\\LIBRARY\\GRAPHICS\\PALETTES", 12},
    {"PROJECTS\\KVISDEMO\\SOURCES\\LIBRARY\\GRAPHICS\\PALETTES", 4},
    {"HHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHH", 12},
    {"MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM", 4},
};

void drawInDialog(const PathLine& line) {
    bootWithScript("");
    kvis::kvWindow(100, 50, 400, 455, "Select file");
    kvis::kvText(145, 90, line.colour, 11, 0, 16, 0, 1, 1, line.text);
}

TEST(Text, ALongLineInAWindowLeavesNothingBesideTheBoxThatErasesIt) {
    for (const PathLine& line : kLongPathLines) {
        drawInDialog(line);
        kvis::kvBox(124, 90, 390, 100, 15, -1, 1, 0);
        EXPECT_TRUE(inks(104, 80, 396, 100, 15).empty()) << line.text << " colour " << line.colour;
    }
}

TEST(Text, ALongLineInAWindowEndsAtAWholeCharacter) {
    // Every character cell that shows any ink shows the character whole: the
    // same pixels as the text drawn on the open screen, where nothing cuts it.
    const int kInsideRight = driver::Window(100, 50, 400, 455, "Select file").inside().x2;
    const auto index = [&](int x, int y) {
        return static_cast<std::size_t>((y - 90) * (kInsideRight - 145 + 1) + (x - 145));
    };
    for (const PathLine& line : kLongPathLines) {
        drawInDialog(line);
        std::vector<int> inDialog;  // up to the inside's right edge
        for (int y = 90; y < 106; ++y)
            for (int x = 145; x <= kInsideRight; ++x) inDialog.push_back(colourAt(x, y));
        bootWithScript("");
        kvis::kvBox(0, 0, 639, 479, 15, -1, 1, 0);
        kvis::kvText(145, 90, line.colour, 11, 0, 16, 0, 1, 1, line.text);
        int lastInkedCell = -1;
        for (int y = 90; y < 106; ++y)
            for (int x = 145; x <= kInsideRight; ++x)
                if (inDialog[index(x, y)] != 15) lastInkedCell = std::max(lastInkedCell, (x - 145) / 8);
        ASSERT_GE(lastInkedCell, 0) << line.text;
        for (int y = 90; y < 106; ++y)
            for (int x = 145; x < 145 + 8 * (lastInkedCell + 1); ++x)
                ASSERT_EQ(inDialog[index(x, y)], colourAt(x, y))
                    << line.text << " colour " << line.colour << " at " << x << "," << y;
    }
}

}  // namespace
