// A vertical slider: a sunken track from (x1, y1) down to (x1, y2), 16
// pixels wide to the right of x1, with an arrow button at each end and a
// knob at the position (0 at the top to 100 at the bottom; values outside
// are drawn at the nearer end).
//
// The slider pages: the top arrow and a press on the track above the knob
// are "page back" (event detail 3), the bottom arrow and the track below the
// knob "page forward" (detail 4), so the user can page either way wherever
// the knob stands. Held down, the press repeats after a short delay. With
// the focus, Up and PgUp page back, Down and PgDn forward. The program moves
// the knob (setPosition).
//
// The knob can be dragged: it follows the pointer along the track, and each
// time it crosses a step from where the drag began (or from the last step
// it crossed), the slider reports one page back or forward, as the arrows
// do. A step is as far as the program last moved the knob in answer to a
// page (the knob's height until it has done so). On release the knob goes
// back to where the program put it.
#pragma once

#include <cstdint>

#include "driver/controls/auto_repeat.h"
#include "driver/controls/control.h"

namespace driver {

class Slider final : public Control {
public:
    static constexpr std::int16_t kPageBack = 3;
    static constexpr std::int16_t kPageForward = 4;
    static constexpr int kWidth = 16;
    static constexpr int kArrowHeight = 16;
    static constexpr int kKnobHeight = 16;
    static constexpr std::int64_t kRepeatDelayMs = AutoRepeat::kDelayMs;
    static constexpr std::int64_t kRepeatIntervalMs = AutoRepeat::kIntervalMs;

    Slider(int x1, int y1, int x2, int y2, int position);

    int position() const { return position_; }
    void setPosition(int position);
    Rect backArrow() const;
    Rect forwardArrow() const;
    Rect knob() const;

    void paint(Canvas& canvas, bool focused) override;
    void mouseDown(ControlHost& host, int x, int y) override;
    void mouseMove(ControlHost& host, int x, int y) override;
    void mouseUp(ControlHost& host, int x, int y) override;
    void wheel(ControlHost& host, int steps) override;
    bool key(ControlHost& host, const machine::Key& key) override;
    void idle(ControlHost& host, std::int64_t nowMs) override;

private:
    enum class Part { None, BackArrow, ForwardArrow, TrackBack, TrackForward, Knob };
    Part partAt(int x, int y) const;
    static bool forward(Part p) { return p == Part::ForwardArrow || p == Part::TrackForward; }
    Rect track() const;
    // The knob where the program put it.
    Rect placedKnob() const;
    void post(ControlHost& host, bool forward);
    void dragTo(ControlHost& host, int y);

    int position_;
    Part held_ = Part::None;  // what the press began on
    bool pointerOnPart_ = false;
    int lastX_ = 0;  // where the pointer was last seen while held
    int lastY_ = 0;
    AutoRepeat repeat_;
    // Dragging the knob: its top as drawn, the pointer's offset into it, and
    // where the last step was crossed.
    int dragTop_ = 0;
    int grabOffset_ = 0;
    int stepFrom_ = 0;
    // How far one page moves the knob, learned from the program's answers;
    // the knob's top when the last page was reported and not answered yet.
    int stepPixels_ = kKnobHeight;
    int awaitingFrom_ = -1;
};

}  // namespace driver
