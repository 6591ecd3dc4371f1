// Drawing pictures in the palette modes: dithering passes on no error where
// there is none (a picture in palette colours comes out exact), flat areas
// keep their colour on average, and transparent pixels leave the screen.
#include "driver/images_dither.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

#include "driver/images/bmp_decoder.h"
#include "driver/images_draw.h"

namespace {

using driver::images::Picture;

Picture solid(int width, int height, std::uint32_t argb) {
    return Picture{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width * height), argb)};
}

struct Screen {
    explicit Screen(int bits) : video(1024, true, 1) {
        ok = video.setGraphicsMode({640, 480, bits}) == machine::ModeSetResult::Ok;
    }
    std::uint32_t rgb(int x, int y) const {
        return video.rgbOf(video.pixels()[static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x)]);
    }
    machine::Video video;
    bool ok = false;
};

TEST(Dithering, APictureInPaletteColoursComesOutExact) {
    std::ifstream in(std::string(KVIS_SOURCE_DIR) + "/data/images/flower16.bmp", std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    const auto decoded = driver::images::decodeBmp(bytes);
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    const Picture& flower = decoded.value();
    for (int bits : {4, 8}) {
        Screen screen(bits);
        ASSERT_TRUE(screen.ok);
        const driver::ColourMapper colours(screen.video);
        driver::drawDithered(screen.video, colours, flower, 0, 0,
                             {0, 0, flower.width - 1, flower.height - 1});
        int wrong = 0;
        for (int y = 0; y < flower.height; ++y)
            for (int x = 0; x < flower.width; ++x)
                if (screen.rgb(x, y) != (flower.at(x, y) & 0xFFFFFF) && ++wrong <= 3)
                    ADD_FAILURE() << bits << " bits, pixel " << x << "," << y;
        EXPECT_EQ(wrong, 0) << bits << " bits";
    }
}

double hueDegrees(double r, double g, double b) {
    const double hue = std::atan2(std::sqrt(3.0) * (g - b), 2 * r - g - b) * 180 / 3.14159265358979;
    return hue < 0 ? hue + 360 : hue;
}
double chroma(double r, double g, double b) {
    return std::max({r, g, b}) - std::min({r, g, b});
}

struct AreaCase {
    int bits;
    std::uint32_t colour;
    double channelTolerance;  // of the area's mean colour, per channel
};

// A flat area of a colour the palette lacks comes out, on average, in that
// colour's hue and nearly as colourful: in 16 colours a sky stays blue and
// hills stay green, where each pixel's nearest colour alone is grey.
TEST(Dithering, FlatAreasKeepTheirColourOnAverage) {
    // In 16 colours blues lie partly outside what the palette's colours
    // mix to, and the error that clipping drops shows as a paler blue; the
    // hue stays.
    const std::vector<AreaCase> cases{
        {4, 0x87CEEB, 48},  // sky blue
        {4, 0x6495ED, 48},  // cornflower blue
        {4, 0x228B22, 8},   // forest green
        {4, 0x6B8E23, 12},  // olive green
        {4, 0xCC3333, 8},   // red
        {8, 0x87CEEB, 4},  {8, 0x228B22, 4}, {8, 0xCC3333, 4}, {8, 0xB07040, 4},
    };
    for (const AreaCase& c : cases) {
        Screen screen(c.bits);
        ASSERT_TRUE(screen.ok);
        driver::Canvas canvas(screen.video);
        driver::drawPicture(canvas, solid(64, 64, 0xFF000000u | c.colour), 0, 0);
        double sum[3] = {0, 0, 0};
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const std::uint32_t shown = screen.rgb(x, y);
                sum[0] += (shown >> 16) & 0xFF;
                sum[1] += (shown >> 8) & 0xFF;
                sum[2] += shown & 0xFF;
            }
        const double r = sum[0] / 4096, g = sum[1] / 4096, b = sum[2] / 4096;
        const double wr = (c.colour >> 16) & 0xFF, wg = (c.colour >> 8) & 0xFF, wb = c.colour & 0xFF;
        const std::string name = std::to_string(c.bits) + " bits, colour " + std::to_string(c.colour);
        EXPECT_NEAR(r, wr, c.channelTolerance) << name;
        EXPECT_NEAR(g, wg, c.channelTolerance) << name;
        EXPECT_NEAR(b, wb, c.channelTolerance) << name;
        const double hueOff = std::abs(hueDegrees(r, g, b) - hueDegrees(wr, wg, wb));
        EXPECT_LT(std::min(hueOff, 360 - hueOff), 20) << name;
        EXPECT_GT(chroma(r, g, b), 0.5 * chroma(wr, wg, wb)) << name;
    }
}

TEST(Dithering, TransparentPixelsLeaveTheScreen) {
    Screen screen(4);
    ASSERT_TRUE(screen.ok);
    driver::Canvas canvas(screen.video);
    canvas.fill(canvas.screen(), canvas.colour(3));
    // A sky-blue square with a transparent cross through it.
    Picture picture = solid(16, 16, 0xFF87CEEB);
    for (int i = 0; i < 16; ++i) {
        picture.argb[static_cast<std::size_t>(8 * 16 + i)] = 0;
        picture.argb[static_cast<std::size_t>(i * 16 + 8)] = 0;
    }
    driver::drawPicture(canvas, picture, 10, 10);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(screen.rgb(10 + i, 18), 0x00AAAAu) << "row, pixel " << i;
        EXPECT_EQ(screen.rgb(18, 10 + i), 0x00AAAAu) << "column, pixel " << i;
    }
}

}  // namespace
