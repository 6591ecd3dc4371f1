/*
 * Turns each shape into a call of the canvas's paint with a bounding box, a test of whether a
 * point is inside, and a shade that gives the colour at a point. Circles go through ellipse and
 * rectangles through polygon, so a change to either reaches both. The vertical gradient is the
 * exception: it sets every pixel directly.
 */
#include "tools/sample_disk/shapes.h"

#include <algorithm>
#include <cmath>

namespace sample_disk {

void ellipse(Canvas& canvas, double cx, double cy, double rx, double ry, double angle, Colour c,
             int samples) {
    const double ca = std::cos(angle), sa = std::sin(angle);
    // The larger radius covers the ellipse at any angle; the extra pixel is a margin for the edge.
    const double reach = std::max(rx, ry) + 1;
    canvas.paint(
        cx - reach, cy - reach, cx + reach, cy + reach,
        [=](double x, double y) {
            const double dx = x - cx, dy = y - cy;
            // Turns the point back by the angle and divides by the radii, so the test becomes that
            // of a unit circle. Both radii must be nonzero.
            const double u = (dx * ca + dy * sa) / rx, v = (-dx * sa + dy * ca) / ry;
            return u * u + v * v <= 1;
        },
        solid(c), samples);
}

void circle(Canvas& canvas, double cx, double cy, double r, Colour c, int samples) {
    ellipse(canvas, cx, cy, r, r, 0, c, samples);
}

namespace {

double segmentDistance(double x, double y, double ax, double ay, double bx, double by) {
    const double vx = bx - ax, vy = by - ay;
    // The clamp gives lines round ends: from (0, 0) to (10, 0), the point (13, 4) has t = 1.3, cut
    // to 1, and so a distance of 5. The tiny addend avoids dividing zero by zero when both ends
    // coincide.
    const double t = std::clamp(((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy + 1e-12), 0.0, 1.0);
    return std::hypot(x - ax - t * vx, y - ay - t * vy);
}

}  // namespace

void line(Canvas& canvas, double ax, double ay, double bx, double by, double width, Colour c, int samples) {
    const double h = width / 2 + 1;
    canvas.paint(
        std::min(ax, bx) - h, std::min(ay, by) - h, std::max(ax, bx) + h, std::max(ay, by) + h,
        [=](double x, double y) { return segmentDistance(x, y, ax, ay, bx, by) <= width / 2; }, solid(c),
        samples);
}

bool insidePolygon(const std::vector<Point>& points, double x, double y) {
    bool inside = false;
    for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
        const Point& a = points[i];
        const Point& b = points[j];
        // Even-odd rule: each edge crossed to the right of the point flips the result. An edge
        // counts only if its ends lie on different sides of y, so level edges never reach the
        // division.
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

void polygon(Canvas& canvas, const std::vector<Point>& points, Colour c, int samples) {
    polygon(canvas, points, solid(c), samples);
}

void rect(Canvas& canvas, double x0, double y0, double x1, double y1, Colour c, int samples) {
    // Through that test a rectangle holds its left and top edges but not its right and bottom
    // ones, so stacked bands neither overlap nor leave a gap.
    polygon(canvas, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, c, samples);
}

void verticalGradient(Canvas& canvas, Colour top, Colour bottom) {
    for (int y = 0; y < canvas.height(); ++y) {
        // The last row gets exactly the bottom colour; the max avoids dividing by zero on a canvas
        // one row high.
        const Colour c =
            mix(top, bottom, static_cast<float>(y) / static_cast<float>(std::max(1, canvas.height() - 1)));
        for (int x = 0; x < canvas.width(); ++x) canvas.at(x, y) = c;
    }
}

void hill(Canvas& canvas, double base, double amplitude, double period, double phase, Colour top,
          Colour bottom, int samples) {
    const double w = canvas.width(), h = canvas.height();
    canvas.paint(
        0, base - amplitude - 1, w, h,
        [=](double x, double y) { return y >= base + amplitude * std::sin(x / period * 6.2832 + phase); },
        [=](double, double y) {
            // Shading runs from 0 at the highest possible crest to 1 at the canvas's bottom: with
            // base 320, amplitude 22 and height 480, y = 389 gives 91 / 182 = 0.5.
            return mix(top, bottom, static_cast<float>((y - base + amplitude) / (h - base + amplitude)));
        },
        samples);
}

}  // namespace sample_disk
