// Shapes painted on the sample disk's canvas, each with coverage from
// `samples` x `samples` points a pixel.
#pragma once

#include <vector>

#include "tools/sample_disk/canvas.h"

namespace sample_disk {

// A shade that is one colour everywhere.
inline auto solid(Colour c) {
    return [c](double, double) { return c; };
}

void ellipse(Canvas& canvas, double cx, double cy, double rx, double ry, double angle, Colour c,
             int samples = 4);
void circle(Canvas& canvas, double cx, double cy, double r, Colour c, int samples = 4);
void line(Canvas& canvas, double ax, double ay, double bx, double by, double width, Colour c,
          int samples = 4);

struct Point {
    double x, y;
};
bool insidePolygon(const std::vector<Point>& points, double x, double y);

template <class Shade>
void polygon(Canvas& canvas, const std::vector<Point>& points, Shade shade, int samples = 4) {
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (const Point& p : points) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    canvas.paint(
        x0, y0, x1, y1, [&](double x, double y) { return insidePolygon(points, x, y); }, shade, samples);
}
void polygon(Canvas& canvas, const std::vector<Point>& points, Colour c, int samples = 4);
void rect(Canvas& canvas, double x0, double y0, double x1, double y1, Colour c, int samples = 4);
void verticalGradient(Canvas& canvas, Colour top, Colour bottom);
// Hills: the area below y = base + amplitude * sin(...), shaded by height.
void hill(Canvas& canvas, double base, double amplitude, double period, double phase, Colour top,
          Colour bottom, int samples = 4);

}  // namespace sample_disk
