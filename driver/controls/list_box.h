// A list box: the rows of a list text (split at its commas), each rowWidth
// characters wide, `visibleRows` of them shown at a time.
//
// A list with more rows than fit scrolls: the wheel, the keys Up, Down, PgUp,
// PgDn, Home and End, and a thin scroll bar at the right (press above or
// below the thumb to page, repeating while held, or drag the thumb). The
// scroll bar is drawn only where the program has set no slider beside the
// box (`besideSlider`): with one, the program pages the list through it, and
// the room of the bar belongs to the rows. Letters jump to the next row
// whose text (leading blanks and "[" skipped) starts with what was typed.
// The highlighted row is drawn in blue with white text and kept in view.
// Choosing a row (a click, or Enter on the row with the focus mark: the
// highlighted one, else the top one shown) is the event,
// with the row's number in the list text, from 1, as detail. A row longer
// than the box is cut at its edge; an empty list text makes an empty box.
// A list text of more than kMaxRows rows shows its first kMaxRows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "driver/controls/auto_repeat.h"
#include "driver/controls/control.h"

namespace driver {

// The rows of a list text: every comma ends a row; text after the last comma
// is a row too when it is not empty.
std::vector<std::string> splitListText(std::string_view text);

class ListBox final : public Control {
public:
    ListBox(int x, int y, int visibleRows, int rowWidth, std::vector<std::string> rows);
    // A row is the 16-pixel text and one blank line below it, so that a box
    // of 14 rows is as tall as the slider a program sets beside it from the
    // same top to 244 pixels lower (filepick's lists and sliders).
    static constexpr int kRowHeight = 17;
    // A chosen row's number travels as a signed 16-bit word: rows past this
    // one could not be reported, and are not kept.
    static constexpr int kMaxRows = 0x7FFF;
    // From the outside in: the sunken bevel, the padding, the rows. At the
    // right, a list that scrolls has a line and its scroll bar where the
    // padding would be.
    static constexpr int kBevel = 2;
    static constexpr int kPadX = 2;
    static constexpr int kPadTop = 1;
    static constexpr int kPadBottom = 2;
    static constexpr int kTextInsetX = kBevel + kPadX;
    static constexpr int kTextInsetY = kBevel + kPadTop;
    // The outer height of a box showing `rows` rows.
    static constexpr int heightFor(int rows) { return kTextInsetY + rows * kRowHeight + kPadBottom + kBevel; }
    static constexpr int kScrollBarLine = 1;
    static constexpr int kScrollBarWidth = 5;
    static constexpr int kMinThumbHeight = 8;
    static constexpr int kWheelRows = 3;  // rows one wheel step scrolls

    int rowCount() const { return static_cast<int>(rows_.size()); }
    int visibleRows() const { return visible_; }
    int top() const { return top_; }
    int highlighted() const { return highlight_; }  // -1 for none
    bool scrolls() const { return rowCount() > visible_; }
    // True when `slider` stands beside the box so that it can page it: its
    // left edge 0 to kBesideGap pixels right of the box, its top and bottom
    // each within one row of the box's.
    bool besideSlider(const Rect& slider) const;
    static constexpr int kBesideGap = 4;
    // Whether the box draws its own scroll bar: it scrolls and no slider
    // stands beside it (the control set tells it, see ControlSet).
    bool showsScrollBar() const { return scrolls() && !pagedBySlider_; }
    void setPagedBySlider(bool paged) { pagedBySlider_ = paged; }
    // Makes row `index` (from 0) visible, scrolling as little as needed.
    void scrollIntoView(int index);
    Rect textArea() const;
    Rect scrollTrack() const;  // drawn only where the list scrolls
    // The screen point in the middle of visible row `index` (from 0).
    void rowCentre(int index, int& x, int& y) const;

    void paint(Canvas& canvas, bool focused) override;
    void mouseDown(ControlHost& host, int x, int y) override;
    void mouseMove(ControlHost& host, int x, int y) override;
    void mouseUp(ControlHost& host, int x, int y) override;
    void wheel(ControlHost& host, int steps) override;
    bool key(ControlHost& host, const machine::Key& key) override;
    void idle(ControlHost& host, std::int64_t nowMs) override;
    static constexpr std::int64_t kRepeatDelayMs = AutoRepeat::kDelayMs;
    static constexpr std::int64_t kRepeatIntervalMs = AutoRepeat::kIntervalMs;

private:
    bool pageOnce();
    Rect rowBand(int visibleIndex) const;  // a shown row, padding included
    Rect thumb() const;
    int rowAt(int y) const;  // -1 when no row stands there
    void setTop(int top);
    void moveHighlight(ControlHost& host, int index);
    void typeAhead(ControlHost& host, char c);

    std::vector<std::string> rows_;
    int visible_;
    int rowWidth_;
    int top_ = 0;
    int highlight_ = -1;
    bool pagedBySlider_ = false;
    enum class Drag { None, Rows, Thumb, Page } drag_ = Drag::None;
    int dragOffset_ = 0;  // pointer y minus thumb top while dragging it
    int pageY_ = 0;       // where the track is held while paging
    AutoRepeat repeat_;
    std::string prefix_;  // letters typed so far for the type-ahead
};

}  // namespace driver
