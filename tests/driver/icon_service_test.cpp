// Service 0x3C end to end: the icon in its 32 x 32 cell (scaled when the
// file has no 32 x 32 image), transparent where the icon is, and the label
// centred under it in a colour that reads on the background.
#include <gtest/gtest.h>

#include <algorithm>

#include "client/kvis_client.h"
#include "driver/picture_fixture.h"
#include "machine/machine.h"

namespace {

using namespace pictures_test;
using kvis::kvDrawIcon;

class IconService : public PictureTest {};

// A square whose pixel (x, y) has colour `pick(x, y)`.
template <class Pick>
IconImage pattern(int size, Pick pick) {
    IconImage image{size, {}};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) image.argb.push_back(pick(x, y));
    return image;
}

// The bounds and number of changed pixels.
struct Ink {
    int x1 = 1 << 20, y1 = 1 << 20, x2 = -1, y2 = -1, count = 0;
};

TEST_F(IconService, AThirtyTwoPixelIconIsDrawnAsItIsWithItsTransparency) {
    // Left half red, right half transparent, a half-transparent white row.
    writeFile("icons/half.ico", ico32({pattern(32, [](int x, int y) -> std::uint32_t {
                  if (y == 31) return 0x80FFFFFF;
                  return x < 16 ? 0xFFAA0000 : 0x00FFFFFF;
              })}));
    start(7, 3);
    const std::vector<std::uint32_t> before = screen();
    ASSERT_EQ(kvDrawIcon(30, 30, "icons\\HALF.ICO", ""), 0);
    for (int y = 0; y < height(); ++y) {
        for (int x = 0; x < width(); ++x) {
            std::uint32_t expected = before[static_cast<std::size_t>(y * width() + x)];
            if (x >= 30 && x < 46 && y >= 30 && y < 61) expected = 0xAA0000;
            if (x >= 30 && x < 62 && y == 61) expected = 0x80D5D5;  // white at 128/255 over 0x00AAAA
            if (value(x, y) != expected) {
                ADD_FAILURE() << "pixel " << x << ", " << y << std::hex << ": 0x" << value(x, y) << " not 0x"
                              << expected;
                return;
            }
        }
    }
}

TEST_F(IconService, ASixteenPixelIconIsDoubledToTheCell) {
    const auto colourAt = [](int x, int y) -> std::uint32_t {
        return 0xFF000000u | static_cast<std::uint32_t>(x * 16) << 16 | static_cast<std::uint32_t>(y * 16);
    };
    writeFile("icons/small.ico", ico32({pattern(16, colourAt)}));
    start(7, 3);
    ASSERT_EQ(kvDrawIcon(30, 30, "icons\\SMALL.ICO", ""), 0);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(value(30 + x, 30 + y), colourAt(x / 2, y / 2) & 0xFFFFFF)
                << "cell pixel " << x << ", " << y;
    EXPECT_EQ(value(62, 30), valueOfColour(3));
    EXPECT_EQ(value(30, 62), valueOfColour(3));
}

struct ShrinkCase {
    std::int16_t mode;
    std::vector<std::uint32_t> shades;  // what black and white pixels averaged may show as
};

TEST_F(IconService, ALargerIconIsAveragedDownToTheCell) {
    // A one-pixel black and white checkerboard of 64 x 64: every 2 x 2 block
    // averages to mid grey: that grey, or in 16 colours a dither of the
    // palette's two greys that averages to it.
    writeFile("icons/big.ico", ico32({pattern(64, [](int x, int y) -> std::uint32_t {
                  return (x + y) % 2 ? 0xFFFFFFFF : 0xFF000000;
              })}));
    for (const ShrinkCase& c :
         std::vector<ShrinkCase>{{7, {0x808080}}, {12, {0x848284}}, {0, {0x555555, 0xAAAAAA}}}) {
        start(c.mode, 3);
        ASSERT_EQ(kvDrawIcon(30, 30, "icons\\BIG.ICO", ""), 0);
        int sum = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const std::uint32_t shown = rgb(30 + x, 30 + y);
                ASSERT_NE(std::find(c.shades.begin(), c.shades.end(), shown), c.shades.end())
                    << "mode " << c.mode << ", cell pixel " << x << ", " << y << std::hex << ": 0x" << shown;
                sum += static_cast<int>(shown & 0xFF);
            }
        EXPECT_NEAR(sum / (32 * 32), 0x80, 4) << "mode " << c.mode;
        EXPECT_EQ(value(62, 62), valueOfColour(3)) << "mode " << c.mode;
    }
}

TEST_F(IconService, OfSeveralImagesTheThirtyTwoPixelOneIsDrawn) {
    writeFile("icons/three.ico", ico32({{16, solid(16, 16, 0xFF0000AA)},
                                        {48, solid(48, 48, 0xFF00AA00)},
                                        {32, solid(32, 32, 0xFFAA0000)}}));
    start(0, 3);
    ASSERT_EQ(kvDrawIcon(100, 50, "icons\\THREE.ICO", ""), 0);
    EXPECT_EQ(rgb(100, 50), 0xAA0000u);
    EXPECT_EQ(rgb(131, 81), 0xAA0000u);
    EXPECT_EQ(value(132, 81), valueOfColour(3));
}

// Where `after` differs from `before` at or below row `fromY`; `colour` gets
// one of the changed pixels' values.
Ink inkOf(const std::vector<std::uint32_t>& before, const std::vector<std::uint32_t>& after, int width,
          int fromY, std::uint32_t* colour) {
    Ink ink;
    for (std::size_t i = 0; i < after.size(); ++i) {
        const int x = static_cast<int>(i % static_cast<std::size_t>(width));
        const int y = static_cast<int>(i / static_cast<std::size_t>(width));
        if (y < fromY || after[i] == before[i]) continue;
        ink.x1 = std::min(ink.x1, x);
        ink.y1 = std::min(ink.y1, y);
        ink.x2 = std::max(ink.x2, x);
        ink.y2 = std::max(ink.y2, y);
        ++ink.count;
        *colour = after[i];
    }
    return ink;
}

struct LabelCase {
    std::int16_t mode;
    std::int16_t background;
    int ink;  // colour number of the label
};

TEST_F(IconService, TheLabelIsCentredUnderTheIconInAColourThatReads) {
    writeFile("icons/arrow.ico", ico32({{32, solid(32, 32, 0xFF0000AA)}}));
    const std::vector<LabelCase> cases{{0, 3, 0}, {0, 0, 15}, {0, 1, 15}, {0, 15, 0},
                                       {2, 3, 0}, {12, 3, 0}, {7, 3, 0},  {7, 0, 15}};
    for (const LabelCase& c : cases) {
        start(c.mode, c.background);
        const std::vector<std::uint32_t> before = screen();
        ASSERT_EQ(kvDrawIcon(30, 30, "icons\\ARROW.ICO", "ARROW"), 0);
        std::uint32_t colour = 0;
        // Below the icon's cell: only the label. "ARROW" is 40 pixels wide,
        // centred on the cell's middle (x 46), 4 pixels under the cell.
        const Ink ink = inkOf(before, screen(), width(), 62, &colour);
        ASSERT_GT(ink.count, 40) << "mode " << c.mode << " on " << c.background;
        EXPECT_GE(ink.x1, 26) << "mode " << c.mode << " on " << c.background;
        EXPECT_LE(ink.x2, 65) << "mode " << c.mode << " on " << c.background;
        EXPECT_GE(ink.y1, 66) << "mode " << c.mode << " on " << c.background;
        EXPECT_LE(ink.y2, 81) << "mode " << c.mode << " on " << c.background;
        // The glyphs' left and right ends leave the same margin.
        EXPECT_LE(std::abs((ink.x1 - 26) - (65 - ink.x2)), 2) << "mode " << c.mode << " on " << c.background;
        EXPECT_EQ(colour, valueOfColour(c.ink)) << "mode " << c.mode << " on " << c.background;
    }
}

TEST_F(IconService, ALabelWiderThanTheScreenRoomIsCutAtTheEdge) {
    writeFile("icons/a.ico", ico32({{32, solid(32, 32, 0xFF0000AA)}}));
    start(0, 3);
    const std::vector<std::uint32_t> before = screen();
    // 24 characters, 192 pixels, centred on x = 6: from x = -90 to 101.
    ASSERT_EQ(kvDrawIcon(-10, 440, "icons\\A.ICO", "HHHHHHHHHHHHHHHHHHHHHHHH"), 0);
    std::uint32_t colour = 0;
    const Ink ink = inkOf(before, screen(), width(), 472, &colour);
    EXPECT_GT(ink.count, 0);
    EXPECT_LE(ink.x1, 5) << "the label runs on to the screen's left edge";
    EXPECT_GE(ink.x2, 94);
    EXPECT_LE(ink.x2, 101);
    EXPECT_EQ(rgb(0, 440), 0x0000AAu) << "the icon's right part shows";
}

TEST_F(IconService, ABrokenIconDrawsNeitherIconNorLabel) {
    ByteVector truncated = ico32({{32, solid(32, 32, 0xFF0000AA)}});
    truncated.resize(truncated.size() - 200);
    ByteVector noImages = ico32({});
    writeFile("icons/trunc.ico", truncated);
    writeFile("icons/none.ico", noImages);
    writeFile("icons/notes.ico", {'n', 'o', 't', 'e', 's'});
    struct Case {
        const char* name;
        std::uint16_t answer;
        const char* line;
    };
    const std::vector<Case> cases{
        // The only image's pixels now reach past the end of the file.
        {"icons\\TRUNC.ICO", 3, "kvis: icons\\TRUNC.ICO: truncated pixel data\n"},
        {"icons\\NONE.ICO", 3, "kvis: icons\\NONE.ICO: icon holds no images\n"},
        {"icons\\NOTES.ICO", 3, "kvis: icons\\NOTES.ICO: not a bitmap, icon or PNG file\n"},
        {"icons\\GONE.ICO", 2, "kvis: icons\\GONE.ICO: no such file\n"},
    };
    start(0, 3);
    const std::vector<std::uint32_t> before = screen();
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(kvDrawIcon(30, 30, c.name, "LABEL"), c.answer) << c.name;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line) << c.name;
        EXPECT_EQ(differences(screen(), before, width()), std::vector<std::string>{}) << c.name;
    }
}

}  // namespace
