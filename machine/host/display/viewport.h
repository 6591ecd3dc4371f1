// Where the screen stands in a window of any size, and the way between window
// pixels and screen pixels. The screen fills as much of the window as its
// aspect allows, centred, the rest black (letterbox). When the fit is a whole
// number of window pixels per screen pixel, each screen pixel is a sharp
// square of them; otherwise the screen is first enlarged by the whole number
// just above the fit and then reduced once, smoothly, to the fit, so every
// screen pixel keeps the same size and only its edges are blended.
//
// The window's own size follows the screen while the machine chooses it: it
// opens at the largest whole scale that fits the desktop, and a later,
// larger mode grows it to that mode's fitting scale, never shrinking it. Once
// the user has sized the window, the size is theirs.
//
// Pure arithmetic, shared by every backend that scales the screen itself.
#pragma once

namespace machine {

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct Viewport {
    PixelRect screen;  // where the screen lands in the window
    // Whole-number enlargement before the one smooth reduction to `screen`;
    // 1 when no such pass is needed (an exact whole-number fit, or a window
    // smaller than the screen, which is reduced directly).
    int prescale = 1;
    bool exact = false;  // `screen` is a whole-number multiple of the screen
};

// The viewport of a width x height screen in a windowWidth x windowHeight
// window. `maxTexture` bounds the enlarged screen (the renderer's largest
// texture side); 0 means no bound.
Viewport fitScreen(int width, int height, int windowWidth, int windowHeight, int maxTexture = 0);

struct PixelPoint {
    int x = 0;
    int y = 0;
};

// The screen pixel under window pixel (x, y); points in the letterbox map to
// the nearest edge pixel.
PixelPoint windowToScreen(const Viewport& viewport, int width, int height, int x, int y);
// The window pixel at the centre of screen pixel (x, y).
PixelPoint screenToWindow(const Viewport& viewport, int width, int height, int x, int y);

// The window size a whole-number scale asks for fits in the host's limits.
bool windowFits(int width, int height, int scale, int limitWidth, int limitHeight);

struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};

// The largest whole scale at which a width x height screen's window fits
// within nine tenths of the desktop (room for the desktop's panels and the
// window's frame); 0 when not even the screen's own size does.
int desktopScale(int width, int height, PixelSize desktop);

// The size of a window that showed another screen once a width x height
// screen replaces it. A window the user has sized keeps its size. Otherwise it grows to the new screen at its
// desktopScale, at most `scaleLimit` when that is not 0, and no side becomes smaller; a screen that does not
// fit the desktop even at its own size leaves the window as it is, and is scaled down into it.
PixelSize windowForScreen(int width, int height, PixelSize window, PixelSize desktop, int scaleLimit,
                          bool userSized);

// Where a window at `window` stands once grown to `grown`: around the same
// centre, moved only as far as it takes to stay within `bounds` (the
// desktop's usable area less the window's frame); a window larger than
// `bounds` keeps its top-left corner inside.
PixelRect placeGrownWindow(const PixelRect& window, PixelSize grown, const PixelRect& bounds);

}  // namespace machine
