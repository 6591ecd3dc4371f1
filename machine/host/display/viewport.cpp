/*
 * Works out where the machine's screen lies inside a window, converts points between the two, and
 * chooses the size and place of a window for a new screen size. fitScreen's rectangle is what both
 * point conversions work from, so they need the viewport made for the same screen size. The
 * functions keep no state, and products that could outgrow an int are mostly taken in 64 bits.
 */
#include "machine/host/display/viewport.h"

#include <algorithm>
#include <cstdint>

namespace machine {

// A 640x400 screen in a 1920x1080 window is limited by height: it becomes 1728x1080, starts at x
// 96 and gets prescale 3.
Viewport fitScreen(int width, int height, int windowWidth, int windowHeight, int maxTexture) {
    Viewport v;
    // Guards the divisions below; an empty size returns the default viewport.
    if (width <= 0 || height <= 0 || windowWidth <= 0 || windowHeight <= 0) return v;
    const std::int64_t w = width, h = height, ww = windowWidth, wh = windowHeight;
    // The limiting side fills the window; the other keeps the aspect.
    if (ww * h <= wh * w) {
        v.screen.width = windowWidth;
        // Adding half the divisor rounds to nearest, and the minimum of 1 keeps a very flat screen
        // from vanishing.
        v.screen.height = static_cast<int>(std::max<std::int64_t>(1, (h * ww + w / 2) / w));
    } else {
        v.screen.height = windowHeight;
        v.screen.width = static_cast<int>(std::max<std::int64_t>(1, (w * wh + h / 2) / h));
    }
    v.screen.x = (windowWidth - v.screen.width) / 2;
    v.screen.y = (windowHeight - v.screen.height) / 2;
    const int across = v.screen.width / width;
    // Exact means the same whole factor on both sides, with no remainder.
    v.exact = across >= 1 && v.screen.width == across * width && v.screen.height == across * height;
    if (v.exact || v.screen.width < width) return v;
    // One step above the whole factor, so the prescaled image is at least as wide as its place in
    // the window; the loop lowers it until both sides fit the texture limit.
    int prescale = across + 1;
    if (maxTexture > 0)
        while (prescale > 1 && (width * prescale > maxTexture || height * prescale > maxTexture)) --prescale;
    v.prescale = std::max(prescale, 1);
    return v;
}

PixelPoint windowToScreen(const Viewport& viewport, int width, int height, int x, int y) {
    const PixelRect& r = viewport.screen;
    if (r.width <= 0 || r.height <= 0) return {};
    auto along = [](int at, int origin, int span, int pixels) {
        const std::int64_t offset = static_cast<std::int64_t>(at) - origin;
        // The screen pixel under the window pixel's centre.
        const std::int64_t p = offset < 0 ? 0 : (2 * offset + 1) * pixels / (2 * span);
        // Points in the border land on the nearest edge pixel.
        return static_cast<int>(std::clamp<std::int64_t>(p, 0, pixels - 1));
    };
    return {along(x, r.x, r.width, width), along(y, r.y, r.height, height)};
}

// Aims at the middle of the screen pixel: with 320 pixels across 640, pixel 1 gives 3, which
// windowToScreen turns back into 1. Points outside the screen are not clamped.
PixelPoint screenToWindow(const Viewport& viewport, int width, int height, int x, int y) {
    const PixelRect& r = viewport.screen;
    if (width <= 0 || height <= 0) return {};
    auto along = [](int at, int origin, int span, int pixels) {
        return origin + static_cast<int>((static_cast<std::int64_t>(2 * at + 1) * span) / (2 * pixels));
    };
    return {along(x, r.x, r.width, width), along(y, r.y, r.height, height)};
}

bool windowFits(int width, int height, int scale, int limitWidth, int limitHeight) {
    return static_cast<std::int64_t>(width) * scale <= limitWidth &&
           static_cast<std::int64_t>(height) * scale <= limitHeight;
}

// Largest whole scale that fits nine tenths of the desktop, or 0 if none does: 640x400 on
// 1920x1080 gives 2.
int desktopScale(int width, int height, PixelSize desktop) {
    if (width <= 0 || height <= 0) return 0;
    const std::int64_t across = static_cast<std::int64_t>(desktop.width) * 9 / 10 / width;
    const std::int64_t down = static_cast<std::int64_t>(desktop.height) * 9 / 10 / height;
    return static_cast<int>(std::max<std::int64_t>(0, std::min(across, down)));
}

PixelSize windowForScreen(int width, int height, PixelSize window, PixelSize desktop, int scaleLimit,
                          bool userSized) {
    if (userSized) return window;
    int scale = desktopScale(width, height, desktop);
    if (scaleLimit > 0) scale = std::min(scale, scaleLimit);
    if (scale == 0) return window;
    // The window only grows, side by side; a larger side stays as it is.
    return {std::max(window.width, width * scale), std::max(window.height, height * scale)};
}

// Grows the window about its centre, then shifts it into the bounds.
PixelRect placeGrownWindow(const PixelRect& window, PixelSize grown, const PixelRect& bounds) {
    auto along = [](int at, int span, int grownSpan, int low, int boundsSpan) {
        const int centred = at - (grownSpan - span) / 2;
        const int high = low + boundsSpan - grownSpan;  // the last start that keeps the far edge inside
        // The low limit is applied last, so a window larger than the bounds keeps its left or top
        // edge inside.
        return std::max(low, std::min(centred, high));
    };
    return {along(window.x, window.width, grown.width, bounds.x, bounds.width),
            along(window.y, window.height, grown.height, bounds.y, bounds.height), grown.width, grown.height};
}

}  // namespace machine
