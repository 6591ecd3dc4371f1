/*
 * Runs a vertical slider that reports pages back and forward and leaves the position to the
 * program. A press, key, wheel turn or knob drag ends in post, which notes where the knob stood;
 * the program's answer through setPosition then shows how many pixels one page moves it. dragTo
 * uses that distance to turn a drag into pages. held_ names the pressed part from mouseDown to
 * mouseUp, and painting, repeating and the knob's place all depend on it.
 */
#include "driver/controls/slider.h"

#include <algorithm>
#include <cstdlib>

#include "driver/controls/look.h"

namespace driver {

namespace {

Rect shifted(Rect r, int by) {
    return {r.x1 + by, r.y1 + by, r.x2 + by, r.y2 + by};
}

}  // namespace

// The corners may come in either order. Only the left edge is taken from the x values, as the
// width is fixed.
Slider::Slider(int x1, int y1, int x2, int y2, int position)
    : Control(ControlKind::Slider, x1, y1), position_(position) {
    const int left = std::min(x1, x2);
    int top = std::min(y1, y2), bottom = std::max(y1, y2);
    // Room for both arrows and the knob at least.
    bottom = std::max(bottom, top + 2 * kArrowHeight + kKnobHeight + 3);
    // The least height leaves the track kKnobHeight + 4 pixels, so the knob has 2 pixels of travel
    // even in the smallest slider.
    bounds_ = {left, top, left + kWidth - 1, bottom};
}

Rect Slider::backArrow() const {
    return {bounds_.x1, bounds_.y1, bounds_.x2, bounds_.y1 + kArrowHeight - 1};
}
Rect Slider::forwardArrow() const {
    return {bounds_.x1, bounds_.y2 - kArrowHeight + 1, bounds_.x2, bounds_.y2};
}
Rect Slider::track() const {
    return {bounds_.x1, bounds_.y1 + kArrowHeight, bounds_.x2, bounds_.y2 - kArrowHeight};
}

// While held, the knob stands where the pointer has dragged it; otherwise it shows the program's
// position.
Rect Slider::knob() const {
    if (held_ != Part::Knob) return placedKnob();
    const Rect t = track();
    return {t.x1 + 1, dragTop_, t.x2 - 1, dragTop_ + kKnobHeight - 1};
}

Rect Slider::placedKnob() const {
    const Rect t = track();
    // The frame line at each end of the track is left out. With a room of 100 pixels, position 25
    // puts the knob 25 pixels below its highest place.
    const int room = t.height() - 2 - kKnobHeight;
    const int p = std::clamp(position_, 0, 100);
    const int top = t.y1 + 1 + room * p / 100;
    return {t.x1 + 1, top, t.x2 - 1, top + kKnobHeight - 1};
}

Slider::Part Slider::partAt(int x, int y) const {
    if (!bounds_.contains(x, y)) return Part::None;
    if (backArrow().contains(x, y)) return Part::BackArrow;
    if (forwardArrow().contains(x, y)) return Part::ForwardArrow;
    // Only y matters from here on, so the narrow strips beside the knob count as the knob.
    const Rect k = knob();
    if (y < k.y1) return Part::TrackBack;
    if (y > k.y2) return Part::TrackForward;
    return Part::Knob;
}

void Slider::paint(Canvas& c, bool focused) {
    const Rect t = track();
    // The track is a checker of white and light grey, as scroll bars were.
    c.fill(t, c.colour(look::kLightGrey));
    const std::uint32_t white = c.colour(look::kWhite);
    // The start of each line shifts so that the white pixels are those whose x + y is even, which
    // makes the checker.
    for (int y = t.y1; y <= t.y2; ++y)
        for (int x = t.x1 + ((y + t.x1) & 1); x <= t.x2; x += 2) c.pixel(x, y, white);
    const std::uint32_t held = c.colour(look::kDarkGrey);
    // The held stretch of track, from its end to the knob, is darkened while the pointer is on it.
    if (pointerOnPart_ && (held_ == Part::TrackBack || held_ == Part::TrackForward)) {
        const Rect k = knob();
        const Rect part =
            held_ == Part::TrackBack ? Rect{t.x1, t.y1, t.x2, k.y1 - 1} : Rect{t.x1, k.y2 + 1, t.x2, t.y2};
        c.fill(part, held);
    }
    c.frame(t, c.colour(look::kDarkGrey));
    const bool backDown = pointerOnPart_ && held_ == Part::BackArrow;
    const bool forwardDown = pointerOnPart_ && held_ == Part::ForwardArrow;
    if (backDown)
        look::outlinedPressed(c, backArrow());
    else
        look::outlinedRaised(c, backArrow());
    if (forwardDown)
        look::outlinedPressed(c, forwardArrow());
    else
        look::outlinedRaised(c, forwardArrow());
    // A pressed arrow moves with its surface, as a pressed button's caption does.
    look::arrow(c, shifted(backArrow(), backDown ? 1 : 0), true);
    look::arrow(c, shifted(forwardArrow(), forwardDown ? 1 : 0), false);
    // The focus runs around the whole track, where it cannot be missed; the
    // knob covers the part beside it.
    if (focused) look::focusMark(c, {t.x1 + 1, t.y1 + 1, t.x2 - 1, t.y2 - 1});
    // Drawn last, over the checker, the darkened stretch and the focus mark.
    look::outlinedRaised(c, knob());
}

void Slider::setPosition(int position) {
    const int before = placedKnob().y1;
    position_ = position;
    const int moved = std::abs(placedKnob().y1 - before);
    // Only a move that answers a posted page sets the step: from 40 to 52 makes it 12. A move of 0
    // must not be stored, since the loop in dragTo would never end with a step of 0.
    if (awaitingFrom_ >= 0 && moved > 0) stepPixels_ = moved;
    awaitingFrom_ = -1;
}

void Slider::post(ControlHost& host, bool forward) {
    awaitingFrom_ = placedKnob().y1;
    host.post({handle(), forward ? kPageForward : kPageBack});
}

void Slider::mouseDown(ControlHost& host, int x, int y) {
    lastX_ = x;
    lastY_ = y;
    held_ = partAt(x, y);
    pointerOnPart_ = held_ != Part::None;
    repeat_.start();
    if (held_ == Part::None) return;
    if (held_ == Part::Knob) {
        // placedKnob, not knob: held_ is already Knob, so knob() would return the dragTop_ of an
        // earlier drag.
        dragTop_ = stepFrom_ = placedKnob().y1;
        grabOffset_ = y - dragTop_;
        host.repaint(*this);
        return;
    }
    host.repaint(*this);
    post(host, forward(held_));
}

// The knob follows the pointer within the track; every step crossed is one
// page reported, in the order crossed.
void Slider::dragTo(ControlHost& host, int y) {
    const Rect t = track();
    // The same limits placedKnob has for positions 0 and 100.
    const int top = std::clamp(y - grabOffset_, t.y1 + 1, t.y2 - kKnobHeight);
    if (top == dragTop_) return;
    dragTop_ = top;
    host.repaint(*this);
    // With a step of 12, a drag from 40 to 66 posts two pages and leaves stepFrom_ at 64; the 2
    // pixels left over count towards the next page.
    while (std::abs(dragTop_ - stepFrom_) >= stepPixels_) {
        const bool down = dragTop_ > stepFrom_;
        stepFrom_ += down ? stepPixels_ : -stepPixels_;
        post(host, down);
    }
}

void Slider::mouseMove(ControlHost& host, int x, int y) {
    if (held_ == Part::None) return;
    if (held_ == Part::Knob) return dragTo(host, y);
    // While the pointer is off the part that was pressed, nothing repeats.
    lastX_ = x;
    lastY_ = y;
    const bool on = partAt(x, y) == held_;
    if (on == pointerOnPart_) return;
    pointerOnPart_ = on;
    host.repaint(*this);
}

void Slider::mouseUp(ControlHost& host, int, int) {
    if (held_ == Part::None) return;
    // With held_ cleared, knob() returns to the program's position, wherever the drag had left it.
    held_ = Part::None;
    pointerOnPart_ = false;
    host.repaint(*this);
}

void Slider::idle(ControlHost& host, std::int64_t nowMs) {
    if (held_ == Part::None || held_ == Part::Knob) return;
    // The program may have moved the knob past the pointer since.
    const bool on = partAt(lastX_, lastY_) == held_;
    if (on != pointerOnPart_) {
        pointerOnPart_ = on;
        host.repaint(*this);
    }
    // Once the knob reaches the pointer, partAt no longer gives the held part of the track, and
    // the paging stops.
    if (on && repeat_.due(nowMs)) post(host, forward(held_));
}

// A turn posts one page however many steps it has; positive steps page back.
void Slider::wheel(ControlHost& host, int steps) {
    if (steps != 0) post(host, steps < 0);
}

bool Slider::key(ControlHost& host, const machine::Key& key) {
    switch (key.scan) {
        case machine::kScanUp:
        case machine::kScanPgUp:
            post(host, false);
            return true;
        case machine::kScanDown:
        case machine::kScanPgDn:
            post(host, true);
            return true;
        default:
            return false;
    }
}

}  // namespace driver
