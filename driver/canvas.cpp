/*
 * Draws rectangles, lines and text straight into the video card's 32-bit pixels, and copies areas
 * out and back. Filled shapes and straight lines go through fill, which clips once and writes
 * whole rows; sloping lines, glyphs and restored areas go through pixel, which checks each point.
 * Both tell the video object that the picture has changed.
 */
#include "driver/canvas.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "machine/pc/font.h"

namespace driver {

Rect normalized(int x1, int y1, int x2, int y2) {
    return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

// A rectangle wholly off the screen comes out empty: on a 640-pixel width, columns 700 to 720
// become 700 to 639. In text mode width and height are 0, so the result is empty there too.
Rect Canvas::clip(Rect r) const {
    r.x1 = std::max(r.x1, 0);
    r.y1 = std::max(r.y1, 0);
    r.x2 = std::min(r.x2, width() - 1);
    r.y2 = std::min(r.y2, height() - 1);
    return r;
}

std::uint32_t Canvas::pixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width() || y >= height()) return 0;
    return video_.pixels()[static_cast<std::size_t>(y) * static_cast<std::size_t>(video_.width()) +
                           static_cast<std::size_t>(x)];
}

void Canvas::fill(Rect r, std::uint32_t value) {
    r = clip(r);
    // Must come before the pointer and count are worked out, since an empty rectangle could give a
    // negative width that the cast makes huge.
    if (r.empty()) return;
    const auto stride = static_cast<std::size_t>(video_.width());
    std::uint32_t* row =
        video_.pixels() + static_cast<std::size_t>(r.y1) * stride + static_cast<std::size_t>(r.x1);
    const auto count = static_cast<std::size_t>(r.width());
    // wchar_t is 32 bits here, and the C library's wmemset is as fast as memset.
    static_assert(sizeof(wchar_t) == sizeof(std::uint32_t));
    const auto wide = static_cast<wchar_t>(value);
    // Rows of full width follow each other in memory without a gap, so one call can fill them all.
    if (r.x1 == 0 && r.width() == video_.width()) {
        std::wmemset(reinterpret_cast<wchar_t*>(row), wide, count * static_cast<std::size_t>(r.height()));
    } else {
        for (int y = r.y1; y <= r.y2; ++y, row += stride)
            std::wmemset(reinterpret_cast<wchar_t*>(row), wide, count);
    }
    video_.invalidate();
}

// The sides share their corner pixels, which are simply written twice with the same value.
void Canvas::frame(Rect r, std::uint32_t value) {
    horizontal(r.x1, r.x2, r.y1, value);
    horizontal(r.x1, r.x2, r.y2, value);
    vertical(r.x1, r.y1, r.y2, value);
    vertical(r.x2, r.y1, r.y2, value);
}

void Canvas::line(int x1, int y1, int x2, int y2, std::uint32_t value) {
    if (y1 == y2) return horizontal(x1, x2, y1, value);
    if (x1 == x2) return vertical(x1, y1, y2, value);
    // Bresenham, every step clipped by pixel().
    int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
    int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
    // The error term decides which axis moves next. From (0, 0) to (3, 1), dx is 3, dy is -1 and
    // the error starts at 2; the points drawn are (0, 0), (1, 0), (2, 1) and (3, 1).
    int error = dx + dy;
    for (;;) {
        pixel(x1, y1, value);
        // Tested after drawing, so the end point is included.
        if (x1 == x2 && y1 == y2) break;
        // Taken once, so that both tests use the error from before this step; when both hold, the
        // move is diagonal.
        int e2 = 2 * error;
        if (e2 >= dy) {
            error += dy;
            x1 += sx;
        }
        if (e2 <= dx) {
            error += dx;
            y1 += sy;
        }
    }
}

int Canvas::textWidth(const char* text, int maxCharacters) {
    auto length = static_cast<int>(std::strlen(text));
    // A negative maximum means no limit.
    if (maxCharacters >= 0) length = std::min(length, maxCharacters);
    return length * 8;
}

int Canvas::text(int x, int y, const char* text, int height, std::uint32_t foreground,
                 const std::uint32_t* background, int maxWidth) {
    if (!active() || !text) return 0;
    const machine::Font& f = machine::font(height);
    // A height between the font sizes draws the nearest font's rows from the
    // top, cut to the height asked for.
    const int rows = std::min(std::max(height, 1), f.height);
    int drawn = 0;
    for (const char* p = text; *p; ++p) {
        // Only whole characters are drawn: with a maxWidth of 20, two fit and the result is 16.
        if (maxWidth >= 0 && drawn + 8 > maxWidth) break;
        const std::uint8_t* glyph = f.glyph(static_cast<std::uint8_t>(*p));
        for (int gy = 0; gy < rows; ++gy) {
            const int py = y + gy;
            // Skips a row off the screen at once; columns are left to pixel to clip. Characters
            // off the screen still count in the returned width.
            if (py < 0 || py >= this->height()) continue;
            for (int gx = 0; gx < 8; ++gx) {
                const int px = x + drawn + gx;
                // Bit 7 of a glyph byte is the leftmost pixel.
                if ((glyph[gy] & (0x80 >> gx)) != 0)
                    pixel(px, py, foreground);
                else if (background)
                    pixel(px, py, *background);
            }
        }
        drawn += 8;
    }
    return drawn;
}

SavedArea Canvas::save(Rect r) const {
    SavedArea saved;
    // Keeps the clipped rectangle, not the one asked for, so that area and pixels always agree in
    // size.
    saved.area = clip(r);
    if (saved.area.empty()) return saved;
    saved.pixels.reserve(static_cast<std::size_t>(saved.area.width()) *
                         static_cast<std::size_t>(saved.area.height()));
    const auto stride = static_cast<std::size_t>(video_.width());
    const auto count = static_cast<std::size_t>(saved.area.width());
    for (int y = saved.area.y1; y <= saved.area.y2; ++y) {
        const std::uint32_t* row =
            video_.pixels() + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(saved.area.x1);
        saved.pixels.insert(saved.pixels.end(), row, row + count);
    }
    return saved;
}

void Canvas::restore(const SavedArea& saved) {
    Rect r = clip(saved.area);
    if (saved.area.empty() || r.x1 != saved.area.x1 || r.y1 != saved.area.y1 || r.x2 != saved.area.x2 ||
        r.y2 != saved.area.y2)
        return;  // the screen changed size since: nothing of it is left to restore
    // One running index is enough because save stored the pixels in this same order, row by row
    // from the left, and the check above ensures that no pixel of the area is skipped.
    std::size_t i = 0;
    for (int y = r.y1; y <= r.y2; ++y)
        for (int x = r.x1; x <= r.x2; ++x) pixel(x, y, saved.pixels[i++]);
}

}  // namespace driver
