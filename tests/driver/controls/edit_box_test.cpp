// Edit boxes: typing and editing keys, the columns x lines limit, the
// clipboard, leaving with TAB or a click outside as the event.
#include "driver/controls/edit_box.h"

#include <gtest/gtest.h>

#include <cstring>

#include "driver/controls/controls_fixture.h"

namespace {

using controls_test::bootWithScript;

struct Case {
    const char* script;  // played before the TAB that leaves the box
    const char* text;    // what the buffer holds afterwards
};

TEST(EditBox, EditingKeysShapeTheTextThatReachesTheBuffer) {
    const Case cases[] = {
        {"type hello\n", "hello"},
        {"type abc\nkey LEFT\nkey BACKSPACE\ntype X\n", "aXc"},
        {"type abc\nkey HOME\nkey DELETE\n", "bc"},
        {"type abcdef\nkey HOME\nkey SHIFT+RIGHT\nkey SHIFT+RIGHT\ntype Z\n", "Zcdef"},
        {"type hello\nkey CTRL+A\nkey CTRL+C\nkey END\nkey CTRL+V\n", "hellohello"},
        {"type hello\nkey CTRL+A\nkey CTRL+X\n", ""},
        {"type one two\nkey SHIFT+HOME\nkey CTRL+X\ntype >\nkey CTRL+V\n", ">one two"},
        {"type ab\nkey ENTER\ntype c\n", "abc"},
        // 12 columns: Up and Down move by a line of the grid.
        {"type abcdefghijklmn\nkey UP\ntype -\n", "ab-cdefghijklmn"},
        {"type abcdefghijklmn\nkey HOME\nkey CTRL+HOME\nkey DOWN\ntype +\n", "abcdefghijkl+mn"},
        {"type x\nkey LEFT\nkey LEFT\nkey BACKSPACE\n", "x"},
    };
    for (const auto& c : cases) {
        bootWithScript(std::string(c.script) + "key TAB\n");
        char buffer[12 * 3 + 1] = "";
        const std::int16_t box = kvis::kvEditBox(100, 100, 12, 3, 1, buffer);
        EXPECT_EQ(kvis::kvWaitEvent(), box) << c.script;
        EXPECT_STREQ(buffer, c.text) << "script:\n" << c.script;
        EXPECT_EQ(kvis::kvResult1, static_cast<std::int16_t>(std::strlen(c.text))) << c.script;
    }
}

TEST(EditBox, NeverHoldsMoreThanColumnsTimesLines) {
    // 5 x 2 = 10 characters, by typing and by pasting.
    const Case cases[] = {
        {"type 0123456789abcdef\n", "0123456789"},
        {"type 01234\nkey CTRL+A\nkey CTRL+C\nkey END\nkey CTRL+V\nkey CTRL+V\n", "0123401234"},
        {"type 0123456789\nkey HOME\ntype X\n", "0123456789"},
    };
    for (const auto& c : cases) {
        bootWithScript(std::string(c.script) + "key TAB\n");
        char buffer[64];
        std::memset(buffer, '#', sizeof buffer);
        buffer[0] = 0;
        kvis::kvEditBox(100, 100, 5, 2, 1, buffer);
        kvis::kvWaitEvent();
        EXPECT_STREQ(buffer, c.text) << "script:\n" << c.script;
        EXPECT_EQ(buffer[11], '#') << "nothing is written past the NUL";
    }
}

TEST(EditBox, StartsWithTheBufferAndAClickOutsideLeavesIt) {
    bootWithScript("type !\nclick 5 5\n");
    char buffer[41] = "start";
    const std::int16_t box = kvis::kvEditBox(120, 140, 40, 1, 1, buffer);
    EXPECT_EQ(kvis::kvWaitEvent(), box);
    EXPECT_STREQ(buffer, "start!");
}

TEST(EditBox, AClickIntoTheBoxIsNoEventAndTypingFollowsIt) {
    // The first box takes the focus; the second does not, until clicked.
    bootWithScript("click 130 250\ntype typed\nkey TAB\n");
    char first[41] = "", second[41] = "";
    const std::int16_t one = kvis::kvEditBox(120, 140, 40, 2, 1, first);
    const std::int16_t two = kvis::kvEditBox(120, 240, 40, 2, 1, second);
    EXPECT_EQ(kvis::kvWaitEvent(), one) << "the click left the first box";
    EXPECT_EQ(kvis::kvWaitEvent(), two) << "the click into the second was no event; TAB left it";
    EXPECT_STREQ(first, "");
    EXPECT_STREQ(second, "typed");
}

// A click puts the caret; Shift with a second click selects up to it.
TEST(EditBox, ShiftClickExtendsTheSelection) {
    bootWithScript("type abcdef\n");
    char buffer[12 * 3 + 1] = "";
    const std::int16_t box = kvis::kvEditBox(100, 100, 12, 3, 1, buffer);
    const int gridX = 100 + driver::EditBox::kInset, lineY = 100 + driver::EditBox::kInset + 4;
    auto& input = kvis::kvMachine().input();
    auto click = [&](int column, std::uint8_t modifiers) {
        machine::InputEvent e;
        e.x = gridX + column * 8;
        e.y = lineY;
        e.button = machine::kButtonLeft;
        e.key.modifiers = modifiers;
        e.kind = machine::InputEvent::Kind::MouseDown;
        input.push(e);
        e.kind = machine::InputEvent::Kind::MouseUp;
        input.push(e);
    };
    click(1, 0);
    click(4, machine::kModShift);
    input.pushKey({machine::kScanCharacter, 24, machine::kModCtrl});  // Ctrl+X
    input.pushKey({machine::kScanTab, 9, 0});
    EXPECT_EQ(kvis::kvWaitEvent(), box);
    EXPECT_STREQ(buffer, "aef");
}

TEST(EditBox, TheTextIsNotWrittenBeforeTheUserLeavesTheBox) {
    bootWithScript("type abc\npress 400 400\n");
    const std::int16_t button = kvis::kvButton(400, 400, 0, 0, 0, "Go");
    char buffer[41] = "";
    const std::int16_t box = kvis::kvEditBox(120, 140, 40, 2, 1, buffer);
    // The press is a click outside: first the box's event, then the button's.
    EXPECT_EQ(kvis::kvWaitEvent(), box);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(kvis::kvWaitEvent(), button);
}

TEST(EditBox, ATallGridShowsTheLinesThatFitInItsWindowAndScrolls) {
    // textdemo's box: 40 x 25 at (120, 140) in the window (100, 50)-(550, 450).
    std::string many(1000, 'x');
    bootWithScript("type " + many + "\nkey TAB\n");
    kvis::kvWindow(100, 50, 550, 450, "Select font");
    char buffer[1001] = "";
    kvis::kvEditBox(120, 140, 40, 25, 1, buffer);
    // Nothing of the box goes below the window's inside.
    for (int x = 100; x <= 550; ++x) EXPECT_NE(controls_test::colourAt(x, 452), 15) << x;
    kvis::kvWaitEvent();
    EXPECT_EQ(std::strlen(buffer), 1000u);
}

}  // namespace

namespace {

// A host that counts the box's paints.
struct CountingHost : driver::ControlHost {
    driver::Canvas canvasOnScreen{kvis::kvMachine().video()};
    std::string board;
    int paints = 0;
    driver::Canvas& canvas() override { return canvasOnScreen; }
    void post(driver::ControlEvent) override {}
    void repaint(driver::Control& c) override {
        ++paints;
        c.paint(canvasOnScreen, true);
    }
    std::string& clipboard() override { return board; }
    bool hasFocus(const driver::Control&) const override { return true; }
    std::uint8_t pressModifiers() const override { return 0; }
};

// A key that changes nothing is not drawn again: a long typed line costs its
// length, not a paint of the whole box for each character past a full box.
TEST(EditBox, KeysThatChangeNothingAreNotDrawnAgain) {
    bootWithScript("");
    CountingHost host;
    char buffer[4 * 1 + 1] = "";
    driver::EditBox box(100, 100, 4, 1, 1, "", buffer);
    const machine::Key x{machine::kScanCharacter, 'x', 0};
    const machine::Key left{machine::kScanLeft, 0, 0};
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(box.key(host, x));
    EXPECT_EQ(host.paints, 4) << "each character that went in";
    for (int i = 0; i < 100; ++i) box.key(host, x);
    EXPECT_EQ(host.paints, 4) << "characters past the full box";
    box.key(host, left);
    EXPECT_EQ(host.paints, 5) << "the caret moved";
    for (int i = 0; i < 10; ++i) box.key(host, left);
    EXPECT_EQ(host.paints, 8) << "until the caret stands at the start";
}

}  // namespace
