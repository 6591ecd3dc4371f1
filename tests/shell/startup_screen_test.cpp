// The painted start-up screen, compared with a reference image that a person
// has looked at. KVIS_UPDATE_GOLDEN=1 writes the reference anew.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "shell/shell.h"
#include "support/in_process.h"
#include "support/png_image.h"
#include "support/run_program.h"

namespace {

TEST(StartupScreen, ColourThreeWithThePointerAt210And150) {
    testing_support::bootHeadless();
    shell::shellStartup(shell::kReserveDrawdemo);
    auto dir = testing_support::scratchDirectory("startup-screen");
    const auto shot = (dir / "start.png").string();
    const std::uint8_t* text =
        kvis::kvMachine().memory().data() + machine::Memory::linear(machine::kColourTextSegment, 0);
    auto saved = kvis::kvMachine().video().saveScreenshot(shot, text);
    ASSERT_TRUE(saved.ok()) << saved.error();

    testing_support::RgbImage image;
    ASSERT_TRUE(testing_support::readPng(shot, image));
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 480);
    EXPECT_EQ(image.at(0, 0), 0x00AAAAu);
    EXPECT_EQ(image.at(639, 479), 0x00AAAAu);
    // The pointer's tip stands at (210, 150): its outline is black there.
    EXPECT_EQ(image.at(210, 150), 0x000000u);
    EXPECT_EQ(image.at(211, 152), 0xFFFFFFu);

    const auto golden = std::string(KVIS_TEST_GOLDEN_DIR) + "/startup_vga.png";
    if (std::getenv("KVIS_UPDATE_GOLDEN"))
        std::filesystem::copy_file(shot, golden, std::filesystem::copy_options::overwrite_existing);
    testing_support::RgbImage reference;
    ASSERT_TRUE(testing_support::readPng(golden, reference)) << golden;
    EXPECT_EQ(testing_support::differingPixels(image, reference), 0);
}

}  // namespace
