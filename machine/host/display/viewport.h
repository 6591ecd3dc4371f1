// Where the screen stands in a window of any size, and the way between window
// pixels and screen pixels. The screen fills as much of the window as its
// aspect allows, centred, the rest black (letterbox). When the fit is a whole
// number of window pixels per screen pixel, each screen pixel is a sharp
// square of them; otherwise the screen is first enlarged by the whole number
// just above the fit and then reduced once, smoothly, to the fit, so every
// screen pixel keeps the same size and only its edges are blended.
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

}  // namespace machine
