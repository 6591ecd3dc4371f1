/*
 * A push button that follows the mouse from press to release and posts its event to the host. The
 * mouse methods keep two flags, one for a press that began here and one for the pointer being on
 * the button, and ask for a repaint when the look changes; paint draws from the second flag alone.
 */
#include "driver/controls/button.h"

#include <cstring>

#include "driver/controls/look.h"

namespace driver {

Button::Button(int x, int y, std::string caption)
    : Control(ControlKind::Button, x, y), caption_(std::move(caption)) {
    const int textWidth = Canvas::textWidth(caption_.c_str());
    // Corners are inclusive, hence the -1. "OK" is 16 pixels wide, so the button takes 16 + 12 =
    // 28; an empty caption gets 16 extra and is 28 wide as well.
    bounds_ = {x, y, x + textWidth + 2 * kPadX - 1 + (textWidth == 0 ? 16 : 0),
               y + look::kTextHeight + 2 * kPadY - 1};
}

void Button::paint(Canvas& c, bool focused) {
    if (down_)
        look::outlinedPressed(c, bounds_);
    else
        look::outlinedRaised(c, bounds_);
    // The caption and focus mark move one pixel right and down with the pressed face.
    const int shift = down_ ? 1 : 0;
    look::text(c, bounds_.x1 + kPadX + shift, bounds_.y1 + kPadY + shift, caption_.c_str(), look::kBlack);
    if (focused) {
        // Around the caption's letters, not its padding blanks.
        const std::size_t first = caption_.find_first_not_of(' ');
        const std::size_t last = caption_.find_last_not_of(' ');
        // Used when the caption is empty or all blanks and there are no letters to surround.
        int x1 = bounds_.x1 + 4, x2 = bounds_.x2 - 4;
        if (first != std::string::npos) {
            x1 = bounds_.x1 + kPadX + static_cast<int>(first) * look::kCharWidth - 3;
            x2 = bounds_.x1 + kPadX + static_cast<int>(last + 1) * look::kCharWidth + 2;
        }
        look::focusMark(c, {x1 + shift, bounds_.y1 + 3 + shift, x2 + shift, bounds_.y2 - 3 + shift});
    }
}

void Button::mouseDown(ControlHost& host, int x, int y) {
    held_ = true;
    down_ = bounds_.contains(x, y);
    host.repaint(*this);
}

void Button::mouseMove(ControlHost& host, int x, int y) {
    if (!held_) return;
    const bool on = bounds_.contains(x, y);
    // Repaints only when the pointer crosses the button's edge, not on every move.
    if (on == down_) return;
    down_ = on;
    host.repaint(*this);
}

void Button::mouseUp(ControlHost& host, int x, int y) {
    if (!held_) return;
    held_ = false;
    down_ = false;
    // The raised face is requested before the event is posted. A release off the button posts
    // nothing, which lets the user cancel a press.
    host.repaint(*this);
    if (bounds_.contains(x, y)) host.post({handle(), 0});
}

bool Button::key(ControlHost& host, const machine::Key& key) {
    // Either the scan code or the character is enough. The event is posted at once, without
    // showing the pressed face.
    if (key.scan == machine::kScanSpace || key.scan == machine::kScanEnter || key.ascii == ' ' ||
        key.ascii == 13) {
        host.post({handle(), 0});
        return true;
    }
    return false;
}

}  // namespace driver
