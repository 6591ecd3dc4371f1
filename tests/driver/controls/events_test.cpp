// Buttons, sliders, windows and the wait for an event; handles; focus keys.
#include <gtest/gtest.h>

#include <set>

#include "driver/controls/control_set.h"
#include "driver/controls/controls_fixture.h"

namespace {

using controls_test::bootWithScript;
using controls_test::exitCodeOf;

// The script presses the button at x 220 first although it is made second, so the handles must
// come back in the order of the presses, not in the order the buttons were made.
TEST(Events, APressedButtonAnswersItsHandleWithDetailZero) {
    bootWithScript("press 220 425\npress 120 425\n");
    const std::int16_t ok = kvis::kvButton(120, 425, 0, 0, 0, "   OK   ");
    const std::int16_t cancel = kvis::kvButton(220, 425, 0, 0, 0, " Cancel ");
    EXPECT_EQ(kvis::kvWaitEvent(), cancel);
    EXPECT_EQ(kvis::kvResult1, 0);
    EXPECT_EQ(kvis::kvResult2, 0);
    EXPECT_EQ(kvis::kvWaitEvent(), ok);
}

TEST(Events, AReleaseAwayFromTheButtonIsNoPress) {
    // Down on the button, up beside it; then a real press.
    bootWithScript("click 500 10\n");
    const std::int16_t button = kvis::kvButton(120, 425, 0, 0, 0, "OK");
    machine::InputEvent e;
    e.kind = machine::InputEvent::Kind::MouseDown;
    e.button = machine::kButtonLeft;
    e.x = 125;
    e.y = 430;
    kvis::kvMachine().input().push(e);
    // The same event is sent again with only its kind and x changed, so the release lands at (300,
    // 430), level with the press but clear of the button.
    e.kind = machine::InputEvent::Kind::MouseUp;
    e.x = 300;
    kvis::kvMachine().input().push(e);
    // Running out of script throws ProgramExit, which exitCodeOf turns into 2; had the wait
    // returned an event, the answer would be -1.
    EXPECT_EQ(exitCodeOf([] { kvis::kvWaitEvent(); }), 2) << "no event: the script runs out";
    (void)button;
}

// No button has the focus at first: one TAB reaches the first made, SHIFT+TAB goes straight to the
// last, and a third TAB wraps round to the first.
TEST(Events, TabMovesTheFocusAndSpaceOrEnterPressesTheButton) {
    struct Case {
        const char* script;
        int button;  // 1 or 2
    };
    const Case cases[] = {
        {"key TAB\nkey SPACE\n", 1},
        {"key TAB\nkey TAB\nkey ENTER\n", 2},
        {"key TAB\nkey TAB\nkey TAB\nkey SPACE\n", 1},  // round again
        {"key SHIFT+TAB\nkey SPACE\n", 2},
    };
    for (const auto& c : cases) {
        bootWithScript(c.script);
        const std::int16_t one = kvis::kvButton(10, 10, 0, 0, 0, "One");
        const std::int16_t two = kvis::kvButton(100, 10, 0, 0, 0, "Two");
        EXPECT_EQ(kvis::kvWaitEvent(), c.button == 1 ? one : two) << c.script;
    }
}

// The knob stays at 50 because the program never answers a page by moving it. The clicks at y 300
// and y 130 therefore fall below and above it, which gives the final 4 and 3.
TEST(Events, SliderPagesBackWithThreeAndForwardWithFour) {
    bootWithScript("slide 353 120 back\nslide 353 120 forward\nclick 360 300\nclick 360 130\n");
    const std::int16_t slider = kvis::kvSlider(353, 120, 353, 364, 50, 0, 0);
    for (int expected : {3, 4, 4, 3}) {
        EXPECT_EQ(kvis::kvWaitEvent(), slider);
        EXPECT_EQ(kvis::kvResult1, expected);
    }
}

// Even with the knob at an end, or given a position outside 0 to 100 such as 250 or -20, both
// directions must still be reported, as the program alone decides what a page does.
TEST(Events, TheUserCanPageBothWaysWhereverTheKnobStands) {
    for (int position : {0, 1, 100, 250, -20}) {
        bootWithScript("slide 148 120 back\nslide 148 120 forward\n");
        const std::int16_t slider =
            kvis::kvSlider(148, 120, 148, 364, static_cast<std::int16_t>(position), 0, 0);
        EXPECT_EQ(kvis::kvWaitEvent(), slider);
        EXPECT_EQ(kvis::kvResult1, 3) << position;
        EXPECT_EQ(kvis::kvWaitEvent(), slider);
        EXPECT_EQ(kvis::kvResult1, 4) << position;
    }
}

TEST(Slider, MovingTheKnobKeepsTheHandleAndOutsideValuesStandAtTheEnds) {
    bootWithScript("");
    const std::int16_t slider = kvis::kvSlider(353, 120, 353, 364, 1, 0, 0);
    // A nonzero last argument names an existing slider to move; 0 makes a new one.
    EXPECT_EQ(kvis::kvSlider(353, 120, 353, 364, 100, 0, slider), slider);
    const auto atHundred = controls_test::framebuffer();
    EXPECT_EQ(kvis::kvSlider(353, 120, 353, 364, 350, 0, slider), slider);
    EXPECT_EQ(controls_test::framebuffer(), atHundred);
    kvis::kvSlider(353, 120, 353, 364, 0, 0, slider);
    const auto atZero = controls_test::framebuffer();
    // Without this check the two comparisons would also pass if the knob were never redrawn.
    EXPECT_NE(atZero, atHundred);
    kvis::kvSlider(353, 120, 353, 364, -5, 0, slider);
    EXPECT_EQ(controls_test::framebuffer(), atZero);
}

// The third script gives the button the focus first, and ESC must still reach the window.
TEST(Events, TheCloseBoxAndEscAnswerTheWindowsHandle) {
    for (const char* script : {"close 100 50\n", "key ESC\n", "key TAB\nkey ESC\n"}) {
        bootWithScript(script);
        const std::int16_t window = kvis::kvWindow(100, 50, 400, 455, "Select file");
        kvis::kvButton(120, 425, 0, 0, 0, "   OK   ");
        EXPECT_EQ(kvis::kvWaitEvent(), window) << script;
        EXPECT_EQ(kvis::kvResult1, 0);
    }
}

TEST(Handles, AreDistinctAmongLiveControlsAndNeverZero) {
    bootWithScript("");
    std::set<std::int16_t> live;
    std::vector<std::int16_t> made;
    for (int i = 0; i < 40; ++i) {
        std::int16_t h = 0;
        switch (i % 4) {
            case 0:
                h = kvis::kvButton(10, 10, 0, 0, 0, "B");
                break;
            case 1:
                h = kvis::kvListBox(10, 50, 0, 2, 2, 4, 0, 0, 0, "a,b,c,");
                break;
            case 2:
                h = kvis::kvSlider(200, 10, 200, 100, 5, 0, 0);
                break;
            default:
                h = kvis::kvWindow(300, 10, 500, 200, "W");
                break;
        }
        EXPECT_NE(h, 0);
        EXPECT_TRUE(live.insert(h).second) << "handle " << h << " given twice";
        made.push_back(h);
        // At i = 2 this removes made[1], at i = 5 made[4], and so on, so no control is removed
        // twice. Erasing the handle from the set as well lets the driver give it out again without
        // failing the check above.
        if (i % 3 == 2) {  // remove some, so handles could come round again
            kvis::kvRemoveControl(made[static_cast<std::size_t>(i - 1)]);
            live.erase(made[static_cast<std::size_t>(i - 1)]);
        }
    }
}

TEST(Controls, AModeSwitchEndsThemAll) {
    bootWithScript("press 120 425\n");
    kvis::kvButton(120, 425, 0, 0, 0, "OK");
    kvis::kvSetMode(2, 0);
    // A press that still found the button would make the wait return, and the code would be -1.
    EXPECT_EQ(exitCodeOf([] { kvis::kvWaitEvent(); }), 2) << "the button is gone";
}

TEST(Controls, InTextModeNothingIsMadeAndTheHandleIsZero) {
    bootWithScript("");
    kvis::kvSetMode(-1, 0);
    EXPECT_EQ(kvis::kvButton(10, 10, 0, 0, 0, "B"), 0);
    // With 1 as the ninth argument the call itself waits for a choice. In text mode it must return
    // at once, since the empty script has no action to end such a wait.
    EXPECT_EQ(kvis::kvListBox(10, 10, 0, 3, 3, 5, 0, 0, 1, "a,b,"), 0);
    EXPECT_EQ(kvis::kvResult1, 0);
}

}  // namespace

namespace {

// Small buttons keep few pixels, so the number of controls runs out here, not the pixel budget
// that screen-sized windows use up.
TEST(Handles, AProgramThatNeverRemovesItsControlsGetsZeroAtTheLimit) {
    controls_test::bootWithScript("");
    std::int16_t last = 0;
    for (std::size_t i = 0; i < driver::ControlSet::kMaxControls; ++i)
        last = kvis::kvButton(10, 10, 0, 0, 0, "B");
    // The last control within the limit must still be made; only the one after it is refused.
    EXPECT_NE(last, 0);
    EXPECT_EQ(kvis::kvButton(10, 10, 0, 0, 0, "B"), 0);
    kvis::kvRemoveControl(last);
    EXPECT_NE(kvis::kvButton(10, 10, 0, 0, 0, "B"), 0) << "room again after a removal";
}

}  // namespace
