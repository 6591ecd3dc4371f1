// A window: a frame with a blue title bar, the title in white, a close box
// at the right of the bar, and a white inside (colour 15) that the program
// draws on. A click on the close box (press and release on it) is the
// window's event, detail 0. The window never takes the focus itself; Esc
// closes the window that holds the focused control (see ControlSet).
#pragma once

#include <string>

#include "driver/controls/control.h"

namespace driver {

class Window final : public Control {
public:
    Window(int x1, int y1, int x2, int y2, std::string title);
    static constexpr int kBorder = 4;
    static constexpr int kTitleHeight = 20;

    Rect inside() const;
    Rect closeBox() const;
    const std::string& title() const { return title_; }

    void paint(Canvas& canvas, bool focused) override;
    bool focusable() const override { return false; }
    void mouseDown(ControlHost& host, int x, int y) override;
    void mouseMove(ControlHost& host, int x, int y) override;
    void mouseUp(ControlHost& host, int x, int y) override;

private:
    void paintCloseBox(Canvas& canvas);
    std::string title_;
    bool closeHeld_ = false;  // the press began on the close box
    bool closeDown_ = false;  // ... and the pointer is on it now
};

}  // namespace driver
