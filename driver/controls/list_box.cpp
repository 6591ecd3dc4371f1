/*
 * Lays out, paints and drives a scrolling list of text rows, and reports the row the user picks.
 * The constructor fixes the rows and the outer bounds; text area, row bands, track and thumb are
 * worked out from these on demand, so painting and hit tests agree. Changes of top_ go through
 * setTop, which keeps it in range, and changes of highlight_ through moveHighlight, which also
 * scrolls and repaints. mouseDown sets drag_, which decides what mouseMove and idle do until
 * mouseUp clears it.
 */
#include "driver/controls/list_box.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "driver/controls/look.h"

namespace driver {

// Empty rows between commas are kept, so later rows keep their numbers: "A,,B," gives "A", "" and
// "B".
std::vector<std::string> splitListText(std::string_view text) {
    std::vector<std::string> rows;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ',') {
            rows.emplace_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    if (start < text.size()) rows.emplace_back(text.substr(start));
    return rows;
}

ListBox::ListBox(int x, int y, int visibleRows, int rowWidth, std::vector<std::string> rows)
    : Control(ControlKind::ListBox, x, y),
      rows_(std::move(rows)),
      visible_(std::max(1, visibleRows)),
      rowWidth_(rowWidth) {
    // Cut before the width is measured and scrolls() is asked, so dropped rows affect neither.
    if (rows_.size() > static_cast<std::size_t>(kMaxRows)) rows_.resize(static_cast<std::size_t>(kMaxRows));
    // A width below 1 asks for the width of the longest row, at least one character.
    if (rowWidth_ < 1) {
        rowWidth_ = 1;
        for (const auto& r : rows_) rowWidth_ = std::max(rowWidth_, static_cast<int>(r.size()));
    }
    rowWidth_ = std::min(rowWidth_, 256);
    const int textWidth = rowWidth_ * look::kCharWidth;
    // Asks scrolls(), not showsScrollBar(): the bounds are fixed here, while setPagedBySlider can
    // only be called later. A scrolling list 20 characters wide ends at x + 4 + 160 + 6 + 2 - 1 =
    // x + 171.
    const int right = scrolls() ? kScrollBarLine + kScrollBarWidth : kPadX;
    bounds_ = {x, y, x + kTextInsetX + textWidth + right + kBevel - 1, y + heightFor(visible_) - 1};
}

Rect ListBox::textArea() const {
    const int x = bounds_.x1 + kTextInsetX, y = bounds_.y1 + kTextInsetY;
    return {x, y, x + rowWidth_ * look::kCharWidth - 1, y + visible_ * kRowHeight - 1};
}

Rect ListBox::scrollTrack() const {
    const Rect t = textArea();
    const int x1 = t.x2 + 1 + kScrollBarLine;
    return {x1, bounds_.y1 + kBevel, x1 + kScrollBarWidth - 1, bounds_.y2 - kBevel};
}

// Coordinates are inclusive, so a slider starting at bounds_.x2 + 1 has gap 0; one starting
// further left is refused.
bool ListBox::besideSlider(const Rect& slider) const {
    const int gap = slider.x1 - bounds_.x2 - 1;
    return gap >= 0 && gap <= kBesideGap && std::abs(slider.y1 - bounds_.y1) <= kRowHeight &&
           std::abs(slider.y2 - bounds_.y2) <= kRowHeight;
}

Rect ListBox::rowBand(int visibleIndex) const {
    const Rect t = textArea();
    const int y = t.y1 + visibleIndex * kRowHeight;
    // With a scroll bar the band stops at the text, clear of the separating line; without one it
    // runs on to the bevel.
    return {bounds_.x1 + kBevel, y, showsScrollBar() ? t.x2 : bounds_.x2 - kBevel, y + kRowHeight - 1};
}

// The thumb takes the same share of the track as the shown rows take of the list. With 14 of 28
// rows on a track of 241 pixels, size is 120 and range 14: top_ 7 gives offset 121 * 7 / 14 = 60,
// and top_ 14 gives 121, which ends the thumb on the last pixel.
Rect ListBox::thumb() const {
    const Rect track = scrollTrack();
    const int length = track.height();
    const int size = std::max(kMinThumbHeight, length * visible_ / std::max(1, rowCount()));
    const int range = std::max(1, rowCount() - visible_);
    const int offset = (length - size) * top_ / range;
    return {track.x1, track.y1 + offset, track.x2, track.y1 + offset + size - 1};
}

// Tests y only; callers check x themselves. The blank space below a short list also gives -1.
int ListBox::rowAt(int y) const {
    const Rect t = textArea();
    if (y < t.y1 || y > t.y2) return -1;
    const int index = top_ + (y - t.y1) / kRowHeight;
    return index < rowCount() ? index : -1;
}

void ListBox::setTop(int top) {
    // The inner max holds top_ at 0 when all rows fit.
    top_ = std::clamp(top, 0, std::max(0, rowCount() - visible_));
}

// With 14 rows shown from row 0, index 20 gives top 7 and lands on the last line; a row already in
// view changes nothing.
void ListBox::scrollIntoView(int index) {
    if (index < top_)
        setTop(index);
    else if (index >= top_ + visible_)
        setTop(index - visible_ + 1);
}

void ListBox::rowCentre(int index, int& x, int& y) const {
    const Rect t = textArea();
    x = (t.x1 + t.x2) / 2;
    y = t.y1 + (index - top_) * kRowHeight + kRowHeight / 2;
}

void ListBox::paint(Canvas& c, bool focused) {
    look::sunken(c, bounds_, look::kWhite);
    const Rect t = textArea();
    for (int i = 0; i < visible_ && top_ + i < rowCount(); ++i) {
        const int index = top_ + i;
        const int y = t.y1 + i * kRowHeight;
        const bool lit = index == highlight_;
        // Filled before the text is drawn, which it would otherwise cover.
        if (lit) c.fill(rowBand(i), c.colour(look::kBlue));
        look::text(c, t.x1, y, rows_[static_cast<std::size_t>(index)].c_str(),
                   lit ? look::kWhite : look::kBlack, t.width());
    }
    if (showsScrollBar()) {
        const Rect track = scrollTrack();
        c.vertical(track.x1 - 1, track.y1, track.y2, c.colour(look::kLightGrey));
        c.fill(track, c.colour(look::kLightGrey));
        const Rect th = thumb();
        c.fill(th, c.colour(look::kDarkGrey));
        c.horizontal(th.x1, th.x2, th.y1, c.colour(look::kWhite));
        c.vertical(th.x1, th.y1, th.y2, c.colour(look::kWhite));
    }
    if (focused) {
        // The wheel can move the highlighted row out of view; the mark is then left out.
        const int cursor = highlight_ >= 0 ? highlight_ : top_;
        if (cursor >= top_ && cursor < top_ + visible_) {
            look::focusMark(c, rowBand(cursor - top_), cursor == highlight_ ? look::kWhite : look::kBlack);
        }
    }
}

// Callers may pass an index past either end, as the paging keys do; it stops at the first or last
// row.
void ListBox::moveHighlight(ControlHost& host, int index) {
    if (rowCount() == 0) return;
    highlight_ = std::clamp(index, 0, rowCount() - 1);
    scrollIntoView(highlight_);
    host.repaint(*this);
}

void ListBox::mouseDown(ControlHost& host, int x, int y) {
    prefix_.clear();
    if (showsScrollBar() && scrollTrack().contains(x, y)) {
        const Rect th = thumb();
        if (y < th.y1 || y > th.y2) {
            drag_ = Drag::Page;
            pageY_ = y;
            // The first page turns at once; repeat_ times the later ones, which idle turns.
            repeat_.start();
            pageOnce();
        } else {
            drag_ = Drag::Thumb;
            dragOffset_ = y - th.y1;
        }
        host.repaint(*this);
        return;
    }
    // Set even when no row was hit, so a drag begun in the padding can still pick up rows. The
    // choice itself is posted on release.
    drag_ = Drag::Rows;
    const int index = rowAt(y);
    if (index >= 0 && x >= bounds_.x1 + kBevel && x <= rowBand(0).x2) moveHighlight(host, index);
}

// A page towards the pressed point of the track, until the thumb reaches it.
bool ListBox::pageOnce() {
    const Rect th = thumb();
    const int old = top_;
    if (pageY_ < th.y1)
        setTop(top_ - visible_);
    else if (pageY_ > th.y2)
        setTop(top_ + visible_);
    // False once the thumb covers the held point or the list is at its end, so idle skips the
    // repaint.
    return top_ != old;
}

void ListBox::idle(ControlHost& host, std::int64_t nowMs) {
    if (drag_ == Drag::Page && repeat_.due(nowMs) && pageOnce()) host.repaint(*this);
}

void ListBox::mouseMove(ControlHost& host, int x, int y) {
    if (drag_ == Drag::Page) {
        // Off the track the last point is kept, and paging goes on towards it.
        if (scrollTrack().contains(x, y)) pageY_ = y;
    } else if (drag_ == Drag::Thumb) {
        const Rect track = scrollTrack();
        const int size = thumb().height();
        const int room = std::max(1, track.height() - size);
        const int range = rowCount() - visible_;
        const int old = top_;
        // The inverse of thumb(), rounded to the nearest row. With room 121 and range 14, a thumb
        // 60 pixels down gives (840 + 60) / 121 = 7, the row it was drawn for; plain division
        // would give 6. setTop catches pointers beyond the track.
        setTop(((y - dragOffset_ - track.y1) * range + room / 2) / room);
        if (top_ != old) host.repaint(*this);
    } else if (drag_ == Drag::Rows) {
        const int index = rowAt(y);
        if (index >= 0 && index != highlight_ && x >= bounds_.x1 && x <= bounds_.x2)
            moveHighlight(host, index);
    }
}

void ListBox::mouseUp(ControlHost& host, int x, int y) {
    const Drag drag = drag_;
    drag_ = Drag::None;
    // Letting go of the thumb or the track chooses nothing.
    if (drag != Drag::Rows) return;
    const int index = rowAt(y);
    if (index >= 0 && x >= bounds_.x1 + kBevel && x <= rowBand(0).x2)
        host.post({handle(), static_cast<std::int16_t>(index + 1)});
}

void ListBox::wheel(ControlHost& host, int steps) {
    const int old = top_;
    // Positive steps scroll towards the first row; the highlight stays on its row.
    setTop(top_ - kWheelRows * steps);
    if (top_ != old) host.repaint(*this);
}

void ListBox::typeAhead(ControlHost& host, char c) {
    // A row of only blanks and "[" becomes empty and never matches, since the wanted prefix has at
    // least one letter.
    auto key = [](const std::string& row) {
        std::size_t i = row.find_first_not_of(" [");
        return i == std::string::npos ? std::string() : row.substr(i);
    };
    auto startsWith = [](const std::string& text, const std::string& prefix) {
        if (text.size() < prefix.size()) return false;
        for (std::size_t i = 0; i < prefix.size(); ++i)
            if (std::toupper(static_cast<unsigned char>(text[i])) !=
                std::toupper(static_cast<unsigned char>(prefix[i])))
                return false;
        return true;
    };
    const int n = rowCount();
    if (n == 0) return;
    // Finds the first row from `from` on (wrapping) that starts with `wanted`.
    auto search = [&](const std::string& wanted, int from) {
        for (int k = 0; k < n; ++k) {
            const int index = (from + k) % n;
            if (startsWith(key(rows_[static_cast<std::size_t>(index)]), wanted)) return index;
        }
        return -1;
    };
    // May equal n when the last row is highlighted; the modulo in search wraps it to row 0.
    const int next = highlight_ + 1;
    int found = -1;
    if (prefix_.size() == 1 && prefix_[0] == c) {
        found = search(prefix_, next);  // the same letter again: the next row with it
    } else {
        // Starts at the highlighted row itself, so a longer prefix can stay there. With "Beta" and
        // "Bravo", "b" finds "Beta", and a following "r" moves on to "Bravo".
        found = search(prefix_ + c, std::max(highlight_, 0));
        if (found >= 0)
            prefix_ += c;
        else {
            prefix_ = std::string(1, c);  // no row goes on like that: start again
            found = search(prefix_, next);
        }
    }
    if (found >= 0) moveHighlight(host, found);
}

bool ListBox::key(ControlHost& host, const machine::Key& key) {
    // With no highlight this is the row above the top one, so that Down lands on the top row.
    const int current = highlight_ >= 0 ? highlight_ : top_ - 1;
    switch (key.scan) {
        case machine::kScanUp:
            prefix_.clear();
            moveHighlight(host, highlight_ < 0 ? top_ : current - 1);
            return true;
        case machine::kScanDown:
            prefix_.clear();
            moveHighlight(host, current + 1);
            return true;
        case machine::kScanPgUp:
            prefix_.clear();
            moveHighlight(host, (highlight_ < 0 ? top_ : current) - visible_);
            return true;
        case machine::kScanPgDn:
            prefix_.clear();
            moveHighlight(host, (highlight_ < 0 ? top_ : current) + visible_);
            return true;
        case machine::kScanHome:
            prefix_.clear();
            moveHighlight(host, 0);
            return true;
        case machine::kScanEnd:
            prefix_.clear();
            moveHighlight(host, rowCount() - 1);
            return true;
        case machine::kScanEnter: {
            // The row under the focus mark: the highlighted one, else the top one shown.
            prefix_.clear();
            const int chosen = highlight_ >= 0 ? highlight_ : top_;
            // Fails only for an empty list, where Enter is taken but posts nothing.
            if (chosen < rowCount()) {
                moveHighlight(host, chosen);
                host.post({handle(), static_cast<std::int16_t>(chosen + 1)});
            }
            return true;
        }
        default:
            break;
    }
    // A blank counts only inside a prefix ("Row 1"); alone it is no letter.
    const bool letter = key.ascii > ' ' || (key.ascii == ' ' && !prefix_.empty());
    // Control characters, code 127 and Ctrl or Alt combinations are not typed text; they fall
    // through and return false.
    if (letter && key.ascii != 127 && (key.modifiers & (machine::kModCtrl | machine::kModAlt)) == 0) {
        typeAhead(host, static_cast<char>(key.ascii));
        return true;
    }
    return false;
}

}  // namespace driver
