// Services for controls and events: window (0x14), button (0x16), edit box
// (0x1A), list box (0x1B), slider (0x1D), remove (0x32) and the wait for the
// user's next action (0x3B).
//
// Answers: every create answers the control's handle in BX (never 0), or
// BX = 0 when it made nothing: in text mode, where nothing can be shown; for
// an edit box without a column or a line; and when the live controls have
// reached the driver's limits (driver/controls/control_set.h). The wait answers BX = handle, CX = detail, DX
// = 0, where the detail is: list box, the chosen row (from 1); slider, 3 to page back and 4 to page forward;
// edit box, the length of the text written into the buffer; button and window close box, 0.
#include <algorithm>
#include <cstring>
#include <memory>

#include "driver/controls/button.h"
#include "driver/controls/control_set.h"
#include "driver/controls/edit_box.h"
#include "driver/controls/list_box.h"
#include "driver/controls/look.h"
#include "driver/controls/slider.h"
#include "driver/controls/window.h"
#include "driver/services/services.h"

namespace driver {

namespace {

int word(std::uint16_t field) {
    return static_cast<std::int16_t>(field);
}

const char* textOf(const machine::Registers& regs) {
    if (regs.bufferEsSi) return regs.bufferEsSi;
    return regs.textEsSi ? regs.textEsSi : "";
}

// The lowest screen row a control at (x, y) may use: the bottom of the inside
// of the topmost window it stands in, else the bottom of the screen.
int roomBottom(ControlSet& controls, const Canvas& canvas, int x, int y) {
    const int bottom = canvas.height() - 1;
    const Window* w = controls.windowAt(x, y);
    return w ? std::min(bottom, w->inside().y2) : bottom;
}

}  // namespace

void serviceWindow(Driver& d, machine::Registers& regs) {
    auto window =
        std::make_unique<Window>(word(regs.bx), word(regs.cx), word(regs.dx), word(regs.di), textOf(regs));
    regs.bx = 0;
    if (!d.canvas.active()) return;
    regs.bx = static_cast<std::uint16_t>(d.controls->add(std::move(window)));
}

// The sub-function and the DH, DL bytes are reserved: every button looks and
// acts the same.
void serviceButton(Driver& d, machine::Registers& regs) {
    const int x = word(regs.bx), y = word(regs.cx);
    regs.bx = 0;
    if (!d.canvas.active()) return;
    regs.bx = static_cast<std::uint16_t>(d.controls->add(std::make_unique<Button>(x, y, textOf(regs))));
}

// DX columns x DI lines characters, editing the buffer at ES:SI in place.
// The sub-function is reserved. A grid without a column or a line holds no
// character, and the caller's buffer then has room for the NUL alone: no box
// is made (handle 0), rather than one whose text would not fit the buffer.
void serviceEditBox(Driver& d, machine::Registers& regs) {
    const int x = word(regs.bx), y = word(regs.cx);
    const int columns = word(regs.dx), lines = word(regs.di);
    regs.bx = 0;
    if (!d.canvas.active() || columns < 1 || lines < 1) return;
    // Only as many lines as there is room for are shown; the box scrolls.
    const int bottom = roomBottom(*d.controls, d.canvas, x, y);
    const int room = (bottom - y + 1 - 2 * EditBox::kInset) / look::kTextHeight;
    const int visible = std::clamp(room, 1, lines);
    std::string text = textOf(regs);
    auto box = std::make_unique<EditBox>(x, y, columns, lines, visible, std::move(text), regs.bufferEsSi);
    regs.bx = static_cast<std::uint16_t>(d.controls->add(std::move(box)));
}

// AL: the kind in the low nibble (every kind shows the same list box) and
// 0x10, the wait flag. DH and DL both carry the number of rows to show; the
// larger counts, at least 1, and no more than fit on the screen. DI is the
// row width in characters (0: the longest row).
void serviceListBox(Driver& d, machine::Registers& regs) {
    const int x = word(regs.bx), y = word(regs.cx);
    const bool wait = (regs.al() & 0x10) != 0;
    int visible = std::max({1, static_cast<int>(regs.dh()), static_cast<int>(regs.dl())});
    regs.bx = 0;
    regs.cx = 0;
    regs.dx = 0;
    if (!d.canvas.active()) return;
    const int fit = (d.canvas.height() - y - ListBox::heightFor(0)) / ListBox::kRowHeight;
    visible = std::clamp(fit, 1, visible);
    auto box = std::make_unique<ListBox>(x, y, visible, word(regs.di), splitListText(textOf(regs)));
    const std::int16_t handle = d.controls->add(std::move(box));
    regs.bx = static_cast<std::uint16_t>(handle);
    if (wait) regs.cx = static_cast<std::uint16_t>(d.controls->runModal(handle));
}

// BX, CX to DX, DI: the ends of the track; ES: the knob's position, 0 to
// 100; SI: 0 for a new slider, or the handle of the slider whose knob moves
// (it keeps its handle). The sub-function (variant) is reserved.
void serviceSlider(Driver& d, machine::Registers& regs) {
    const int position = word(regs.es);
    const std::int16_t existing = static_cast<std::int16_t>(regs.si);
    const int x1 = word(regs.bx), y1 = word(regs.cx), x2 = word(regs.dx), y2 = word(regs.di);
    regs.bx = 0;
    if (!d.canvas.active()) return;
    if (auto* slider = d.controls->findAs<Slider>(existing, ControlKind::Slider)) {
        if (slider->position() != position) {
            slider->setPosition(position);
            d.controls->repaint(*slider);
        }
        regs.bx = static_cast<std::uint16_t>(existing);
        return;
    }
    regs.bx = static_cast<std::uint16_t>(d.controls->add(std::make_unique<Slider>(x1, y1, x2, y2, position)));
}

void serviceRemoveControl(Driver& d, machine::Registers& regs) {
    d.controls->remove(static_cast<std::int16_t>(regs.di));
}

void serviceWaitEvent(Driver& d, machine::Registers& regs) {
    const ControlEvent e = d.controls->waitEvent();
    regs.bx = static_cast<std::uint16_t>(e.handle);
    regs.cx = static_cast<std::uint16_t>(e.detail);
    regs.dx = 0;
}

}  // namespace driver
