// Drawing pictures in the palette modes: dithering passes on no error where
// there is none (a picture in palette colours comes out exact), flat areas
// keep their colour on average, and transparent pixels leave the screen.
#include "driver/pictures/dither.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "driver/pictures/bmp_decoder.h"
#include "driver/pictures/draw.h"
#include "machine/host/display/display_memory.h"

namespace {

using driver::images::Picture;

Picture solid(int width, int height, std::uint32_t argb) {
    return Picture{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width * height), argb)};
}

struct Screen {
    explicit Screen(int bits)
        : video(1024, machine::memoryDisplayOpener(std::make_shared<machine::MemoryScreen>()), 1) {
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

// Floyd-Steinberg as the documentation states it, one pixel at a time: the
// drawing's fast loop must give the same pixels, whatever the picture, its
// place and the screen under it.
std::uint32_t blendChannel(std::uint32_t over, std::uint32_t under, std::uint32_t alpha) {
    return (over * alpha + under * (255 - alpha) + 127) / 255;
}

std::vector<std::uint32_t> plainDithering(const machine::Video& video, const Picture& picture, int x, int y,
                                          const driver::Rect& visible) {
    const driver::ColourMapper colours(video);
    std::vector<std::uint32_t> screen(video.pixels(), video.pixels() + video.width() * video.height());
    const int width = visible.width();
    // Per channel, the misses of the row before, in sixteenths to be.
    std::vector<std::array<int, 3>> above(static_cast<std::size_t>(width)), row(above.size());
    for (int k = 0; k <= visible.y2 - visible.y1; ++k) {
        const int sy = visible.y1 + k;
        // Rows go three by three, the bands alternately left to right and
        // right to left.
        const int step = k / 3 % 2 == 0 ? 1 : -1;
        const int aboveStep = k % 3 != 0 ? step : -step;
        std::array<int, 3> fromBefore{0, 0, 0};
        for (int n = 0; n < width; ++n) {
            const int i = step > 0 ? n : width - 1 - n;
            std::uint32_t& shown = screen[static_cast<std::size_t>(sy * video.width() + visible.x1 + i)];
            std::uint32_t argb = picture.at(visible.x1 + i - x, sy - y);
            const std::uint32_t alpha = argb >> 24;
            row[static_cast<std::size_t>(i)] = {0, 0, 0};
            if (alpha == 0) {
                fromBefore = {0, 0, 0};
                continue;
            }
            if (alpha != 0xFF) {
                const std::uint32_t under = video.palette()[shown & 0xFF];
                argb = blendChannel((argb >> 16) & 0xFF, (under >> 16) & 0xFF, alpha) << 16 |
                       blendChannel((argb >> 8) & 0xFF, (under >> 8) & 0xFF, alpha) << 8 |
                       blendChannel(argb & 0xFF, under & 0xFF, alpha);
            }
            auto missedAbove = [&](int at, int c) {
                return at < 0 || at >= width
                           ? 0
                           : above[static_cast<std::size_t>(at)][static_cast<std::size_t>(c)];
            };
            std::uint32_t rgb = 0;
            std::array<int, 3> value{};
            for (int c = 0; c < 3; ++c) {
                // Of the row above, the pixel before this one in its order
                // passes 1/16, the one at it 5/16, the one after it 3/16.
                const int carried = 7 * fromBefore[static_cast<std::size_t>(c)] +
                                    missedAbove(i - aboveStep, c) + 5 * missedAbove(i, c) +
                                    3 * missedAbove(i + aboveStep, c);
                const int channel = static_cast<int>((argb >> (16 - 8 * c)) & 0xFF);
                value[static_cast<std::size_t>(c)] = std::clamp((16 * channel + 8 + carried) >> 4, 0, 255);
                rgb = rgb << 8 | static_cast<std::uint32_t>(value[static_cast<std::size_t>(c)]);
            }
            const std::uint32_t entry = colours.paletteEntryOf(rgb);
            shown = entry >> 24;
            for (int c = 0; c < 3; ++c) {
                const int missed =
                    value[static_cast<std::size_t>(c)] - static_cast<int>((entry >> (16 - 8 * c)) & 0xFF);
                row[static_cast<std::size_t>(i)][static_cast<std::size_t>(c)] = missed;
                fromBefore[static_cast<std::size_t>(c)] = missed;
            }
        }
        std::swap(above, row);
    }
    return screen;
}

struct PlacedPicture {
    const char* what;
    int width, height, x, y;
};

TEST(Dithering, MatchesPlainFloydSteinbergPixelForPixel) {
    // Every palette colour before any error (each must keep its own entry,
    // even where its cell's nearest entry is another), then noise (errors
    // of every size, values clamped at both ends) with rows of translucent
    // and transparent pixels over a patterned screen; pictures partly off
    // each edge; pictures too narrow for a band's rows to overlap.
    const std::vector<PlacedPicture> places{{"inside", 77, 40, 5, 7},
                                            {"off the top left", 90, 50, -13, -9},
                                            {"off the bottom right", 60, 45, 600, 450},
                                            {"narrower than the rows' lag", 4, 20, 300, 100},
                                            {"one pixel wide", 1, 17, 400, 200}};
    std::mt19937 random(11);
    for (int bits : {4, 8}) {
        for (const PlacedPicture& place : places) {
            Screen screen(bits);
            ASSERT_TRUE(screen.ok);
            const std::array<std::uint32_t, 256>& palette = screen.video.palette();
            const std::size_t entries = bits == 4 ? 16 : 256;
            for (std::size_t i = 0; i < 640 * 480; ++i)
                screen.video.pixels()[i] = static_cast<std::uint32_t>(i * 7 % entries);
            Picture picture{place.width, place.height, {}};
            for (int py = 0; py < place.height; ++py)
                for (int px = 0; px < place.width; ++px) {
                    const auto noise = static_cast<std::uint32_t>(random());
                    std::uint32_t argb = 0xFF000000u | noise;
                    if (py < 12)  // no error yet: every entry, exactly
                        argb = 0xFF000000u | palette[static_cast<std::size_t>(7 * px + py) % entries];
                    else if (py % 5 == 3 && px % 3 == 1)
                        argb = noise & 0xFFFFFF;  // transparent
                    else if (py % 5 == 3 && px % 3 == 2)
                        argb = noise;  // translucent, mostly
                    picture.argb.push_back(argb);
                }
            driver::Canvas canvas(screen.video);
            const driver::Rect visible =
                canvas.clip({place.x, place.y, place.x + place.width - 1, place.y + place.height - 1});
            const std::vector<std::uint32_t> expected =
                plainDithering(screen.video, picture, place.x, place.y, visible);
            const driver::ColourMapper colours(screen.video);
            driver::drawDithered(screen.video, colours, picture, place.x, place.y, visible);
            int wrong = 0;
            for (std::size_t i = 0; i < expected.size(); ++i)
                if (screen.video.pixels()[i] != expected[i] && ++wrong <= 3)
                    ADD_FAILURE() << bits << " bits, " << place.what << ": pixel " << i % 640 << ","
                                  << i / 640 << " is " << screen.video.pixels()[i] << ", not " << expected[i];
            EXPECT_EQ(wrong, 0) << bits << " bits, " << place.what;
        }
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
