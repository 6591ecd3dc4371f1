// Keyboard and mouse input of the machine, in one ordered queue.
//
// Window events and scripted actions enter the same queue, so that a click
// and the key typed after it reach the program in that order. The BIOS
// keyboard buffer is the key events in the queue: DOS's input status looks at
// them without taking them. The mouse state (position, buttons) is what the
// events taken so far have made it.
//
// An observer (the recorder of a session) hears of each event from the
// window once, when the program first has it: when the event is taken, or,
// for a key, when a look at the keyboard buffer finds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

#include "machine/base/input_event.h"

namespace machine {

class Input final : public InputSink {
public:
    void push(const InputEvent& event) override { queue_.push_back(event); }
    void pushKey(Key key) {
        InputEvent e;
        e.key = key;
        push(e);
    }
    // A left click at (x, y): the pointer moves there, then the button goes
    // down and up, with the shift keys `modifiers` held.
    void pushClick(int x, int y, std::uint8_t modifiers = 0);
    bool empty() const { return queue_.empty(); }
    std::size_t size() const { return queue_.size(); }
    bool hasKey() const;
    // The program looks at the keyboard buffer (DOS input status): whether
    // a key waits; the observer hears of the first waiting key.
    bool programSeesKey();
    // The events from `first` on came from the window.
    void markFromWindow(std::size_t first);
    void setObserver(InputObserver* observer) { observer_ = observer; }
    // Takes the earliest event and applies it to the mouse state.
    std::optional<InputEvent> next();
    // Takes leading mouse events only, stopping at the first key.
    std::optional<InputEvent> nextMouse();
    // Takes the first key event, wherever it stands.
    std::optional<Key> readKey();
    // The first key event, left where it stands (the BIOS's look at the
    // keyboard buffer); the observer hears of it as with programSeesKey.
    std::optional<Key> peekKey();
    void clear() { queue_.clear(); }
    // Whether an event other than a pointer move waits to be taken.
    bool holdsMoreThanMoves() const;

    int mouseX() const { return mouseX_; }
    int mouseY() const { return mouseY_; }
    std::uint8_t buttons() const { return buttons_; }
    // The pointer is placed by the program (driver): no event is queued.
    void warpMouse(int x, int y) {
        mouseX_ = x;
        mouseY_ = y;
    }

private:
    void apply(const InputEvent& event);
    void tellObserver(InputEvent& event);
    std::deque<InputEvent> queue_;
    InputObserver* observer_ = nullptr;
    int mouseX_ = 0;
    int mouseY_ = 0;
    std::uint8_t buttons_ = 0;
};

}  // namespace machine
