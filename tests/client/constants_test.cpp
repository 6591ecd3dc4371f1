// The kit's named values stand for what the driver itself takes and answers:
// each mode name for the mode of that size and depth, the slider's page
// directions, the colours the controls draw with.
#include <gtest/gtest.h>

#include "client/kvis_constants.h"
#include "driver/controls/look.h"
#include "driver/controls/slider.h"
#include "driver/video_modes.h"

namespace {

struct ModeCase {
    std::int16_t code;
    int width;
    int height;
    int bitsPerPixel;
};

TEST(Constants, EveryModeNameIsTheDriversModeOfThatSizeAndDepth) {
    const ModeCase modes[] = {
        {kvis::kModeVga640x480x16, 640, 480, 4},      {kvis::kModeSvga640x480x256, 640, 480, 8},
        {kvis::kModeSvga800x600x256, 800, 600, 8},    {kvis::kModeSvga1024x768x256, 1024, 768, 8},
        {kvis::kModeSvga640x480x16M, 640, 480, 24},   {kvis::kModeSvga800x600x16M, 800, 600, 24},
        {kvis::kModeSvga1024x768x16M, 1024, 768, 24}, {kvis::kModeSvga640x480x64K, 640, 480, 16},
        {kvis::kModeSvga800x600x64K, 800, 600, 16},   {kvis::kModeSvga1024x768x64K, 1024, 768, 16},
    };
    for (const auto& m : modes) {
        const auto mode = driver::videoMode(m.code);
        ASSERT_TRUE(mode.has_value()) << "mode " << m.code;
        EXPECT_EQ(mode->width, m.width) << "mode " << m.code;
        EXPECT_EQ(mode->height, m.height) << "mode " << m.code;
        EXPECT_EQ(mode->bitsPerPixel, m.bitsPerPixel) << "mode " << m.code;
    }
    EXPECT_TRUE(driver::isTextModeCode(kvis::kModeText));
}

TEST(Constants, SliderDirectionsAndColoursAreTheDriversOwn) {
    EXPECT_EQ(kvis::kSliderPageBack, driver::Slider::kPageBack);
    EXPECT_EQ(kvis::kSliderPageForward, driver::Slider::kPageForward);
    EXPECT_EQ(kvis::kBlack, driver::look::kBlack);
    EXPECT_EQ(kvis::kBlue, driver::look::kBlue);
    EXPECT_EQ(kvis::kLightGrey, driver::look::kLightGrey);
    EXPECT_EQ(kvis::kDarkGrey, driver::look::kDarkGrey);
    EXPECT_EQ(kvis::kWhite, driver::look::kWhite);
}

}  // namespace
