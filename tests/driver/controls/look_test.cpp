// The controls' push surfaces: a black outline, then two white lines at the
// top left and two dark grey at the bottom right, then the light grey face,
// on a button and on the slider's arrows and knob alike.
#include <gtest/gtest.h>

#include "driver/controls/controls_fixture.h"
#include "driver/controls/slider.h"

namespace {

using controls_test::bootWithScript;
using controls_test::colourAt;

struct Surface {
    const char* what;
    int x1, y1, x2, y2;
};

// The colour of each ring of a surface, from the outside in: at the top and
// left, then at the bottom and right.
constexpr int kTopLeftRings[] = {0, 15, 15, 7};
constexpr int kBottomRightRings[] = {0, 8, 8, 7};

void expectOutlinedRaised(const Surface& s) {
    const int midX = (s.x1 + s.x2) / 2, midY = (s.y1 + s.y2) / 2;
    for (int ring = 0; ring < 4; ++ring) {
        EXPECT_EQ(colourAt(midX, s.y1 + ring), kTopLeftRings[ring]) << s.what << ": top, ring " << ring;
        EXPECT_EQ(colourAt(s.x1 + ring, midY), kTopLeftRings[ring]) << s.what << ": left, ring " << ring;
        EXPECT_EQ(colourAt(midX, s.y2 - ring), kBottomRightRings[ring])
            << s.what << ": bottom, ring " << ring;
        EXPECT_EQ(colourAt(s.x2 - ring, midY), kBottomRightRings[ring]) << s.what << ": right, ring " << ring;
    }
}

TEST(Look, ButtonsAndTheSlidersArrowsAndKnobAreOutlinedTwoPixelBevels) {
    bootWithScript("");
    kvis::kvButton(100, 100, 0, 0, 0, "        ");  // blanks: nothing over the face
    kvis::kvSlider(300, 100, 300, 300, 0, 0, 0);
    const int w = driver::Slider::kWidth, arrow = driver::Slider::kArrowHeight;
    const int knob = driver::Slider::kKnobHeight;
    const Surface surfaces[] = {
        {"button", 100, 100, 100 + 8 * 8 + 12 - 1, 125},
        {"slider's knob at the top", 301, 100 + arrow + 1, 300 + w - 2, 100 + arrow + knob},
    };
    for (const Surface& s : surfaces) expectOutlinedRaised(s);
    // The arrows: their rings at the side away from the triangle.
    for (const Surface& s : {Surface{"back arrow", 300, 100, 300 + w - 1, 100 + arrow - 1},
                             Surface{"forward arrow", 300, 300 - arrow + 1, 300 + w - 1, 300}}) {
        for (int ring = 0; ring < 4; ++ring) {
            EXPECT_EQ(colourAt(s.x1 + ring, s.y1 + ring + 1), kTopLeftRings[ring])
                << s.what << ", ring " << ring;
            EXPECT_EQ(colourAt(s.x2 - ring, s.y2 - ring - 1), kBottomRightRings[ring])
                << s.what << ", ring " << ring;
        }
    }
}

}  // namespace
