// The driver's video modes: the ten codes with their sizes and depths, the
// codes it does not offer, and the standard colours in every mode.
#include <gtest/gtest.h>

#include "driver/controls/controls_fixture.h"

namespace {

// One expected row: the code given to kvSetMode, then the size and depth that must come back.
struct Mode {
    int code, width, height, bits;
};
constexpr Mode kModes[] = {{0, 640, 480, 4},   {2, 640, 480, 8},   {3, 800, 600, 8},   {4, 1024, 768, 8},
                           {7, 640, 480, 24},  {8, 800, 600, 24},  {9, 1024, 768, 24}, {12, 640, 480, 16},
                           {13, 800, 600, 16}, {14, 1024, 768, 16}};

// Indexed by colour number, as 0xRRGGBB. Colour 6 breaks the pattern of its neighbours: its green
// is 0x55, not 0xAA.
constexpr std::uint32_t kStandard[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                         0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                         0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// All modes run on one boot, so each switch also starts from whatever mode the previous row left
// behind.
TEST(Modes, EachCodeHasItsSizeDepthAndTheSixteenStandardColours) {
    controls_test::bootWithScript("");
    for (const auto& m : kModes) {
        kvis::kvSetMode(static_cast<std::int16_t>(m.code), 0);
        auto& v = kvis::kvMachine().video();
        EXPECT_EQ(kvis::kvStatus, 0) << m.code;
        EXPECT_EQ(kvis::kvResult1, m.width) << m.code;
        EXPECT_EQ(kvis::kvResult2, m.height) << m.code;
        EXPECT_EQ(v.bitsPerPixel(), m.bits) << m.code;
        // 64k modes keep 5-6-5 bits of each colour: compare what they can hold.
        for (int n = 0; n < 16; ++n) {
            // An 8-bit part such as 0xAA does not fit in five bits, so 16-bit modes compare stored
            // pixel values. The other depths are turned back into RGB and must match exactly.
            const std::uint32_t expected = m.bits == 16 ? v.nearestValue(kStandard[n]) : kStandard[n];
            EXPECT_EQ(m.bits == 16 ? v.colourValue(n) : v.rgbOf(v.colourValue(n)), expected)
                << "mode " << m.code << " colour " << n;
        }
        if (m.bits == 8) {
            // Kept before the switch to mode 0, whose palette it is then compared with.
            const auto standard = v.palette();
            kvis::kvSetMode(0, 0);
            EXPECT_EQ(kvis::kvMachine().video().palette(), standard)
                << "the 256-colour modes start from the VGA palette";
        }
    }
}

TEST(Modes, OtherCodesAnswerOneAndLeaveTheModeAsItWas) {
    controls_test::bootWithScript("");
    kvis::kvSetMode(3, 0);
    // 256 has a low byte of 0, which alone would be a valid mode, so the whole number has to be
    // judged. The results keep reporting the 800 x 600 of mode 3.
    for (int code : {1, 5, 6, 10, 11, 15, 254, 256, -2}) {
        kvis::kvSetMode(static_cast<std::int16_t>(code), 0);
        EXPECT_EQ(kvis::kvStatus, 1) << code;
        EXPECT_EQ(kvis::kvResult1, 800) << code;
        EXPECT_EQ(kvis::kvResult2, 600) << code;
        EXPECT_EQ(kvis::kvMachine().video().bitsPerPixel(), 8) << code;
    }
}

// The memory is 1,048,576 bytes. Mode 4 needs 786,432 and mode 14 needs 1,572,864, so the second
// switch must fail while the first succeeds.
TEST(Modes, AModeThatDoesNotFitTheVideoMemoryAnswersOneAndKeepsTheControls) {
    // 1024 KiB: 1024 x 768 x 2 bytes does not fit, 1024 x 768 x 1 does.
    controls_test::bootWithScript("press 10 10\n", 1024);
    kvis::kvSetMode(4, 0);
    const std::int16_t button = kvis::kvButton(10, 10, 0, 0, 0, "Still here");
    kvis::kvSetMode(14, 0);
    EXPECT_EQ(kvis::kvStatus, 1);
    EXPECT_EQ(kvis::kvResult1, 1024);
    EXPECT_EQ(kvis::kvResult2, 768);
    EXPECT_EQ(kvis::kvMachine().video().bitsPerPixel(), 8);
    // The scripted press hits the point where the button was placed, so its handle comes back only
    // if the button outlived the refused switch.
    EXPECT_EQ(kvis::kvWaitEvent(), button) << "a failed switch ends no control";
}

TEST(Modes, TextModeCodesGiveTheTextScreenBack) {
    for (int code : {255, -1}) {
        // Booted anew for each code, so that -1 does not find the text screen already restored by
        // 255. The sizes are then in characters, 80 x 25.
        controls_test::bootWithScript("");
        kvis::kvSetMode(static_cast<std::int16_t>(code), 0);
        EXPECT_EQ(kvis::kvStatus, 0);
        EXPECT_FALSE(kvis::kvMachine().video().graphics()) << code;
        EXPECT_EQ(kvis::kvResult1, 80);
        EXPECT_EQ(kvis::kvResult2, 25);
    }
}

}  // namespace
