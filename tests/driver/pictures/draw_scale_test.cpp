// Resizing pictures: box-filter shrinking, pixel repetition and linear
// interpolation when enlarging, and alpha-weighted averaging, on pictures
// small enough to work out by hand.
#include "driver/pictures/draw_scale.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using driver::Enlarge;
using driver::scalePicture;
using driver::images::Picture;

// Repeats each level in red, green and blue under full alpha, so weighting by alpha cancels out
// and one number stands for a whole pixel. Levels run row by row from the top, and width * height
// of them are needed; the count is not checked here.
Picture greys(int width, int height, const std::vector<std::uint32_t>& levels) {
    Picture p;
    p.width = width;
    p.height = height;
    for (std::uint32_t v : levels) p.argb.push_back(0xFF000000u | v << 16 | v << 8 | v);
    return p;
}

// Reads the blue byte alone, which speaks for the pixel only because greys() gave all three
// channels the same level.
std::vector<std::uint32_t> levelsOf(const Picture& p) {
    std::vector<std::uint32_t> levels;
    for (std::uint32_t argb : p.argb) levels.push_back(argb & 0xFF);
    return levels;
}

struct ScaleCase {
    const char* what;
    int fromWidth, fromHeight;
    std::vector<std::uint32_t> from;
    int toWidth, toHeight;
    Enlarge enlarge;
    std::vector<std::uint32_t> expected;
};

// Halves round up: 200 and 255 average 227.5 and give 228. Enlarging goes by pixel centres: in
// three into five, target 3 has its centre at 3.5 * 3 / 5 = 2.1 and so repeats source pixel 2.
TEST(ScalePicture, GivesTheHandWorkedPixels) {
    const std::vector<ScaleCase> cases{
        {"halved by averaging pairs", 4, 1, {0, 100, 200, 255}, 2, 1, Enlarge::Interpolate, {50, 228}},
        // Target pixels cover 1.5 source pixels: 0 and half of 90; half of 90 and 255.
        {"three into two", 3, 1, {0, 90, 255}, 2, 1, Enlarge::Interpolate, {30, 200}},
        {"2 x 2 into one", 2, 2, {0, 255, 255, 0}, 1, 1, Enlarge::RepeatPixels, {128}},
        {"doubled by repetition",
         2,
         1,
         {10, 20},
         4,
         2,
         Enlarge::RepeatPixels,
         {10, 10, 20, 20, 10, 10, 20, 20}},
        {"three into five by repetition", 3, 1, {1, 2, 3}, 5, 1, Enlarge::RepeatPixels, {1, 1, 2, 3, 3}},
        {"interpolated between centres",
         2,
         2,
         {0, 255, 255, 0},
         4,
         4,
         Enlarge::Interpolate,
         {0, 64, 191, 255, 64, 96, 159, 191, 191, 159, 96, 64, 255, 191, 64, 0}},
        {"same size unchanged", 2, 1, {7, 9}, 2, 1, Enlarge::Interpolate, {7, 9}},
        {"tall column shrunk", 1, 6, {0, 0, 60, 60, 255, 255}, 1, 3, Enlarge::Interpolate, {0, 60, 255}},
    };
    for (const ScaleCase& c : cases) {
        const Picture scaled =
            scalePicture(greys(c.fromWidth, c.fromHeight, c.from), c.toWidth, c.toHeight, c.enlarge);
        EXPECT_EQ(scaled.width, c.toWidth) << c.what;
        EXPECT_EQ(scaled.height, c.toHeight) << c.what;
        EXPECT_EQ(levelsOf(scaled), c.expected) << c.what;
        // levelsOf() drops the alpha byte, so it needs a check of its own.
        for (std::uint32_t argb : scaled.argb) EXPECT_EQ(argb >> 24, 0xFFu) << c.what << ": stays opaque";
    }
}

// Alpha is averaged plainly, (255 + 0) / 2 rounding up to 0x80, while colour is weighted by alpha:
// red keeps 0xFF and the green adds nothing.
TEST(ScalePicture, TransparentPixelsLendNoColour) {
    Picture p;
    p.width = 2;
    p.height = 1;
    p.argb = {0xFFFF0000, 0x0000FF00};  // opaque red, transparent green
    EXPECT_EQ(scalePicture(p, 1, 1, Enlarge::Interpolate).argb, std::vector<std::uint32_t>{0x80FF0000});
    // With both alphas 0 the weights sum to 0, so there is no colour to divide out and the result
    // must be plain 0.
    p.argb = {0x00FF0000, 0x0000FF00};
    EXPECT_EQ(scalePicture(p, 1, 1, Enlarge::Interpolate).argb, std::vector<std::uint32_t>{0});
}

TEST(ScalePicture, ATallPictureShrinksRowByRow) {
    // 1 x 3000 rows of rising grey into 1 x 3: each third's mean.
    Picture p;
    p.width = 1;
    p.height = 3000;
    for (int y = 0; y < 3000; ++y) {
        // The integer division comes first, so y = 1500 gives 100, not 150. Each third is one flat
        // level, and rows taken from a neighbouring third would shift its mean.
        const auto v = static_cast<std::uint32_t>(y / 1000 * 100);
        p.argb.push_back(0xFF000000u | v << 16 | v << 8 | v);
    }
    EXPECT_EQ(levelsOf(scalePicture(p, 1, 3, Enlarge::Interpolate)),
              (std::vector<std::uint32_t>{0, 100, 200}));
}

}  // namespace
