/*
 * Draws ten small pictures, each function on a canvas of its own that it returns by value, with no
 * state shared between them. Every scene is built back to front: a background fills the canvas
 * first, then shapes go on top, so the order of the calls decides what hides what. Positions and
 * sizes are pixel constants that fit the canvas size given at the top of each function, so
 * changing a size means moving the shapes too. The last argument of a shape is its samples per
 * pixel side; the scenes that pass 1 get hard edges with no blended colours, which keeps their
 * colours few.
 */
#include "tools/sample_disk/scenes.h"

#include <array>
#include <cmath>
#include <vector>

#include "tools/sample_disk/shapes.h"

namespace sample_disk {

namespace {

// Paints from the outside in: ten long petals, ten short white ones turned by half a step so they
// lie over the gaps, then the disc and its seeds. Each petal is a larger ellipse in the edge
// colour under a smaller one, which leaves an outline. All lengths are multiplied by scale, and
// the head reaches 102 * scale from its centre (52 to a petal's centre plus its half length of
// 50).
void flowerHead(Canvas& c, double cx, double cy, double scale, Colour petal, Colour edge, Colour middle,
                int aa) {
    for (int i = 0; i < 10; ++i) {
        const double a = i * 3.14159265 / 5;
        const double px = cx + 52 * scale * std::cos(a), py = cy + 52 * scale * std::sin(a);
        ellipse(c, px, py, 50 * scale, 21 * scale, a, edge, aa);
        ellipse(c, px, py, 46 * scale, 17 * scale, a, petal, aa);
    }
    for (int i = 0; i < 10; ++i) {
        const double a = (i + 0.5) * 3.14159265 / 5;
        ellipse(c, cx + 30 * scale * std::cos(a), cy + 30 * scale * std::sin(a), 28 * scale, 11 * scale, a,
                edge, aa);
        ellipse(c, cx + 30 * scale * std::cos(a), cy + 30 * scale * std::sin(a), 25 * scale, 8 * scale, a,
                kVga[White], aa);
    }
    circle(c, cx, cy, 30 * scale, kVga[Brown], aa);
    circle(c, cx, cy, 27 * scale, middle, aa);
    for (int i = 1; i < 60; ++i) {  // seeds on the golden-angle spiral
        // The root spreads the seeds evenly over the area. The last one, i = 59, lies at 3.3 *
        // 7.68 = 25.3 and its own radius of 1.6 takes it to 26.9, just inside the middle disc of
        // 27, so raising the count or the factor would push seeds onto the rim.
        const double r = 3.3 * scale * std::sqrt(i), a = i * 2.39996;
        circle(c, cx + r * std::cos(a), cy + r * std::sin(a), 1.6 * scale, kVga[Brown], aa);
    }
}

}  // namespace

Canvas flowerScene() {
    Canvas c(640, 480);
    const int aa = 2;
    verticalGradient(c, rgb(20, 40, 190), rgb(90, 235, 255));
    circle(c, 545, 85, 52, rgb(255, 255, 140), aa);
    circle(c, 545, 85, 44, kVga[Yellow], aa);
    for (const auto& [x, y, r] : std::vector<std::array<double, 3>>{{120, 95, 28},
                                                                    {150, 80, 34},
                                                                    {185, 95, 26},
                                                                    {95, 102, 18},
                                                                    {150, 104, 24},
                                                                    {370, 55, 20},
                                                                    {395, 45, 26},
                                                                    {425, 58, 18}}) {
        circle(c, x, y, r, kVga[White], aa);
    }
    hill(c, 320, 22, 520, 0.7, kVga[LightGreen], kVga[Green], aa);
    hill(c, 385, 12, 300, 2.1, rgb(40, 190, 40), rgb(0, 120, 0), aa);
    // Stem: a gentle curve from the ground up to the flower.
    for (int i = 0; i < 40; ++i) {
        // Each segment starts where the one before ended, so the stem has no gaps. It ends at y =
        // 210, behind the flower's disc centred at y = 200, which is why the head is painted
        // later.
        const double t0 = i / 40.0, t1 = (i + 1) / 40.0;
        auto sx = [](double t) { return 320 + 18 * std::sin(t * 3.3); };
        line(c, sx(t0), 480 - t0 * 270, sx(t1), 480 - t1 * 270, 11, kVga[Green], aa);
    }
    ellipse(c, 282, 385, 62, 20, -0.45, kVga[Green], aa);
    ellipse(c, 282, 385, 58, 16, -0.45, kVga[LightGreen], aa);
    line(c, 232, 410, 338, 362, 2.5, kVga[Green], aa);
    ellipse(c, 392, 330, 58, 18, 0.5, kVga[Green], aa);
    ellipse(c, 392, 330, 54, 14, 0.5, kVga[LightGreen], aa);
    line(c, 342, 305, 440, 355, 2.5, kVga[Green], aa);
    flowerHead(c, 320, 200, 1.0, kVga[LightMagenta], kVga[Magenta], kVga[Yellow], aa);
    // Small flowers and grass tufts in the meadow.
    for (const auto& [x, y] :
         std::vector<std::array<double, 2>>{{70, 430}, {140, 455}, {520, 440}, {590, 420}, {460, 465}}) {
        for (int i = 0; i < 5; ++i) {
            // A fifth of a turn in radians, so five white discs surround the yellow one.
            const double a = i * 1.2566;
            circle(c, x + 7 * std::cos(a), y + 7 * std::sin(a), 5, kVga[White], aa);
        }
        circle(c, x, y, 4, kVga[Yellow], aa);
    }
    for (int i = 0; i < 26; ++i) {
        // The remainders of i shift the tufts by up to 10 pixels across and 27 up, which hides the
        // even spacing and still gives the same picture on every run.
        const double x = 12 + i * 24.5 + (i % 3) * 5, y = 470 - (i % 4) * 9;
        line(c, x, y, x - 5, y - 16, 2, kVga[LightGreen], aa);
        line(c, x + 3, y, x + 5, y - 19, 2, kVga[LightGreen], aa);
    }
    return c;
}

// Flat bands and shapes without antialiasing: few colours, long runs.
Canvas sunsetScene() {
    Canvas c(320, 200);
    for (int y = 0; y < 200; ++y) {
        // Rounds the height down to one of 18 steps, so about seven rows in a run share one
        // colour: rows 65 to 72 all give 9 / 18 = 0.5. Rows from 130 down go past the last step,
        // but the sea covers them.
        const float t = std::floor(static_cast<float>(y) / 130.0f * 18.0f) / 18.0f;
        const Colour sky = mix(rgb(40, 20, 90), rgb(255, 150, 60), t);
        for (int x = 0; x < 320; ++x) c.at(x, y) = sky;
    }
    // The sun reaches down to y = 148; the sea bands, painted later from y = 130, cut it off at
    // the horizon.
    circle(c, 200, 118, 30, rgb(255, 220, 90), 1);
    polygon(c, {{0, 130}, {40, 95}, {75, 118}, {120, 80}, {170, 125}, {0, 125}}, rgb(70, 30, 80), 1);
    polygon(c, {{150, 130}, {230, 100}, {280, 112}, {320, 92}, {320, 130}}, rgb(90, 40, 90), 1);
    for (int band = 0; band < 7; ++band) {
        const Colour sea = mix(rgb(200, 100, 70), rgb(30, 20, 70), static_cast<float>(band) / 6.0f);
        rect(c, 0, 130 + band * 10, 320, 140 + band * 10, sea, 1);
    }
    for (int i = 0; i < 9; ++i) {
        // The glitter keeps the sun's x of 200 and narrows towards the viewer, from a half width
        // of 28 at the horizon to 8 in the last bar.
        const double half = 28 - i * 2.5, y = 133 + i * 7;
        rect(c, 200 - half, y, 200 + half, y + 2, rgb(255, 210, 100), 1);
    }
    return c;
}

Canvas boatScene() {
    Canvas c(320, 240);
    verticalGradient(c, rgb(90, 150, 230), rgb(220, 235, 250));
    c.paint(
        0, 150, 320, 240, [](double, double y) { return y >= 150; },
        [](double, double y) {
            // Runs from 0 at the horizon, y = 150, to 1 at the bottom edge, y = 240.
            return mix(rgb(40, 120, 170), rgb(10, 50, 100), static_cast<float>((y - 150) / 90));
        });
    for (int i = 0; i < 14; ++i) {
        // The product wraps at 300 to scatter the waves across the width: i = 4 starts at 268 and
        // i = 5 at 335 - 300 = 35. The boat is painted afterwards and covers those behind it.
        const double y = 160 + i * 6.0 + (i % 3), x = (i * 67) % 300;
        line(c, x, y, x + 18 + (i % 4) * 6, y, 1.2, rgb(200, 230, 255, 0.7f));
    }
    circle(c, 60, 55, 22, rgb(255, 245, 200));
    polygon(c, {{120, 165}, {240, 165}, {222, 185}, {135, 185}}, rgb(130, 60, 30));
    rect(c, 178, 60, 182, 166, rgb(90, 60, 40));
    polygon(c, {{184, 62}, {184, 158}, {236, 158}}, rgb(250, 250, 250));
    polygon(c, {{176, 75}, {176, 158}, {132, 158}}, rgb(240, 90, 70));
    for (int i = 0; i < 3; ++i) {
        const double x = 240 + i * 22, y = 50 + i * 12;
        line(c, x - 6, y - 3, x, y, 1.4, rgb(60, 60, 70));
        line(c, x, y, x + 6, y - 3, 1.4, rgb(60, 60, 70));
    }
    return c;
}

// Each 16 x 16 tile carries two quarter rings around opposite corners. The rings span radii 6 to
// 10, so they cross a tile's edge around its midpoint, 8, and join those of the neighbour
// whichever way either tile is turned.
Canvas tilesScene() {
    Canvas c(256, 192, rgb(250, 240, 200));
    for (int ty = 0; ty < 12; ++ty) {
        for (int tx = 0; tx < 16; ++tx) {
            const double x0 = tx * 16, y0 = ty * 16;
            // A fixed formula stands in for chance, so the pattern is the same on every run. Tile
            // (0, 0) gives 0 and takes the top left and bottom right corners; tile (1, 0) gives 7
            // % 5 = 2 and takes the other two.
            const bool flip = ((tx * 7 + ty * 13 + tx * ty) % 5) < 2;
            const Point a = flip ? Point{x0, y0} : Point{x0 + 16, y0};
            const Point b = flip ? Point{x0 + 16, y0 + 16} : Point{x0, y0 + 16};
            for (const Point& p : {a, b}) {
                c.paint(
                    x0, y0, x0 + 16, y0 + 16,
                    [=](double x, double y) {
                        const double d = std::hypot(x - p.x, y - p.y);
                        // The tile's bounds are half open, so a point on a shared edge belongs to
                        // one tile only and no ring spills into the next tile.
                        return x >= x0 && x < x0 + 16 && y >= y0 && y < y0 + 16 && d >= 6 && d <= 10;
                    },
                    solid(rgb(20, 30, 110)), 1);
            }
        }
    }
    return c;
}

// The hills go from far to near: each fills everything below its crest down to the bottom edge, so
// a nearer one, with a larger base, has to be painted later.
Canvas hillsScene() {
    Canvas c(320, 240);
    verticalGradient(c, rgb(250, 180, 120), rgb(255, 230, 180));
    circle(c, 240, 80, 26, rgb(255, 250, 220));
    hill(c, 120, 18, 260, 0.3, rgb(150, 120, 170), rgb(120, 100, 150));
    hill(c, 150, 16, 200, 1.9, rgb(110, 150, 110), rgb(80, 120, 90));
    hill(c, 185, 14, 170, 3.7, rgb(70, 140, 60), rgb(40, 100, 40));
    hill(c, 215, 10, 120, 0.9, rgb(40, 110, 40), rgb(20, 70, 25));
    return c;
}

Canvas glassScene() {
    Canvas c(160, 120);
    struct Bubble {
        double x, y, r;
        int hue;
    };
    for (const Bubble& bubble : {Bubble{50, 55, 38, 0}, Bubble{105, 45, 30, 1}, Bubble{95, 85, 28, 2}}) {
        // Copies, not bindings: the shading lambdas capture them.
        const double x = bubble.x, y = bubble.y, r = bubble.r;
        const int hue = bubble.hue;
        const Colour inner = hue == 0   ? rgb(120, 200, 255)
                             : hue == 1 ? rgb(255, 150, 200)
                                        : rgb(170, 255, 150);
        c.paint(
            x - r, y - r, x + r, y + r, [=](double px, double py) { return std::hypot(px - x, py - y) <= r; },
            [=](double px, double py) {
                // The distance from the centre as a share of the radius, 0 to 1. Squared, it keeps
                // the middle clear and thickens the rim: alpha is 0.35 at the centre, about 0.49
                // halfway out and 0.9 at the edge.
                const float t = static_cast<float>(std::hypot(px - x, py - y) / r);
                Colour col = mix(inner, rgb(255, 255, 255), t * t);
                col.a = 0.35f + 0.55f * t * t;
                return col;
            });
        // The highlight's far side is about 0.75 r from the centre, so it stays within the bubble
        // at any radius.
        circle(c, x - r * 0.4, y - r * 0.4, r * 0.18, rgb(255, 255, 255, 0.8f));
    }
    return c;
}

Canvas rainbowScene() {
    Canvas c(256, 160, kVga[LightCyan]);
    const std::array<Vga, 6> bands{Red, LightRed, Yellow, LightGreen, LightBlue, Magenta};
    for (std::size_t i = 0; i < bands.size(); ++i) {
        // Full discs, largest first: each smaller one leaves a 9 pixel band of the one before. The
        // disc in the sky colour then opens the inside, and the ground hides everything from y =
        // 140 down.
        const double r = 110 - static_cast<double>(i) * 9;
        circle(c, 128, 150, r, kVga[bands[i]], 1);
    }
    circle(c, 128, 150, 55, kVga[LightCyan], 1);
    for (const auto& [x, y] : std::vector<std::array<double, 2>>{{40, 40}, {60, 34}, {200, 30}, {220, 38}}) {
        circle(c, x, y, 13, kVga[White], 1);
    }
    rect(c, 0, 140, 256, 160, kVga[Green], 1);
    return c;
}

Canvas ringsScene() {
    Canvas c(128, 128);
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            // The centre lies between pixels 63 and 64, which makes the rings symmetrical on the
            // even-sized canvas.
            const double d = std::hypot(x - 63.5, y - 63.5);
            const int ring = static_cast<int>(d / 8);
            const double a = std::atan2(y - 63.5, x - 63.5);
            // Red depends on the ring alone and repeats after five: 102, 153, 204, 0, 51. Green
            // follows the angle, turned by one radian more in each ring, and stays within 0 to
            // 254.
            const int r = (ring * 51 + 102) % 255, g = static_cast<int>(127 + 127 * std::sin(a + ring)),
                      b = 255 - ring * 25;
            c.at(x, y) = d > 63 ? rgb(0, 0, 0) : rgb(r, g, std::max(0, b));
        }
    }
    return c;
}

Canvas kiteScene() {
    Canvas c(160, 120);
    verticalGradient(c, rgb(100, 170, 250), rgb(200, 230, 255));
    polygon(c, {{100, 15}, {125, 40}, {100, 75}, {78, 40}}, rgb(240, 60, 60));
    // Two opposite quarters go over the red diamond, so the other two stay red.
    polygon(c, {{100, 15}, {125, 40}, {100, 40}}, rgb(255, 210, 50));
    polygon(c, {{100, 40}, {78, 40}, {100, 75}}, rgb(255, 210, 50));
    for (int i = 0; i < 12; ++i) {
        const double t0 = i / 12.0, t1 = (i + 1) / 12.0;
        // The string starts at the kite's lower tip (100, 75) and runs to the lower left, with a
        // sine of 5 pixels added to the straight path.
        line(c, 100 - 80 * t0, 75 + 45 * t0 + 5 * std::sin(t0 * 12), 100 - 80 * t1,
             75 + 45 * t1 + 5 * std::sin(t1 * 12), 1, rgb(60, 60, 60));
    }
    for (int i = 0; i < 4; ++i) ellipse(c, 92 - i * 18.0, 88 + i * 10.0, 4, 2, 0.8, rgb(60, 140, 255));
    return c;
}

// Whole-number division gives the square's column and row, 8 by 6 squares of 24 pixels; an odd sum
// is a light square. Pixel (30, 10) is in column 1, row 0, so it is light.
Canvas chessScene() {
    Canvas c(192, 144);
    for (int y = 0; y < 144; ++y)
        for (int x = 0; x < 192; ++x)
            c.at(x, y) = ((x / 24 + y / 24) % 2) ? rgb(240, 220, 180) : rgb(150, 90, 50);
    circle(c, 96, 72, 30, rgb(20, 20, 20), 1);
    circle(c, 96, 72, 24, rgb(230, 230, 230), 1);
    return c;
}

// Exactly the colours a flat picture uses (at most 256), in first-seen order.

}  // namespace sample_disk
