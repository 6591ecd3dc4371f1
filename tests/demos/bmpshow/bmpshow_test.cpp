// bmpshow end to end, headless: the list of images\ that the list box gets,
// the chosen bitmap drawn at (1, 1) with the rest of the screen untouched,
// and a chosen number that names no bitmap.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/fixture_pictures.h"
#include "support/program_session.h"

namespace {

using namespace program_tests;

constexpr int kSmallWidth = 8, kSmallHeight = 6;
// Every pixel of the small bitmap differs from black and from its neighbours.
std::uint32_t smallPixel(int x, int y) {
    return static_cast<std::uint32_t>((x * 30) << 16 | (y * 40) << 8 | 0x80);
}

// Drive C: images\ with A.BMP (8 x 6), a subdirectory B.BMP, C01.BMP to
// C29.BMP (30 bitmap files in all) and a text file. Short names come back in
// name order: the subdirectory would be second if it were listed, and the
// 30th file is past the limit of 25. With `drawableA` false, A.BMP holds
// bytes that are no picture.
fs::path bitmapDisk(bool drawableA) {
    auto dir = fixtureDirectory(drawableA ? "bmpshow-gallery" : "bmpshow-gallery-broken");
    if (drawableA)
        writeFile(dir / "images" / "a.bmp", bmpFile(kSmallWidth, kSmallHeight, smallPixel));
    else
        writeFile(dir / "images" / "a.bmp", {'B', 'M', 0, 0, 1, 2, 3});
    fs::create_directories(dir / "images" / "b.bmp");
    for (int n = 1; n <= 29; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "c%02d.bmp", n);
        writeFile(dir / "images" / name, bmpFile(2, 2, [](int, int) { return 0x00AA00u; }));
    }
    writeFile(dir / "images" / "notes.txt", {'h', 'i'});
    return dir;
}

std::string galleryListText() {
    std::string text = "A.BMP,";
    for (int n = 1; n <= 24; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "C%02d.BMP,", n);
        text += name;
    }
    return text;
}

// Standard VGA is row 1 of the chooser; row 5 is 640 x 480 in 16M colours,
// where the bitmap's own colours reach the screen unchanged.
std::string pickScript(int chooserRow, int row) {
    return "pick 220 160 " + std::to_string(chooserRow) + "\npick 220 10 " + std::to_string(row) +
           "\nshot drawn.png\nkey SPACE\n";
}

// After the list box: the bitmap at (1, 1), no clear, then text mode.
void expectDrawnAfterTheListBox(const Session& s, const std::string& path) {
    const auto tail = s.after(kListBox);
    ASSERT_EQ(tail.size(), 2u);
    EXPECT_EQ(tail[0].function(), kDrawBitmap) << tail[0].line;
    EXPECT_EQ(tail[0].word("BX"), 1);
    EXPECT_EQ(tail[0].word("CX"), 1);
    EXPECT_EQ(tail[0].text("ES:SI"), path);
    EXPECT_EQ(tail[1].line, "0x64 AX=0A00 BX=FFFF -> AX=0000 CX=0050 DX=0019");
}

TEST(Bmpshow, DrawsTheSmallBitmapAtOneOneAndLeavesTheRestOfTheScreen) {
    auto drawn = runSession("bmpshow", "small", bitmapDisk(true), pickScript(5, 1));
    ASSERT_EQ(drawn.run.exitCode, 0) << drawn.report();
    EXPECT_EQ(drawn.run.out, "");
    EXPECT_EQ(drawn.run.err, "");
    expectGalleryListBox(drawn, galleryListText(), 25);
    EXPECT_EQ(galleryListBox(drawn).answerWord("CX"), 1);
    expectDrawnAfterTheListBox(drawn, "images\\A.BMP");
    EXPECT_EQ(drawn.after(kListBox)[0].answerWord("BX"), 0) << "the driver drew the file";

    // The same run with an A.BMP that the driver cannot draw: the program
    // goes on in the same way, and the two screens differ exactly in the
    // bitmap's 8 x 6 pixels at (1, 1).
    auto undrawn = runSession("bmpshow", "broken", bitmapDisk(false), pickScript(5, 1));
    ASSERT_EQ(undrawn.run.exitCode, 0) << undrawn.report();
    EXPECT_EQ(undrawn.run.out, "");
    expectDrawnAfterTheListBox(undrawn, "images\\A.BMP");
    EXPECT_NE(undrawn.after(kListBox)[0].answerWord("BX"), 0);

    testing_support::RgbImage with, without;
    ASSERT_TRUE(testing_support::readPng(drawn.shot("drawn.png").string(), with));
    ASSERT_TRUE(testing_support::readPng(undrawn.shot("drawn.png").string(), without));
    ASSERT_EQ(testing_support::differingPixels(with, without), kSmallWidth * kSmallHeight);
    for (int y = 0; y < kSmallHeight; ++y)
        for (int x = 0; x < kSmallWidth; ++x)
            EXPECT_EQ(with.at(1 + x, 1 + y), smallPixel(x, y)) << "bitmap pixel " << x << "," << y;
    EXPECT_EQ(with.at(0, 0), 0x000000u);
    EXPECT_EQ(with.at(1 + kSmallWidth, 1), 0x000000u);
    EXPECT_EQ(with.at(1, 1 + kSmallHeight), 0x000000u);
    expectMatchesGolden(drawn.shot("drawn.png"), "bmpshow_small.png");
}

TEST(Bmpshow, TheTwentyFifthEntryIsTheLastListed) {
    auto s = runSession("bmpshow", "last", bitmapDisk(true), pickScript(1, 25));
    ASSERT_EQ(s.run.exitCode, 0) << s.report();
    EXPECT_EQ(s.run.err, "");
    expectGalleryListBox(s, galleryListText(), 25);
    expectDrawnAfterTheListBox(s, "images\\C24.BMP");
}

// A chosen number outside 1 to count names no bitmap: nothing is drawn
// after the list box, and the program still waits for the key.
struct NoBitmapCase {
    const char* name;
    bool gallery;  // else images\ holds only a subdirectory
    std::string listText;
    int count;
};

void PrintTo(const NoBitmapCase& c, std::ostream* os) {
    *os << c.name;
}

class BmpshowNoBitmap : public ::testing::TestWithParam<NoBitmapCase> {};

TEST_P(BmpshowNoBitmap, DrawsNothingAndWaitsForTheKey) {
    const auto& c = GetParam();
    fs::path disk;
    if (c.gallery) {
        disk = bitmapDisk(true);
    } else {
        disk = fixtureDirectory("bmpshow-empty");
        fs::create_directories(disk / "images" / "only.bmp");
    }
    auto s = runSession("bmpshow", c.name, disk, "pick 220 160 1\nkey ESC\nkey SPACE\n");
    ASSERT_EQ(s.run.exitCode, 0) << s.report();
    EXPECT_EQ(s.run.out, "");
    EXPECT_EQ(s.run.err, "");
    expectGalleryListBox(s, c.listText, c.count);
    EXPECT_EQ(galleryListBox(s).answerWord("CX"), 0);
    const auto tail = s.after(kListBox);
    ASSERT_EQ(tail.size(), 1u) << "only the return to text mode";
    EXPECT_EQ(tail[0].line, "0x64 AX=0A00 BX=FFFF -> AX=0000 CX=0050 DX=0019");
}

INSTANTIATE_TEST_SUITE_P(Cases, BmpshowNoBitmap,
                         ::testing::Values(NoBitmapCase{"OnlyASubdirectory", false, "", 0},
                                           NoBitmapCase{"LeftWithEsc", true, galleryListText(), 25}),
                         [](const ::testing::TestParamInfo<NoBitmapCase>& p) {
                             return std::string(p.param.name);
                         });

// A scene in colours that neither palette holds: a sky from blue to pale
// blue over green hills, with a red sun. In 16 and 256 colours it is
// dithered: the sky keeps its blue and the hills their green, where each
// pixel's nearest colour alone would be grey.
std::uint32_t scenePixel(int x, int y) {
    const int dx = x - 48, dy = y - 10;
    if (dx * dx + dy * dy < 36) return 0xCC3333;
    const int hill = 30 + (x % 32 < 16 ? x % 16 : 16 - x % 16) / 2;
    if (y >= hill) return static_cast<std::uint32_t>(0x228B22 + ((y - hill) << 8));
    return static_cast<std::uint32_t>((0x64 + y) << 16 | (0x95 + y) << 8 | 0xED);
}

struct SceneCase {
    int chooserRow;
    const char* golden;
};

TEST(Bmpshow, APictureInOtherColoursKeepsThemDitheredInThePaletteModes) {
    auto dir = fixtureDirectory("bmpshow-scene");
    writeFile(dir / "images" / "scene.bmp", bmpFile(64, 48, scenePixel));
    for (const SceneCase& c : {SceneCase{1, "bmpshow_scene_16.png"}, SceneCase{2, "bmpshow_scene_256.png"}}) {
        auto s = runSession("bmpshow", c.golden, dir, pickScript(c.chooserRow, 1));
        ASSERT_EQ(s.run.exitCode, 0) << s.report();
        EXPECT_EQ(s.run.err, "");
        testing_support::RgbImage image;
        ASSERT_TRUE(testing_support::readPng(s.shot("drawn.png").string(), image));
        int bluish = 0, greenish = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x) {
                const std::uint32_t sky = image.at(1 + x, 1 + y), hills = image.at(1 + x, 1 + 40 + y / 4);
                bluish += (sky & 0xFF) > ((sky >> 16) & 0xFF) + 0x40;
                greenish += ((hills >> 8) & 0xFF) > (hills & 0xFF) + 0x40;
            }
        EXPECT_GT(bluish, 600 / 4) << c.golden << ": the sky is blue, not grey";
        EXPECT_GT(greenish, 600 / 4) << c.golden << ": the hills are green";
        expectMatchesGolden(s.shot("drawn.png"), c.golden);
    }
}

}  // namespace
