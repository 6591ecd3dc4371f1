// An edit box: a grid of columns x lines characters that edits one text,
// wrapped at the column count (character i stands in column i % columns of
// line i / columns), never longer than columns x lines characters.
//
// Editing: typing inserts at the caret (replacing a selection), Backspace
// and Delete, Left/Right/Up/Down, Home/End (of the line; with Ctrl, of the
// text), Shift with a movement or a mouse drag selects, Ctrl+A selects all,
// Ctrl+C/X/V copy, cut and paste through the driver's own clipboard.
// When the grid is taller than the room on the screen (or in the window it
// stands in), only `visibleLines` are shown and the box scrolls with the
// caret. The text reaches the program's buffer (NUL-ended) when the user
// leaves the box (`commit`); leaving it is the control's event.
#pragma once

#include <string>

#include "driver/controls/control.h"

namespace driver {

class EditBox final : public Control {
public:
    // Around the grid: the sunken bevel, the line that marks the focus, and
    // a margin that keeps the text clear of both.
    static constexpr int kBevel = 2;
    static constexpr int kFocusLine = 1;
    static constexpr int kMargin = 3;
    static constexpr int kInset = kBevel + kFocusLine + kMargin;
    EditBox(int x, int y, int columns, int lines, int visibleLines, std::string text, char* buffer);

    const std::string& text() const { return text_; }
    int maxLength() const { return columns_ * lines_; }
    int caret() const { return caret_; }
    int visibleLines() const { return visible_; }
    // Writes the text into the program's buffer, NUL-ended.
    void commit();

    void paint(Canvas& canvas, bool focused) override;
    void mouseDown(ControlHost& host, int x, int y) override;
    void mouseMove(ControlHost& host, int x, int y) override;
    void mouseUp(ControlHost& host, int x, int y) override;
    void wheel(ControlHost& host, int steps) override;
    bool key(ControlHost& host, const machine::Key& key) override;

private:
    bool hasSelection() const { return anchor_ != caret_; }
    int selectionStart() const { return std::min(anchor_, caret_); }
    int selectionEnd() const { return std::max(anchor_, caret_); }
    void eraseSelection();
    void insert(const std::string& characters);
    void moveCaret(int to, bool extend);
    void cellOf(int index, int& column, int& line) const;
    int indexAt(int x, int y) const;
    void keepCaretInView();
    Rect grid() const;

    int columns_;
    int lines_;
    int visible_;
    std::string text_;
    char* buffer_;
    int caret_ = 0;
    int anchor_ = 0;
    int topLine_ = 0;
    bool dragging_ = false;
};

}  // namespace driver
