// Removing a control gives back what was under it, also under overlaps.
#include <gtest/gtest.h>

#include "driver/controls/controls_fixture.h"

namespace {

using controls_test::bootWithScript;
using controls_test::framebuffer;

TEST(Remove, GivesBackTheWindowAndTextUnderAListBox) {
    bootWithScript("");
    kvis::kvWindow(100, 50, 400, 455, "Select file");
    kvis::kvText(124, 90, 12, 11, 0, 16, 0, 1, 1, "C:");
    const auto before = framebuffer();
    const std::int16_t box =
        kvis::kvListBox(220, 120, 0, 14, 14, 15, 0, 0, 0, "A,B,C,D,E,F,G,H,I,J,K,L,M,N,O,");
    EXPECT_NE(framebuffer(), before);
    kvis::kvRemoveControl(box);
    EXPECT_EQ(framebuffer(), before);
}

TEST(Remove, UnderOverlapsTheScreenIsAsIfTheControlHadNeverBeen) {
    // Window, list box, then a button and a slider over the list box; the
    // list box goes. The screen must equal the one made without it.
    auto build = [](bool withList) {
        bootWithScript("");
        kvis::kvWindow(50, 50, 500, 400, "Overlaps");
        std::int16_t list = 0;
        if (withList)
            list = kvis::kvListBox(100, 100, 0, 6, 6, 12, 0, 0, 0, "one,two,three,four,five,six,seven,");
        kvis::kvButton(150, 150, 0, 0, 0, "On top");
        kvis::kvSlider(190, 90, 190, 250, 30, 0, 0);
        if (withList) kvis::kvRemoveControl(list);
        return framebuffer();
    };
    const auto without = build(false);
    const auto removed = build(true);
    EXPECT_EQ(removed, without);
}

TEST(Remove, AHandleThatNamesNoControlIsIgnored) {
    bootWithScript("");
    const std::int16_t button = kvis::kvButton(10, 10, 0, 0, 0, "B");
    const auto before = framebuffer();
    for (std::int16_t h : {std::int16_t{0}, std::int16_t{-1}, static_cast<std::int16_t>(button + 7)}) {
        kvis::kvRemoveControl(h);
        EXPECT_EQ(framebuffer(), before) << h;
    }
    kvis::kvRemoveControl(button);
    kvis::kvRemoveControl(button);  // twice: the second names nothing
    EXPECT_EQ(controls_test::colourAt(12, 12), 3);
}

TEST(Remove, TheFileListBoxRemovedAndMadeAgainLeavesNoTrace) {
    // filepick's paging: the same box made again and again over the window.
    bootWithScript("");
    kvis::kvWindow(100, 50, 400, 455, "Select file");
    std::int16_t box = kvis::kvListBox(220, 120, 0, 14, 14, 15, 0, 0, 0, "A,B,");
    const auto first = framebuffer();
    for (int i = 0; i < 5; ++i) {
        kvis::kvRemoveControl(box);
        box = kvis::kvListBox(220, 120, 0, 14, 14, 15, 0, 0, 0, i % 2 ? "X,Y,Z," : "A,B,");
    }
    EXPECT_EQ(framebuffer(), first);
}

}  // namespace
