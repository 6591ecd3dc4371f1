// The sample disk's drawing surface: colours as floating-point channels
// and a canvas of straight RGBA that shapes are painted on with coverage.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

namespace sample_disk {

// Channels stay floating-point through blending and gradients, so fractions survive and a value
// may even leave 0..255; byteOf rounds and clamps when bytes are made.
struct Colour {
    float r = 0, g = 0, b = 0, a = 1;  // 0..255, alpha 0..1
};

inline Colour rgb(int r, int g, int b, float a = 1) {
    return {static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), a};
}

// Clamping t makes a gradient hold its end colour beyond its range. Alpha is interpolated along
// with the channels.
inline Colour mix(Colour x, Colour y, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

// The 16 standard VGA colours, in colour-number order.
inline const std::array<Colour, 16> kVga{
    rgb(0, 0, 0),     rgb(0, 0, 170),    rgb(0, 170, 0),    rgb(0, 170, 170),
    rgb(170, 0, 0),   rgb(170, 0, 170),  rgb(170, 85, 0),   rgb(170, 170, 170),
    rgb(85, 85, 85),  rgb(85, 85, 255),  rgb(85, 255, 85),  rgb(85, 255, 255),
    rgb(255, 85, 85), rgb(255, 85, 255), rgb(255, 255, 85), rgb(255, 255, 255)};
// The values index kVga, so both orders must agree: Brown is 6 and kVga[6] is 170, 85, 0.
enum Vga {
    Black,
    Blue,
    Green,
    Cyan,
    Red,
    Magenta,
    Brown,
    LightGrey,
    DarkGrey,
    LightBlue,
    LightGreen,
    LightCyan,
    LightRed,
    LightMagenta,
    Yellow,
    White
};

// Straight (not premultiplied) RGBA; shapes are painted with coverage from
// supersampling and composed "over" what is there.
class Canvas {
public:
    // The default fill is fully transparent, so whatever an icon leaves unpainted can be told from
    // its shapes by alpha.
    Canvas(int width, int height, Colour fill = rgb(0, 0, 0, 0))
        : width_(width), height_(height), pixels_(static_cast<std::size_t>(width * height), fill) {}
    int width() const { return width_; }
    int height() const { return height_; }
    // Does no bounds check: x and y must lie on the canvas. paint clips its box before calling
    // blend for this reason.
    Colour& at(int x, int y) { return pixels_[static_cast<std::size_t>(y * width_ + x)]; }
    const Colour& at(int x, int y) const { return pixels_[static_cast<std::size_t>(y * width_ + x)]; }

    // Channels are weighted by alpha and divided by the new alpha because they are stored
    // straight. Over a transparent pixel this gives c's own colour at alpha sa, without a dark
    // fringe; over an opaque one with sa 0.25 it gives a quarter of c and three quarters of the
    // old colour.
    void blend(int x, int y, Colour c, float coverage) {
        Colour& d = at(x, y);
        const float sa = c.a * coverage;
        const float oa = sa + d.a * (1 - sa);
        // Nothing on nothing: the divisions below would be 0 / 0.
        if (oa <= 0) return;
        d.r = (c.r * sa + d.r * d.a * (1 - sa)) / oa;
        d.g = (c.g * sa + d.g * d.a * (1 - sa)) / oa;
        d.b = (c.b * sa + d.b * d.a * (1 - sa)) / oa;
        d.a = oa;
    }

    // Paints `shade(x, y)` where `inside(x, y)` holds, within the box.
    template <class Inside, class Shade>
    void paint(double x0, double y0, double x1, double y1, Inside inside, Shade shade, int samples = 4) {
        const int ix0 = std::max(0, static_cast<int>(std::floor(x0)));
        const int iy0 = std::max(0, static_cast<int>(std::floor(y0)));
        const int ix1 = std::min(width_ - 1, static_cast<int>(std::ceil(x1)));
        const int iy1 = std::min(height_ - 1, static_cast<int>(std::ceil(y1)));
        for (int y = iy0; y <= iy1; ++y) {
            for (int x = ix0; x <= ix1; ++x) {
                int hits = 0;
                for (int sy = 0; sy < samples; ++sy) {
                    for (int sx = 0; sx < samples; ++sx) {
                        // With 4 samples a side the points lie at 0.125, 0.375, 0.625 and 0.875 of
                        // the pixel, so coverage moves in sixteenths.
                        if (inside(x + (sx + 0.5) / samples, y + (sy + 0.5) / samples)) ++hits;
                    }
                }
                if (hits > 0) {
                    blend(x, y, shade(x + 0.5, y + 0.5),
                          static_cast<float>(hits) / static_cast<float>(samples * samples));
                }
            }
        }
    }

private:
    int width_;
    int height_;
    std::vector<Colour> pixels_;
};

}  // namespace sample_disk
