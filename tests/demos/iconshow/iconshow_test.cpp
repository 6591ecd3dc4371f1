// iconshow end to end, headless: the list of icons\ that the list box gets,
// the icon drawn with its label, and a chosen number that names no icon.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/fixture_pictures.h"
#include "support/program_session.h"

namespace {

using namespace program_tests;

constexpr std::uint32_t kRed = 0xAA0000, kBlue = 0x0000AA, kGreen = 0x00AA00, kCyan = 0x00AAAA;

// ICO.ICO: red with a blue diagonal, 16 x 16.
std::uint32_t icoIcoPixel(int x, int y) {
    return x == y ? kBlue : kRed;
}

// Drive C of the gallery: icons\ with ICO.ICO, a subdirectory X.ICO,
// Y01.ICO to Y29.ICO (30 icon files in all) and a text file. Short names
// come back in name order, so the subdirectory would be the second entry if
// it were listed, and the 30th file is past the limit of 25.
fs::path galleryDisk() {
    static const fs::path disk = [] {
        auto dir = fixtureDirectory("iconshow-gallery");
        writeFile(dir / "icons" / "ico.ico", icoFile(16, icoIcoPixel));
        fs::create_directories(dir / "icons" / "x.ico");
        writeFile(dir / "icons" / "x.ico" / "inside.ico", icoFile(16, icoIcoPixel));
        for (int n = 1; n <= 29; ++n) {
            char name[16];
            std::snprintf(name, sizeof name, "y%02d.ico", n);
            writeFile(dir / "icons" / name, icoFile(16, [](int, int) { return kGreen; }));
        }
        writeFile(dir / "icons" / "notes.txt", {'h', 'i'});
        return dir;
    }();
    return disk;
}

std::string galleryListText() {
    std::string text = "ICO.ICO,";
    for (int n = 1; n <= 24; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "Y%02d.ICO,", n);
        text += name;
    }
    return text;
}

struct PickCase {
    const char* name;
    int row;
    const char* path;
    const char* label;
    const char* golden;  // or null
};

void PrintTo(const PickCase& c, std::ostream* os) {
    *os << c.name;
}

class IconshowPick : public ::testing::TestWithParam<PickCase> {};

TEST_P(IconshowPick, FillsTheScreenAndDrawsTheChosenIconWithItsLabel) {
    const auto& c = GetParam();
    auto s =
        runSession("iconshow", c.name, galleryDisk(),
                   "pick 220 160 1\npick 220 10 " + std::to_string(c.row) + "\nshot icon.png\nkey SPACE\n");
    ASSERT_EQ(s.run.exitCode, 0) << s.report();
    EXPECT_EQ(s.run.out, "");
    EXPECT_EQ(s.run.err, "");
    expectGalleryListBox(s, galleryListText(), 25);
    EXPECT_EQ(galleryListBox(s).answerWord("CX"), c.row);

    const auto tail = s.after(kListBox);
    ASSERT_EQ(tail.size(), 3u) << "fill, icon, text mode";
    EXPECT_EQ(tail[0].line, "0x64 AX=1001 BX=0000 CX=0000 DX=0280 SI=0003 DI=01E0 ES=FFFF");
    EXPECT_EQ(tail[1].function(), kDrawIcon) << tail[1].line;
    EXPECT_EQ(tail[1].word("BX"), 30);
    EXPECT_EQ(tail[1].word("CX"), 30);
    EXPECT_EQ(tail[1].text("ES:SI"), c.path);
    EXPECT_EQ(tail[1].text("DS:DI"), c.label);
    EXPECT_EQ(tail[1].answerWord("BX"), 0) << "the driver drew the file";
    EXPECT_EQ(tail[2].line, "0x64 AX=0A00 BX=FFFF -> AX=0000 CX=0050 DX=0019");

    testing_support::RgbImage image;
    ASSERT_TRUE(testing_support::readPng(s.shot("icon.png").string(), image));
    EXPECT_EQ(image.at(0, 0), kCyan);
    EXPECT_EQ(image.at(639, 479), kCyan);
    EXPECT_EQ(image.at(29, 45), kCyan) << "left of the icon cell";
    if (c.golden) {
        // ICO.ICO, 16 x 16, fills the 32 x 32 cell at (30, 30) with its pixels doubled.
        EXPECT_EQ(image.at(30, 30), kBlue);
        EXPECT_EQ(image.at(61, 61), kBlue);
        EXPECT_EQ(image.at(30 + 2 * 5 + 1, 30 + 2 * 9), kRed);
        expectMatchesGolden(s.shot("icon.png"), c.golden);
    } else {
        EXPECT_EQ(image.at(45, 45), kGreen);
    }
}

INSTANTIATE_TEST_SUITE_P(Gallery, IconshowPick,
                         ::testing::Values(PickCase{"IcoIco", 1, "icons\\ICO.ICO", "ICO", "iconshow_ico.png"},
                                           PickCase{"Second", 2, "icons\\Y01.ICO", "Y01", nullptr},
                                           PickCase{"TwentyFifth", 25, "icons\\Y24.ICO", "Y24", nullptr}),
                         [](const ::testing::TestParamInfo<PickCase>& p) {
                             return std::string(p.param.name);
                         });

// With the default drives the host's current directory is DOS's, so the
// icons directory is found below the directory the program runs in.
TEST(Iconshow, FindsIconsBelowTheHostsCurrentDirectoryWithTheDefaultDrives) {
    auto s = runSession("iconshow", "default-drives", galleryDisk(),
                        "pick 220 160 1\npick 220 10 1\nkey SPACE\n", Drives::DefaultInFixture);
    ASSERT_EQ(s.run.exitCode, 0) << s.report();
    EXPECT_EQ(s.run.err, "");
    expectGalleryListBox(s, galleryListText(), 25);
    const auto tail = s.after(kListBox);
    ASSERT_EQ(tail.size(), 3u);
    EXPECT_EQ(tail[1].text("ES:SI"), "icons\\ICO.ICO");
    EXPECT_EQ(tail[1].answerWord("BX"), 0) << "the driver found and drew the file";
}

// A chosen number outside 1 to count names no icon: nothing is drawn after
// the list box, and the program still waits for the key.
struct NoIconCase {
    const char* name;
    enum class Disk { NoIconsDirectory, EmptyIconsDirectory, Gallery } disk;
    std::string listText;
    int count;
};

void PrintTo(const NoIconCase& c, std::ostream* os) {
    *os << c.name;
}

class IconshowNoIcon : public ::testing::TestWithParam<NoIconCase> {};

TEST_P(IconshowNoIcon, DrawsNothingAndWaitsForTheKey) {
    const auto& c = GetParam();
    fs::path disk;
    switch (c.disk) {
        case NoIconCase::Disk::NoIconsDirectory:
            disk = fixtureDirectory("iconshow-none");
            break;
        case NoIconCase::Disk::EmptyIconsDirectory:
            disk = fixtureDirectory("iconshow-empty");
            fs::create_directories(disk / "icons" / "sub.ico");
            break;
        case NoIconCase::Disk::Gallery:
            disk = galleryDisk();
            break;
    }
    auto s = runSession("iconshow", c.name, disk, "pick 220 160 1\nkey ESC\nshot left.png\nkey SPACE\n");
    ASSERT_EQ(s.run.exitCode, 0) << s.report();
    EXPECT_EQ(s.run.out, "");
    EXPECT_EQ(s.run.err, "");
    expectGalleryListBox(s, c.listText, c.count);
    EXPECT_EQ(galleryListBox(s).answerWord("CX"), 0);
    const auto tail = s.after(kListBox);
    ASSERT_EQ(tail.size(), 1u) << "only the return to text mode";
    EXPECT_EQ(tail[0].line, "0x64 AX=0A00 BX=FFFF -> AX=0000 CX=0050 DX=0019");
    testing_support::RgbImage image;
    ASSERT_TRUE(testing_support::readPng(s.shot("left.png").string(), image));
    EXPECT_EQ(image.at(0, 0), 0x000000u) << "the screen was not filled";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IconshowNoIcon,
    ::testing::Values(NoIconCase{"NoIconsDirectory", NoIconCase::Disk::NoIconsDirectory, "", 0},
                      NoIconCase{"OnlyASubdirectory", NoIconCase::Disk::EmptyIconsDirectory, "", 0},
                      NoIconCase{"LeftWithEsc", NoIconCase::Disk::Gallery, galleryListText(), 25}),
    [](const ::testing::TestParamInfo<NoIconCase>& p) { return std::string(p.param.name); });

// An icon in colours that neither palette holds, red (#CC3333) on the left
// and sky blue on the right, drawn doubled into the cell: dithered in 16 and
// 256 colours, each half keeps its colour on average.
struct DitheredIconCase {
    int chooserRow;
    const char* golden;
    int tolerance;  // of each half's mean, per channel
};

TEST(Iconshow, AnIconInOtherColoursIsDitheredInThePaletteModes) {
    auto dir = fixtureDirectory("iconshow-dithered");
    writeFile(dir / "icons" / "halves.ico",
              icoFile(16, [](int x, int) { return x < 8 ? 0xCC3333u : 0x87CEEBu; }));
    for (const DitheredIconCase& c : {DitheredIconCase{1, "iconshow_dithered_16.png", 48},
                                      DitheredIconCase{2, "iconshow_dithered_256.png", 8}}) {
        auto s = runSession(
            "iconshow", c.golden, dir,
            "pick 220 160 " + std::to_string(c.chooserRow) + "\npick 220 10 1\nshot icon.png\nkey SPACE\n");
        ASSERT_EQ(s.run.exitCode, 0) << s.report();
        EXPECT_EQ(s.run.err, "");
        testing_support::RgbImage image;
        ASSERT_TRUE(testing_support::readPng(s.shot("icon.png").string(), image));
        for (const auto& [left, want] : {std::pair{30, 0xCC3333u}, std::pair{46, 0x87CEEBu}}) {
            int sum[3] = {0, 0, 0};
            for (int y = 30; y < 62; ++y)
                for (int x = left; x < left + 16; ++x)
                    for (int k = 0; k < 3; ++k)
                        sum[k] += static_cast<int>((image.at(x, y) >> (16 - 8 * k)) & 0xFF);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(sum[k] / 512, static_cast<int>((want >> (16 - 8 * k)) & 0xFF), c.tolerance)
                    << c.golden << ", half at " << left << ", channel " << k;
        }
        expectMatchesGolden(s.shot("icon.png"), c.golden);
    }
}

}  // namespace
