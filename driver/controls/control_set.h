// The live controls of the driver: windows, buttons, list boxes, sliders and
// edit boxes, their handles, the focus, the mouse capture and the events.
//
// Controls stack in the order they were created, the newest on top; each
// keeps the pixels it covered when it was created, so that removing it gives
// them back, also when later controls overlap it (those are lifted off and
// put back on top). Handles are distinct among the live controls and never 0.
//
// Input reaches the controls only through `waitEvent` and `runModal`, which
// take the machine's input queue one event at a time: a press goes to the
// topmost control under the pointer, which holds the mouse until the
// release; keys go to the focused control. TAB moves the focus (out of an
// edit box it is that box's event), Esc is the close box of the window that
// holds the focus. A new edit box takes the focus when no control holds it,
// and a control made again where the focused one was removed takes it over
// (so a rebuilt list box keeps the keyboard user's place). TAB follows the
// order of creation, and a control made again where one of its kind was
// removed takes that one's place in it, so that a rebuilt list box stays
// between the controls it stood between. A list box with
// a live slider beside it (ListBox::besideSlider) leaves paging to that
// slider and draws no scroll bar of its own; the set tells each list box so
// whenever a list box or a slider comes or goes. Scripted actions on named controls (pick, press,
// slide, close) become ordinary mouse input queued at the control's parts;
// they always act, even when they follow another click at once.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver/canvas.h"
#include "driver/controls/control.h"
#include "machine/machine.h"

namespace driver {

struct Driver;
class ListBox;
class Slider;
class Window;

class ControlSet final : public ControlHost, public machine::ControlActionTarget {
public:
    // At most this many controls live at once; a create beyond answers 0.
    static constexpr std::size_t kMaxControls = 4096;
    // Each live control keeps the screen pixels under it. Together they keep
    // at most this many (64 MiB, some 20 whole screens of the largest mode);
    // a create that would keep more answers 0 and paints nothing, so that a
    // program making screen-sized controls without end cannot exhaust memory.
    static constexpr std::size_t kMaxSavedPixels = std::size_t{16} << 20;
    // Two presses this close in time and place are a double click; the
    // second one does nothing on a control made after the first (the
    // program rebuilt a list after the first click's choice), so that a
    // double click chooses once.
    static constexpr std::int64_t kDoubleClickMs = 500;
    static constexpr int kDoubleClickDistance = 4;

    explicit ControlSet(Driver& driver);
    ~ControlSet() override;

    // Paints the control on top of the others and makes it live; its handle
    // (0 when it has no pixel on the screen, when kMaxControls are live
    // already, or when what it covers would take the kept pixels past
    // kMaxSavedPixels: nothing is made).
    std::int16_t add(std::unique_ptr<Control> control);
    // Removes the control and gives back what was under it; an unknown handle
    // does nothing.
    void remove(std::int16_t handle);
    Control* find(std::int16_t handle);
    template <class T>
    T* findAs(std::int16_t handle, ControlKind kind) {
        Control* c = find(handle);
        return c && c->kind() == kind ? static_cast<T*>(c) : nullptr;
    }
    // Every control ends (a mode switch or the return to text mode); nothing
    // is painted.
    void clear();
    std::size_t size() const { return entries_.size(); }
    // The topmost window whose inside holds (x, y), or null.
    Window* windowAt(int x, int y);

    // Blocks until the user acts on a control; the event.
    ControlEvent waitEvent();
    // Runs the live list box `handle` modally: the chosen row (from 1), or 0
    // when the user leaves it with Esc. Afterwards it is no longer live; its
    // image stays on the screen.
    int runModal(std::int16_t handle);

    // ControlHost
    Canvas& canvas() override;
    void post(ControlEvent event) override;
    void repaint(Control& control) override;
    std::string& clipboard() override { return clipboard_; }
    bool hasFocus(const Control& control) const override { return focus_ != 0 && focus_ == control.handle(); }
    std::uint8_t pressModifiers() const override { return pressModifiers_; }

    // machine::ControlActionTarget
    bool perform(const machine::ControlAction& action) override;

private:
    struct Entry {
        std::unique_ptr<Control> control;
        SavedArea under;
        std::uint64_t serial = 0;    // the order of creation, from 1
        std::uint64_t tabPlace = 0;  // the place in the TAB order
    };
    std::size_t indexOf(const Control& control) const;
    std::size_t savedPixels() const;
    // The controls above `index` that must come off to repaint or remove it:
    // those overlapping it or overlapping one already lifted.
    std::vector<std::size_t> liftedAbove(std::size_t index) const;
    void dispatch(const machine::InputEvent& event);
    void pressMouse(const machine::InputEvent& event);
    void handleKey(const machine::Key& key);
    Control* focused() { return find(focus_); }
    Control* captured() { return find(capture_); }
    Control* modal() { return find(modal_); }
    bool isFree(std::int16_t handle);
    // After `changed` came (`added`) or went: tells the list boxes it may
    // concern whether a slider stands beside them, repainting those on the
    // screen whose scroll bar comes or goes.
    void pairListsWithSliders(Control& changed, bool added);
    bool sliderBeside(const ListBox& box) const;
    void setFocus(Control* control);
    // The TAB place left by a removed control of this one's kind at its
    // place, taken out of the kept places; none when there is no such one.
    std::optional<std::uint64_t> takeVacatedPlace(const Control& control);
    void moveFocus(int direction, const Control* skip);
    void leaveEditBox(bool postEvent);
    Control* topmostAt(int x, int y);
    // Notes the press `e` and tells whether it is the second click of a
    // double click landing on a control made since the first (not a choice).
    bool secondClickOnNewControl(const machine::InputEvent& e, const Control* target);
    std::uint64_t serialOf(const Control& control) const;
    Window* windowHoldingFocus();
    void takeInput(machine::WaitKind kind);
    template <class T>
    T* newestAt(ControlKind kind, int x, int y);

    Driver& driver_;
    std::vector<Entry> entries_;
    std::int16_t nextHandle_ = 1;
    // The focus, the mouse capture and the modal list box are held by handle
    // and looked up when used: once their control is gone they find nothing,
    // and no new control takes a handle that one of them still holds.
    std::int16_t focus_ = 0;
    std::int16_t capture_ = 0;
    std::uint8_t pressModifiers_ = 0;
    std::int16_t modal_ = 0;
    std::optional<int> modalResult_;
    // Where the focused control stood when the program removed it.
    struct FocusHeir {
        ControlKind kind;
        int x, y;
    };
    std::optional<FocusHeir> focusHeir_;
    // The TAB places of removed controls, for one made again where they
    // stood; the newest few are kept.
    struct VacatedPlace {
        ControlKind kind;
        int x, y;
        std::uint64_t tabPlace;
    };
    static constexpr std::size_t kVacatedPlacesKept = 64;
    std::deque<VacatedPlace> vacated_;
    std::deque<ControlEvent> pending_;
    // The last left press that was not the second of a double click.
    struct Press {
        std::int64_t timeMs;
        int x, y;
        std::uint64_t controlsMade;  // how many controls had been made by then
    };
    std::optional<Press> lastPress_;
    std::uint64_t controlsMade_ = 0;
    // The control a scripted action clicks: its click is always a choice.
    std::int16_t aimed_ = 0;
    std::string clipboard_;
};

}  // namespace driver
