// Service 0x3D end to end: a bitmap file drawn at its own size, with the
// mode's colours, clipped at every edge of the screen, blended where it is
// partly transparent; broken files draw nothing and say why on one line.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "client/kvis_client.h"
#include "driver/picture_fixture.h"
#include "driver/pictures/bmp_decoder.h"
#include "machine/machine.h"

namespace {

using namespace pictures_test;
using kvis::kvDrawBitmap;

// Checks the bitmap service by drawing small generated pictures, and one sample file, and
// comparing the screen with pixels computed in the test. Each test writes its files and starts a
// mode, whose second argument is the colour the screen begins with, then calls kvDrawBitmap and
// reads pixels back. The answer tells the outcomes apart: 0 for success, even with nothing
// visible, 1 without a graphics screen, 2 when the name leads to no readable file and 3 when the
// contents are refused. Failures of the last two kinds also write a line to stderr, which the
// tests capture.
class BitmapService : public PictureTest {};

// Counts newline characters, so text after the last newline is not counted as a line.
int lineCount(const std::string& text) {
    int lines = 0;
    for (char c : text) lines += c == '\n';
    return lines;
}

struct ColourCase {
    std::int16_t mode;
    std::uint32_t picture;  // colour in the file
    std::uint32_t shown;    // colour the screen shows
};

TEST_F(BitmapService, EachColourBecomesTheModesColour) {
    // In mode 12, 0x123456 keeps red 2 of 5 bits, green 13 of 6 bits and blue 10 of 5 bits;
    // repeating the top bits gives 0x10, 0x34 and 0x52, hence 0x103452. In mode 0 the same colour
    // turns into grey 0x555555, which is closer to it than black or 0x0000AA.
    const std::vector<ColourCase> cases{
        // Palette colours stay themselves; others take the nearest.
        {0, 0xAA0000, 0xAA0000},
        {0, 0x55FF55, 0x55FF55},
        {0, 0x123456, 0x555555},
        {0, 0xF0F0F0, 0xFFFFFF},
        {0, 0x0000C0, 0x0000AA},
        {2, 0xAA0000, 0xAA0000},
        {2, 0x55FF55, 0x55FF55},
        {2, 0xFFFFFF, 0xFFFFFF},
        // 5-6-5 bits, the top bits repeated below.
        {12, 0xAA0000, 0xAD0000},
        {12, 0x123456, 0x103452},
        {12, 0x55FF55, 0x52FF52},
        {7, 0x123456, 0x123456},
        {7, 0xAA0000, 0xAA0000},
        {7, 0x010203, 0x010203},
    };
    for (const ColourCase& c : cases) {
        // The same file name gets new contents for every case, so a picture remembered from the
        // case before would show the wrong colour.
        writeFile("images/one.bmp", bmp24(1, 1, {c.picture}));
        start(c.mode, 1);
        EXPECT_EQ(kvDrawBitmap(3, 4, "images\\ONE.BMP"), 0);
        EXPECT_EQ(rgb(3, 4), c.shown) << "mode " << c.mode << std::hex << ", colour 0x" << c.picture;
        // The pixels to the left and below must keep the starting colour: a 1 x 1 picture may
        // touch one pixel only.
        EXPECT_EQ(value(2, 4), valueOfColour(1)) << "mode " << c.mode;
        EXPECT_EQ(value(3, 5), valueOfColour(1)) << "mode " << c.mode;
    }
}

TEST_F(BitmapService, EveryColourOfTheLargePaletteIsKeptExactly) {
    start(2);
    // Read after `start`, because the palette belongs to the mode just set.
    const auto& palette = kvis::kvMachine().video().palette();
    std::vector<std::uint32_t> colours(palette.begin(), palette.begin() + 248);  // 248..255 are black again
    writeFile("images/all.bmp", bmp24(248, 1, colours));
    ASSERT_EQ(kvDrawBitmap(0, 0, "images\\ALL.BMP"), 0);
    // Compares colours, not entry numbers, so a colour held twice in the palette may be drawn with
    // either entry.
    for (int i = 0; i < 248; ++i) EXPECT_EQ(rgb(i, 0), colours[static_cast<std::size_t>(i)]) << "entry " << i;
}

TEST_F(BitmapService, OtherColoursInThe256ColourModeTakeTheNearestEntry) {
    start(2);
    const std::uint32_t colour = 0x3B6E21;
    writeFile("images/odd.bmp", bmp24(1, 1, {colour}));
    ASSERT_EQ(kvDrawBitmap(0, 0, "images\\ODD.BMP"), 0);
    // Here the entry number itself is compared, so the service has to choose the same entry as the
    // fixture's `nearest`.
    EXPECT_EQ(value(0, 0), nearest(colour));
}

// Plain int, since positions such as w - 2 are computed as int and would not fit a braced int16_t
// without a cast. The values must still lie within int16_t, as they are cast for the call.
struct ClipCase {
    int x, y;
};

// A 3 x 2 picture of six distinct colours, at positions that put part of it
// (or all of it) off each edge: exactly its visible pixels change.
TEST_F(BitmapService, ClipsAtEveryEdgeAndLeavesTheRestAlone) {
    const std::vector<std::uint32_t> colours{0xAA0000, 0x00AA00, 0x0000AA, 0xFFFF55, 0x55FFFF, 0xFF55FF};
    writeFile("images/six.bmp", bmp24(3, 2, colours));
    for (const ModeCase& mode : everyColourFamily()) {
        start(mode.code, 8);
        const int w = width(), h = height();
        // At (w - 2, h - 1) the first two pixels of the top row stay visible; at (-2, -1) just the
        // last pixel does, at (0, 0). The positions w, h, -3 and -2 are the first ones wholly
        // outside. At 32767 the position plus the picture's size no longer fits 16 bits.
        const std::vector<ClipCase> cases{{0, 0},      {w - 2, h - 1},   {-2, -1},       {w - 3, -1},
                                          {-1, h - 2}, {w, 0},           {0, h},         {-3, 0},
                                          {0, -2},     {-32768, -32768}, {32767, 32767}, {10, 20}};
        for (const ClipCase& c : cases) {
            // Wipes out the previous case's pixels, so that the expected screen starts plain
            // again.
            kvis::kvBox(0, 0, static_cast<std::int16_t>(w), static_cast<std::int16_t>(h), 8, -1, 1, 0);
            std::vector<std::uint32_t> expected = screen();
            for (int py = 0; py < 2; ++py) {
                for (int px = 0; px < 3; ++px) {
                    const long sx = c.x + px, sy = c.y + py;
                    // Leaves the expected pixel in the background colour where the picture falls
                    // outside; without it the index below would run out of range or into a
                    // neighbouring row.
                    if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
                    expected[static_cast<std::size_t>(sy * w + sx)] =
                        nearest(colours[static_cast<std::size_t>(py * 3 + px)]);
                }
            }
            // A picture wholly off the screen is still a success and answers 0.
            EXPECT_EQ(kvDrawBitmap(static_cast<std::int16_t>(c.x), static_cast<std::int16_t>(c.y),
                                   "images\\SIX.BMP"),
                      0);
            EXPECT_EQ(differences(screen(), expected, w), std::vector<std::string>{})
                << mode.name << ", at " << c.x << ", " << c.y;
        }
    }
}

// Alpha 0x80 is 128 of 255, so white keeps 127 parts: red and green become 0x7F and blue stays
// 0xFF. Mode 7 shows 0x7F7FFF as it is, mode 12 cuts it to 5-6-5 bits, 0x7B7DFF, and mode 0 takes
// the palette's 0x5555FF.
struct AlphaCase {
    std::int16_t mode;
    std::uint32_t half;  // blue at alpha 0x80 over white
};

TEST_F(BitmapService, BlendsPartialAlphaAndSkipsTransparentPixels) {
    // Transparent red, opaque blue, half blue, over white.
    writeFile("images/glass.bmp", bmp32(3, 1, {0x00FF0000, 0xFF0000FF, 0x800000FF}));
    const std::vector<AlphaCase> cases{{7, 0x7F7FFF}, {12, 0x7B7DFF}, {0, 0x5555FF}};
    for (const AlphaCase& c : cases) {
        // Colour 15 is the white that the half-transparent pixel is mixed with.
        start(c.mode, 15);
        ASSERT_EQ(kvDrawBitmap(5, 5, "images\\GLASS.BMP"), 0);
        // The skipped pixel is red in the file, so ignoring its alpha would show here.
        EXPECT_EQ(rgb(5, 5), 0xFFFFFFu) << "mode " << c.mode;
        // Pure blue is not a colour of the 16-colour mode, so the expected colour goes through
        // `nearest` and back to RGB.
        EXPECT_EQ(rgb(6, 5), kvis::kvMachine().video().rgbOf(nearest(0x0000FF))) << "mode " << c.mode;
        EXPECT_EQ(rgb(7, 5), c.half) << "mode " << c.mode;
    }
}

TEST_F(BitmapService, TheSampleFlowerKeepsItsOwnColoursInTheSixteenColourMode) {
    std::ifstream in(std::string(KVIS_SOURCE_DIR) + "/data/images/flower16.bmp", std::ios::binary);
    const ByteVector bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The expected pixels come from the driver's own decoder, so this test is about drawing them,
    // not about decoding.
    auto decoded = driver::images::decodeBmp(bytes);
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    writeFile("images/flower16.bmp", bytes);
    start(0);
    ASSERT_EQ(kvDrawBitmap(0, 0, "images\\flower16.bmp"), 0);
    const auto& picture = decoded.value();
    // Every wrong pixel is counted, but only the first three are reported one by one.
    int wrong = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (rgb(x, y) != (picture.at(x, y) & 0xFFFFFF) && ++wrong <= 3)
                ADD_FAILURE() << "pixel " << x << ", " << y << std::hex << ": 0x" << rgb(x, y)
                              << " instead of 0x" << (picture.at(x, y) & 0xFFFFFF);
    EXPECT_EQ(wrong, 0);
}

// Answer 2 goes with names that lead to no file, 3 with files whose contents are refused.
struct BrokenCase {
    const char* what;
    const char* name;      // as the program names it
    std::uint16_t answer;  // BX
    const char* reason;    // what the line says after the name
};

TEST_F(BitmapService, ABrokenOrMissingFileDrawsNothingAndSaysWhyOnOneLine) {
    ByteVector truncated = bmp24(4, 4, solid(4, 4, 0xFF0000));
    // The pixels take 4 rows of 12 bytes; cutting 10 of the 48 leaves the last row incomplete.
    truncated.resize(truncated.size() - 10);
    ByteVector huge = bmp24(1, 1, {0xFF0000});
    // The width is stored low byte first from offset 18. Bytes A0 00 08 00 make 0x800A0, the
    // 524448 that the message must name.
    huge[18] = 0xA0;  // width 0x800A0 pixels, with one pixel's bytes
    huge[20] = 0x08;
    ByteVector pastEnd = bmp24(2, 2, solid(2, 2, 0xFF0000));
    // Low byte of the offset field; 0xF0 is the 240 in the expected message.
    pastEnd[10] = 0xF0;  // pixel data offset 0xF0, past the end
    writeFile("images/trunc.bmp", truncated);
    writeFile("images/huge.bmp", huge);
    writeFile("images/pastend.bmp", pastEnd);
    writeFile("images/empty.bmp", {});
    writeFile("images/text.bmp", {'h', 'e', 'l', 'l', 'o', '\n'});
    // Just the first letter of the "BM" signature, so the check for it has to cope with a file
    // shorter than two bytes.
    writeFile("images/b.bmp", {'B'});
    makeDirectory("images/sub.bmp");
    const std::vector<BrokenCase> cases{
        {"missing file", "images\\NOPE.BMP", 2, "no such file"},
        {"missing directory", "nowhere\\A.BMP", 2, "no such directory"},
        {"a directory", "images\\SUB.BMP", 2, "is a directory"},
        {"no name", "", 2, "no file name given"},
        {"empty file", "images\\EMPTY.BMP", 3, "empty file"},
        {"not a picture", "images\\TEXT.BMP", 3, "not a bitmap, icon or PNG file"},
        {"one byte", "images\\B.BMP", 3, "not a bitmap, icon or PNG file"},
        {"truncated", "images\\TRUNC.BMP", 3, "truncated pixel data"},
        {"lying width", "images\\HUGE.BMP", 3, "width 524448 too large"},
        {"pixels past the end", "images\\PASTEND.BMP", 3, "pixel data offset 240 past end of file"},
    };
    start(0, 2);
    // One copy serves all the cases, as none of them may draw.
    const std::vector<std::uint32_t> before = screen();
    for (const BrokenCase& c : cases) {
        testing::internal::CaptureStderr();
        const std::int16_t answer = kvDrawBitmap(0, 0, c.name);
        // Taken before the checks, so that the capture is closed again before the next case opens
        // its own.
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(answer, c.answer) << c.what;
        // With an empty name the line says "picture file" instead: "kvis: picture file: no file
        // name given".
        const std::string shown = *c.name ? c.name : "picture file";
        EXPECT_EQ(said, "kvis: " + shown + ": " + c.reason + "\n") << c.what;
        EXPECT_EQ(lineCount(said), 1) << c.what;
        EXPECT_EQ(differences(screen(), before, width()), std::vector<std::string>{}) << c.what;
    }
}

TEST_F(BitmapService, NothingIsReadOrDrawnWithoutAGraphicsScreen) {
    writeFile("images/one.bmp", bmp24(1, 1, {0xFFFFFF}));
    start(0);
    // Leaves the graphics mode that `start` has set, so the calls below find no graphics screen.
    kvis::kvSetMode(-1, 0);
    testing::internal::CaptureStderr();
    // An existing and a missing file both answer 1, not 0 and 2, so the missing screen takes
    // precedence over the file. The icon and background services must do the same.
    EXPECT_EQ(kvDrawBitmap(0, 0, "images\\ONE.BMP"), 1);
    EXPECT_EQ(kvDrawBitmap(0, 0, "images\\NOPE.BMP"), 1);
    EXPECT_EQ(kvis::kvDrawIcon(0, 0, "images\\NOPE.ICO", "x"), 1);
    EXPECT_EQ(kvis::kvBackground(3, -1, 1, "images\\ONE.BMP"), 1);
    // One capture spans the four calls: none of them may complain about a file.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
