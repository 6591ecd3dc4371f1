/*
 * Keeps the live controls as a stack in entries_, where position is depth, and turns queued
 * machine input into calls on controls. waitEvent and runModal both loop over takeInput, which
 * dispatches one input event at a time; the control answers through post, which queues the event
 * or, while a modal box lives, records its result. Each entry's saved pixels include whatever lay
 * below it, so changing a covered control means restoring the overlapping ones from the top down,
 * then saving and painting them again from the bottom up. Scripted actions only queue a click,
 * which later takes the same path.
 */
#include "driver/controls/control_set.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "driver/controls/button.h"
#include "driver/controls/edit_box.h"
#include "driver/controls/list_box.h"
#include "driver/controls/slider.h"
#include "driver/controls/window.h"
#include "driver/driver_state.h"

namespace driver {

namespace {

// Both corners belong to a rectangle, so two that share a single edge column overlap: x2 = 10
// meets x1 = 10, but not x1 = 11.
bool intersects(const Rect& a, const Rect& b) {
    return !(a.x2 < b.x1 || b.x2 < a.x1 || a.y2 < b.y1 || b.y2 < a.y1);
}

// Either code is enough, so a key that carries only the character 9 also counts as TAB.
bool isTab(const machine::Key& k) {
    return k.scan == machine::kScanTab || k.ascii == 9;
}
bool isEsc(const machine::Key& k) {
    return k.scan == machine::kScanEsc || k.ascii == 27;
}

}  // namespace

ControlSet::ControlSet(Driver& driver) : driver_(driver) {
    driver_.pc.setControlActionTarget(this);
}

// The machine may be gone already (tests boot a new one before the old
// driver ends): the destructor touches nothing outside the set.
ControlSet::~ControlSet() = default;

Canvas& ControlSet::canvas() {
    return driver_.canvas;
}

// The limits are tested before any member changes, so a refused control is simply destroyed and
// uses up no handle, serial or vacated TAB place.
std::int16_t ControlSet::add(std::unique_ptr<Control> control) {
    // A program that makes controls without end gets no more (handle 0)
    // rather than a driver that runs out of handles or memory.
    if (entries_.size() >= kMaxControls) return 0;
    // A control with no pixel on the screen could be neither seen nor
    // clicked (an edit box would still take typed keys): none is made.
    const Rect covered = driver_.canvas.clip(control->bounds());
    if (covered.empty()) return 0;
    // Only the part on the screen counts towards the limit, so a large control hanging mostly off
    // the edge costs little.
    const std::size_t pixels =
        static_cast<std::size_t>(covered.width()) * static_cast<std::size_t>(covered.height());
    if (savedPixels() + pixels > kMaxSavedPixels) return 0;
    // The next handle that no live control holds (nor the focus, capture,
    // modal box or scripted click of a control gone since); 0 is never one.
    for (;;) {
        // The counter wraps from 0x7FFF to 1, so handles stay positive. The search must end: at
        // most 4095 controls are live here and four more handles can be held by the focus,
        // capture, modal box and aimed click, far fewer than the 32767 available.
        const std::int16_t h = nextHandle_;
        nextHandle_ = static_cast<std::int16_t>(nextHandle_ == 0x7FFF ? 1 : nextHandle_ + 1);
        if (isFree(h)) {
            control->setHandle(h);
            break;
        }
    }
    Entry entry;
    entry.serial = ++controlsMade_;
    // Vacated places and serials share one scale. A control rebuilt as number 9 where number 3
    // stood gets place 3 and sorts between 2 and 4, while its serial stays 9 for the double click
    // test.
    entry.tabPlace = takeVacatedPlace(*control).value_or(entry.serial);
    // The pixels must be saved before the control paints, or removing it would bring back its own
    // image.
    entry.under = driver_.canvas.save(control->bounds());
    // The plain pointer stays good after the moves because the control lives on the heap; only its
    // owner moves into the vector.
    Control* c = control.get();
    entry.control = std::move(control);
    entries_.push_back(std::move(entry));
    // The user types into a new edit box at once when nothing else has the
    // focus. A control made again where a removed one had the focus (the
    // program rebuilds a list box) takes the focus over, so that a keyboard
    // user goes on where he was.
    const bool focusFree = !focused();
    if (focusFree && c->kind() == ControlKind::EditBox) focus_ = c->handle();
    if (focusFree && focusHeir_ && focusHeir_->kind == c->kind() && focusHeir_->x == c->originX() &&
        focusHeir_->y == c->originY()) {
        focus_ = c->handle();
        focusHeir_.reset();
    }
    // A list box has to know about its slider before its first paint, which draws the scroll bar
    // or leaves it out. A slider is painted first instead, because pairing it may repaint older
    // list boxes, and repaint treats the controls above them as already on the screen.
    if (c->kind() == ControlKind::ListBox) pairListsWithSliders(*c, true);
    c->paint(driver_.canvas, hasFocus(*c));
    if (c->kind() == ControlKind::Slider) pairListsWithSliders(*c, true);
    return c->handle();
}

bool ControlSet::sliderBeside(const ListBox& box) const {
    return std::any_of(entries_.begin(), entries_.end(), [&box](const Entry& e) {
        return e.control->kind() == ControlKind::Slider && box.besideSlider(e.control->bounds());
    });
}

// A new list box only gets its own flag set, since add paints it afterwards, and a removed one
// concerns no other control. A slider that comes or goes makes each list box beside it look again
// at all live sliders: with two beside one box, removing one leaves the box paged by the other.
void ControlSet::pairListsWithSliders(Control& changed, bool added) {
    if (changed.kind() == ControlKind::ListBox && added) {
        auto& box = static_cast<ListBox&>(changed);
        box.setPagedBySlider(sliderBeside(box));
        return;
    }
    if (changed.kind() != ControlKind::Slider) return;
    for (auto& e : entries_) {
        if (e.control->kind() != ControlKind::ListBox) continue;
        auto* box = static_cast<ListBox*>(e.control.get());
        if (!box->besideSlider(changed.bounds())) continue;
        const bool before = box->showsScrollBar();
        box->setPagedBySlider(sliderBeside(*box));
        if (box->showsScrollBar() != before) repaint(*box);
    }
}

bool ControlSet::isFree(std::int16_t handle) {
    return handle != focus_ && handle != capture_ && handle != modal_ && handle != aimed_ && !find(handle);
}

Control* ControlSet::find(std::int16_t handle) {
    if (handle == 0) return nullptr;
    for (auto& e : entries_)
        if (e.control->handle() == handle) return e.control.get();
    return nullptr;
}

std::size_t ControlSet::savedPixels() const {
    std::size_t total = 0;
    for (const auto& e : entries_) total += e.under.pixels.size();
    return total;
}

// Answers entries_.size() for a control that is not live; callers that may hold such a control
// have to test for it.
std::size_t ControlSet::indexOf(const Control& control) const {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].control.get() == &control) return i;
    return entries_.size();
}

// The result is in ascending order, which callers rely on for restoring and painting. One pass is
// enough, because a control only has to come off for something below it. With A at columns 0 to
// 10, B at 8 to 20 and C at 18 to 30 in one row, C misses A but overlaps B, so lifting above A
// gives B and C.
std::vector<std::size_t> ControlSet::liftedAbove(std::size_t index) const {
    std::vector<std::size_t> lifted;
    for (std::size_t j = index + 1; j < entries_.size(); ++j) {
        const Rect& r = entries_[j].control->bounds();
        bool overlaps = intersects(r, entries_[index].control->bounds());
        for (std::size_t k : lifted) overlaps = overlaps || intersects(r, entries_[k].control->bounds());
        if (overlaps) lifted.push_back(j);
    }
    return lifted;
}

// A control outside the set is ignored. The control's own saved pixels stay as they are, since
// nothing below it changes; those of the lifted controls are taken afresh, because they may
// contain the image being redrawn.
void ControlSet::repaint(Control& control) {
    const std::size_t index = indexOf(control);
    if (index == entries_.size()) return;
    const auto lifted = liftedAbove(index);
    // Topmost first: the pixels saved by an upper control may show a lower lifted one, so the
    // other order would put that image back on the screen.
    for (auto it = lifted.rbegin(); it != lifted.rend(); ++it) driver_.canvas.restore(entries_[*it].under);
    control.paint(driver_.canvas, hasFocus(control));
    for (std::size_t j : lifted) {
        entries_[j].under = driver_.canvas.save(entries_[j].control->bounds());
        entries_[j].control->paint(driver_.canvas, hasFocus(*entries_[j].control));
    }
}

void ControlSet::remove(std::int16_t handle) {
    Control* c = find(handle);
    if (!c) return;
    const std::size_t index = indexOf(*c);
    auto lifted = liftedAbove(index);
    for (auto it = lifted.rbegin(); it != lifted.rend(); ++it) driver_.canvas.restore(entries_[*it].under);
    driver_.canvas.restore(entries_[index].under);
    // This has to be asked while focus_ still holds the handle. focus_ itself is left alone and
    // finds nothing once the entry is erased.
    if (hasFocus(*c)) focusHeir_ = FocusHeir{c->kind(), c->originX(), c->originY()};
    vacated_.push_back(VacatedPlace{c->kind(), c->originX(), c->originY(), entries_[index].tabPlace});
    if (vacated_.size() > kVacatedPlacesKept) vacated_.pop_front();
    // The control is kept alive until the end of the method because the pairing below still reads
    // its kind and bounds.
    std::unique_ptr<Control> gone = std::move(entries_[index].control);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
    for (std::size_t j : lifted) {
        // Erasing moved each control above down by one: after removing index 2, the control lifted
        // from index 4 is found at index 3.
        Entry& e = entries_[j - 1];
        e.under = driver_.canvas.save(e.control->bounds());
        e.control->paint(driver_.canvas, hasFocus(*e.control));
    }
    // This comes after the erase, so that a removed slider no longer counts as standing beside a
    // list box.
    pairListsWithSliders(*gone, false);
    // Events the removed control posted and the program has not taken yet
    // name a handle that may soon belong to another control.
    pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                  [handle](const ControlEvent& e) { return e.handle == handle; }),
                   pending_.end());
}

// The saved pixels are dropped without being restored. The handle and serial counters run on, so
// new controls do not start again from handle 1.
void ControlSet::clear() {
    entries_.clear();
    focus_ = capture_ = modal_ = 0;
    focusHeir_.reset();
    vacated_.clear();
    pending_.clear();
}

void ControlSet::post(ControlEvent event) {
    if (Control* box = modal()) {
        // While a modal box is live, only its own event counts, and the detail becomes the result
        // of runModal. Events of other controls are dropped, not kept for later.
        if (event.handle == box->handle()) modalResult_ = event.detail;
        return;  // nothing else is live for the user while a list box waits
    }
    pending_.push_back(event);
}

// ----------------------------------------------------------------- focus

void ControlSet::setFocus(Control* control) {
    // Any explicit choice of focus, even of the control that already has it, ends the claim of a
    // control yet to be rebuilt.
    focusHeir_.reset();
    Control* old = focused();
    if (control == old) return;
    // The handle changes before the old control is told and repainted, so hasFocus is already
    // false and the old control is drawn without its mark.
    focus_ = control ? control->handle() : 0;
    if (old) {
        old->focusLost(*this);
        repaint(*old);
    }
    if (control) repaint(*control);
}

std::optional<std::uint64_t> ControlSet::takeVacatedPlace(const Control& control) {
    // The newest place first: a control removed and made again many times
    // over (filepick's file list) finds its own.
    for (auto it = vacated_.rbegin(); it != vacated_.rend(); ++it) {
        if (it->kind == control.kind() && it->x == control.originX() && it->y == control.originY()) {
            const std::uint64_t place = it->tabPlace;
            // A reverse iterator points one past its element, so the base of the next one is the
            // forward iterator of the element itself. Taking the place out keeps two new controls
            // from sharing it.
            vacated_.erase(std::next(it).base());
            return place;
        }
    }
    return std::nullopt;
}

// Sorts by TAB place, not by depth, since a rebuilt control is on top of the stack but keeps its
// old turn. If skip is the only candidate, or there is none, the focus is cleared.
void ControlSet::moveFocus(int direction, const Control* skip) {
    std::vector<const Entry*> focusable;
    for (const auto& e : entries_)
        if (e.control->focusable()) focusable.push_back(&e);
    std::stable_sort(focusable.begin(), focusable.end(),
                     [](const Entry* a, const Entry* b) { return a->tabPlace < b->tabPlace; });
    std::vector<Control*> order;
    for (const Entry* e : focusable) order.push_back(e->control.get());
    const auto n = static_cast<int>(order.size());
    const auto found = std::find(order.begin(), order.end(), focused());
    const int at = found == order.end() ? -1 : static_cast<int>(found - order.begin());
    for (int step = 1; step <= n; ++step) {
        // Without a current focus, forward starts at the first control and backward at the last.
        // Otherwise the index wraps; n is added because the remainder can be negative: from 0 of 3
        // going back, -1 becomes 2. The last step, n, comes back to the current control.
        const int i = at < 0 ? (direction > 0 ? step - 1 : n - step) : ((at + direction * step) % n + n) % n;
        if (order[static_cast<std::size_t>(i)] != skip) return setFocus(order[static_cast<std::size_t>(i)]);
    }
    setFocus(nullptr);
}

// Commits before posting, so that the program finds the text in its buffer when it takes the
// event. The detail is the text length. The focus does not move here; callers do that.
void ControlSet::leaveEditBox(bool postEvent) {
    Control* c = focused();
    if (!c || c->kind() != ControlKind::EditBox) return;
    auto* box = static_cast<EditBox*>(c);
    box->commit();
    if (postEvent) post({box->handle(), static_cast<std::int16_t>(box->text().size())});
}

Window* ControlSet::windowAt(int x, int y) {
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        Control* c = it->control.get();
        if (c->kind() == ControlKind::Window && static_cast<Window*>(c)->inside().contains(x, y))
            return static_cast<Window*>(c);
    }
    return nullptr;
}

// Only the top left corner of the focused control has to lie in the window, so a control that
// sticks out at the right or bottom still belongs to it. Without a focus the topmost window is
// taken.
Window* ControlSet::windowHoldingFocus() {
    const Control* focus = focused();
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        Control* c = it->control.get();
        if (c->kind() != ControlKind::Window) continue;
        if (!focus || c->bounds().contains(focus->bounds().x1, focus->bounds().y1))
            return static_cast<Window*>(c);
    }
    return nullptr;
}

// ----------------------------------------------------------------- input

bool ControlSet::secondClickOnNewControl(const machine::InputEvent& e, const Control* target) {
    const std::int64_t now = driver_.pc.uptimeMs();
    const bool aimed = target && target->handle() == aimed_;
    aimed_ = 0;
    // The limits are inclusive: 500 ms apart and 4 pixels off still make a pair.
    const bool second = lastPress_ && now - lastPress_->timeMs <= kDoubleClickMs &&
                        std::abs(e.x - lastPress_->x) <= kDoubleClickDistance &&
                        std::abs(e.y - lastPress_->y) <= kDoubleClickDistance;
    const std::uint64_t madeBefore = lastPress_ ? lastPress_->controlsMade : 0;
    // A third click begins a new pair.
    if (second)
        lastPress_.reset();
    else
        lastPress_ = Press{now, e.x, e.y, controlsMade_};
    // If 7 controls had been made at the first press, a list rebuilt in between has serial 8 or
    // more and its click is swallowed, while an older control with serial 5 still gets its second
    // click.
    return second && !aimed && target && serialOf(*target) > madeBefore;
}

std::uint64_t ControlSet::serialOf(const Control& control) const {
    const std::size_t index = indexOf(control);
    return index < entries_.size() ? entries_[index].serial : 0;
}

Control* ControlSet::topmostAt(int x, int y) {
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
        if (it->control->bounds().contains(x, y)) return it->control.get();
    return nullptr;
}

void ControlSet::pressMouse(const machine::InputEvent& e) {
    // While one control holds the mouse, further presses are ignored, so the capture cannot change
    // hands before the release.
    if (e.button != machine::kButtonLeft || captured()) return;
    Control* target = topmostAt(e.x, e.y);
    // Asked before the modal test, so that presses outside the modal box are timed as well.
    if (secondClickOnNewControl(e, target)) return;
    Control* box = modal();
    if (box && target != box) return;
    // A click outside the edit box that has the focus leaves it.
    Control* focus = focused();
    if (focus && focus->kind() == ControlKind::EditBox && target != focus) {
        // The edit box's event is posted before the target sees the press, so the program gets it
        // ahead of anything the target posts.
        leaveEditBox(true);
        setFocus(nullptr);
    }
    if (!target) return;
    if (target->focusable()) setFocus(target);
    capture_ = target->handle();
    // Stored before mouseDown, because a control may ask for them there, as the edit box does for
    // Shift.
    pressModifiers_ = e.key.modifiers;
    target->mouseDown(*this, e.x, e.y);
}

void ControlSet::handleKey(const machine::Key& key) {
    // A modal box gets TAB like any other key, so the focus cannot leave it. Esc gives result 0,
    // which no row has, since rows count from 1.
    if (Control* box = modal()) {
        if (isEsc(key))
            modalResult_ = 0;
        else
            box->key(*this, key);
        return;
    }
    if (isTab(key)) {
        const bool back = (key.modifiers & machine::kModShift) != 0;
        Control* focus = focused();
        if (focus && focus->kind() == ControlKind::EditBox) {
            leaveEditBox(true);
            // The edit box is passed as the one to skip, so TAB leaves it even when nothing else
            // can take the focus.
            moveFocus(back ? -1 : 1, focus);
            if (focused() == focus) setFocus(nullptr);
        } else {
            moveFocus(back ? -1 : 1, nullptr);
        }
        return;
    }
    if (isEsc(key)) {
        leaveEditBox(false);  // the typed text is kept, whatever the program does next
        // The window's event has detail 0. When no window is found, Esc posts nothing.
        if (Window* w = windowHoldingFocus()) post({w->handle(), 0});
        return;
    }
    if (Control* focus = focused()) focus->key(*this, key);
}

void ControlSet::dispatch(const machine::InputEvent& e) {
    using Kind = machine::InputEvent::Kind;
    switch (e.kind) {
        case Kind::Key:
            handleKey(e.key);
            break;
        case Kind::MouseMove:
            if (Control* c = captured()) c->mouseMove(*this, e.x, e.y);
            break;
        case Kind::MouseDown:
            pressMouse(e);
            break;
        case Kind::MouseUp:
            if (Control* c = captured(); c && e.button == machine::kButtonLeft) {
                // The capture is released first, so the control no longer holds the mouse while it
                // handles the release.
                capture_ = 0;
                c->mouseUp(*this, e.x, e.y);
            }
            break;
        case Kind::Wheel: {
            // The wheel goes to the control under the pointer, whatever has the focus or the
            // capture.
            Control* target = topmostAt(e.x, e.y);
            if (Control* box = modal(); box && target != box) break;
            if (target) target->wheel(*this, e.wheel);
            break;
        }
    }
}

// Handles at most one input event per call, so the loops in waitEvent and runModal can test their
// end condition after each one.
void ControlSet::takeInput(machine::WaitKind kind) {
    if (auto e = driver_.pc.input().next()) {
        dispatch(*e);
        if (e->kind != machine::InputEvent::Kind::Key) driver_.syncPointer();
        return;
    }
    // With the queue empty and the button held, the control gets the current time and may act on
    // it. If that produced an event or a result, waiting would block although the caller has its
    // answer.
    if (Control* c = captured()) {
        c->idle(*this, driver_.pc.uptimeMs());
        if (!pending_.empty() || modalResult_) return;
    }
    driver_.pc.waitForUser(kind);
}

ControlEvent ControlSet::waitEvent() {
    while (pending_.empty()) takeInput(machine::WaitKind::Event);
    const ControlEvent e = pending_.front();
    pending_.pop_front();
    return e;
}

int ControlSet::runModal(std::int16_t handle) {
    // A handle that is not live gives 0, the same answer as Esc.
    Control* box = find(handle);
    if (!box) return 0;
    const std::int16_t before = focus_;
    modal_ = handle;
    // Cleared before the loop, so that an old result cannot end it at once.
    modalResult_.reset();
    setFocus(box);
    while (!modalResult_ && modal()) takeInput(machine::WaitKind::ListBox);
    // The loop also ends when the box itself disappears, and then there is no result and the
    // answer is 0.
    const int row = modalResult_.value_or(0);
    modal_ = 0;
    modalResult_.reset();
    // The focus goes back to where it was (finding nothing if that is gone).
    focus_ = before;
    // Looked up again, since the box may have been removed while input was handled and the earlier
    // pointer would then dangle.
    box = find(handle);
    if (!box) return row;
    // Its last image (without the focus mark) stays; the box itself goes.
    repaint(*box);
    // Erased directly instead of through remove, which would restore the pixels under the box and
    // wipe out the image meant to stay.
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(indexOf(*box)));
    return row;
}

// ----------------------------------------------------------------- scripts

template <class T>
T* ControlSet::newestAt(ControlKind kind, int x, int y) {
    // The origin must match exactly; where several of one kind share it, the newest wins. T has to
    // be the class that belongs to kind, as the cast is not checked.
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        Control* c = it->control.get();
        if (c->kind() == kind && c->originX() == x && c->originY() == y) return static_cast<T*>(c);
    }
    return nullptr;
}

// False means that no such control or row exists and nothing was queued. True means only that the
// click is queued; it takes effect when takeInput reaches it.
bool ControlSet::perform(const machine::ControlAction& action) {
    using K = machine::ControlAction::Kind;
    auto centre = [](const Rect& r, int& x, int& y) {
        x = (r.x1 + r.x2) / 2;
        y = (r.y1 + r.y2) / 2;
    };
    int x = 0, y = 0;
    switch (action.kind) {
        case K::Pick: {
            auto* box = newestAt<ListBox>(ControlKind::ListBox, action.x, action.y);
            if (!box || action.row < 1 || action.row > box->rowCount()) return false;
            const int old = box->top();
            // The row is scrolled into view before its centre is asked for, because the click
            // needs a place on the screen. Action rows count from 1 and the list box's from 0, so
            // row 1 becomes 0.
            box->scrollIntoView(action.row - 1);
            if (box->top() != old) repaint(*box);
            box->rowCentre(action.row - 1, x, y);
            aimed_ = box->handle();
            break;
        }
        case K::Press: {
            auto* button = newestAt<Button>(ControlKind::Button, action.x, action.y);
            if (!button) return false;
            centre(button->bounds(), x, y);
            aimed_ = button->handle();
            break;
        }
        case K::SlideBack:
        case K::SlideForward: {
            auto* slider = newestAt<Slider>(ControlKind::Slider, action.x, action.y);
            if (!slider) return false;
            centre(action.kind == K::SlideBack ? slider->backArrow() : slider->forwardArrow(), x, y);
            aimed_ = slider->handle();
            break;
        }
        case K::Close: {
            auto* window = newestAt<Window>(ControlKind::Window, action.x, action.y);
            if (!window) return false;
            centre(window->closeBox(), x, y);
            aimed_ = window->handle();
            break;
        }
    }
    driver_.pc.input().pushClick(x, y);
    return true;
}

}  // namespace driver
