// Service 0x3E end to end: a plain colour, or a bitmap scaled to the whole
// screen (or centred at its own size with sub-function 0); a file that
// cannot be drawn leaves the plain colour; controls stand on the background
// and give it back when they go.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

#include "client/kvis_client.h"
#include "driver/picture_fixture.h"
#include "driver/pictures/bmp_decoder.h"
#include "machine/machine.h"

namespace {

using namespace pictures_test;
using kvis::kvBackground;

// Checks the background service by filling a screen, reading it back and comparing it with pixels
// worked out in the test. Each test writes its picture files, starts a mode, calls kvBackground
// with a DOS-style name and then reads the screen, so `start` has to come before anything that
// asks for the screen's size or a colour's value. Two kinds of reading are used: `value` and
// `screen` give raw pixel values, which depend on the mode, while `rgb` gives the colour shown.
class BackgroundService : public PictureTest {
protected:
    // Reads the picture from the source tree, not from the test's drive, so a test must still pass
    // the bytes to writeFile before the service can find them. A file that cannot be opened gives
    // an empty vector, not an error.
    ByteVector sampleFlower() {
        std::ifstream in(std::string(KVIS_SOURCE_DIR) + "/data/images/flower16.bmp", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Pixels that are not `expected`, as texts (at most a few).
    std::vector<std::string> notAll(std::uint32_t expected) {
        // Sized from the current screen, so the mode must be set first. `expected` is a raw pixel
        // value such as valueOfColour returns, not an RGB colour.
        std::vector<std::uint32_t> wanted(screen().size(), expected);
        return differences(screen(), wanted, width());
    }
};

TEST_F(BackgroundService, AnEmptyNameFillsTheScreenWithTheColour) {
    for (const ModeCase& mode : everyColourFamily()) {
        for (std::int16_t colour : std::vector<std::int16_t>{3, 0, 15, 9}) {
            // The screen starts in another colour than the one asked for: black is drawn over
            // colour 5, the others over black. Without this a call that drew nothing would pass
            // for colour 0.
            start(mode.code, colour == 0 ? 5 : 0);
            testing::internal::CaptureStderr();
            EXPECT_EQ(kvBackground(colour, -1, 1, ""), 0) << mode.name;
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << mode.name;
            EXPECT_EQ(notAll(valueOfColour(colour)), std::vector<std::string>{})
                << mode.name << ", colour " << colour;
        }
    }
}

// Four palette colours in a 2 x 2 picture become the four quarters of the
// screen when pixels are repeated.
TEST_F(BackgroundService, APictureIsScaledToTheWholeScreen) {
    // Order is top left, top right, bottom left, bottom right.
    const std::vector<std::uint32_t> quarters{0xAA0000, 0x00AA00, 0x0000AA, 0xFFFF55};
    writeFile("images/four.bmp", bmp24(2, 2, quarters));
    for (std::int16_t mode :
         std::vector<std::int16_t>{0, 3, 4}) {  // 640 x 480 x 16, 800 x 600 x 256, 1024 x 768 x 256
        start(mode, 0);
        ASSERT_EQ(kvBackground(3, -1, 1, "images\\FOUR.BMP"), 0) << "mode " << mode;
        const int w = width(), h = height();
        std::vector<std::uint32_t> expected(screen().size());
        // The index adds 2 for the lower half and 1 for the right half. At 640 x 480, pixel (320,
        // 239) is right and upper, 0 + 1, so it must show 0x00AA00; (319, 240) is 2 + 0, so
        // 0x0000AA.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                expected[static_cast<std::size_t>(y * w + x)] =
                    nearest(quarters[static_cast<std::size_t>((y < h / 2 ? 0 : 2) + (x < w / 2 ? 0 : 1))]);
        EXPECT_EQ(differences(screen(), expected, w), std::vector<std::string>{}) << "mode " << mode;
    }
}

TEST_F(BackgroundService, OnATrueColourScreenThePictureIsEnlargedSmoothly) {
    writeFile("images/ramp.bmp", bmp24(2, 1, {0x000000, 0xFFFFFF}));
    start(8);  // 800 x 600 x 16M
    ASSERT_EQ(kvBackground(3, -1, 1, "images\\RAMP.BMP"), 0);
    EXPECT_EQ(value(0, 0), 0x000000u);
    EXPECT_EQ(value(799, 599), 0xFFFFFFu);
    std::uint32_t previous = 0;
    for (int x = 0; x < 800; ++x) {
        const std::uint32_t v = value(x, 300);
        ASSERT_EQ(v, value(x, 0)) << "every row alike, x " << x;
        // Compares the blue byte with the red one; with black and white as the ends, a difference
        // means the channels were scaled unequally.
        ASSERT_EQ(v & 0xFF, (v >> 16) & 0xFF) << "grey, x " << x;
        // Equal neighbours are allowed, since 800 columns share at most 256 grey levels.
        ASSERT_GE(v & 0xFF, previous) << "brightening to the right, x " << x;
        previous = v & 0xFF;
    }
    // Column 400 is halfway between 0 and 255; the tolerance of 2 leaves room for rounding.
    EXPECT_NEAR(static_cast<double>(value(400, 0) & 0xFF), 128.0, 2.0) << "mid grey in the middle";
}

TEST_F(BackgroundService, TheSampleFlowerFillsEveryScreenWithItsOwnColours) {
    const ByteVector bytes = sampleFlower();
    auto decoded = driver::images::decodeBmp(bytes);
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    const auto& flower = decoded.value();
    std::set<std::uint32_t> own;
    // The alpha byte is masked off because `rgb` is compared without one.
    for (std::uint32_t p : flower.argb) own.insert(p & 0xFFFFFF);
    writeFile("images/flower16.bmp", bytes);

    // At its own size in the 16-colour mode: exactly the picture.
    start(0);
    ASSERT_EQ(kvBackground(3, -1, 1, "images\\flower16.bmp"), 0);
    // Mismatches are counted so that a wrong picture gives one failure, not up to 307,200.
    int wrong = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) wrong += rgb(x, y) != (flower.at(x, y) & 0xFFFFFF);
    EXPECT_EQ(wrong, 0);

    // Enlarged on an 800 x 600 palette screen: no colour the picture lacks.
    start(3);
    ASSERT_EQ(kvBackground(3, -1, 1, "images\\flower16.bmp"), 0);
    std::set<std::uint32_t> shown;
    for (int y = 0; y < height(); ++y)
        for (int x = 0; x < width(); ++x) shown.insert(rgb(x, y));
    // Blending neighbouring pixels would bring in colours outside `own`, so this holds only if
    // enlarging repeats pixels.
    for (std::uint32_t c : shown) EXPECT_TRUE(own.count(c)) << std::hex << "0x" << c;
    // 800/640 and 600/480 are both 1.25, so picture pixel (320, 200) lands on (400, 250).
    EXPECT_EQ(rgb(400, 250), flower.at(320, 200) & 0xFFFFFF) << "the flower's centre, where it belongs";
}

TEST_F(BackgroundService, SubFunctionZeroCentresThePictureOnTheColour) {
    writeFile("images/four.bmp", bmp24(2, 2, {0xAA0000, 0x00AA00, 0x0000AA, 0xFFFF55}));
    start(0);
    ASSERT_EQ(kvBackground(1, -1, 0, "images\\FOUR.BMP"), 0);
    std::vector<std::uint32_t> expected(screen().size(), valueOfColour(1));
    // Centring puts the corner at (640 - 2) / 2 = 319 and (480 - 2) / 2 = 239. The numbers are
    // palette entries, which are the raw pixel values in this mode.
    expected[239 * 640 + 319] = 4;
    expected[239 * 640 + 320] = 2;
    expected[240 * 640 + 319] = 1;
    expected[240 * 640 + 320] = 14;
    EXPECT_EQ(differences(screen(), expected, 640), std::vector<std::string>{});
}

TEST_F(BackgroundService, AFileThatCannotBeDrawnLeavesThePlainColourAndOneLine) {
    ByteVector truncated = bmp24(8, 8, solid(8, 8, 0xFF0000));
    // Eight rows of 24 bytes need 192 bytes of pixels; 60 bytes in total cannot hold them.
    truncated.resize(60);
    writeFile("images/trunc.bmp", truncated);
    struct Case {
        const char* name;
        std::uint16_t answer;
        const char* line;
    };
    for (const Case& c :
         std::vector<Case>{{"images\\TRUNC.BMP", 3, "kvis: images\\TRUNC.BMP: truncated pixel data\n"},
                           {"images\\NONE.BMP", 2, "kvis: images\\NONE.BMP: no such file\n"}}) {
        for (const ModeCase& mode : everyColourFamily()) {
            // Colour 12 first, so that the fill with colour 3 is seen to happen although the
            // picture fails.
            start(mode.code, 12);
            testing::internal::CaptureStderr();
            EXPECT_EQ(kvBackground(3, -1, 1, c.name), c.answer) << c.name << ", " << mode.name;
            EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line) << c.name << ", " << mode.name;
            EXPECT_EQ(notAll(valueOfColour(3)), std::vector<std::string>{}) << c.name << ", " << mode.name;
        }
    }
}

TEST_F(BackgroundService, ARemovedControlGivesTheBackgroundBack) {
    writeFile("images/flower16.bmp", sampleFlower());
    start(13);  // 800 x 600 x 64k
    ASSERT_EQ(kvBackground(3, -1, 1, "images\\flower16.bmp"), 0);
    const std::vector<std::uint32_t> background = screen();
    const std::int16_t button = kvis::kvButton(300, 200, 0, 0, 0, "OK");
    ASSERT_NE(button, 0);
    // Proves that the button changed the screen; otherwise the last comparison would also pass if
    // no button had been drawn.
    ASSERT_FALSE(differences(screen(), background, width()).empty()) << "the button shows";
    kvis::kvRemoveControl(button);
    EXPECT_EQ(differences(screen(), background, width()), std::vector<std::string>{});
}

}  // namespace
