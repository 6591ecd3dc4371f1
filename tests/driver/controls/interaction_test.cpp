// Mouse details: the wheel and the scroll bar of a list box, the slider's
// repeat while held, a close box released elsewhere.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "driver/controls/controls_fixture.h"
#include "driver/controls/list_box.h"
#include "driver/controls/slider.h"

namespace {

using controls_test::bootWithScript;
using machine::InputEvent;

void push(InputEvent::Kind kind, int x, int y, int wheel = 0) {
    InputEvent e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.wheel = wheel;
    e.button = machine::kButtonLeft;
    kvis::kvMachine().input().push(e);
}

void click(int x, int y) {
    kvis::kvMachine().input().pushClick(x, y);
}

// A list box at (100, 100), 10 characters wide, 8 rows shown: the middle of
// its first shown row, and the x of its scroll bar.
constexpr int kFirstRowY = 100 + driver::ListBox::kTextInsetY + driver::ListBox::kRowHeight / 2;
constexpr int kTrackX = 100 + driver::ListBox::kTextInsetX + 10 * 8 + driver::ListBox::kScrollBarLine;
// Points near the top and the bottom end of its track.
constexpr int kNearTrackTop = 100 + driver::ListBox::kBevel + 2;
constexpr int kNearTrackBottom = 100 + driver::ListBox::kTextInsetY + 8 * driver::ListBox::kRowHeight - 1;

std::string thirtyRows() {
    std::string text;
    for (int i = 1; i <= 30; ++i) text += "R" + std::to_string(i) + ",";
    return text;
}

TEST(ListBoxMouse, TheWheelAndTheScrollBarScrollBeforeAClickChooses) {
    struct Case {
        const char* what;
        std::vector<int> wheel;        // wheel steps before the click (negative: down)
        std::vector<int> trackClicks;  // y of presses on the scroll bar
        int row;                       // the row the click on the first shown row chooses
    };
    const Case cases[] = {
        {"nothing", {}, {}, 1},
        {"one step down", {-1}, {}, 4},
        {"two down, one up", {-1, -1, 1}, {}, 4},
        {"up at the top", {1}, {}, 1},
        {"far down stops at the end", {-5, -5}, {}, 23},
        {"page down on the track", {}, {kNearTrackBottom}, 9},
        {"two pages down", {}, {kNearTrackBottom, kNearTrackBottom}, 17},
        {"page down then up", {}, {kNearTrackBottom, kNearTrackTop}, 1},
    };
    const std::string rows = thirtyRows();
    for (const auto& c : cases) {
        bootWithScript("");
        const std::int16_t box = kvis::kvListBox(100, 100, 0, 8, 8, 10, 0, 0, 0, rows.c_str());
        for (int w : c.wheel) push(InputEvent::Kind::Wheel, 120, 150, w);
        for (int y : c.trackClicks) click(kTrackX, y);
        click(120, kFirstRowY);
        EXPECT_EQ(kvis::kvWaitEvent(), box) << c.what;
        EXPECT_EQ(kvis::kvResult1, c.row) << c.what;
    }
}

TEST(WindowMouse, ACloseBoxReleasedElsewhereIsNoEvent) {
    bootWithScript("press 300 300\n");
    const std::int16_t window = kvis::kvWindow(100, 50, 400, 455, "Select file");
    const std::int16_t button = kvis::kvButton(300, 300, 0, 0, 0, "B");
    // The close box is at the right of the title bar.
    push(InputEvent::Kind::MouseDown, 388, 62);
    push(InputEvent::Kind::MouseUp, 250, 200);
    EXPECT_EQ(kvis::kvWaitEvent(), button);
    click(388, 62);
    EXPECT_EQ(kvis::kvWaitEvent(), window);
}

// The slider alone, with a host that records what it posts.
struct RecordingHost : driver::ControlHost {
    driver::Canvas canvasOnScreen{kvis::kvMachine().video()};
    std::vector<driver::ControlEvent> posted;
    std::string board;
    driver::Canvas& canvas() override { return canvasOnScreen; }
    void post(driver::ControlEvent e) override { posted.push_back(e); }
    void repaint(driver::Control& c) override { c.paint(canvasOnScreen, false); }
    std::string& clipboard() override { return board; }
    bool hasFocus(const driver::Control&) const override { return false; }
    std::uint8_t pressModifiers() const override { return 0; }
};

TEST(SliderMouse, HeldDownThePressRepeatsAfterADelayAndStopsOnRelease) {
    bootWithScript("");
    RecordingHost host;
    driver::Slider slider(353, 120, 353, 364, 50);
    slider.setHandle(9);
    const driver::Rect down = slider.forwardArrow();
    slider.mouseDown(host, down.x1 + 4, down.y1 + 4);
    ASSERT_EQ(host.posted.size(), 1u);
    EXPECT_EQ(host.posted[0].detail, driver::Slider::kPageForward);
    const std::int64_t t0 = 1000000;
    slider.idle(host, t0);  // the first idle starts the delay
    slider.idle(host, t0 + driver::Slider::kRepeatDelayMs - 1);
    EXPECT_EQ(host.posted.size(), 1u);
    slider.idle(host, t0 + driver::Slider::kRepeatDelayMs);
    EXPECT_EQ(host.posted.size(), 2u);
    slider.idle(host, t0 + driver::Slider::kRepeatDelayMs + driver::Slider::kRepeatIntervalMs - 1);
    EXPECT_EQ(host.posted.size(), 2u);
    slider.idle(host, t0 + driver::Slider::kRepeatDelayMs + driver::Slider::kRepeatIntervalMs);
    EXPECT_EQ(host.posted.size(), 3u);
    // Off the arrow nothing repeats; back on it, it goes on.
    slider.mouseMove(host, down.x1 - 50, down.y1);
    slider.idle(host, t0 + 10000);
    EXPECT_EQ(host.posted.size(), 3u);
    slider.mouseMove(host, down.x1 + 4, down.y1 + 4);
    slider.idle(host, t0 + 20000);
    EXPECT_EQ(host.posted.size(), 4u);
    slider.mouseUp(host, down.x1 + 4, down.y1 + 4);
    slider.idle(host, t0 + 30000);
    EXPECT_EQ(host.posted.size(), 4u);
    for (const auto& e : host.posted) EXPECT_EQ(e.handle, 9);
}

TEST(SliderMouse, TheTrackAboveTheKnobPagesBackAndBelowItForward) {
    bootWithScript("");
    RecordingHost host;
    driver::Slider slider(353, 120, 353, 364, 50);
    const driver::Rect knob = slider.knob();
    slider.mouseDown(host, 360, knob.y1 - 5);
    slider.mouseUp(host, 360, knob.y1 - 5);
    slider.mouseDown(host, 360, knob.y2 + 5);
    slider.mouseUp(host, 360, knob.y2 + 5);
    slider.mouseDown(host, 360, (knob.y1 + knob.y2) / 2);  // the knob itself: nothing
    slider.mouseUp(host, 360, (knob.y1 + knob.y2) / 2);
    ASSERT_EQ(host.posted.size(), 2u);
    EXPECT_EQ(host.posted[0].detail, driver::Slider::kPageBack);
    EXPECT_EQ(host.posted[1].detail, driver::Slider::kPageForward);
}

TEST(Focus, EscWithoutAWindowDoesNothingAndTabPassesOverWindows) {
    bootWithScript("key ESC\nkey TAB\nkey SPACE\n");
    const std::int16_t window = kvis::kvWindow(10, 10, 300, 300, "W1");
    const std::int16_t other = kvis::kvWindow(320, 10, 600, 300, "W2");
    const std::int16_t button = kvis::kvButton(20, 50, 0, 0, 0, "B");
    kvis::kvRemoveControl(window);
    kvis::kvRemoveControl(other);  // no window left for Esc to close
    EXPECT_EQ(kvis::kvWaitEvent(), button);
}

}  // namespace

namespace {

TEST(Focus, AListBoxMadeAgainWhereTheFocusedOneWasKeepsTheFocus) {
    // filepick rebuilds its file list box after every choice: the keyboard
    // user's Down and Enter go on in the new one.
    bootWithScript("key TAB\nkey DOWN\nkey ENTER\nkey DOWN\nkey DOWN\nkey ENTER\n");
    std::int16_t box = kvis::kvListBox(220, 120, 0, 14, 14, 15, 0, 0, 0, "[..],[SUB],FILE.TXT,");
    EXPECT_EQ(kvis::kvWaitEvent(), box);
    EXPECT_EQ(kvis::kvResult1, 1);
    kvis::kvRemoveControl(box);
    kvis::kvButton(120, 425, 0, 0, 0, "   OK   ");  // made between: the heir waits for its own kind
    box = kvis::kvListBox(220, 120, 0, 14, 14, 15, 0, 0, 0, "[..],A.TXT,B.TXT,");
    EXPECT_EQ(kvis::kvWaitEvent(), box);
    EXPECT_EQ(kvis::kvResult1, 2);
}

TEST(Focus, AListBoxMadeAgainKeepsItsPlaceInTheTabOrder) {
    // filepick's order: OK, the file list box, its slider. After the list is
    // rebuilt, TAB goes on to the slider and Shift+TAB comes back to the
    // list, not round by the button.
    bootWithScript(
        "key TAB\nkey TAB\nkey DOWN\nkey ENTER\n"
        "key TAB\nkey DOWN\nkey SPACE\n"
        "key SHIFT+TAB\nkey ENTER\nkey SPACE\n");
    kvis::kvButton(120, 425, 0, 0, 0, "   OK   ");
    std::int16_t box = kvis::kvListBox(220, 120, 0, 14, 14, 15, 0, 0, 0, "[SUB],FILE.TXT,");
    const std::int16_t slider = kvis::kvSlider(353, 120, 353, 364, 1, 0, 0);
    EXPECT_EQ(kvis::kvWaitEvent(), box);
    kvis::kvRemoveControl(box);
    box = kvis::kvListBox(220, 120, 0, 14, 14, 15, 0, 0, 0, "[..],A.TXT,");
    EXPECT_EQ(kvis::kvWaitEvent(), slider);
    EXPECT_EQ(kvis::kvResult1, 4);
    EXPECT_EQ(kvis::kvWaitEvent(), box);
    EXPECT_EQ(kvis::kvResult1, 1);
}

}  // namespace

namespace {

TEST(ListBoxMouse, AHeldTrackPagesOnUntilTheThumbReachesThePointer) {
    bootWithScript("");
    RecordingHost host;
    std::vector<std::string> rows;
    for (int i = 1; i <= 40; ++i) rows.push_back("R" + std::to_string(i));
    driver::ListBox box(100, 100, 8, 10, rows);
    const driver::Rect track = box.scrollTrack();
    const int trackX = track.x1, bottomY = track.y2 - 1;
    box.mouseDown(host, trackX, bottomY);
    EXPECT_EQ(box.top(), 8);
    const std::int64_t t0 = 5000;
    box.idle(host, t0);
    box.idle(host, t0 + driver::ListBox::kRepeatDelayMs - 1);
    EXPECT_EQ(box.top(), 8);
    box.idle(host, t0 + driver::ListBox::kRepeatDelayMs);
    EXPECT_EQ(box.top(), 16);
    for (int i = 1; i <= 5; ++i)
        box.idle(host, t0 + driver::ListBox::kRepeatDelayMs + i * driver::ListBox::kRepeatIntervalMs);
    EXPECT_EQ(box.top(), 32) << "the last page, where the thumb covers the pointer";
    box.mouseUp(host, trackX, bottomY);
    EXPECT_TRUE(host.posted.empty()) << "scrolling chooses nothing";
}

}  // namespace

namespace {

// Drags the knob of a slider (353, 120)-(353, 364) at position 50 from its
// middle through `moves` (pointer offsets in y) and releases it; the
// program answers every page by moving the knob `answer` positions. The
// details of the events, in order.
struct Drag {
    std::vector<int> details;
    bool knobFollowedThePointer = false;  // drawn at the pointer when the first page came
    bool knobBackOnRelease = false;       // drawn where the program put it after the release
};

bool knobBottomAt(int x, int knobTop) {
    // The raised knob's bottom line is black; the track has no black.
    return controls_test::colourAt(x, knobTop + driver::Slider::kKnobHeight - 1) == 0;
}

Drag dragKnob(const std::vector<int>& moves, int answer) {
    bootWithScript("");
    int position = 50;
    const std::int16_t slider = kvis::kvSlider(353, 120, 353, 364, 50, 0, 0);
    const driver::Rect knob = driver::Slider(353, 120, 353, 364, 50).knob();
    const int x = (knob.x1 + knob.x2) / 2, y = (knob.y1 + knob.y2) / 2;
    push(InputEvent::Kind::MouseMove, x, y);
    push(InputEvent::Kind::MouseDown, x, y);
    for (int dy : moves) push(InputEvent::Kind::MouseMove, x, y + dy);
    push(InputEvent::Kind::MouseUp, x, y + moves.back());
    Drag drag;
    controls_test::exitCodeOf([&] {
        for (;;) {
            EXPECT_EQ(kvis::kvWaitEvent(), slider);
            if (drag.details.empty() && std::abs(moves.front()) < 100)
                drag.knobFollowedThePointer = knobBottomAt(x, knob.y1 + moves.front());
            drag.details.push_back(kvis::kvResult1);
            position += kvis::kvResult1 == driver::Slider::kPageForward ? answer : -answer;
            kvis::kvSlider(353, 120, 353, 364, static_cast<std::int16_t>(position), 0, slider);
        }
    });
    drag.knobBackOnRelease = knobBottomAt(x, driver::Slider(353, 120, 353, 364, position).knob().y1);
    return drag;
}

TEST(SliderMouse, ADraggedKnobFollowsThePointerAndPagesOnceForEveryStepItCrosses) {
    constexpr int kF = driver::Slider::kPageForward, kB = driver::Slider::kPageBack;
    constexpr int kStep = driver::Slider::kKnobHeight;  // until the program has answered a page
    struct Case {
        const char* what;
        std::vector<int> moves;
        int answer;
        std::vector<int> details;
    };
    // From position 50, ten positions move the knob 20 pixels (a track of 195).
    const Case cases[] = {
        {"two steps and a half, no answer", {kStep, kStep * 2, kStep * 5 / 2}, 0, {kF, kF}},
        {"down two steps and back up", {kStep, kStep * 2, kStep, 0}, 0, {kF, kF, kB, kB}},
        {"up", {-kStep}, 0, {kB}},
        {"within a step", {kStep - 1, 1}, 0, {}},
        {"the program's page sets the step: short of it", {kStep, kStep + 18}, 10, {kF}},
        {"the program's page sets the step: at it", {kStep, kStep + 18, kStep + 20}, 10, {kF, kF}},
        {"past the track's end, in one move", {400}, 0, {kF, kF, kF, kF, kF, kF}},
    };
    for (const auto& c : cases) {
        const Drag drag = dragKnob(c.moves, c.answer);
        EXPECT_EQ(drag.details, c.details) << c.what;
        if (!c.details.empty() && std::abs(c.moves.front()) < 100) {
            EXPECT_TRUE(drag.knobFollowedThePointer) << c.what;
        }
        EXPECT_TRUE(drag.knobBackOnRelease) << c.what;
    }
}

}  // namespace
