// A push button: a raised face with its caption. It looks pressed while the
// mouse button is held on it, and its event (detail 0) comes when the mouse
// button is released over it; Space or Enter presses the focused button.
#pragma once

#include <string>

#include "driver/controls/control.h"

namespace driver {

class Button final : public Control {
public:
    Button(int x, int y, std::string caption);
    static constexpr int kPadX = 6;
    static constexpr int kPadY = 5;

    const std::string& caption() const { return caption_; }
    void paint(Canvas& canvas, bool focused) override;
    void mouseDown(ControlHost& host, int x, int y) override;
    void mouseMove(ControlHost& host, int x, int y) override;
    void mouseUp(ControlHost& host, int x, int y) override;
    bool key(ControlHost& host, const machine::Key& key) override;

private:
    std::string caption_;
    bool held_ = false;  // the press began on the button
    bool down_ = false;  // ... and the pointer is on it now
};

}  // namespace driver
