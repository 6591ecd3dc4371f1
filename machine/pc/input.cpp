/*
 * Hands out queued events and folds the mouse events into the pointer position and buttons as
 * next() takes them. Keys can be taken from behind waiting mouse events, which stay queued and do
 * not change the mouse state until their turn. Calls that hand the program an event or a key first
 * pass the queued element to tellObserver; hasKey looks without telling it.
 */
#include "machine/pc/input.h"

#include <algorithm>

namespace machine {

bool Input::hasKey() const {
    // Most looks find the queue empty: a program polling between pixels.
    if (queue_.empty()) return false;
    return std::any_of(queue_.begin(), queue_.end(),
                       [](const InputEvent& e) { return e.kind == InputEvent::Kind::Key; });
}

bool Input::programSeesKey() {
    if (queue_.empty()) return false;
    auto key = std::find_if(queue_.begin(), queue_.end(),
                            [](const InputEvent& e) { return e.kind == InputEvent::Kind::Key; });
    if (key == queue_.end()) return false;
    tellObserver(*key);
    return true;
}

// `first` is an index into the present queue, so it holds only while nothing has been taken since
// it was noted; at or past the end it marks nothing.
void Input::markFromWindow(std::size_t first) {
    for (std::size_t i = first; i < queue_.size(); ++i) queue_[i].fromWindow = true;
}

void Input::tellObserver(InputEvent& event) {
    if (!observer_ || !event.fromWindow || event.observed) return;
    // Set in the queued event itself, before the call, so that a key peeked at repeatedly and then
    // read is reported once.
    event.observed = true;
    observer_->programHas(event);
}

void Input::pushClick(int x, int y, std::uint8_t modifiers) {
    InputEvent e;
    e.x = x;
    e.y = y;
    e.key.modifiers = modifiers;
    e.kind = InputEvent::Kind::MouseMove;
    push(e);
    e.button = kButtonLeft;
    e.kind = InputEvent::Kind::MouseDown;
    push(e);
    e.kind = InputEvent::Kind::MouseUp;
    push(e);
}

void Input::apply(const InputEvent& event) {
    switch (event.kind) {
        case InputEvent::Kind::MouseMove:
            mouseX_ = event.x;
            mouseY_ = event.y;
            break;
        case InputEvent::Kind::MouseDown:
            mouseX_ = event.x;
            mouseY_ = event.y;
            buttons_ = static_cast<std::uint8_t>(buttons_ | event.button);
            break;
        case InputEvent::Kind::MouseUp:
            mouseX_ = event.x;
            mouseY_ = event.y;
            // Clears only the bits of the released button: with 3 held, releasing 1 leaves 2.
            buttons_ = static_cast<std::uint8_t>(buttons_ & ~event.button);
            break;
        case InputEvent::Kind::Wheel:
        case InputEvent::Kind::Key:
            break;
    }
}

bool Input::holdsMoreThanMoves() const {
    return std::any_of(queue_.begin(), queue_.end(),
                       [](const InputEvent& e) { return e.kind != InputEvent::Kind::MouseMove; });
}

std::optional<InputEvent> Input::next() {
    if (queue_.empty()) return std::nullopt;
    tellObserver(queue_.front());
    InputEvent e = queue_.front();
    queue_.pop_front();
    apply(e);
    return e;
}

std::optional<InputEvent> Input::nextMouse() {
    // A key at the front holds back the mouse events behind it, so they cannot overtake it.
    if (queue_.empty() || queue_.front().kind == InputEvent::Kind::Key) return std::nullopt;
    return next();
}

std::optional<Key> Input::peekKey() {
    auto it = std::find_if(queue_.begin(), queue_.end(),
                           [](const InputEvent& e) { return e.kind == InputEvent::Kind::Key; });
    if (it == queue_.end()) return std::nullopt;
    tellObserver(*it);
    return it->key;
}

std::optional<Key> Input::readKey() {
    auto it = std::find_if(queue_.begin(), queue_.end(),
                           [](const InputEvent& e) { return e.kind == InputEvent::Kind::Key; });
    if (it == queue_.end()) return std::nullopt;
    tellObserver(*it);
    Key k = it->key;
    queue_.erase(it);
    return k;
}

}  // namespace machine
