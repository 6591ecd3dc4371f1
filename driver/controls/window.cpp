/*
 * Lays out and paints a framed window and turns a press and release on its close box into one
 * event. The constructor fixes the bounds, and the other rectangles are worked out from them on
 * each call, so they cannot drift apart. A press on the box sets two flags, moves while it is held
 * switch the box between its two looks, and the release clears the flags before anything is
 * posted.
 */
#include "driver/controls/window.h"

#include "driver/controls/look.h"

namespace driver {

Window::Window(int x1, int y1, int x2, int y2, std::string title)
    : Control(ControlKind::Window, x1, y1), title_(std::move(title)) {
    bounds_ = normalized(x1, y1, x2, y2);
    // Too small a window still shows its bar and close box.
    if (bounds_.width() < 2 * kBorder + 40) bounds_.x2 = bounds_.x1 + 2 * kBorder + 40 - 1;
    // Rectangles include their last row and column, hence the - 1. The least window is 48 wide and
    // 36 high: y1 = 10 gives y2 = 45.
    if (bounds_.height() < 2 * kBorder + kTitleHeight + 8)
        bounds_.y2 = bounds_.y1 + 2 * kBorder + kTitleHeight + 8 - 1;
}

Rect Window::inside() const {
    // The extra 1 leaves a row of the frame's grey between the title bar and the inside.
    return {bounds_.x1 + kBorder, bounds_.y1 + kBorder + kTitleHeight + 1, bounds_.x2 - kBorder,
            bounds_.y2 - kBorder};
}

Rect Window::closeBox() const {
    const int top = bounds_.y1 + kBorder + 3;
    const int right = bounds_.x2 - kBorder - 3;
    return {right - 15, top, right, top + kTitleHeight - 7};
}

void Window::paint(Canvas& c, bool) {
    look::raised(c, bounds_, look::kLightGrey);
    const Rect bar{bounds_.x1 + kBorder, bounds_.y1 + kBorder, bounds_.x2 - kBorder,
                   bounds_.y1 + kBorder + kTitleHeight - 1};
    c.fill(bar, c.colour(look::kBlue));
    const Rect box = closeBox();
    const int titleRoom = box.x1 - 4 - (bar.x1 + 6);
    look::text(c, bar.x1 + 6, bar.y1 + (kTitleHeight - look::kTextHeight) / 2, title_.c_str(), look::kWhite,
               titleRoom);
    paintCloseBox(c);
    c.fill(inside(), c.colour(look::kWhite));
}

void Window::paintCloseBox(Canvas& c) {
    const Rect box = closeBox();
    if (closeDown_)
        look::pressed(c, box);
    else
        look::raised(c, box);
    const int shift = closeDown_ ? 1 : 0;
    const int cx = (box.x1 + box.x2) / 2 + shift, cy = (box.y1 + box.y2) / 2 + shift;
    const std::uint32_t black = c.colour(look::kBlack);
    for (int d = -3; d <= 3; ++d) {
        c.pixel(cx + d, cy + d, black);
        c.pixel(cx + d + 1, cy + d, black);
        c.pixel(cx + d, cy - d, black);
        c.pixel(cx + d + 1, cy - d, black);
    }
}

void Window::mouseDown(ControlHost& host, int x, int y) {
    closeHeld_ = closeBox().contains(x, y);
    closeDown_ = closeHeld_;
    if (closeDown_) paintCloseBox(host.canvas());
}

void Window::mouseMove(ControlHost& host, int x, int y) {
    if (!closeHeld_) return;
    const bool on = closeBox().contains(x, y);
    // Repaints only when the pointer crosses the box's edge.
    if (on == closeDown_) return;
    closeDown_ = on;
    paintCloseBox(host.canvas());
}

void Window::mouseUp(ControlHost& host, int x, int y) {
    if (!closeHeld_) return;
    closeHeld_ = false;
    // The release point decides, even if no move was reported there.
    const bool on = closeBox().contains(x, y);
    if (closeDown_) {
        closeDown_ = false;
        paintCloseBox(host.canvas());
    }
    if (on) host.post({handle(), 0});
}

}  // namespace driver
