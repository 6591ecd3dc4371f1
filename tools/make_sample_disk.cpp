// Draws the sample disk's pictures and writes them under data/: icons in
// icons/ (1, 4, 8, 24 and 32-bit DIB entries, PNG entries, several images in
// one file) and bitmaps in images/ (every depth, RLE8, RLE4, bit fields,
// top-down, OS/2 and V5 headers), among them images/flower16.bmp, 640 x 480
// in the 16 VGA colours.
//
// Usage: make_sample_disk DATA_DIR. Everything is drawn here from simple
// shapes, with writers of its own; the output is the same on every run.
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// ------------------------------------------------------------------ colours
struct Colour {
    float r = 0, g = 0, b = 0, a = 1;  // 0..255, alpha 0..1
};

Colour rgb(int r, int g, int b, float a = 1) {
    return {static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), a};
}

// Interpolates alpha along with the colour channels. The clamp matters to callers whose gradient
// runs past its end: in starArt the lower points lie further than 14 units from the highlight, so
// t would exceed 1 there and the colour would overshoot.
Colour mix(Colour x, Colour y, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

// The 16 standard VGA colours, in colour-number order.
const std::array<Colour, 16> kVga{rgb(0, 0, 0),     rgb(0, 0, 170),    rgb(0, 170, 0),    rgb(0, 170, 170),
                                  rgb(170, 0, 0),   rgb(170, 0, 170),  rgb(170, 85, 0),   rgb(170, 170, 170),
                                  rgb(85, 85, 85),  rgb(85, 85, 255),  rgb(85, 255, 85),  rgb(85, 255, 255),
                                  rgb(255, 85, 85), rgb(255, 85, 255), rgb(255, 255, 85), rgb(255, 255, 255)};
// Unscoped, so that an enumerator serves directly as an index into kVga. The two lists must keep
// the same order.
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

// ------------------------------------------------------------------- canvas
// Straight (not premultiplied) RGBA; shapes are painted with coverage from
// supersampling and composed "over" what is there.
class Canvas {
public:
    // The default fill is transparent black, which is what gives icons and glassScene their
    // see-through background. A scene meant to be opaque has to paint its whole area.
    Canvas(int width, int height, Colour fill = rgb(0, 0, 0, 0))
        : width_(width), height_(height), pixels_(static_cast<std::size_t>(width * height), fill) {}
    int width() const { return width_; }
    int height() const { return height_; }
    // Pixels are stored row by row from the top, and the index is not range-checked: callers keep
    // x and y inside the canvas, as paint does by clipping its box.
    Colour& at(int x, int y) { return pixels_[static_cast<std::size_t>(y * width_ + x)]; }
    const Colour& at(int x, int y) const { return pixels_[static_cast<std::size_t>(y * width_ + x)]; }

    // Composes c over the pixel, with coverage scaling c's alpha. Half-transparent paint (sa =
    // 0.5) on a half-opaque pixel gives oa = 0.5 + 0.5 * 0.5 = 0.75, and the new colour is two
    // thirds paint and one third old colour. Paint with alpha 0 changes nothing, so shapes can add
    // colour but not cut holes.
    void blend(int x, int y, Colour c, float coverage) {
        Colour& d = at(x, y);
        const float sa = c.a * coverage;
        const float oa = sa + d.a * (1 - sa);
        // Both paint and pixel are fully transparent here; dividing by oa would give no valid
        // colour.
        if (oa <= 0) return;
        d.r = (c.r * sa + d.r * d.a * (1 - sa)) / oa;
        d.g = (c.g * sa + d.g * d.a * (1 - sa)) / oa;
        d.b = (c.b * sa + d.b * d.a * (1 - sa)) / oa;
        d.a = oa;
    }

    // Paints `shade(x, y)` where `inside(x, y)` holds, within the box.
    template <class Inside, class Shade>
    void paint(double x0, double y0, double x1, double y1, Inside inside, Shade shade, int samples = 4) {
        // The box is rounded outwards to whole pixels and then clipped, so a shape may lie partly
        // or wholly off the canvas. An inverted box makes the loops run zero times. Rounding
        // outwards can take in a row or column beyond the shape, which is harmless because
        // `inside` decides.
        const int ix0 = std::max(0, static_cast<int>(std::floor(x0)));
        const int iy0 = std::max(0, static_cast<int>(std::floor(y0)));
        const int ix1 = std::min(width_ - 1, static_cast<int>(std::ceil(x1)));
        const int iy1 = std::min(height_ - 1, static_cast<int>(std::ceil(y1)));
        for (int y = iy0; y <= iy1; ++y) {
            for (int x = ix0; x <= ix1; ++x) {
                int hits = 0;
                for (int sy = 0; sy < samples; ++sy) {
                    for (int sx = 0; sx < samples; ++sx) {
                        // Sample points sit in the middle of equal cells: with 4 samples a side
                        // they are at 0.125, 0.375, 0.625 and 0.875 of the pixel. With 1 sample
                        // only the pixel's centre is tested, so coverage is 0 or 1 and opaque
                        // paint creates no blended colours.
                        if (inside(x + (sx + 0.5) / samples, y + (sy + 0.5) / samples)) ++hits;
                    }
                }
                if (hits > 0) {
                    // The shade is asked once for each touched pixel, at its centre, which may lie
                    // just outside the shape; 5 hits of 16 give a coverage of 0.3125.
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

// Wraps a fixed colour as a shade function, the form that paint expects.
auto solid(Colour c) {
    return [c](double, double) { return c; };
}

// Tests a point by turning it into the ellipse's own axes and dividing by the radii, which leaves
// a unit-circle test. The angle is in radians and turns clockwise on screen, since y grows
// downwards. Both radii must be non-zero.
void ellipse(Canvas& canvas, double cx, double cy, double rx, double ry, double angle, Colour c,
             int samples = 4) {
    const double ca = std::cos(angle), sa = std::sin(angle);
    // The longer radius in each direction encloses the ellipse at any angle; the box is larger
    // than needed but never cuts the shape.
    const double reach = std::max(rx, ry) + 1;
    canvas.paint(
        cx - reach, cy - reach, cx + reach, cy + reach,
        [=](double x, double y) {
            const double dx = x - cx, dy = y - cy;
            const double u = (dx * ca + dy * sa) / rx, v = (-dx * sa + dy * ca) / ry;
            return u * u + v * v <= 1;
        },
        solid(c), samples);
}

void circle(Canvas& canvas, double cx, double cy, double r, Colour c, int samples = 4) {
    ellipse(canvas, cx, cy, r, r, 0, c, samples);
}

// Distance from a point to a segment: t is the point's projection along the segment, clamped so
// that beyond an end the distance is taken to that end. For the segment (0,0) to (10,0) and the
// point (13,4), t becomes 1 and the result is hypot(3, 4) = 5.
double segmentDistance(double x, double y, double ax, double ay, double bx, double by) {
    const double vx = bx - ax, vy = by - ay;
    // The tiny addend keeps a segment of zero length from dividing by zero; t is then 0 and the
    // distance is that to the point a.
    const double t = std::clamp(((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy + 1e-12), 0.0, 1.0);
    return std::hypot(x - ax - t * vx, y - ay - t * vy);
}

// Covers the points within half the width of the segment, so both ends are round. Chains of short
// lines, such as the flower's stem, therefore join without gaps.
void line(Canvas& canvas, double ax, double ay, double bx, double by, double width, Colour c,
          int samples = 4) {
    const double h = width / 2 + 1;
    canvas.paint(
        std::min(ax, bx) - h, std::min(ay, by) - h, std::max(ax, bx) + h, std::max(ay, by) + h,
        [=](double x, double y) { return segmentDistance(x, y, ax, ay, bx, by) <= width / 2; }, solid(c),
        samples);
}

struct Point {
    double x, y;
};

// Even-odd test: counts the edges crossed by a ray running towards larger x. In the square from
// (0,0) to (4,4), the ray from (1,2) crosses only the edge at x = 4, so the point is inside.
bool insidePolygon(const std::vector<Point>& points, double x, double y) {
    bool inside = false;
    // j trails i by one and starts at the last point, which closes the polygon. For an empty list
    // the subtraction wraps, but the loop body never runs and the answer is false.
    for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
        const Point& a = points[i];
        const Point& b = points[j];
        // The two comparisons differ only when the edge really spans y. Horizontal edges are thus
        // skipped before the division by b.y - a.y, and a corner shared by two edges is not
        // counted twice when the outline passes through it.
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

template <class Shade>
void polygon(Canvas& canvas, const std::vector<Point>& points, Shade shade, int samples = 4) {
    // The starting values still fit an int, so an empty point list leaves an inverted box that
    // paint can convert and then skips.
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (const Point& p : points) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    // Capturing by reference is enough because paint calls the test only before it returns.
    canvas.paint(
        x0, y0, x1, y1, [&](double x, double y) { return insidePolygon(points, x, y); }, shade, samples);
}

void polygon(Canvas& canvas, const std::vector<Point>& points, Colour c, int samples = 4) {
    // solid(c) is not a Colour, so this call picks the template above. Passing c itself would
    // select this same overload and recurse.
    polygon(canvas, points, solid(c), samples);
}

void rect(Canvas& canvas, double x0, double y0, double x1, double y1, Colour c, int samples = 4) {
    polygon(canvas, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, c, samples);
}

// Overwrites pixels through at() instead of blending, so whatever was on the canvas is lost, its
// alpha included. Call it before any shapes are drawn.
void verticalGradient(Canvas& canvas, Colour top, Colour bottom) {
    for (int y = 0; y < canvas.height(); ++y) {
        // Dividing by height - 1 makes the last row exactly `bottom`; the max guards a canvas of
        // one row.
        const Colour c =
            mix(top, bottom, static_cast<float>(y) / static_cast<float>(std::max(1, canvas.height() - 1)));
        for (int x = 0; x < canvas.width(); ++x) canvas.at(x, y) = c;
    }
}

// Hills: the area below y = base + amplitude * sin(...), shaded by height.
void hill(Canvas& canvas, double base, double amplitude, double period, double phase, Colour top,
          Colour bottom, int samples = 4) {
    // The box runs from just above the highest crest to the canvas's lower right corner. Since y
    // grows downwards, the ground is where y is greater than the curve; period is in pixels, phase
    // in radians.
    const double w = canvas.width(), h = canvas.height();
    canvas.paint(
        0, base - amplitude - 1, w, h,
        [=](double x, double y) { return y >= base + amplitude * std::sin(x / period * 6.2832 + phase); },
        [=](double, double y) {
            // The shade depends on the row only: 0 at the highest crest level, 1 at the canvas's
            // bottom. With base 215, amplitude 10 and height 240, y = 222.5 gives 17.5 / 35 = 0.5.
            return mix(top, bottom, static_cast<float>((y - base + amplitude) / (h - base + amplitude)));
        },
        samples);
}

// --------------------------------------------------------------- quantizing
float distance2(const Colour& a, const Colour& b) {
    // Weights the channels roughly as the eye does, so a difference of 10 counts 59 in green, 30
    // in red and 11 in blue. Alpha is ignored, and the root is left out because the results are
    // only compared.
    const float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return 0.30f * dr * dr + 0.59f * dg * dg + 0.11f * db * db;
}

// Returns the index of the closest entry. The strict comparison lets the first of equal entries
// win, and an empty palette gives 0. The index must fit a byte, so a palette may have at most 256
// entries.
std::uint8_t nearest(const std::vector<Colour>& palette, const Colour& c) {
    std::size_t best = 0;
    float bestDistance = 1e30f;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const float d = distance2(palette[i], c);
        if (d < bestDistance) bestDistance = d, best = i;
    }
    return static_cast<std::uint8_t>(best);
}

// Nearest palette colour after an ordered (Bayer 4 x 4) offset of +-spread/2.
std::vector<std::uint8_t> quantize(const Canvas& canvas, const std::vector<Colour>& palette, float spread) {
    static constexpr std::array<int, 16> kBayer{0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};
    // One index per pixel, row by row from the top; packRows and encodeRle look them up as y *
    // width + x.
    std::vector<std::uint8_t> indices;
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            Colour c = canvas.at(x, y);
            // Maps the table's 0..15 to -0.46875..+0.46875, which averages to zero over each 4 x 4
            // cell, so dithering does not brighten or darken the picture. A spread of 60 shifts
            // the channels by up to 28.125 either way; a spread of 0 turns dithering off.
            const float offset =
                (static_cast<float>(kBayer[static_cast<std::size_t>((y % 4) * 4 + x % 4)]) + 0.5f) / 16.0f -
                0.5f;
            // c is a copy, so the canvas keeps its colours. The shifted channels may leave 0..255,
            // which does no harm to a distance comparison.
            c.r += offset * spread, c.g += offset * spread, c.b += offset * spread;
            indices.push_back(nearest(palette, c));
        }
    }
    return indices;
}

std::vector<Colour> vgaPalette() {
    return {kVga.begin(), kVga.end()};
}

// 6 x 6 x 6 colour cube and 24 greys, a common 256-colour palette.
std::vector<Colour> cubePalette() {
    std::vector<Colour> palette;
    // Entry 36 * r + 6 * g + b holds the cube colour, so index 0 is black and 215 is white.
    // iconImage depends on black being first.
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) palette.push_back(rgb(r * 51, g * 51, b * 51));
    // Greys from 8 to 238 in steps of 10, finer than the cube's own greys, which are 51 apart. The
    // palette ends at 240 entries and so fits byte indices.
    for (int i = 0; i < 24; ++i) palette.push_back(rgb(8 + i * 10, 8 + i * 10, 8 + i * 10));
    return palette;
}

// Rounds before clamping, so 254.6 becomes 255 and dithered or blended values outside the range
// stick to its ends instead of wrapping. The limits are written as long because std::clamp needs
// them to have lround's type.
std::uint8_t byteOf(float v) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// ------------------------------------------------------------------ writing
using Bytes = std::vector<std::uint8_t>;

// Low byte first; bits above the sixteenth are dropped.
void append16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void append32(Bytes& b, std::uint32_t v) {
    append16(b, v & 0xFFFF);
    append16(b, v >> 16);
}
// Overwrites four bytes that must exist already, which is why makeBmp lengthens its header before
// calling this.
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Replaces an existing file. Opening and writing share one check, because a stream that failed to
// open stays failed through the write. The directory must exist beforehand.
void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
    std::printf("%-28s %7zu bytes\n", path.string().c_str(), bytes.size());
}

// Chooses the size of the DIB header in makeBmp: 12, 64, 40 or 124 bytes, in this order.
enum class Header { Os2Core, Os2V2, Info, V5 };
enum class Encoding { Plain, Rle, BitFields565 };

// Stored rows of a picture, bottom-up unless `topDown`.
Bytes packRows(const Canvas& canvas, const std::vector<std::uint8_t>& indices, int bpp, bool topDown) {
    const int w = canvas.width(), h = canvas.height();
    // Rows are padded to a multiple of four bytes. Ten pixels at 24 bits are 240 bits: (240 + 31)
    // / 32 = 8 words, so 32 bytes hold the 30 bytes of colour.
    const std::size_t stride = (static_cast<std::size_t>(w) * static_cast<std::size_t>(bpp) + 31) / 32 * 4;
    // The zero fill supplies the padding bytes and lets the packed depths below build up each byte
    // with OR.
    Bytes rows(stride * static_cast<std::size_t>(h), 0);
    for (int r = 0; r < h; ++r) {
        const int y = topDown ? r : h - 1 - r;
        std::uint8_t* dst = rows.data() + static_cast<std::size_t>(r) * stride;
        for (int x = 0; x < w; ++x) {
            const Colour& c = canvas.at(x, y);
            // Indices are in canvas order from the top, so they follow y and not the stored row r.
            // Above 8 bits the index is not used and the list may be empty.
            const std::size_t i = static_cast<std::size_t>(y * w + x);
            switch (bpp) {
                case 1:
                case 4:
                case 8: {
                    const int perByte = 8 / bpp;
                    // The leftmost pixel goes into the highest bits. At 4 bits the shifts are 4
                    // and 0; at 1 bit they run from 7 down to 0. An index must be below 2 to the
                    // power bpp, or it would spill into its neighbour.
                    const int shift = 8 - bpp * (1 + x % perByte);
                    dst[x / perByte] = static_cast<std::uint8_t>(dst[x / perByte] | (indices[i] << shift));
                    break;
                }
                case 16: {
                    // Five bits of red, six of green, five of blue, matching the masks that
                    // makeBmp writes. The colour (255, 128, 0) becomes 31 << 11 | 32 << 5 =
                    // 0xFC00.
                    const std::uint32_t v = (std::uint32_t{byteOf(c.r)} >> 3 << 11) |
                                            (std::uint32_t{byteOf(c.g)} >> 2 << 5) |
                                            (std::uint32_t{byteOf(c.b)} >> 3);
                    dst[2 * x] = static_cast<std::uint8_t>(v);
                    dst[2 * x + 1] = static_cast<std::uint8_t>(v >> 8);
                    break;
                }
                case 24:
                case 32: {
                    std::uint8_t* p = dst + x * (bpp / 8);
                    // Bitmaps store blue first. Alpha, kept as 0..1 on the canvas, is scaled to a
                    // byte and written only at 32 bits.
                    p[0] = byteOf(c.b), p[1] = byteOf(c.g), p[2] = byteOf(c.r);
                    if (bpp == 32) p[3] = byteOf(c.a * 255);
                    break;
                }
                default:
                    throw std::logic_error("bit depth");
            }
        }
    }
    return rows;
}

// RLE8 or RLE4: runs of one index, literal stretches for mixed ones.
Bytes encodeRle(const Canvas& canvas, const std::vector<std::uint8_t>& indices, int bpp) {
    const int w = canvas.width(), h = canvas.height();
    Bytes out;
    // Rows go out bottom-up in each case, as run-length bitmaps require; encodeRle has no top-down
    // form, and makeBmp does not pass it that option.
    for (int y = h - 1; y >= 0; --y) {
        const std::uint8_t* row = indices.data() + static_cast<std::size_t>(y * w);
        int x = 0;
        while (x < w) {
            int run = 1;
            while (x + run < w && run < 255 && row[x + run] == row[x]) ++run;
            // A literal stretch needs at least three pixels, because after a zero byte the counts
            // 0, 1 and 2 mean end of line, end of bitmap and a jump. One or two pixels left at the
            // row's end must therefore be coded as runs, even runs of one.
            if (run >= 3 || w - x < 3) {
                out.push_back(static_cast<std::uint8_t>(run));
                // An RLE4 run alternates between the two halves of its byte, so a run of one
                // colour carries the index in both.
                out.push_back(bpp == 8 ? row[x] : static_cast<std::uint8_t>(row[x] << 4 | row[x]));
                x += run;
                continue;
            }
            // Collect a literal stretch up to the next run of three.
            int count = 0;
            // The length has to fit one byte.
            while (x + count < w && count < 254) {
                const int at = x + count;
                // Three equal pixels are cheaper as a run, so the stretch stops in front of them.
                if (at + 2 < w && row[at] == row[at + 1] && row[at] == row[at + 2]) break;
                ++count;
            }
            // Too short a stretch borrows from the run behind it. In the 8-bit row a b b b b the
            // search stops after a; count is raised to 3, giving 0 3 a b b and a padding 0, and
            // the last two pixels follow as the run 2 b. At least three pixels remain here, so the
            // count stays within the row.
            if (count < 3) count = std::min(3, w - x);
            out.push_back(0);
            out.push_back(static_cast<std::uint8_t>(count));
            Bytes literal;
            for (int i = 0; i < count; ++i) {
                if (bpp == 8) {
                    literal.push_back(row[x + i]);
                } else if (i % 2 == 0) {
                    // In RLE4 literals an even position opens a new byte in its high half and the
                    // next pixel fills the low half. Five pixels thus take three bytes.
                    literal.push_back(static_cast<std::uint8_t>(row[x + i] << 4));
                } else {
                    literal.back() = static_cast<std::uint8_t>(literal.back() | row[x + i]);
                }
            }
            // Literal data must end on a 16-bit boundary. The padding byte is not part of the
            // count.
            if (literal.size() % 2) literal.push_back(0);
            out.insert(out.end(), literal.begin(), literal.end());
            x += count;
        }
        out.push_back(0);
        out.push_back(y == 0 ? 1 : 0);  // end of line, or end of bitmap after the last
    }
    return out;
}

// main fills this by position, as in {8, Header::Info, Encoding::Rle}, so the order of the fields
// matters to the callers.
struct BmpOptions {
    int bpp = 24;
    Header header = Header::Info;
    Encoding encoding = Encoding::Plain;
    bool topDown = false;
    float dither = 0;  // ordered-dither spread for paletted pictures
};

// Assembles a whole .bmp: picks indices, packs the pixels, then writes the headers, which need the
// packed size. At 8 bits or less the palette must have no more entries than the depth can address;
// above that it may be empty, since it is neither searched nor written.
Bytes makeBmp(const Canvas& canvas, const std::vector<Colour>& palette, const BmpOptions& o) {
    std::vector<std::uint8_t> indices;
    if (o.bpp <= 8) indices = quantize(canvas, palette, o.dither);
    const Bytes pixels = o.encoding == Encoding::Rle ? encodeRle(canvas, indices, o.bpp)
                                                     : packRows(canvas, indices, o.bpp, o.topDown);
    // A top-down picture is marked by a negative height, stored in two's complement: 120 rows
    // become 0xFFFFFF88. The 12-byte header has 16-bit sizes and takes the plain height instead.
    const std::uint32_t height = o.topDown ? static_cast<std::uint32_t>(-canvas.height())
                                           : static_cast<std::uint32_t>(canvas.height());
    Bytes dib;
    if (o.header == Header::Os2Core) {
        append32(dib, 12);
        append16(dib, static_cast<std::uint32_t>(canvas.width()));
        append16(dib, static_cast<std::uint32_t>(canvas.height()));
        append16(dib, 1);
        append16(dib, static_cast<std::uint32_t>(o.bpp));
    } else {
        const std::uint32_t size = o.header == Header::Os2V2 ? 64 : o.header == Header::V5 ? 124 : 40;
        // 1 and 2 stand for RLE8 and RLE4, and 3 says that channel masks are given. The V5 header
        // uses 3 for plain pixels too, because its masks are what declares the alpha channel.
        const std::uint32_t compression = o.encoding == Encoding::Rle ? (o.bpp == 8 ? 1 : 2)
                                          : o.encoding == Encoding::BitFields565 || o.header == Header::V5
                                              ? 3
                                              : 0;
        append32(dib, size);
        append32(dib, static_cast<std::uint32_t>(canvas.width()));
        append32(dib, height);
        append16(dib, 1);
        append16(dib, static_cast<std::uint32_t>(o.bpp));
        append32(dib, compression);
        append32(dib, static_cast<std::uint32_t>(pixels.size()));
        append32(dib, 2835);  // 72 dots per inch
        append32(dib, 2835);
        // Stating the count allows palettes shorter than the depth permits, such as those from
        // ownPalette; readers need it to know how many entries follow.
        append32(dib, o.bpp <= 8 ? static_cast<std::uint32_t>(palette.size()) : 0);
        append32(dib, 0);
        if (o.header == Header::V5) {
            // Red, green, blue and alpha masks at offsets 40 to 52. Read as a little-endian
            // number, the bytes blue, green, red, alpha from packRows match them.
            append32(dib, 0x00FF0000);
            append32(dib, 0x0000FF00);
            append32(dib, 0x000000FF);
            append32(dib, 0xFF000000);
            append32(dib, 0x73524742);  // 'sRGB'
            // The header has to reach its full length before put32 can write at offset 108.
            dib.resize(124, 0);
            put32(dib, 108, 4);  // rendering intent: pictures
        } else if (o.encoding == Encoding::BitFields565) {
            // With a 40-byte header the masks are not part of it but follow it, ahead of the
            // pixels.
            append32(dib, 0xF800);
            append32(dib, 0x07E0);
            append32(dib, 0x001F);
        }
        // Pads the 64-byte header with zeros. The max is for the 565 case, where dib already has
        // 52 bytes and a plain resize to 40 would cut the masks off.
        dib.resize(std::max<std::size_t>(dib.size(), size), 0);
    }
    if (o.bpp <= 8) {
        // Entries are blue, green, red and a zero byte; the 12-byte header's palette has no fourth
        // byte.
        for (const Colour& c : palette) {
            dib.push_back(byteOf(c.b)), dib.push_back(byteOf(c.g)), dib.push_back(byteOf(c.r));
            if (o.header != Header::Os2Core) dib.push_back(0);
        }
    }
    Bytes file{'B', 'M'};
    // Total size first, then a reserved zero, then where the pixels start. A 256 x 192 picture at
    // 1 bit has a DIB part of 40 + 8 bytes and 6144 bytes of pixels, so they start at 62 and the
    // file has 6206 bytes.
    append32(file, static_cast<std::uint32_t>(14 + dib.size() + pixels.size()));
    append32(file, 0);
    append32(file, static_cast<std::uint32_t>(14 + dib.size()));
    file.insert(file.end(), dib.begin(), dib.end());
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}

// Encodes the canvas with libpng's simplified interface. PNG keeps alpha unmultiplied, as Canvas
// does, so the channels need only rounding to bytes.
Bytes makePng(const Canvas& canvas) {
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            const Colour& c = canvas.at(x, y);
            rgba.push_back(byteOf(c.r)), rgba.push_back(byteOf(c.g)), rgba.push_back(byteOf(c.b));
            rgba.push_back(byteOf(c.a * 255));
        }
    }
    png_image image;
    // libpng expects the structure cleared and its version set before the first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(canvas.width());
    image.height = static_cast<png_uint_32>(canvas.height());
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // Runs the encoder without a buffer, only to learn the size needed. The row stride of 0 means
    // tightly packed rows.
    if (!png_image_write_get_memory_size(image, size, 0, rgba.data(), 0, nullptr))
        throw std::runtime_error("png");
    Bytes bytes(size);
    // The second pass writes the data and sets size to the bytes actually used, to which the
    // vector is then trimmed.
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, rgba.data(), 0, nullptr))
        throw std::runtime_error("png");
    bytes.resize(size);
    return bytes;
}

// One icon image: a DIB with its AND mask (bpp 1, 4, 8, 24, 32) or a PNG (bpp 0).
struct IconImage {
    int size;
    int bpp;
    Bytes data;
};

// Turns a drawing into one icon image. Icons are square here: the height is taken to equal the
// width. For a DIB the data is a 40-byte header, the palette, the colour rows and the AND mask, in
// that order, with no file header in front.
IconImage iconImage(const Canvas& canvas, int bpp) {
    const int size = canvas.width();
    if (bpp == 0) return {size, 0, makePng(canvas)};
    // Stays empty at 24 and 32 bits, which also makes the header's colour count 0 and writes no
    // entries.
    std::vector<Colour> palette;
    if (bpp == 1) palette = {rgb(0, 0, 0), rgb(255, 255, 255)};
    if (bpp == 4) palette = vgaPalette();
    if (bpp == 8) palette = cubePalette();
    // Pixels below half coverage are masked out; others are made opaque.
    Canvas flat(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            Colour c = canvas.at(x, y);
            if (bpp == 32) {
                flat.at(x, y) = c;
            } else {
                // These depths have no partial transparency. The cut at 0.5 has to match the one
                // used for the AND mask below, so that kept pixels are exactly those the mask
                // leaves visible.
                flat.at(x, y) = c.a >= 0.5f ? Colour{c.r, c.g, c.b, 1} : rgb(0, 0, 0, 0);
            }
        }
    }
    std::vector<std::uint8_t> indices;
    if (bpp <= 8) indices = quantize(flat, palette, 0.0f);
    Bytes data;
    append32(data, 40);
    append32(data, static_cast<std::uint32_t>(size));
    // The height counts the colour rows and the mask rows together, so a 32 x 32 icon states 64.
    append32(data, static_cast<std::uint32_t>(2 * size));
    append16(data, 1);
    append16(data, static_cast<std::uint32_t>(bpp));
    // Compression, image size and both resolutions stay zero; uncompressed pixels need none of
    // them.
    append32(data, 0);
    append32(data, 0);
    append32(data, 0);
    append32(data, 0);
    append32(data, bpp <= 8 ? static_cast<std::uint32_t>(palette.size()) : 0);
    append32(data, 0);
    for (const Colour& c : palette) {
        data.push_back(byteOf(c.b)), data.push_back(byteOf(c.g)), data.push_back(byteOf(c.r)),
            data.push_back(0);
    }
    // Masked pixels are black in the colour image, as Windows expects.
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            if (flat.at(x, y).a < 0.5f && bpp != 32) {
                flat.at(x, y) = rgb(0, 0, 0, 0);
                // Index 0 is black in each of the three palettes above; keep it so when changing
                // one of them. The mask only leaves the background untouched if the hidden pixels
                // are black.
                if (!indices.empty()) indices[static_cast<std::size_t>(y * size + x)] = 0;
            }
        }
    }
    const Bytes rows = packRows(flat, indices, bpp, false);
    data.insert(data.end(), rows.begin(), rows.end());
    // One bit per pixel, with rows padded to four bytes: 16 pixels take 4 bytes and 48 pixels take
    // 8.
    const std::size_t maskStride = (static_cast<std::size_t>(size) + 31) / 32 * 4;
    Bytes mask(maskStride * static_cast<std::size_t>(size), 0);
    for (int r = 0; r < size; ++r) {
        // Mask rows are stored bottom-up like the colour rows.
        const int y = size - 1 - r;
        for (int x = 0; x < size; ++x) {
            // A set bit means transparent. Column 10 is bit 0x20 of byte 1. The mask is also
            // written for 32-bit images, from the same alpha that their pixels carry.
            if (canvas.at(x, y).a < 0.5f)
                mask[static_cast<std::size_t>(r) * maskStride + static_cast<std::size_t>(x / 8)] |=
                    static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
    }
    data.insert(data.end(), mask.begin(), mask.end());
    return {size, bpp, data};
}

// Writes the icon header, a 16-byte directory entry for each image, then the image data in the
// same order. The order must agree, since offsets are summed up in the first loop and the data is
// only appended in the second.
Bytes makeIco(const std::vector<IconImage>& images) {
    Bytes file;
    append16(file, 0);
    append16(file, 1);
    append16(file, static_cast<std::uint32_t>(images.size()));
    // heart.ico has three images, so its data starts at 6 + 48 = 54. The first, 16 x 16 at 4 bits,
    // takes 40 + 64 + 128 + 64 = 296 bytes, which puts the second at 350.
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (const IconImage& image : images) {
        // The size has only one byte, and 0 stands for 256.
        file.push_back(static_cast<std::uint8_t>(image.size >= 256 ? 0 : image.size));
        file.push_back(static_cast<std::uint8_t>(image.size >= 256 ? 0 : image.size));
        // Number of colours for 1 and 4 bits; 256 does not fit a byte and is given as 0, as are
        // the depths without a palette.
        file.push_back(static_cast<std::uint8_t>(image.bpp == 1 ? 2 : image.bpp == 4 ? 16 : 0));
        file.push_back(0);
        append16(file, 1);
        // A bpp of 0 is this program's mark for PNG, so the directory is given the 32 bits of the
        // PNG's RGBA pixels.
        append16(file, static_cast<std::uint32_t>(image.bpp == 0 ? 32 : image.bpp));
        append32(file, static_cast<std::uint32_t>(image.data.size()));
        append32(file, offset);
        offset += static_cast<std::uint32_t>(image.data.size());
    }
    for (const IconImage& image : images) file.insert(file.end(), image.data.begin(), image.data.end());
    return file;
}

// -------------------------------------------------------------------- icons
// Each icon is drawn in a 32-unit square scaled to the image size.
using IconArt = std::function<void(Canvas&, double)>;

// The white shape is filled first and outlined afterwards, so that the black line covers its soft
// edge.
void arrowArt(Canvas& c, double s) {
    const std::vector<Point> arrow{{4 * s, 2 * s},    {4 * s, 26 * s},    {10 * s, 20.5 * s},
                                   {14 * s, 29 * s},  {18.5 * s, 27 * s}, {14.5 * s, 18.5 * s},
                                   {22 * s, 18.5 * s}};
    polygon(c, arrow, rgb(255, 255, 255));
    for (std::size_t i = 0; i < arrow.size(); ++i) {
        const Point& a = arrow[i];
        // The remainder joins the last corner to the first and closes the outline.
        const Point& b = arrow[(i + 1) % arrow.size()];
        line(c, a.x, a.y, b.x, b.y, 1.6 * s, rgb(0, 0, 0));
    }
}

void folderArt(Canvas& c, double s) {
    polygon(c,
            {{2 * s, 7 * s},
             {12 * s, 7 * s},
             {15 * s, 10 * s},
             {30 * s, 10 * s},
             {30 * s, 27 * s},
             {2 * s, 27 * s}},
            kVga[Brown]);
    // The front covers the lower part of the brown back, leaving the tab and a strip visible; the
    // line then hides the seam between them.
    polygon(c, {{2 * s, 13 * s}, {30 * s, 13 * s}, {30 * s, 27 * s}, {2 * s, 27 * s}}, kVga[Yellow]);
    line(c, 2 * s, 13 * s, 30 * s, 13 * s, 1.2 * s, kVga[Brown]);
}

void diskArt(Canvas& c, double s) {
    polygon(c, {{3 * s, 3 * s}, {26 * s, 3 * s}, {29 * s, 6 * s}, {29 * s, 29 * s}, {3 * s, 29 * s}},
            rgb(30, 40, 120));
    rect(c, 9 * s, 3 * s, 23 * s, 12 * s, rgb(200, 200, 210));
    // Uses the body's colour, so that it looks like an opening in the metal slide.
    rect(c, 18 * s, 5 * s, 21 * s, 10.5 * s, rgb(30, 40, 120));
    rect(c, 7 * s, 16 * s, 25 * s, 29 * s, rgb(250, 250, 245));
    for (int i = 0; i < 3; ++i)
        line(c, 9 * s, (20 + 3 * i) * s, 23 * s, (20 + 3 * i) * s, 0.8 * s, rgb(90, 120, 200));
}

void sunArt(Canvas& c, double s) {
    // Twelve rays, 30 degrees apart. Their bases lie at radius 9, under the disc of radius 9.5
    // drawn later, so no gap shows between ray and disc.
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
            // Distance is measured from a point 5 units up and left of the centre, which puts the
            // lightest blue there and darkens the far rim.
            const float t = static_cast<float>(std::hypot(x - cx + 5 * s, y - cy + 5 * s) / (2 * r));
            return mix(rgb(90, 170, 255), rgb(10, 40, 140), t);
        });
    auto land = [&](double lx, double ly, double rx, double ry, double angle) {
        const double ca = std::cos(angle), sa = std::sin(angle);
        // The two radii added together enclose the ellipse at any angle.
        c.paint(
            lx - rx - ry, ly - rx - ry, lx + rx + ry, ly + rx + ry,
            [=](double x, double y) {
                const double u = ((x - lx) * ca + (y - ly) * sa) / rx,
                             v = (-(x - lx) * sa + (y - ly) * ca) / ry;
                // The second condition trims the land at the globe's edge, half a pixel inside it,
                // so that a rim of sea remains.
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
        // Maps the drawing to the heart curve (u² + v² - 0.5)³ = u²v³, with v negated because the
        // curve has y upwards. At (16, 17) both are 0 and the value is -0.125, so the middle
        // counts as inside.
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
    for (int i = 0; i < 10; ++i) {
        // Starts at the top, as -90 degrees points up here, and advances 36 degrees a corner. Even
        // corners are tips and odd ones are notches.
        const double a = -3.14159265 / 2 + i * 3.14159265 / 5;
        const double r = (i % 2 == 0 ? 15.0 : 6.5) * s;
        outer.push_back({16 * s + r * std::cos(a), 17 * s + r * std::sin(a)});
        // The same star with smaller radii; painted over the first, it leaves a dark border.
        const double ri = (i % 2 == 0 ? 12.5 : 5.0) * s;
        inner.push_back({16 * s + ri * std::cos(a), 17 * s + ri * std::sin(a)});
    }
    polygon(c, outer, rgb(230, 120, 0));
    polygon(c, inner, [=](double x, double y) {
        return mix(rgb(255, 250, 160), rgb(255, 190, 0),
                   static_cast<float>(std::hypot(x - 14 * s, y - 13 * s) / (14 * s)));
    });
}

void houseArt(Canvas& c, double s) {
    rect(c, 6 * s, 15 * s, 26 * s, 29 * s, rgb(240, 225, 190));
    // The roof reaches down to y = 16 and the walls begin at 15, so they overlap and no background
    // shows between them.
    polygon(c, {{3 * s, 16 * s}, {16 * s, 4 * s}, {29 * s, 16 * s}}, rgb(190, 40, 30));
    rect(c, 21 * s, 5 * s, 24 * s, 11 * s, rgb(120, 60, 40));
    rect(c, 13 * s, 20 * s, 19 * s, 29 * s, rgb(110, 70, 30));
    rect(c, 8 * s, 18 * s, 12 * s, 22 * s, rgb(120, 190, 255));
    rect(c, 20 * s, 18 * s, 24 * s, 22 * s, rgb(120, 190, 255));
}

void clockArt(Canvas& c, double s) {
    // The white disc is 2 units smaller than the black one under it, which leaves the rim.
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
    // A faint glow, drawn first so that the bulb covers its middle. At an alpha of 0.25 it
    // survives in PNG and 32-bit images; the lower depths would mask it out.
    circle(c, 16 * s, 13 * s, 13 * s, rgb(255, 240, 120, 0.25f));
    circle(c, 16 * s, 13 * s, 9 * s, rgb(255, 230, 80));
    polygon(c, {{11 * s, 17 * s}, {21 * s, 17 * s}, {19.5 * s, 23 * s}, {12.5 * s, 23 * s}},
            rgb(255, 230, 80));
    for (int i = 0; i < 3; ++i)
        rect(c, 12.5 * s, (23 + 2 * i) * s, 19.5 * s, (24.4 + 2 * i) * s, rgb(150, 150, 160));
    rect(c, 14 * s, 29 * s, 18 * s, 30.5 * s, rgb(80, 80, 90));
    ellipse(c, 13 * s, 10 * s, 2.5 * s, 4 * s, 0.5, rgb(255, 255, 255, 0.7f));
}

void gearArt(Canvas& c, double s) {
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
    // The tiers are painted from the top down, so each lower one covers the base of the one above
    // and the last also covers the top of the trunk.
    polygon(c, {{16 * s, 2 * s}, {25 * s, 13 * s}, {7 * s, 13 * s}}, rgb(40, 160, 60));
    polygon(c, {{16 * s, 7 * s}, {28 * s, 19 * s}, {4 * s, 19 * s}}, rgb(30, 140, 50));
    polygon(c, {{16 * s, 12 * s}, {30 * s, 25 * s}, {2 * s, 25 * s}}, rgb(20, 120, 40));
}

Canvas drawIcon(const IconArt& art, int size) {
    Canvas canvas(size, size);
    // The divisor is a double, so 16-pixel icons get a scale of 0.5 and 48-pixel icons 1.5.
    art(canvas, size / 32.0);
    return canvas;
}

// Each pair is a size and a depth, with depth 0 for PNG. The art is drawn anew for each pair
// instead of being scaled, and the images keep this order in the icon file.
std::vector<IconImage> images(const IconArt& art, std::initializer_list<std::pair<int, int>> sizesAndDepths) {
    std::vector<IconImage> result;
    for (const auto& [size, bpp] : sizesAndDepths) result.push_back(iconImage(drawIcon(art, size), bpp));
    return result;
}

// ------------------------------------------------------------------ bitmaps
void flowerHead(Canvas& c, double cx, double cy, double scale, Colour petal, Colour edge, Colour middle,
                int aa) {
    for (int i = 0; i < 10; ++i) {
        const double a = i * 3.14159265 / 5;
        const double px = cx + 52 * scale * std::cos(a), py = cy + 52 * scale * std::sin(a);
        // The ellipse's angle equals its direction from the centre, so its long axis points
        // outwards. The edge colour goes first and the smaller petal over it, which leaves an
        // outline of 4 * scale.
        ellipse(c, px, py, 50 * scale, 21 * scale, a, edge, aa);
        ellipse(c, px, py, 46 * scale, 17 * scale, a, petal, aa);
    }
    for (int i = 0; i < 10; ++i) {
        // The half step places the inner petals between the outer ones.
        const double a = (i + 0.5) * 3.14159265 / 5;
        ellipse(c, cx + 30 * scale * std::cos(a), cy + 30 * scale * std::sin(a), 28 * scale, 11 * scale, a,
                edge, aa);
        ellipse(c, cx + 30 * scale * std::cos(a), cy + 30 * scale * std::sin(a), 25 * scale, 8 * scale, a,
                kVga[White], aa);
    }
    circle(c, cx, cy, 30 * scale, kVga[Brown], aa);
    circle(c, cx, cy, 27 * scale, middle, aa);
    for (int i = 1; i < 60; ++i) {  // seeds on the golden-angle spiral
        // Growing the radius with the square root of i spreads the seeds evenly. The last, i = 59,
        // lies at 3.3 * 7.68 = 25.3 and reaches 26.9 with its own radius, just inside the middle
        // disc of 27.
        const double r = 3.3 * scale * std::sqrt(i), a = i * 2.39996;
        circle(c, cx + r * std::cos(a), cy + r * std::sin(a), 1.6 * scale, kVga[Brown], aa);
    }
}

Canvas flowerScene() {
    Canvas c(640, 480);
    // Two samples a side, four a pixel, instead of the default sixteen: this is the largest scene
    // and is reduced to 16 colours afterwards.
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
    // The distant hill comes first, so that the nearer one covers its foot.
    hill(c, 320, 22, 520, 0.7, kVga[LightGreen], kVga[Green], aa);
    hill(c, 385, 12, 300, 2.1, rgb(40, 190, 40), rgb(0, 120, 0), aa);
    // Stem: a gentle curve from the ground up to the flower.
    for (int i = 0; i < 40; ++i) {
        // t runs from the ground (y = 480) up to y = 210, close to the flower's centre at (320,
        // 200). The flower is drawn later and hides the upper end of the stem.
        const double t0 = i / 40.0, t1 = (i + 1) / 40.0;
        auto sx = [](double t) { return 320 + 18 * std::sin(t * 3.3); };
        line(c, sx(t0), 480 - t0 * 270, sx(t1), 480 - t1 * 270, 11, kVga[Green], aa);
    }
    // As with the petals, a larger dark ellipse under a lighter one makes the leaf's outline; the
    // line is its vein.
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
            // Five petals, 72 degrees apart.
            const double a = i * 1.2566;
            circle(c, x + 7 * std::cos(a), y + 7 * std::sin(a), 5, kVga[White], aa);
        }
        circle(c, x, y, 4, kVga[Yellow], aa);
    }
    for (int i = 0; i < 26; ++i) {
        // The remainders shift the tufts sideways and in height so that they look irregular
        // without random numbers, which keeps the output the same on each run.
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
        // Rounds the height down to steps of one eighteenth, which turns the gradient into flat
        // bands. Row 50 gives 6.92, so 6 / 18 = 0.33. Below row 130 the factor may pass 1; mix
        // clamps it, and the sea covers those rows.
        const float t = std::floor(static_cast<float>(y) / 130.0f * 18.0f) / 18.0f;
        const Colour sky = mix(rgb(40, 20, 90), rgb(255, 150, 60), t);
        for (int x = 0; x < 320; ++x) c.at(x, y) = sky;
    }
    // One sample per pixel throughout this scene: blended edges would add colours to ownPalette
    // and break up the runs that RLE8 lives on.
    circle(c, 200, 118, 30, rgb(255, 220, 90), 1);
    polygon(c, {{0, 130}, {40, 95}, {75, 118}, {120, 80}, {170, 125}, {0, 125}}, rgb(70, 30, 80), 1);
    polygon(c, {{150, 130}, {230, 100}, {280, 112}, {320, 92}, {320, 130}}, rgb(90, 40, 90), 1);
    for (int band = 0; band < 7; ++band) {
        const Colour sea = mix(rgb(200, 100, 70), rgb(30, 20, 70), static_cast<float>(band) / 6.0f);
        // Seven bands of ten rows fill the picture from row 130 to its bottom edge and cover the
        // feet of the hills.
        rect(c, 0, 130 + band * 10, 320, 140 + band * 10, sea, 1);
    }
    for (int i = 0; i < 9; ++i) {
        // The strips lie under the sun at x = 200 and narrow from a half width of 28 to 8 as they
        // come nearer.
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
            // 0 at the horizon and 1 at the bottom edge, so the water darkens downwards.
            return mix(rgb(40, 120, 170), rgb(10, 50, 100), static_cast<float>((y - 150) / 90));
        });
    for (int i = 0; i < 14; ++i) {
        // Multiplying and taking the remainder scatters the waves in a repeatable way: x runs 0,
        // 67, 134, 201, 268, then 35.
        const double y = 160 + i * 6.0 + (i % 3), x = (i * 67) % 300;
        line(c, x, y, x + 18 + (i % 4) * 6, y, 1.2, rgb(200, 230, 255, 0.7f));
    }
    circle(c, 60, 55, 22, rgb(255, 245, 200));
    polygon(c, {{120, 165}, {240, 165}, {222, 185}, {135, 185}}, rgb(130, 60, 30));
    // The mast is drawn after the hull and ends just below its top edge at 165, so the two join.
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

Canvas tilesScene() {
    Canvas c(256, 192, rgb(250, 240, 200));
    for (int ty = 0; ty < 12; ++ty) {
        for (int tx = 0; tx < 16; ++tx) {
            const double x0 = tx * 16, y0 = ty * 16;
            // A fixed formula picks the diagonal: tile (0,0) gives 0 and is flipped, tile (1,0)
            // gives 7 % 5 = 2 and is not.
            const bool flip = ((tx * 7 + ty * 13 + tx * ty) % 5) < 2;
            const Point a = flip ? Point{x0, y0} : Point{x0 + 16, y0};
            const Point b = flip ? Point{x0 + 16, y0 + 16} : Point{x0, y0 + 16};
            // Each tile gets two arcs around opposite corners. Their middle radius is 8, half the
            // tile's side, so they meet the edges at the midpoints and join the neighbours' arcs
            // whichever way those are turned.
            for (const Point& p : {a, b}) {
                c.paint(
                    x0, y0, x0 + 16, y0 + 16,
                    [=](double x, double y) {
                        const double d = std::hypot(x - p.x, y - p.y);
                        // The tile test is needed because paint rounds its box outwards and would
                        // draw arcs into the next tile. With one sample per pixel the scene keeps
                        // exactly two colours, the ones that main passes as the 1-bit palette.
                        return x >= x0 && x < x0 + 16 && y >= y0 && y < y0 + 16 && d >= 6 && d <= 10;
                    },
                    solid(rgb(20, 30, 110)), 1);
            }
        }
    }
    return c;
}

Canvas hillsScene() {
    Canvas c(320, 240);
    verticalGradient(c, rgb(250, 180, 120), rgb(255, 230, 180));
    circle(c, 240, 80, 26, rgb(255, 250, 220));
    // Painted from the farthest hill to the nearest. Each one sits lower than the last and has a
    // shorter period, and would be hidden if the order were reversed.
    hill(c, 120, 18, 260, 0.3, rgb(150, 120, 170), rgb(120, 100, 150));
    hill(c, 150, 16, 200, 1.9, rgb(110, 150, 110), rgb(80, 120, 90));
    hill(c, 185, 14, 170, 3.7, rgb(70, 140, 60), rgb(40, 100, 40));
    hill(c, 215, 10, 120, 0.9, rgb(40, 110, 40), rgb(20, 70, 25));
    return c;
}

Canvas glassScene() {
    // The canvas starts transparent and is never filled, so the alpha of the discs reaches the
    // 32-bit file.
    Canvas c(160, 120);
    for (const auto& [x, y, r, hue] :
         std::vector<std::array<double, 4>>{{50, 55, 38, 0}, {105, 45, 30, 1}, {95, 85, 28, 2}}) {
        // hue is only a selector, stored as a double along with the coordinates.
        const Colour inner = hue == 0   ? rgb(120, 200, 255)
                             : hue == 1 ? rgb(255, 150, 200)
                                        : rgb(170, 255, 150);
        c.paint(
            x - r, y - r, x + r, y + r, [=](double px, double py) { return std::hypot(px - x, py - y) <= r; },
            [=](double px, double py) {
                const float t = static_cast<float>(std::hypot(px - x, py - y) / r);
                // Squaring t keeps most of the disc clear and thickens it towards the rim: alpha
                // is 0.35 in the centre, 0.49 halfway out and 0.9 at the edge. Where discs
                // overlap, blend composes them.
                Colour col = mix(inner, rgb(255, 255, 255), t * t);
                col.a = 0.35f + 0.55f * t * t;
                return col;
            });
        circle(c, x - r * 0.4, y - r * 0.4, r * 0.18, rgb(255, 255, 255, 0.8f));
    }
    return c;
}

Canvas rainbowScene() {
    Canvas c(256, 160, kVga[LightCyan]);
    const std::array<Vga, 6> bands{Red, LightRed, Yellow, LightGreen, LightBlue, Magenta};
    for (std::size_t i = 0; i < bands.size(); ++i) {
        // Full discs from the largest to the smallest, each leaving a ring 9 pixels wide of the
        // one before; the sky-coloured disc of radius 55 then opens the arch. Only VGA colours and
        // single samples are used, so each pixel matches the palette exactly and the runs stay
        // long.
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
            // 63.5 is the exact middle of columns 0 to 127, which makes the rings symmetrical.
            const double d = std::hypot(x - 63.5, y - 63.5);
            const int ring = static_cast<int>(d / 8);
            const double a = std::atan2(y - 63.5, x - 63.5);
            // Red changes from ring to ring (102 for the innermost, 0 for the fourth), blue falls
            // by 25 a ring, and green follows the angle, turned by one radian for each ring. This
            // gives smooth and sharp changes for the 256-colour palette to approximate.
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
    // The yellow triangles cover two opposite quarters of the red kite, leaving a checkered
    // pattern.
    polygon(c, {{100, 15}, {125, 40}, {100, 40}}, rgb(255, 210, 50));
    polygon(c, {{100, 40}, {78, 40}, {100, 75}}, rgb(255, 210, 50));
    for (int i = 0; i < 12; ++i) {
        const double t0 = i / 12.0, t1 = (i + 1) / 12.0;
        // The string starts exactly at the kite's lower corner (100, 75), where the sine is 0, and
        // ends at x = 20. Twelve straight pieces approximate the wave.
        line(c, 100 - 80 * t0, 75 + 45 * t0 + 5 * std::sin(t0 * 12), 100 - 80 * t1,
             75 + 45 * t1 + 5 * std::sin(t1 * 12), 1, rgb(60, 60, 60));
    }
    for (int i = 0; i < 4; ++i) ellipse(c, 92 - i * 18.0, 88 + i * 10.0, 4, 2, 0.8, rgb(60, 140, 255));
    return c;
}

Canvas chessScene() {
    Canvas c(192, 144);
    for (int y = 0; y < 144; ++y)
        for (int x = 0; x < 192; ++x)
            c.at(x, y) = ((x / 24 + y / 24) % 2) ? rgb(240, 220, 180) : rgb(150, 90, 50);
    // Without blended edges the picture has four colours, so ownPalette returns four entries.
    circle(c, 96, 72, 30, rgb(20, 20, 20), 1);
    circle(c, 96, 72, 24, rgb(230, 230, 230), 1);
    return c;
}

// Exactly the colours a flat picture uses (at most 256), in first-seen order.
std::vector<Colour> ownPalette(const Canvas& canvas) {
    std::map<std::uint32_t, std::size_t> seen;
    std::vector<Colour> palette;
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            const Colour& c = canvas.at(x, y);
            // The key uses the rounded channels and ignores alpha, so colours that would be stored
            // as the same bytes share an entry.
            const std::uint32_t key =
                std::uint32_t{byteOf(c.r)} << 16 | std::uint32_t{byteOf(c.g)} << 8 | byteOf(c.b);
            // emplace reports success only the first time it meets a key, so each colour is added
            // once. The entry holds the rounded values that the file will contain.
            if (seen.emplace(key, palette.size()).second)
                palette.push_back(rgb(byteOf(c.r), byteOf(c.g), byteOf(c.b)));
        }
    }
    // Pixels are stored as byte indices, so a 257th colour could not be addressed. Stopping here
    // shows that a scene has gained blended colours.
    if (palette.size() > 256) throw std::runtime_error("too many colours: " + std::to_string(palette.size()));
    return palette;
}

// Writes DOS line ends, putting a carriage return before each line feed. The text passed in must
// use plain \n, and writeFile's binary mode keeps the result unchanged.
void writeText(const std::filesystem::path& path, const std::string& text) {
    std::string dos;
    for (char ch : text) {
        if (ch == '\n') dos += '\r';
        dos += ch;
    }
    writeFile(path, Bytes(dos.begin(), dos.end()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample_disk DATA_DIR\n");
        return 2;
    }
    // A failed write, an uncreatable directory or a PNG error is thrown and ends the run with
    // status 1. Files written before that stay on the disk.
    try {
        const std::filesystem::path data = argv[1];
        const auto icons = data / "icons", pictures = data / "images";
        // Must come before the first writeFile, since opening a file does not create its
        // directory. Existing directories are accepted, so the program can run again over its own
        // output.
        std::filesystem::create_directories(icons);
        std::filesystem::create_directories(pictures);

        writeFile(icons / "arrow.ico", makeIco(images(arrowArt, {{32, 1}})));
        writeFile(icons / "folder.ico", makeIco(images(folderArt, {{32, 4}})));
        writeFile(icons / "disk.ico", makeIco(images(diskArt, {{32, 8}})));
        writeFile(icons / "sun.ico", makeIco(images(sunArt, {{32, 24}})));
        writeFile(icons / "globe.ico", makeIco(images(globeArt, {{32, 32}})));
        writeFile(icons / "heart.ico", makeIco(images(heartArt, {{16, 4}, {32, 8}, {48, 32}})));
        // The large image is stored as PNG: as a 32-bit DIB, 256 x 256 pixels would take over 256
        // KB.
        writeFile(icons / "star.ico", makeIco(images(starArt, {{16, 32}, {32, 32}, {48, 32}, {256, 0}})));
        writeFile(icons / "house.ico", makeIco(images(houseArt, {{48, 32}})));
        writeFile(icons / "clock.ico", makeIco(images(clockArt, {{16, 4}})));
        writeFile(icons / "bulb.ico", makeIco(images(bulbArt, {{256, 0}})));
        writeFile(icons / "gear.ico", makeIco(images(gearArt, {{32, 4}, {32, 32}})));
        writeFile(icons / "tree.ico", makeIco(images(treeArt, {{24, 8}, {64, 24}})));

        // The spread of 60 dithers the sky's gradient, which 16 colours could otherwise show only
        // as broad bands.
        writeFile(pictures / "flower16.bmp",
                  makeBmp(flowerScene(), vgaPalette(), {4, Header::Info, Encoding::Plain, false, 60}));
        // Kept in a variable because the same drawing supplies both the pixels and the palette.
        const Canvas sunset = sunsetScene();
        writeFile(pictures / "sunset.bmp",
                  makeBmp(sunset, ownPalette(sunset), {8, Header::Info, Encoding::Rle}));
        writeFile(pictures / "boat24.bmp", makeBmp(boatScene(), {}, {24}));
        // The palette's order decides the stored bits: 0 for the background and 1 for the arcs.
        writeFile(pictures / "tiles1.bmp",
                  makeBmp(tilesScene(), {rgb(250, 240, 200), rgb(20, 30, 110)}, {1}));
        writeFile(pictures / "hills565.bmp",
                  makeBmp(hillsScene(), {}, {16, Header::Info, Encoding::BitFields565}));
        writeFile(pictures / "glass32.bmp", makeBmp(glassScene(), {}, {32, Header::V5}));
        // No dithering here: the scene already uses palette colours, and a dither pattern would
        // destroy the runs.
        writeFile(pictures / "rainbow4.bmp",
                  makeBmp(rainbowScene(), vgaPalette(), {4, Header::Info, Encoding::Rle}));
        writeFile(pictures / "rings8.bmp", makeBmp(ringsScene(), cubePalette(), {8, Header::Os2Core}));
        writeFile(pictures / "kite.bmp", makeBmp(kiteScene(), {}, {24, Header::Info, Encoding::Plain, true}));
        writeText(data / "README.TXT",
                  "SAMPLE DISK\n"
                  "===========\n\n"
                  "This disk holds pictures and a few files for the K_VIS demonstration\n"
                  "programs:\n\n"
                  "  ICONS\\    icons for ICONSHOW (1, 4, 8, 24 and 32-bit, PNG entries)\n"
                  "  IMAGES\\   bitmaps for BMPSHOW; FLOWER16.BMP is TEXTDEMO's background\n"
                  "  DOCS\\     notes to browse with FILEPICK\n");
        // Creates docs and docs/old in one call, before the texts that go into them.
        std::filesystem::create_directories(data / "docs" / "old");
        writeText(data / "docs" / "formats.txt",
                  "Picture formats on this disk\n\n"
                  "Icons (.ICO): one or more images each; the driver shows the one that\n"
                  "fits 32 x 32 best. Bitmaps (.BMP): 1, 4, 8, 16, 24 and 32 bits per\n"
                  "pixel, some compressed with RLE8 or RLE4, one stored top-down, two\n"
                  "with OS/2 headers.\n");
        writeText(data / "docs" / "keys.txt",
                  "Keys in the demonstration programs\n\n"
                  "TAB      leaves an edit box\n"
                  "ENTER    chooses the marked row of a list\n"
                  "any key  ends ICONSHOW, BMPSHOW, TEXTDEMO and DRAWDEMO\n");
        writeText(data / "docs" / "old" / "history.txt",
                  "An older note, kept to give FILEPICK a directory two levels deep.\n");
        const Canvas chess = chessScene();
        writeFile(pictures / "chess.bmp", makeBmp(chess, ownPalette(chess), {8, Header::Os2V2}));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_sample_disk: %s\n", error.what());
        return 1;
    }
    return 0;
}
