/*
 * Edits one flowing text laid out in rows of columns_ characters, where a character's row and
 * column follow from its index alone. Keys and mouse calls change the text, caret_, anchor_ and
 * topLine_, and the host is asked to repaint when something visible changed. The anchor stays
 * behind while the caret extends a selection and follows it otherwise. The caller's buffer
 * receives the text only in commit, not while the user types.
 */
#include "driver/controls/edit_box.h"

#include <algorithm>
#include <cstring>

#include "driver/controls/look.h"

namespace driver {

namespace {
// Bytes from 0x80 up count as printable; control characters and 0x7F do not.
bool printable(std::uint8_t c) {
    return c >= 0x20 && c != 0x7F;
}
}  // namespace

// Sizes out of range are brought into it rather than refused: 0 columns become 1. The limit for
// visible_ reads lines_, so lines_ has to be declared before it in the class.
EditBox::EditBox(int x, int y, int columns, int lines, int visibleLines, std::string text, char* buffer)
    : Control(ControlKind::EditBox, x, y),
      columns_(std::clamp(columns, 1, 255)),
      lines_(std::clamp(lines, 1, 255)),
      visible_(std::clamp(visibleLines, 1, lines_)),
      text_(std::move(text)),
      buffer_(buffer) {
    // Cutting the text here sets up the rule that it never exceeds maxLength(), on which insert
    // relies.
    if (static_cast<int>(text_.size()) > maxLength()) text_.resize(static_cast<std::size_t>(maxLength()));
    caret_ = anchor_ = static_cast<int>(text_.size());
    // The far corner belongs to the box, hence the -1. If the inset were 4 and a character 8 wide,
    // ten columns at x = 100 would end at 100 + 8 + 80 - 1 = 187.
    bounds_ = {x, y, x + 2 * kInset + columns_ * look::kCharWidth - 1,
               y + 2 * kInset + visible_ * look::kTextHeight - 1};
    keepCaretInView();
}

Rect EditBox::grid() const {
    return {bounds_.x1 + kInset, bounds_.y1 + kInset, bounds_.x2 - kInset, bounds_.y2 - kInset};
}

// Writes the text and a closing zero, so the buffer needs room for maxLength() + 1 bytes. Without
// a buffer nothing happens.
void EditBox::commit() {
    if (!buffer_) return;
    std::memcpy(buffer_, text_.data(), text_.size());
    buffer_[text_.size()] = 0;
}

void EditBox::cellOf(int index, int& column, int& line) const {
    line = index / columns_;
    column = index % columns_;
    // The caret after the last cell of a full box stays at its right edge.
    if (line >= lines_) {
        line = lines_ - 1;
        column = columns_;
    }
}

int EditBox::indexAt(int x, int y) const {
    const Rect g = grid();
    const int line = std::clamp(topLine_ + (y - g.y1) / look::kTextHeight, 0, lines_ - 1);
    // Half a character is added so that the caret goes to the nearer gap: with characters 8 wide,
    // offset 3 gives column 0 and offset 5 gives column 1.
    const int column = std::clamp((x - g.x1 + look::kCharWidth / 2) / look::kCharWidth, 0, columns_);
    // A click past the end of the text puts the caret at its end.
    return std::min(line * columns_ + column, static_cast<int>(text_.size()));
}

void EditBox::keepCaretInView() {
    int column = 0, line = 0;
    cellOf(caret_, column, line);
    if (line < topLine_)
        topLine_ = line;
    else if (line >= topLine_ + visible_)
        topLine_ = line - visible_ + 1;
}

void EditBox::paint(Canvas& c, bool focused) {
    look::sunken(c, bounds_, look::kWhite);
    if (focused)
        c.frame({bounds_.x1 + kBevel, bounds_.y1 + kBevel, bounds_.x2 - kBevel, bounds_.y2 - kBevel},
                c.colour(look::kBlue));
    const Rect g = grid();
    const std::uint32_t black = c.colour(look::kBlack), white = c.colour(look::kWhite),
                        blue = c.colour(look::kBlue);
    // Only characters on visible lines are drawn, each on its own, since any of them may be the
    // edge of the selection.
    const int first = topLine_ * columns_;
    const int last = std::min(static_cast<int>(text_.size()), (topLine_ + visible_) * columns_);
    char one[2] = {0, 0};
    for (int i = first; i < last; ++i) {
        const int x = g.x1 + (i % columns_) * look::kCharWidth;
        const int y = g.y1 + (i / columns_ - topLine_) * look::kTextHeight;
        const bool selected = hasSelection() && i >= selectionStart() && i < selectionEnd();
        one[0] = text_[static_cast<std::size_t>(i)];
        if (selected)
            c.text(x, y, one, look::kTextHeight, white, &blue);
        else
            c.text(x, y, one, look::kTextHeight, black);
    }
    if (focused) {
        int column = 0, line = 0;
        cellOf(caret_, column, line);
        // The wheel can scroll the caret's line out of view, and then no caret is drawn.
        if (line >= topLine_ && line < topLine_ + visible_) {
            // The caret is two pixels wide and straddles the gap between two cells. The limit
            // holds it at the right edge of a full last line.
            const int x = std::min(g.x1 + column * look::kCharWidth, g.x2 + 1);
            const int y = g.y1 + (line - topLine_) * look::kTextHeight;
            c.fill({x - 1, y, x, y + look::kTextHeight - 1}, black);
        }
    }
}

void EditBox::eraseSelection() {
    if (!hasSelection()) return;
    text_.erase(static_cast<std::size_t>(selectionStart()),
                static_cast<std::size_t>(selectionEnd() - selectionStart()));
    caret_ = anchor_ = selectionStart();
}

// The selection goes first, even if no character is accepted, and so makes room for the new text.
// Unprintable characters such as pasted line breaks are dropped.
void EditBox::insert(const std::string& characters) {
    eraseSelection();
    std::string accepted;
    for (char ch : characters)
        if (printable(static_cast<std::uint8_t>(ch))) accepted += ch;
    // The subtraction is unsigned and needs a text no longer than maxLength(). With 28 of 30
    // characters used, a paste of 5 keeps its first 2.
    const auto room = static_cast<std::size_t>(maxLength()) - text_.size();
    if (accepted.size() > room) accepted.resize(room);
    text_.insert(static_cast<std::size_t>(caret_), accepted);
    caret_ += static_cast<int>(accepted.size());
    anchor_ = caret_;
}

// Clamps the target, so callers may pass positions before the start or past the end.
void EditBox::moveCaret(int to, bool extend) {
    caret_ = std::clamp(to, 0, static_cast<int>(text_.size()));
    if (!extend) anchor_ = caret_;
}

bool EditBox::key(ControlHost& host, const machine::Key& key) {
    struct State {
        int caret, anchor, topLine;
        std::string text;
    };
    // A copy of the state before the key, compared at the end to decide whether to repaint.
    const State before{caret_, anchor_, topLine_, text_};
    const bool shift = (key.modifiers & machine::kModShift) != 0;
    const bool ctrl = (key.modifiers & machine::kModCtrl) != 0;
    const int length = static_cast<int>(text_.size());
    int column = 0, line = 0;
    cellOf(caret_, column, line);
    const int lineStart = line * columns_;
    bool handled = true;
    switch (key.scan) {
        case machine::kScanLeft:
            // Without Shift, a selection collapses to its left end instead of moving the caret by
            // one; the Right key does the same with the right end.
            moveCaret(hasSelection() && !shift ? selectionStart() : caret_ - 1, shift);
            break;
        case machine::kScanRight:
            moveCaret(hasSelection() && !shift ? selectionEnd() : caret_ + 1, shift);
            break;
        case machine::kScanUp:
            moveCaret(caret_ - columns_, shift);
            break;
        case machine::kScanDown:
            moveCaret(std::min(caret_ + columns_, length), shift);
            break;
        case machine::kScanHome:
            moveCaret(ctrl ? 0 : lineStart, shift);
            break;
        case machine::kScanEnd:
            moveCaret(ctrl ? length : std::min(lineStart + columns_, length), shift);
            break;
        case machine::kScanBackspace:
            if (hasSelection())
                eraseSelection();
            else if (caret_ > 0) {
                text_.erase(static_cast<std::size_t>(caret_ - 1), 1);
                caret_ = anchor_ = caret_ - 1;
            }
            break;
        case machine::kScanDelete:
            if (hasSelection())
                eraseSelection();
            else if (caret_ < length)
                text_.erase(static_cast<std::size_t>(caret_), 1);
            break;
        case machine::kScanEnter:
            break;  // one flowing text: no line breaks
        default:
            handled = false;
            break;
    }
    if (!handled) {
        // Reached only when the scan code matched nothing above, so Backspace and Enter are never
        // taken as characters.
        switch (key.ascii) {
            case 1:
                anchor_ = 0;
                caret_ = length;
                handled = true;
                break;  // Ctrl+A
            case 3:     // Ctrl+C
            case 24:    // Ctrl+X
                // With nothing selected, the clipboard keeps its old content.
                if (hasSelection()) {
                    host.clipboard() =
                        text_.substr(static_cast<std::size_t>(selectionStart()),
                                     static_cast<std::size_t>(selectionEnd() - selectionStart()));
                    if (key.ascii == 24) eraseSelection();
                }
                handled = true;
                break;
            case 22:
                insert(host.clipboard());
                handled = true;
                break;  // Ctrl+V
            default:
                // Characters typed with Ctrl or Alt are not inserted, and the method returns false
                // for them.
                if (printable(key.ascii) && !ctrl && (key.modifiers & machine::kModAlt) == 0) {
                    insert(std::string(1, static_cast<char>(key.ascii)));
                    handled = true;
                }
                break;
        }
    }
    if (handled) {
        keepCaretInView();
        // A key that changed nothing (a character past a full box, say) is
        // not drawn again: a long typed line costs its length, not a paint
        // of the whole box for every character refused.
        if (caret_ != before.caret || anchor_ != before.anchor || topLine_ != before.topLine ||
            text_ != before.text)
            host.repaint(*this);
    }
    return handled;
}

void EditBox::mouseDown(ControlHost& host, int x, int y) {
    dragging_ = true;
    // Shift with the click extends the selection to the clicked place.
    moveCaret(indexAt(x, y), (host.pressModifiers() & machine::kModShift) != 0);
    keepCaretInView();
    host.repaint(*this);
}

void EditBox::mouseMove(ControlHost& host, int x, int y) {
    if (!dragging_) return;
    const int old = caret_;
    // Dragging moves only the caret; the anchor stays where the press left it, so the selection
    // grows from there.
    moveCaret(indexAt(x, y), true);
    if (caret_ == old) return;
    keepCaretInView();
    host.repaint(*this);
}

void EditBox::mouseUp(ControlHost&, int, int) {
    dragging_ = false;
}

// Scrolls the view without moving the caret; the next handled key brings the caret back into view.
// Positive steps go towards the first line, and with 10 lines of which 4 are visible the top line
// stays within 0 to 6.
void EditBox::wheel(ControlHost& host, int steps) {
    const int old = topLine_;
    topLine_ = std::clamp(topLine_ - steps, 0, std::max(0, lines_ - visible_));
    if (topLine_ != old) host.repaint(*this);
}

}  // namespace driver
