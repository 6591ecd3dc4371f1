// Controls asked for with hostile sizes and places: what the driver refuses
// (handle 0), and the bounds it keeps for what it makes, so that no request
// writes past the caller's edit buffer, reports a row it cannot, or makes
// the driver hold memory without end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "driver/controls/control_set.h"
#include "driver/controls/controls_fixture.h"
#include "driver/controls/list_box.h"

namespace {

using controls_test::bootWithScript;
using controls_test::exitCodeOf;

constexpr std::size_t kGuardBytes = 16;
constexpr char kGuard = '\x5A';

struct EditGridCase {
    std::int16_t columns;
    std::int16_t lines;
    bool made;
    const char* bufferAfter;  // after typing "abc" and TAB
};

// The buffer holds columns x lines characters and the NUL (none below 0),
// followed by guard bytes that must stay untouched.
TEST(ControlLimits, AnEditBoxKeepsToTheBufferItsGridClaims) {
    const EditGridCase cases[] = {
        {0, 1, false, ""},  {1, 0, false, ""},  {0, 0, false, ""},
        {-1, 5, false, ""}, {5, -1, false, ""}, {-32768, -32768, false, ""},
        {1, 1, true, "a"},  {2, 1, true, "ab"}, {1, 3, true, "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("columns " + std::to_string(c.columns) + ", lines " + std::to_string(c.lines));
        bootWithScript("key a\nkey b\nkey c\nkey TAB\n");
        const std::size_t room =
            static_cast<std::size_t>(std::max<int>(0, c.columns) * std::max<int>(0, c.lines)) + 1;
        std::vector<char> buffer(room + kGuardBytes, kGuard);
        buffer[0] = 0;
        const std::int16_t box = kvis::kvEditBox(100, 100, c.columns, c.lines, 1, buffer.data());
        EXPECT_EQ(box != 0, c.made) << "handle " << box;
        // With a box the TAB is its event; without one the script runs out.
        const int exitCode = exitCodeOf([] { kvis::kvWaitEvent(); });
        EXPECT_EQ(exitCode, c.made ? -1 : 2);
        EXPECT_STREQ(buffer.data(), c.bufferAfter);
        for (std::size_t i = room; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], kGuard) << "byte " << i;
    }
}

struct PlaceCase {
    const char* kind;
    std::int16_t x, y;
    bool made;
};

// A control is made when any pixel of it is on the 640 x 480 screen.
TEST(ControlLimits, AControlEntirelyOffTheScreenIsNotMade) {
    const PlaceCase cases[] = {
        {"window", 640, 0, false},       {"window", 0, 480, false},    {"window", -32768, -32768, false},
        {"window", 32767, 32767, false}, {"window", 639, 479, true},   {"window", -100, -40, true},
        {"button", 640, 10, false},      {"button", -2000, 10, false}, {"button", 638, 478, true},
        {"list", 10, 480, false},        {"list", -32768, 10, false},  {"list", 10, -30, true},
        {"slider", 700, 10, false},      {"slider", 630, 470, true},   {"edit", 10, 32767, false},
        {"edit", -32768, 100, false},    {"edit", 600, 470, true},
    };
    char buffer[4 * 2 + 1] = "";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " at " + std::to_string(c.x) + ", " + std::to_string(c.y));
        bootWithScript("");
        const std::string kind = c.kind;
        std::int16_t handle = 0;
        // The far corner stays in the word's range: (32767, 32767) names a window
        // there, not one that wraps round to cover the screen.
        const auto beyond = [](int v, int by) { return static_cast<std::int16_t>(std::min(32767, v + by)); };
        if (kind == "window") handle = kvis::kvWindow(c.x, c.y, beyond(c.x, 100), beyond(c.y, 40), "W");
        if (kind == "button") handle = kvis::kvButton(c.x, c.y, 0, 0, 0, "OK");
        if (kind == "list") handle = kvis::kvListBox(c.x, c.y, 0, 2, 2, 5, 0, 0, 0, "a,b,c,");
        if (kind == "slider") handle = kvis::kvSlider(c.x, c.y, c.x, beyond(c.y, 80), 0, 0, 0);
        if (kind == "edit") handle = kvis::kvEditBox(c.x, c.y, 4, 2, 1, buffer);
        EXPECT_EQ(handle != 0, c.made) << "handle " << handle;
        EXPECT_EQ(kvis::kvMachine().video().width(), 640);
    }
}

// Screen-sized windows without end: the pixels kept under them stay within
// the driver's budget, and removing one makes room for another.
TEST(ControlLimits, ScreenSizedControlsWithoutEndAreRefusedOnceTheirPixelsAreKept) {
    bootWithScript("");
    kvis::kvSetMode(4, 0);  // 1024 x 768
    ASSERT_EQ(kvis::kvStatus, 0);
    std::vector<std::int16_t> made;
    int refused = 0;
    for (std::size_t i = 0; i < driver::ControlSet::kMaxControls; ++i) {
        const std::int16_t h = kvis::kvWindow(0, 0, 1023, 767, "Full");
        if (h)
            made.push_back(h);
        else
            ++refused;
    }
    const std::size_t screen = 1024u * 768u;
    EXPECT_FALSE(made.empty());
    EXPECT_GT(refused, 0);
    EXPECT_LE(made.size() * screen, driver::ControlSet::kMaxSavedPixels);
    EXPECT_GT((made.size() + 1) * screen, driver::ControlSet::kMaxSavedPixels);
    // What is left of the budget still takes a small control.
    EXPECT_NE(kvis::kvButton(10, 10, 0, 0, 0, "Small"), 0);
    kvis::kvRemoveControl(made.back());
    EXPECT_NE(kvis::kvWindow(0, 0, 1023, 767, "Again"), 0);
    EXPECT_EQ(kvis::kvWindow(0, 0, 1023, 767, "One too many"), 0);
    kvis::kvSetMode(0, 0);
    EXPECT_NE(kvis::kvButton(10, 10, 0, 0, 0, "After the switch"), 0);
}

// A chosen row's number is a signed 16-bit word: a list text with more rows
// keeps the first 32767, and choosing the last answers 32767.
TEST(ControlLimits, AListOfMoreRowsThanAWordCountsKeepsThoseItCanReport) {
    std::string rows;
    for (int i = 0; i < 40000; ++i) rows += "r,";
    bootWithScript("key END\nkey ENTER\n");
    const std::int16_t box = kvis::kvListBox(10, 10, 0, 10, 10, 8, 0, 0, 1, rows.c_str());
    EXPECT_NE(box, 0);
    EXPECT_EQ(kvis::kvResult1, driver::ListBox::kMaxRows);
}

}  // namespace
