// Drawing on the video card's framebuffer, clipped to the screen.
//
// Rectangles are given by two corners, both included, in any order; whatever
// lies off the screen is dropped. In text mode there is no framebuffer and
// every drawing call does nothing. Colours are pixel values of the current
// mode (see machine::Video::colourValue).
#pragma once

#include <cstdint>
#include <vector>

#include "machine/machine.h"

namespace driver {

struct Rect {
    int x1 = 0, y1 = 0, x2 = -1, y2 = -1;  // inclusive corners
    bool empty() const { return x2 < x1 || y2 < y1; }
    bool contains(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
    int width() const { return x2 - x1 + 1; }
    int height() const { return y2 - y1 + 1; }
};
Rect normalized(int x1, int y1, int x2, int y2);

// Pixels kept from under something drawn on top, to give them back later.
struct SavedArea {
    Rect area;
    std::vector<std::uint32_t> pixels;
};

class Canvas {
public:
    explicit Canvas(machine::Video& video) : video_(video) {}

    bool active() const { return video_.graphics(); }
    int width() const { return video_.graphics() ? video_.width() : 0; }
    int height() const { return video_.graphics() ? video_.height() : 0; }
    Rect screen() const { return {0, 0, width() - 1, height() - 1}; }
    Rect clip(Rect r) const;
    std::uint32_t colour(int number) const { return video_.colourValue(number); }
    machine::Video& video() { return video_; }

    void pixel(int x, int y, std::uint32_t value) {
        if (x < 0 || y < 0 || x >= width() || y >= height()) return;
        video_.pixels()[static_cast<std::size_t>(y) * static_cast<std::size_t>(video_.width()) +
                        static_cast<std::size_t>(x)] = value;
        video_.invalidate();
    }
    std::uint32_t pixelAt(int x, int y) const;
    void fill(Rect r, std::uint32_t value);
    void frame(Rect r, std::uint32_t value);  // one-pixel outline
    void horizontal(int x1, int x2, int y, std::uint32_t value) { fill(normalized(x1, y, x2, y), value); }
    void vertical(int x, int y1, int y2, std::uint32_t value) { fill(normalized(x, y1, x, y2), value); }
    void line(int x1, int y1, int x2, int y2, std::uint32_t value);
    // A text in the 8-pixel-wide font nearest to `height`; `background` null
    // leaves the pixels between the strokes alone. Returns the width drawn.
    int text(int x, int y, const char* text, int height, std::uint32_t foreground,
             const std::uint32_t* background = nullptr, int maxWidth = -1);
    static int textWidth(const char* text, int maxCharacters = -1);

    SavedArea save(Rect r) const;
    void restore(const SavedArea& saved);

private:
    machine::Video& video_;
};

}  // namespace driver
