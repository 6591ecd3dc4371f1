// Drawing pictures in the direct-colour modes: opaque pixels take their
// colour at the mode's precision, transparent ones leave the screen, and
// partly transparent ones blend, whether a row is all opaque or not and
// wherever in the row the exception stands.
#include "driver/pictures/draw.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "machine/host/display/display_memory.h"

namespace {

using driver::images::Picture;

constexpr std::uint32_t kBackground = 0x204060;

// What a 64k screen keeps of a colour: the top 5, 6 and 5 bits, widened
// again by repeating them.
std::uint32_t as565(std::uint32_t rgb) {
    auto widen = [](std::uint32_t v, int bits) {
        v &= 0xFFu << (8 - bits) & 0xFF;
        return v | v >> bits;
    };
    return widen(rgb >> 16 & 0xFF, 5) << 16 | widen(rgb >> 8 & 0xFF, 6) << 8 | widen(rgb & 0xFF, 5);
}

std::uint32_t atPrecision(int bits, std::uint32_t rgb) {
    return bits == 16 ? as565(rgb) : rgb & 0xFFFFFF;
}

std::uint32_t blended(std::uint32_t argb, std::uint32_t under) {
    const std::uint32_t a = argb >> 24;
    std::uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        const std::uint32_t o = argb >> shift & 0xFF, u = under >> shift & 0xFF;
        out |= (o * a + u * (255 - a) + 127) / 255 << shift;
    }
    return out;
}

struct RowCase {
    const char* name;
    int width;
    int exceptionAt;  // the one pixel that is not opaque, or -1
    std::uint32_t exceptionAlpha;
    int x;  // where the picture's left edge goes (negative: clipped)
};

const RowCase kRows[] = {
    {"all opaque", 40, -1, 0, 3},
    {"all opaque, clipped at the left", 40, -1, 0, -5},
    {"all opaque, narrower than a wide step", 3, -1, 0, 0},
    {"transparent in the first wide step", 40, 2, 0x00, 0},
    {"transparent in the tail", 37, 36, 0x00, 1},
    {"half transparent in the middle", 40, 21, 0x80, 0},
};

class DirectDraw : public ::testing::TestWithParam<int> {};

TEST_P(DirectDraw, OpaqueTransparentAndBlendedPixels) {
    const int bits = GetParam();
    for (const RowCase& c : kRows) {
        machine::Video video(1024, machine::memoryDisplayOpener(std::make_shared<machine::MemoryScreen>()),
                             1);
        ASSERT_EQ(video.setGraphicsMode({640, 480, bits}), machine::ModeSetResult::Ok);
        driver::Canvas canvas(video);
        const std::uint32_t under = video.nearestValue(kBackground);
        canvas.fill(canvas.screen(), under);
        Picture picture{c.width, 2, std::vector<std::uint32_t>(static_cast<std::size_t>(c.width) * 2)};
        for (std::size_t i = 0; i < picture.argb.size(); ++i)
            picture.argb[i] = 0xFF000000u | static_cast<std::uint32_t>((i * 0x9E3779B1u) & 0xFFFFFF);
        if (c.exceptionAt >= 0) {  // in the first row only: the second stays all opaque
            std::uint32_t& p = picture.argb[static_cast<std::size_t>(c.exceptionAt)];
            p = (p & 0xFFFFFF) | c.exceptionAlpha << 24;
        }
        driver::drawPicture(canvas, picture, c.x, 10);
        for (int row = 0; row < 2; ++row) {
            for (int px = 0; px < c.width; ++px) {
                const int sx = c.x + px;
                if (sx < 0) continue;
                const std::uint32_t argb = picture.at(px, row);
                const std::uint32_t alpha = argb >> 24;
                const std::uint32_t want = alpha == 0xFF ? atPrecision(bits, argb)
                                           : alpha == 0  ? under
                                                         : atPrecision(bits, blended(argb, under));
                EXPECT_EQ(
                    video.pixels()[static_cast<std::size_t>(10 + row) * 640 + static_cast<std::size_t>(sx)],
                    want)
                    << c.name << ", " << bits << " bits, row " << row << ", pixel " << px;
            }
        }
        // Left of the picture and right of it the screen is untouched.
        if (c.x > 0) {
            EXPECT_EQ(video.pixels()[10 * 640 + static_cast<std::size_t>(c.x - 1)], under) << c.name;
        }
        EXPECT_EQ(video.pixels()[10 * 640 + static_cast<std::size_t>(c.x + c.width)], under) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, DirectDraw, ::testing::Values(16, 24),
                         [](const ::testing::TestParamInfo<int>& mode) {
                             return std::to_string(mode.param) + "bits";
                         });

}  // namespace
