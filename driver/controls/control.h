// One control of the driver: what every window, button, list box, slider and
// edit box shares, and the host they live in.
//
// A control knows its place on the screen (`bounds`, every pixel it paints),
// the position the program created it at (scripts name controls by it) and
// its handle. It paints itself completely on demand, reacts to the mouse
// while it holds the capture (from a press on it to the release) and to keys
// while it holds the focus, and reports what the user did by posting an
// event to its host. It never reads input itself.
#pragma once

#include <cstdint>
#include <string>

#include "driver/canvas.h"
#include "machine/machine.h"

namespace driver {

enum class ControlKind { Window, Button, ListBox, Slider, EditBox };

// What the wait for an event answers: BX, CX (DX is always 0).
struct ControlEvent {
    std::int16_t handle = 0;
    std::int16_t detail = 0;
};

class Control;

class ControlHost {
public:
    virtual ~ControlHost() = default;
    virtual Canvas& canvas() = 0;
    virtual void post(ControlEvent event) = 0;
    // Paints `control` again, keeping the controls above it on top.
    virtual void repaint(Control& control) = 0;
    // The driver's own clipboard, shared by the edit boxes.
    virtual std::string& clipboard() = 0;
    virtual bool hasFocus(const Control& control) const = 0;
    // The shift state of the mouse press being handled (machine::KeyModifier).
    virtual std::uint8_t pressModifiers() const = 0;
};

class Control {
public:
    Control(ControlKind kind, int originX, int originY) : kind_(kind), originX_(originX), originY_(originY) {}
    virtual ~Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    ControlKind kind() const { return kind_; }
    std::int16_t handle() const { return handle_; }
    void setHandle(std::int16_t handle) { handle_ = handle; }
    int originX() const { return originX_; }
    int originY() const { return originY_; }
    const Rect& bounds() const { return bounds_; }

    virtual void paint(Canvas& canvas, bool focused) = 0;
    virtual bool focusable() const { return true; }
    virtual void mouseDown(ControlHost&, int /*x*/, int /*y*/) {}
    virtual void mouseMove(ControlHost&, int /*x*/, int /*y*/) {}
    virtual void mouseUp(ControlHost&, int /*x*/, int /*y*/) {}
    virtual void wheel(ControlHost&, int /*steps*/) {}
    // True when the key was the control's to handle.
    virtual bool key(ControlHost&, const machine::Key&) { return false; }
    // Called while the wait idles with this control holding the capture
    // (auto-repeat); `nowMs` is a monotonic time in milliseconds.
    virtual void idle(ControlHost&, std::int64_t /*nowMs*/) {}
    // The focus leaves the control (TAB, a click elsewhere, Esc).
    virtual void focusLost(ControlHost&) {}

protected:
    Rect bounds_;

private:
    ControlKind kind_;
    int originX_;
    int originY_;
    std::int16_t handle_ = 0;
};

}  // namespace driver
