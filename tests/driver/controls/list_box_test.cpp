// List boxes: rows from the list text, scrolling, choosing by mouse and keys,
// modal and event forms.
#include "driver/controls/list_box.h"

#include <gtest/gtest.h>

#include "driver/controls/controls_fixture.h"

namespace {

using controls_test::bootWithScript;
using driver::ListBox;

std::string numberedRows(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += "Row " + std::to_string(i) + ",";
    return text;
}

TEST(ListText, SplitsAtEveryCommaAndKeepsATrailingRow) {
    struct Case {
        const char* text;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"", {}},
        {"A:,C:,", {"A:", "C:"}},
        {"one", {"one"}},
        {",,", {"", ""}},
        {"   ,x,tail", {"   ", "x", "tail"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(driver::splitListText(c.text), c.rows) << "list text \"" << c.text << "\"";
}

// A modal list box of 20 rows with 8 shown, left by the keys of each script.
TEST(ModalListBox, AnswersTheRowChosenByKeysOrZeroForEsc) {
    struct Case {
        const char* script;
        int row;
    };
    const Case cases[] = {
        {"key DOWN\nkey DOWN\nkey ENTER\n", 2},
        {"key END\nkey ENTER\n", 20},
        {"key END\nkey HOME\nkey ENTER\n", 1},
        {"key PGDN\nkey PGDN\nkey ENTER\n", 17},  // a page on from row 1, twice
        {"key DOWN\nkey PGDN\nkey UP\nkey ENTER\n", 8},
        {"key ESC\n", 0},
        {"key ENTER\n", 1},  // no row highlighted: the top one shown, under the focus mark
        {"type Row 1\nkey ENTER\n", 1},
        {"type Row 15\nkey ENTER\n", 15},
        {"pick 100 50 13\n", 13},
        {"pick 100 50 20\n", 20},
    };
    const std::string rows = numberedRows(20);
    for (const auto& c : cases) {
        bootWithScript(c.script);
        kvis::kvListBox(100, 50, 0, 8, 8, 10, 0, 0, 1, rows.c_str());
        EXPECT_EQ(kvis::kvResult1, c.row) << "script:\n" << c.script;
    }
}

TEST(ModalListBox, TypeAheadSkipsBlanksAndBracketsAndRepeatsALetter) {
    const char* list = " VGA  640,SVGA  640,SVGA  800,[GAMES],[DOCS],DATA.TXT,";
    struct Case {
        const char* script;
        int row;
    };
    const Case cases[] = {
        {"type v\nkey ENTER\n", 1},  {"type s\nkey ENTER\n", 2},  {"type ss\nkey ENTER\n", 3},
        {"type g\nkey ENTER\n", 4},  {"type da\nkey ENTER\n", 6}, {"type do\nkey ENTER\n", 5},
        {"type dx\nkey ENTER\n", 5}, {"type z\nkey ENTER\n", 1},  // no row starts with z: nothing is
                                                                  // highlighted  // no row starts with "dx"
                                                                  // nor with "x": the d row stays
    };
    for (const auto& c : cases) {
        bootWithScript(std::string(c.script) + "key ESC\n");
        kvis::kvListBox(100, 50, 0, 4, 4, 10, 0, 0, 1, list);
        EXPECT_EQ(kvis::kvResult1, c.row) << "script:\n" << c.script;
    }
}

TEST(ListBox, WithoutTheWaitFlagAChoiceIsAnEventWithTheRow) {
    bootWithScript("pick 220 120 15\npick 220 120 3\n");
    const std::string rows = numberedRows(15);
    const std::int16_t box = kvis::kvListBox(220, 120, 0, 14, 14, 15, 0, 0, 0, rows.c_str());
    EXPECT_NE(box, 0);
    EXPECT_EQ(kvis::kvResult1, 0);
    EXPECT_EQ(kvis::kvWaitEvent(), box);
    EXPECT_EQ(kvis::kvResult1, 15);
    EXPECT_EQ(kvis::kvResult2, 0);
    EXPECT_EQ(kvis::kvWaitEvent(), box);
    EXPECT_EQ(kvis::kvResult1, 3);
}

TEST(ListBox, TheHighlightedRowIsBlueAndAfterTheModalReturnTheImageStays) {
    bootWithScript("pick 220 160 4\npick 220 160 4\n");
    kvis::kvListBox(220, 160, 0, 10, 10, 23, 0, 0, 1, numberedRows(10).c_str());
    ASSERT_EQ(kvis::kvResult1, 4);
    // Row 4's background is blue, row 3's white.
    const int rowsY = 160 + ListBox::kTextInsetY;
    EXPECT_EQ(controls_test::colourAt(300, rowsY + 3 * ListBox::kRowHeight + 1), 1);
    EXPECT_EQ(controls_test::colourAt(300, rowsY + 2 * ListBox::kRowHeight + 1), 15);
    // The box is no longer live: a script that picks in it again names no list box.
    EXPECT_EQ(controls_test::exitCodeOf([] { kvis::kvWaitEvent(); }), 2);
}

TEST(ListBox, AnEmptyListTextGivesAnEmptyBoxWithNoRowToPick) {
    bootWithScript("pick 100 100 1\n");
    EXPECT_EQ(controls_test::exitCodeOf([] { kvis::kvListBox(100, 100, 0, 3, 3, 8, 0, 0, 1, ""); }), 2);
}

TEST(ListBox, ARowLongerThanTheBoxIsCutAtItsEdge) {
    bootWithScript("");
    kvis::kvListBox(100, 100, 0, 2, 2, 4, 0, 0, 0, "WWWWWWWWWWWW,");
    // The box is 4 characters wide: nothing of the row reaches past its frame.
    const int right = 100 + ListBox::kTextInsetX + 4 * 8 + ListBox::kPadX + ListBox::kBevel - 1;
    for (int x = right + 1; x < right + 60; ++x)
        for (int y = 100; y < 120; ++y) ASSERT_EQ(controls_test::colourAt(x, y), 3) << x << "," << y;
    // ... while inside it the row's strokes are drawn in black.
    bool ink = false;
    const int textX = 100 + ListBox::kTextInsetX,
              middleY = 100 + ListBox::kTextInsetY + ListBox::kRowHeight / 2;
    for (int x = textX; x < textX + 32; ++x) ink = ink || controls_test::colourAt(x, middleY) == 0;
    EXPECT_TRUE(ink);
}

TEST(ListBox, RowCountsTakeTheLargerOfDhAndDlAndAtLeastOne) {
    struct Case {
        int high, low, shown;
    };
    for (const Case c : {Case{3, 5, 5}, Case{6, 2, 6}, Case{0, 0, 1}}) {
        bootWithScript("");
        kvis::kvListBox(10, 10, 0, static_cast<std::int16_t>(c.high), static_cast<std::int16_t>(c.low), 5, 0,
                        0, 0, numberedRows(20).c_str());
        // The bottom bevel line is dark on the row after the last one shown.
        const int bottom = 10 + ListBox::heightFor(c.shown) - 1;
        EXPECT_EQ(controls_test::colourAt(20, bottom), 15) << c.high << "/" << c.low;  // light bottom edge
        EXPECT_EQ(controls_test::colourAt(20, bottom + 1), 3) << c.high << "/" << c.low;
    }
}

}  // namespace

namespace {

// filepick's file list (14 rows from y 120) and its slider (120 to 364) end
// on the same line.
TEST(ListBox, FourteenRowsEndOnTheLineOfTheSliderBesideThem) {
    bootWithScript("");
    kvis::kvListBox(220, 120, 0, 14, 14, 15, 0, 0, 0, numberedRows(40).c_str());
    kvis::kvSlider(353, 120, 353, 364, 0, 0, 0);
    EXPECT_EQ(ListBox::heightFor(14), 364 - 120 + 1);
    EXPECT_EQ(controls_test::colourAt(230, 364), 15) << "the list's light bottom edge";
    EXPECT_EQ(controls_test::colourAt(230, 365), 3);
    EXPECT_EQ(controls_test::colourAt(360, 364), 0) << "the slider's dark bottom edge";
    EXPECT_EQ(controls_test::colourAt(360, 365), 3);
}

// A list that scrolls draws its own scroll bar only where no slider stands
// beside it to page it.
TEST(ListBox, DrawsItsOwnScrollBarOnlyWithoutASliderBesideIt) {
    struct Case {
        const char* what;
        int sliderX, sliderY1, sliderY2;
        bool sliderFirst;
        bool sliderRemoved;
        bool bar;
    };
    const Case cases[] = {
        {"no slider", -1, 0, 0, false, false, true},
        {"a slider beside it, made after", 353, 120, 364, false, false, false},
        {"a slider beside it, made before", 353, 120, 364, true, false, false},
        {"touching its edge", 352, 120, 364, false, false, false},
        {"removed again", 353, 120, 364, false, true, true},
        {"a slider a little way off", 360, 120, 364, false, false, true},
        {"a slider much shorter", 353, 120, 250, false, false, true},
    };
    const std::string rows = numberedRows(40);
    const driver::ListBox box(220, 120, 14, 15, driver::splitListText(rows));
    const driver::Rect track = box.scrollTrack();
    for (const auto& c : cases) {
        bootWithScript("");
        auto makeSlider = [&] {
            return c.sliderX < 0 ? std::int16_t{0}
                                 : kvis::kvSlider(static_cast<std::int16_t>(c.sliderX),
                                                  static_cast<std::int16_t>(c.sliderY1),
                                                  static_cast<std::int16_t>(c.sliderX),
                                                  static_cast<std::int16_t>(c.sliderY2), 0, 0, 0);
        };
        std::int16_t slider = c.sliderFirst ? makeSlider() : 0;
        kvis::kvListBox(220, 120, 0, 14, 14, 15, 0, 0, 0, rows.c_str());
        if (!c.sliderFirst) slider = makeSlider();
        if (c.sliderRemoved) kvis::kvRemoveControl(slider);
        // The thumb stands at the top of the track, in dark grey; without a
        // bar the rows' white field reaches there.
        const int colour = controls_test::colourAt(track.x1 + 2, track.y1 + 2);
        EXPECT_EQ(colour, c.bar ? 8 : 15) << c.what;
    }
}

}  // namespace
