// The screen's place in windows of any size, the pointer's way between
// window pixels and screen pixels, under letterbox and full screen, and the
// window's own size and place as modes change.
#include "machine/host/display/viewport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using machine::desktopScale;
using machine::fitScreen;
using machine::PixelPoint;
using machine::PixelRect;
using machine::PixelSize;
using machine::screenToWindow;
using machine::Viewport;
using machine::windowToScreen;

// One fitScreen call and the whole viewport it must return.
struct FitCase {
    const char* name;
    // A maxTexture of 0 sets no bound on the enlargement.
    int width, height, windowWidth, windowHeight, maxTexture;
    // The screen's rectangle in window pixels; x and y are half of what the fit leaves over, as in
    // (1920 - 1440) / 2 = 240.
    int x, y, fitWidth, fitHeight;
    // True when the scale is a whole number, so that each screen pixel covers an equal block.
    bool exact;
    // The scale rounded up to a whole number when it is not exact: 1440 / 1024 is about 1.41,
    // giving 2. It stays 1 for an exact fit or a shrunken screen, and where the enlarged screen
    // would pass maxTexture: 800 * 2 = 1600 is over 1000 but within 2048.
    int prescale;
};

TEST(Viewport, TheScreenFillsTheWindowKeepingItsAspect) {
    // The tighter side sets the scale. For 1024 x 768 in 1920 x 1080 the height allows 1080 / 768
    // = 1.40625 and the width 1.875, so the screen becomes 1440 x 1080.
    const std::vector<FitCase> cases = {
        {"whole-number fit", 640, 480, 1280, 960, 0, 0, 0, 1280, 960, true, 1},
        {"letterbox above and below", 640, 480, 1280, 1000, 0, 0, 20, 1280, 960, true, 1},
        {"pillarbox at full screen", 1024, 768, 1920, 1080, 0, 240, 0, 1440, 1080, false, 2},
        {"a bigger mode in the same window", 1024, 768, 1280, 960, 0, 0, 0, 1280, 960, false, 2},
        {"a window smaller than the screen", 1024, 768, 640, 480, 0, 0, 0, 640, 480, false, 1},
        {"text screen in a VGA window", 640, 400, 640, 480, 0, 0, 40, 640, 400, true, 1},
        {"enlargement bounded by the texture", 800, 600, 1024, 768, 1000, 0, 0, 1024, 768, false, 1},
        {"enlargement within the texture", 800, 600, 1024, 768, 2048, 0, 0, 1024, 768, false, 2},
        {"a very wide window", 640, 480, 3000, 480, 0, 1180, 0, 640, 480, true, 1},
    };
    for (const FitCase& c : cases) {
        const Viewport v = fitScreen(c.width, c.height, c.windowWidth, c.windowHeight, c.maxTexture);
        EXPECT_EQ(v.screen.x, c.x) << c.name;
        EXPECT_EQ(v.screen.y, c.y) << c.name;
        EXPECT_EQ(v.screen.width, c.fitWidth) << c.name;
        EXPECT_EQ(v.screen.height, c.fitHeight) << c.name;
        EXPECT_EQ(v.exact, c.exact) << c.name;
        EXPECT_EQ(v.prescale, c.prescale) << c.name;
    }
}

TEST(Viewport, EveryScreenPixelIsReachedAndCoversAnEvenRun) {
    struct Window {
        int width, height, windowWidth, windowHeight;
    };
    // The first window is an exact 2x fit. The others have fractional scales, down to 643 / 640,
    // where just three columns get a second window pixel.
    for (const Window& w : std::vector<Window>{
             {640, 480, 1280, 960}, {1024, 768, 1920, 1080}, {800, 600, 1280, 960}, {640, 480, 643, 500}}) {
        const Viewport v = fitScreen(w.width, w.height, w.windowWidth, w.windowHeight);
        // Across: the window pixels of each screen column form one run, and
        // runs differ in length by at most one window pixel.
        std::vector<int> run(static_cast<std::size_t>(w.width), 0);
        for (int x = 0; x < w.windowWidth; ++x) {
            // The middle row lies inside the screen in each of these windows, so only x varies.
            const PixelPoint p = windowToScreen(v, w.width, w.height, x, w.windowHeight / 2);
            ASSERT_GE(p.x, 0);
            ASSERT_LT(p.x, w.width);
            // Pixels in the side bars read as the nearest edge column. Counted, the 240 on each
            // side in the 1920 x 1080 window would swell the first and last runs.
            if (x >= v.screen.x && x < v.screen.x + v.screen.width) ++run[static_cast<std::size_t>(p.x)];
        }
        int shortest = run[0], longest = run[0];
        for (int n : run) {
            shortest = std::min(shortest, n);
            longest = std::max(longest, n);
        }
        // A run of 0 would be a screen column the pointer can never reach.
        EXPECT_GE(shortest, 1) << w.windowWidth;
        EXPECT_LE(longest - shortest, 1) << w.windowWidth;
        if (v.exact) {
            EXPECT_EQ(longest, shortest);
        }
        // The host pointer put on a screen pixel reads back as that pixel.
        for (int sx : {0, 1, w.width / 3, w.width - 1})
            for (int sy : {0, w.height / 2, w.height - 1}) {
                // The two mappings round separately, so the round trip is tried at the first and
                // last pixels, where an error of one would show as a neighbour or be hidden by the
                // clamp.
                const PixelPoint at = screenToWindow(v, w.width, w.height, sx, sy);
                const PixelPoint back = windowToScreen(v, w.width, w.height, at.x, at.y);
                EXPECT_EQ(back.x, sx) << w.windowWidth << " x " << w.windowHeight;
                EXPECT_EQ(back.y, sy) << w.windowWidth << " x " << w.windowHeight;
            }
    }
}

TEST(Viewport, ThePointerInTheLetterboxStopsAtTheScreensEdge) {
    // The screen takes window columns 240 to 1679 and the full height, so 239 and 1680 are the bar
    // pixels that touch it.
    const Viewport v = fitScreen(1024, 768, 1920, 1080);
    const PixelPoint topLeft = windowToScreen(v, 1024, 768, 0, 0);
    const PixelPoint bottomRight = windowToScreen(v, 1024, 768, 1919, 1079);
    const PixelPoint justLeft = windowToScreen(v, 1024, 768, 239, 500);
    const PixelPoint firstInside = windowToScreen(v, 1024, 768, 240, 500);
    const PixelPoint justRight = windowToScreen(v, 1024, 768, 1680, 500);
    EXPECT_EQ(topLeft.x, 0);
    EXPECT_EQ(topLeft.y, 0);
    EXPECT_EQ(bottomRight.x, 1023);
    EXPECT_EQ(bottomRight.y, 767);
    EXPECT_EQ(justLeft.x, 0);
    EXPECT_EQ(firstInside.x, 0);
    EXPECT_EQ(justRight.x, 1023);
}

// The limit is inclusive and holds for both sides: 512 x 384 at 2x fills 1024 x 768 exactly and
// fits, while 1024 * 16 = 16384 is one pixel too wide for 16383.
TEST(Viewport, AScaleFitsOnlyWhenItsWholeWindowDoes) {
    EXPECT_TRUE(machine::windowFits(640, 480, 1, 1024, 768));
    EXPECT_TRUE(machine::windowFits(512, 384, 2, 1024, 768));
    EXPECT_FALSE(machine::windowFits(640, 480, 2, 1024, 768));
    EXPECT_FALSE(machine::windowFits(1024, 768, 16, 16383, 16384));
    EXPECT_TRUE(machine::windowFits(1024, 768, 16, 16384, 12288));
}

TEST(Viewport, TheWindowOpensAtTheLargestWholeScaleWithinNineTenthsOfTheDesktop) {
    struct Case {
        int width, height;
        PixelSize desktop;
        int scale;
    };
    // A scale of 0 means that not even 1x fits within nine tenths, which also covers a desktop of
    // size 0 x 0. For 1423 x 1067 the limits are 1280.7 and 960.3, so 2x passes; at 1422 the width
    // limit drops to 1279.8.
    for (const Case& c : std::vector<Case>{
             {640, 480, {1280, 1024}, 1},  // 2x would be 960 of 1024 rows
             {640, 480, {1920, 1080}, 2},
             {640, 480, {3840, 2160}, 4},  // the height decides
             {640, 480, {1423, 1067}, 2},  // 1280 x 960 just within nine tenths
             {640, 480, {1422, 1067}, 1},  // ... and just beyond, across
             {800, 600, {1024, 768}, 1},
             {1024, 768, {1280, 1024}, 1},
             {1024, 768, {1024, 768}, 0},  // not even its own size
             {1024, 768, {0, 0}, 0},
         }) {
        EXPECT_EQ(desktopScale(c.width, c.height, c.desktop), c.scale)
            << c.width << " x " << c.height << " on " << c.desktop.width << " x " << c.desktop.height;
    }
}

TEST(Viewport, ALargerModeGrowsTheWindowUntilTheUserSizesIt) {
    struct Case {
        const char* name;
        int width, height;
        PixelSize window, desktop;
        // The largest scale allowed, with 0 for no limit; it can lower the fitting scale but not
        // raise it.
        int scaleLimit;
        bool userSized;
        PixelSize expected;
    };
    // Each side becomes the larger of the window's present side and the mode's side at the chosen
    // scale. On 3840 x 2160, 800 x 600 fits at 3x, since 1800 rows are within 1944, giving 2400 x
    // 1800. When no scale fits, or the user has sized the window, the size stays as it was.
    const std::vector<Case> cases = {
        {"the chooser at 1x, then 1024 x 768", 1024, 768, {640, 480}, {1280, 1024}, 0, false, {1024, 768}},
        {"the chooser at 1x, then 800 x 600", 800, 600, {640, 480}, {1024, 768}, 0, false, {800, 600}},
        {"a larger mode at 2x", 800, 600, {1280, 960}, {2560, 1440}, 0, false, {1600, 1200}},
        {"back to a smaller mode", 640, 480, {1024, 768}, {1280, 1024}, 0, false, {1024, 768}},
        {"a mode at 1x in a 2x window", 1024, 768, {1280, 960}, {1920, 1080}, 0, false, {1280, 960}},
        {"a wider screen: no side shrinks", 1280, 720, {1024, 768}, {1920, 1080}, 0, false, {1280, 768}},
        {"a mode the desktop cannot hold", 1024, 768, {640, 480}, {1024, 768}, 0, false, {640, 480}},
        {"KVIS_SCALE bounds the growth", 800, 600, {640, 480}, {3840, 2160}, 1, false, {800, 600}},
        {"without it, the fitting scale", 800, 600, {640, 480}, {3840, 2160}, 0, false, {2400, 1800}},
        {"a bound above the fit", 800, 600, {640, 480}, {1280, 1024}, 4, false, {800, 600}},
        {"a window the user sized", 1024, 768, {700, 500}, {1280, 1024}, 0, true, {700, 500}},
    };
    for (const Case& c : cases) {
        const PixelSize size =
            machine::windowForScreen(c.width, c.height, c.window, c.desktop, c.scaleLimit, c.userSized);
        EXPECT_EQ(size.width, c.expected.width) << c.name;
        EXPECT_EQ(size.height, c.expected.height) << c.name;
    }
}

TEST(Viewport, AGrownWindowKeepsItsCentreAndStaysOnTheDesktop) {
    struct Case {
        const char* name;
        PixelRect window;
        PixelSize grown;
        // The usable part of the desktop, whose origin need not be 0, 0 when a panel takes up an
        // edge.
        PixelRect bounds;
        int x, y;
    };
    // The centre is kept first: 320 + 640 / 2 - 1024 / 2 = 128. The window is then pushed back
    // inside the bounds: near the far corner x would be 408 but stops at 1280 - 1024 = 256. A
    // window too large for the bounds starts at their top left corner and runs over the far edges.
    const std::vector<Case> cases = {
        {"room all round", {320, 272, 640, 480}, {1024, 768}, {0, 0, 1280, 1024}, 128, 128},
        {"near the far corner", {600, 500, 640, 480}, {1024, 768}, {0, 0, 1280, 1024}, 256, 256},
        {"under a panel at the top", {10, 40, 640, 480}, {1024, 768}, {4, 30, 1272, 990}, 4, 30},
        {"larger than the desktop", {100, 100, 640, 480}, {1400, 1100}, {0, 20, 1280, 1004}, 0, 20},
    };
    for (const Case& c : cases) {
        const PixelRect placed = machine::placeGrownWindow(c.window, c.grown, c.bounds);
        EXPECT_EQ(placed.x, c.x) << c.name;
        EXPECT_EQ(placed.y, c.y) << c.name;
        // Placing moves the window but never trims it, even when it is larger than the bounds.
        EXPECT_EQ(placed.width, c.grown.width) << c.name;
        EXPECT_EQ(placed.height, c.grown.height) << c.name;
    }
}

}  // namespace
