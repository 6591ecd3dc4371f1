/*
 * Draws the icons as vector art and turns them into stored images. Each art function takes a
 * canvas and a scale s, multiplies its 32-unit coordinates by s and paints back to front, so the
 * order of calls decides what hides what. drawIcon supplies a transparent square canvas and the
 * scale, images repeats this for a list of sizes and depths and passes the canvases to iconImage,
 * and sampleIcons ties the results to file names. Nothing is shared between drawings, and what
 * stays unpainted remains transparent.
 */
#include "tools/sample_disk/icon_art.h"

#include <cmath>
#include <functional>
#include <initializer_list>
#include <utility>

#include "tools/sample_disk/shapes.h"

namespace sample_disk {

namespace {

// The white fill goes down first, then a black line along each edge, half of it lying over the
// fill. The modulo in the loop joins the last point to the first and so closes the outline.
void arrowArt(Canvas& c, double s) {
    const std::vector<Point> arrow{{4 * s, 2 * s},    {4 * s, 26 * s},    {10 * s, 20.5 * s},
                                   {14 * s, 29 * s},  {18.5 * s, 27 * s}, {14.5 * s, 18.5 * s},
                                   {22 * s, 18.5 * s}};
    polygon(c, arrow, rgb(255, 255, 255));
    for (std::size_t i = 0; i < arrow.size(); ++i) {
        const Point& a = arrow[i];
        const Point& b = arrow[(i + 1) % arrow.size()];
        line(c, a.x, a.y, b.x, b.y, 1.6 * s, rgb(0, 0, 0));
    }
}

// The brown back with its tab is covered by the yellow front from y = 13 down, so brown shows only
// between 7 and 13. The line then marks the fold.
void folderArt(Canvas& c, double s) {
    polygon(c,
            {{2 * s, 7 * s},
             {12 * s, 7 * s},
             {15 * s, 10 * s},
             {30 * s, 10 * s},
             {30 * s, 27 * s},
             {2 * s, 27 * s}},
            kVga[Brown]);
    polygon(c, {{2 * s, 13 * s}, {30 * s, 13 * s}, {30 * s, 27 * s}, {2 * s, 27 * s}}, kVga[Yellow]);
    line(c, 2 * s, 13 * s, 30 * s, 13 * s, 1.2 * s, kVga[Brown]);
}

void diskArt(Canvas& c, double s) {
    polygon(c, {{3 * s, 3 * s}, {26 * s, 3 * s}, {29 * s, 6 * s}, {29 * s, 29 * s}, {3 * s, 29 * s}},
            rgb(30, 40, 120));
    rect(c, 9 * s, 3 * s, 23 * s, 12 * s, rgb(200, 200, 210));
    // Uses the body's blue again, so the slot looks like a hole in the metal shutter.
    rect(c, 18 * s, 5 * s, 21 * s, 10.5 * s, rgb(30, 40, 120));
    rect(c, 7 * s, 16 * s, 25 * s, 29 * s, rgb(250, 250, 245));
    for (int i = 0; i < 3; ++i)
        line(c, 9 * s, (20 + 3 * i) * s, 23 * s, (20 + 3 * i) * s, 0.8 * s, rgb(90, 120, 200));
}

// Twelve rays stand 30 degrees apart, with tips at radius 15 and base corners at radius 9. The
// disc comes afterwards with radius 9.5 and hides those bases.
void sunArt(Canvas& c, double s) {
    for (int i = 0; i < 12; ++i) {
        const double a = i * 3.14159265 / 6;
        const double ca = std::cos(a), sa = std::sin(a);
        polygon(c,
                {{16 * s + 15 * s * ca, 16 * s + 15 * s * sa},
                 {16 * s + 9 * s * std::cos(a + 0.25), 16 * s + 9 * s * std::sin(a + 0.25)},
                 {16 * s + 9 * s * std::cos(a - 0.25), 16 * s + 9 * s * std::sin(a - 0.25)}},
                rgb(255, 140, 0));
    }
    circle(c, 16 * s, 16 * s, 9.5 * s, rgb(255, 210, 0));
    circle(c, 13.5 * s, 13.5 * s, 3 * s, rgb(255, 245, 150));
}

void globeArt(Canvas& c, double s) {
    const double cx = 16 * s, cy = 16 * s, r = 14 * s;
    c.paint(
        cx - r, cy - r, cx + r, cy + r, [=](double x, double y) { return std::hypot(x - cx, y - cy) <= r; },
        [=](double x, double y) {
            // The light comes from the upper left: t is 0 at (11, 11) in units and grows with
            // distance. The farthest point of the rim is about 21 units away, so t ends near 0.75
            // and the darkest blue is not quite reached.
            const float t = static_cast<float>(std::hypot(x - cx + 5 * s, y - cy + 5 * s) / (2 * r));
            return mix(rgb(90, 170, 255), rgb(10, 40, 140), t);
        });
    // Paints a tilted ellipse clipped to the globe. The point is turned into the ellipse's own
    // axes and divided by its radii, so the inside is u * u + v * v <= 1. Half-width rx + ry is
    // larger than the ellipse needs at any angle, which spares working out the exact box.
    auto land = [&](double lx, double ly, double rx, double ry, double angle) {
        const double ca = std::cos(angle), sa = std::sin(angle);
        c.paint(
            lx - rx - ry, ly - rx - ry, lx + rx + ry, ly + rx + ry,
            [=](double x, double y) {
                const double u = ((x - lx) * ca + (y - ly) * sa) / rx,
                             v = (-(x - lx) * sa + (y - ly) * ca) / ry;
                // The second test keeps land half a pixel inside the rim; 0.5 is in pixels and
                // does not scale with s.
                return u * u + v * v <= 1 && std::hypot(x - cx, y - cy) <= r - 0.5;
            },
            solid(rgb(60, 170, 70)));
    };
    land(11 * s, 11 * s, 6 * s, 4 * s, 0.6);
    land(20 * s, 21 * s, 7 * s, 3.5 * s, -0.8);
    land(24 * s, 9 * s, 3 * s, 2 * s, 0.2);
    circle(c, 11 * s, 9 * s, 4 * s, rgb(255, 255, 255, 0.35f));
}

void heartArt(Canvas& c, double s) {
    auto inside = [=](double x, double y) {
        // Back to units around (16, 17), 13 units to one step of the curve. v is negated because y
        // grows downwards and the formula has its lobes at positive v. On the axis u = 0 the edge
        // is at v = +-0.707, which puts the notch near y = 7.8 and the tip near 26.2.
        const double u = (x / s - 16) / 13, v = -(y / s - 17) / 13;
        const double t = u * u + v * v - 0.5;
        return t * t * t - u * u * v * v * v <= 0;
    };
    c.paint(0, 0, 32 * s, 32 * s, inside, [=](double x, double y) {
        return mix(rgb(255, 90, 110), rgb(180, 0, 30), static_cast<float>((x + y) / (64 * s)));
    });
    ellipse(c, 10 * s, 11 * s, 3 * s, 2 * s, -0.6, rgb(255, 255, 255, 0.6f));
}

void starArt(Canvas& c, double s) {
    std::vector<Point> outer, inner;
    // Even steps are tips and odd ones notches, 36 degrees apart. Starting at -90 degrees points
    // the first tip up, to y = 17 - 15 = 2. The inner star uses the same angles with smaller
    // radii, leaving an orange border.
    for (int i = 0; i < 10; ++i) {
        const double a = -3.14159265 / 2 + i * 3.14159265 / 5;
        const double r = (i % 2 == 0 ? 15.0 : 6.5) * s;
        outer.push_back({16 * s + r * std::cos(a), 17 * s + r * std::sin(a)});
        const double ri = (i % 2 == 0 ? 12.5 : 5.0) * s;
        inner.push_back({16 * s + ri * std::cos(a), 17 * s + ri * std::sin(a)});
    }
    polygon(c, outer, rgb(230, 120, 0));
    polygon(c, inner, [=](double x, double y) {
        return mix(rgb(255, 250, 160), rgb(255, 190, 0),
                   static_cast<float>(std::hypot(x - 14 * s, y - 13 * s) / (14 * s)));
    });
}

// The walls start at y = 15, one unit above the eaves, so the roof painted over them leaves no
// gap. The chimney has to follow the roof, which would otherwise cover its lower left part.
void houseArt(Canvas& c, double s) {
    rect(c, 6 * s, 15 * s, 26 * s, 29 * s, rgb(240, 225, 190));
    polygon(c, {{3 * s, 16 * s}, {16 * s, 4 * s}, {29 * s, 16 * s}}, rgb(190, 40, 30));
    rect(c, 21 * s, 5 * s, 24 * s, 11 * s, rgb(120, 60, 40));
    rect(c, 13 * s, 20 * s, 19 * s, 29 * s, rgb(110, 70, 30));
    rect(c, 8 * s, 18 * s, 12 * s, 22 * s, rgb(120, 190, 255));
    rect(c, 20 * s, 18 * s, 24 * s, 22 * s, rgb(120, 190, 255));
}

void clockArt(Canvas& c, double s) {
    // The black rim is what remains of this disc once the white one, 2 units smaller, lies on it.
    circle(c, 16 * s, 16 * s, 14 * s, rgb(0, 0, 0));
    circle(c, 16 * s, 16 * s, 12 * s, rgb(255, 255, 255));
    for (int i = 0; i < 12; ++i) {
        const double a = i * 3.14159265 / 6;
        line(c, 16 * s + 10 * s * std::cos(a), 16 * s + 10 * s * std::sin(a), 16 * s + 11.5 * s * std::cos(a),
             16 * s + 11.5 * s * std::sin(a), 1.2 * s, rgb(0, 0, 0));
    }
    line(c, 16 * s, 16 * s, 16 * s, 7 * s, 2 * s, rgb(0, 0, 0));
    line(c, 16 * s, 16 * s, 23 * s, 19 * s, 2 * s, rgb(200, 0, 0));
}

void bulbArt(Canvas& c, double s) {
    // The glow comes first, beneath the bulb. At alpha 0.25 it survives only in images that keep
    // alpha; iconImage masks it out at depths of 1 to 24 bits.
    circle(c, 16 * s, 13 * s, 13 * s, rgb(255, 240, 120, 0.25f));
    circle(c, 16 * s, 13 * s, 9 * s, rgb(255, 230, 80));
    polygon(c, {{11 * s, 17 * s}, {21 * s, 17 * s}, {19.5 * s, 23 * s}, {12.5 * s, 23 * s}},
            rgb(255, 230, 80));
    // Bands 1.4 units high every 2 units: 23 to 24.4, 25 to 26.4 and 27 to 28.4.
    for (int i = 0; i < 3; ++i)
        rect(c, 12.5 * s, (23 + 2 * i) * s, 19.5 * s, (24.4 + 2 * i) * s, rgb(150, 150, 160));
    rect(c, 14 * s, 29 * s, 18 * s, 30.5 * s, rgb(80, 80, 90));
    ellipse(c, 13 * s, 10 * s, 2.5 * s, 4 * s, 0.5, rgb(255, 255, 255, 0.7f));
}

void gearArt(Canvas& c, double s) {
    // Eight thick spokes from radius 8 to 14 make the teeth; the disc of radius 11 painted next
    // hides their inner ends and leaves 3 units showing.
    for (int i = 0; i < 8; ++i) {
        const double a = i * 3.14159265 / 4, ca = std::cos(a), sa = std::sin(a);
        line(c, 16 * s + 8 * s * ca, 16 * s + 8 * s * sa, 16 * s + 14 * s * ca, 16 * s + 14 * s * sa, 5 * s,
             rgb(120, 125, 135));
    }
    circle(c, 16 * s, 16 * s, 11 * s, rgb(150, 155, 165));
    circle(c, 16 * s, 16 * s, 4.5 * s, rgb(0, 0, 0, 0));  // painted over below
    c.paint(
        0, 0, 32 * s, 32 * s,
        [=](double x, double y) { return std::hypot(x - 16 * s, y - 16 * s) <= 4.5 * s; },
        solid(rgb(60, 60, 70)));
}

void treeArt(Canvas& c, double s) {
    rect(c, 14 * s, 23 * s, 18 * s, 30 * s, rgb(120, 70, 30));
    // The tiers run from top to bottom, so each lower, darker one overlaps the foot of the one
    // above it.
    polygon(c, {{16 * s, 2 * s}, {25 * s, 13 * s}, {7 * s, 13 * s}}, rgb(40, 160, 60));
    polygon(c, {{16 * s, 7 * s}, {28 * s, 19 * s}, {4 * s, 19 * s}}, rgb(30, 140, 50));
    polygon(c, {{16 * s, 12 * s}, {30 * s, 25 * s}, {2 * s, 25 * s}}, rgb(20, 120, 40));
}

// Draws an icon on a square canvas, `scale` pixels a unit.
using IconArt = std::function<void(Canvas&, double scale)>;

Canvas drawIcon(const IconArt& art, int size) {
    Canvas canvas(size, size);
    // The divisor must be floating-point: size 16 gives 0.5 and 48 gives 1.5, where integer
    // division would give 0 and 1.
    art(canvas, size / 32.0);
    return canvas;
}

// The art is drawn afresh for each size instead of being resized, so edges are sampled at the
// final resolution. A pair is size, then bits per pixel, and the list order is kept as the order
// in the file.
std::vector<IconImage> images(const IconArt& art, std::initializer_list<std::pair<int, int>> sizesAndDepths) {
    std::vector<IconImage> result;
    for (const auto& [size, bpp] : sizesAndDepths) result.push_back(iconImage(drawIcon(art, size), bpp));
    return result;
}

}  // namespace

std::vector<SampleIcon> sampleIcons() {
    return {
        {"arrow.ico", images(arrowArt, {{32, 1}})},
        {"folder.ico", images(folderArt, {{32, 4}})},
        {"disk.ico", images(diskArt, {{32, 8}})},
        {"sun.ico", images(sunArt, {{32, 24}})},
        {"globe.ico", images(globeArt, {{32, 32}})},
        {"heart.ico", images(heartArt, {{16, 4}, {32, 8}, {48, 32}})},
        {"star.ico", images(starArt, {{16, 32}, {32, 32}, {48, 32}, {256, 0}})},
        {"house.ico", images(houseArt, {{48, 32}})},
        {"clock.ico", images(clockArt, {{16, 4}})},
        {"bulb.ico", images(bulbArt, {{256, 0}})},
        {"gear.ico", images(gearArt, {{32, 4}, {32, 32}})},
        {"tree.ico", images(treeArt, {{24, 8}, {64, 24}})},
    };
}

}  // namespace sample_disk
