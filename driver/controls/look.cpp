/*
 * Draws the surfaces, focus marks, arrows and texts that controls are built from. Each surface
 * fills its whole rectangle first and then lays its edge lines over the face, so a caller must
 * draw its contents afterwards. Nothing is kept between calls.
 */
#include "driver/controls/look.h"

#include <algorithm>

namespace driver::look {

namespace {

// Rectangle edges are inclusive. The dark lines come after the light ones, so the top right and
// bottom left corner pixels of both rings are dark.
void bevel(Canvas& c, Rect r, int outerLight, int outerDark, int innerLight, int innerDark) {
    c.horizontal(r.x1, r.x2, r.y1, c.colour(outerLight));
    c.vertical(r.x1, r.y1, r.y2, c.colour(outerLight));
    c.horizontal(r.x1, r.x2, r.y2, c.colour(outerDark));
    c.vertical(r.x2, r.y1, r.y2, c.colour(outerDark));
    c.horizontal(r.x1 + 1, r.x2 - 1, r.y1 + 1, c.colour(innerLight));
    c.vertical(r.x1 + 1, r.y1 + 1, r.y2 - 1, c.colour(innerLight));
    c.horizontal(r.x1 + 1, r.x2 - 1, r.y2 - 1, c.colour(innerDark));
    c.vertical(r.x2 - 1, r.y1 + 1, r.y2 - 1, c.colour(innerDark));
}

Rect shrunk(Rect r, int by) {
    return {r.x1 + by, r.y1 + by, r.x2 - by, r.y2 - by};
}

}  // namespace

void raised(Canvas& c, Rect r, int face) {
    c.fill(r, c.colour(face));
    bevel(c, r, kWhite, kBlack, kWhite, kDarkGrey);
}

void outlinedRaised(Canvas& c, Rect r, int face) {
    c.fill(r, c.colour(face));
    c.frame(r, c.colour(kBlack));
    // The bevel moves in by one pixel to spare the black frame, so the whole edge is three pixels
    // thick.
    bevel(c, shrunk(r, 1), kWhite, kDarkGrey, kWhite, kDarkGrey);
}

void outlinedPressed(Canvas& c, Rect r, int face) {
    c.fill(r, c.colour(face));
    c.frame(r, c.colour(kBlack));
    const Rect in = shrunk(r, 1);
    c.horizontal(in.x1, in.x2, in.y1, c.colour(kDarkGrey));
    c.vertical(in.x1, in.y1, in.y2, c.colour(kDarkGrey));
}

void pressed(Canvas& c, Rect r, int face) {
    c.fill(r, c.colour(face));
    bevel(c, r, kBlack, kWhite, kDarkGrey, kLightGrey);
}

void sunken(Canvas& c, Rect r, int face) {
    c.fill(r, c.colour(face));
    bevel(c, r, kDarkGrey, kWhite, kBlack, kLightGrey);
}

// Opposite sides start from the same corner coordinate, so their dots line up. For x from 0 to 5
// the top and bottom get dots at 0, 2 and 4.
void focusMark(Canvas& c, Rect r, int colour) {
    const std::uint32_t v = c.colour(colour);
    for (int x = r.x1; x <= r.x2; x += 2) {
        c.pixel(x, r.y1, v);
        c.pixel(x, r.y2, v);
    }
    for (int y = r.y1; y <= r.y2; y += 2) {
        c.pixel(r.x1, y, v);
        c.pixel(r.x2, y, v);
    }
}

// Each line is two pixels wider or narrower than the one before. A 16 x 16 rectangle gives size 5
// and, pointing up, lines of 1, 3, 5, 7 and 9 pixels; max keeps one line in tiny ones.
void arrow(Canvas& c, Rect r, bool up, int colour) {
    const int cx = (r.x1 + r.x2) / 2;
    const int size = std::max(1, std::min(r.width(), r.height()) / 3);
    const int top = (r.y1 + r.y2) / 2 - size / 2;
    for (int i = 0; i < size; ++i) {
        const int half = up ? i : size - 1 - i;
        c.horizontal(cx - half, cx + half, top + i, c.colour(colour));
    }
}

int text(Canvas& c, int x, int y, const char* s, int colour, int maxWidth) {
    return c.text(x, y, s, kTextHeight, c.colour(colour), nullptr, maxWidth);
}

}  // namespace driver::look
