// The window under a real window manager (jwm on Xvfb): drawn again after a
// restore and a resize without any input, grown for larger modes until the
// user sizes it, full screen on Alt+Enter and F11 and back, and the host
// pointer put where the program puts the pointer. Looked at through
// screenshots of the window.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/virtual_desktop.h"

namespace {

using testing_support::pollUntil;
using testing_support::readWholeFile;
using testing_support::RgbImage;
using testing_support::VirtualDesktop;
using testing_support::waitForExit;
using testing_support::WindowGeometry;

constexpr std::uint32_t kStartupBackground = 0x00AAAA;

bool haveDesktopTools() {
    return testing_support::haveTool("Xvfb") && testing_support::haveTool("jwm") &&
           testing_support::haveTool("xdotool") && testing_support::haveTool("xwininfo") &&
           testing_support::haveTool("import");
}

// A program on a desktop of its own, at its mode chooser.
struct Session {
    explicit Session(const std::string& screen = "1024x768x24") : desktop(true, screen) {}
    VirtualDesktop desktop;
    std::filesystem::path dir;
    pid_t pid = -1;
    unsigned long window = 0;

    bool start(const std::string& name, const std::string& program = "drawdemo",
               const std::string& settings = "") {
        if (!desktop.ready()) return false;
        dir = testing_support::scratchDirectory(name);
        pid = desktop.startProgram(program, dir, settings);
        window = desktop.programWindow();
        return window != 0 && pollUntil([&] {
                   RgbImage shot;
                   return desktop.shoot(window, dir / "shot.png", shot) &&
                          shot.at(10, 10) == kStartupBackground;
               });
    }
    bool shoot(RgbImage& shot) const { return desktop.shoot(window, dir / "shot.png", shot); }
    std::string key(const std::string& keys) const {
        return "xdotool windowactivate --sync " + std::to_string(window) + " key " + keys;
    }
    // Ends the run as the user's Ctrl+C would.
    int end() const {
        kill(pid, SIGTERM);
        return waitForExit(pid, 60);
    }
};

TEST(WindowDesktop, RestoredAndResizedWindowsAreDrawnAgainWithoutInput) {
    if (!haveDesktopTools()) GTEST_SKIP() << "Xvfb, jwm, xdotool, xwininfo or ImageMagick missing";
    Session s;
    ASSERT_TRUE(s.start("redraw")) << readWholeFile(s.dir / "err.txt");
    RgbImage before;
    ASSERT_TRUE(s.shoot(before));
    const std::string id = std::to_string(s.window);

    // Minimised and restored: the same picture, with no input in between.
    ASSERT_TRUE(s.desktop.run("xdotool windowminimize --sync " + id));
    ASSERT_TRUE(s.desktop.run("xdotool windowactivate --sync " + id));
    RgbImage restored;
    EXPECT_TRUE(pollUntil([&] { return s.shoot(restored) && restored == before; }))
        << "the restored window is not drawn again";

    // Resized to 800 x 600: the 640 x 480 screen fills it at 1.25 pixels a
    // pixel; wherever the screen is flat its colour is unchanged.
    ASSERT_TRUE(s.desktop.run("xdotool windowsize --sync " + id + " 800 600"));
    RgbImage resized;
    auto scaledLikeBefore = [&] {
        if (!s.shoot(resized) || resized.width != 800 || resized.height != 600) return false;
        int compared = 0;
        for (int y = 2; y < before.height - 2; y += 7)
            for (int x = 2; x < before.width - 2; x += 7) {
                bool flat = true;
                for (int dy = -2; dy <= 2 && flat; ++dy)
                    for (int dx = -2; dx <= 2 && flat; ++dx)
                        flat = before.at(x + dx, y + dy) == before.at(x, y);
                if (!flat) continue;
                ++compared;
                if (resized.at((2 * x + 1) * 5 / 8, (2 * y + 1) * 5 / 8) != before.at(x, y)) return false;
            }
        return compared > 1000;
    };
    EXPECT_TRUE(pollUntil(scaledLikeBefore)) << "the resized window does not show the screen scaled";
    EXPECT_EQ(s.end(), 0) << readWholeFile(s.dir / "err.txt");
}

// The chooser's row `row` (from 1) is reached with as many presses of Down.
std::string chooseRow(int row) {
    std::string keys;
    for (int i = 0; i < row; ++i) keys += "Down ";
    return keys + "Return";
}

// On a 1280 x 1024 desktop the 640 x 480 chooser opens at 1x (2x would pass
// nine tenths of the height); each larger mode then grows the window to
// show it at 1x, around the same centre and on the desktop.
TEST(WindowDesktop, ALargerModeGrowsTheWindowToShowItAtItsFittingScale) {
    if (!haveDesktopTools()) GTEST_SKIP() << "Xvfb, jwm, xdotool, xwininfo or ImageMagick missing";
    struct Mode {
        int width, height;
    };
    const Mode rows[10] = {{640, 480}, {640, 480},  {800, 600}, {1024, 768}, {640, 480},
                           {800, 600}, {1024, 768}, {640, 480}, {800, 600},  {1024, 768}};
    for (int row = 1; row <= 10; ++row) {
        const Mode mode = rows[row - 1];
        Session s("1280x1024x24");
        ASSERT_TRUE(s.start("modes-" + std::to_string(row))) << readWholeFile(s.dir / "err.txt");
        const WindowGeometry chooser = s.desktop.geometry(s.window);
        EXPECT_EQ(chooser.width, 640) << "row " << row;
        EXPECT_EQ(chooser.height, 480) << "row " << row;
        ASSERT_TRUE(s.desktop.run(s.key(chooseRow(row))));
        // The chosen mode is up once the start-up screen is gone, and shown
        // whole at 1x once the window has grown (and moved: two steps).
        RgbImage shot;
        WindowGeometry grown;
        auto centreOffset = [&] {
            return std::abs((grown.x + grown.width / 2) - (chooser.x + chooser.width / 2)) +
                   std::abs((grown.y + grown.height / 2) - (chooser.y + chooser.height / 2));
        };
        EXPECT_TRUE(pollUntil([&] {
            grown = s.desktop.geometry(s.window);
            return grown.width == mode.width && grown.height == mode.height && centreOffset() <= 2 &&
                   s.shoot(shot) && shot.width == mode.width && shot.height == mode.height &&
                   shot.at(10, 10) != kStartupBackground;
        })) << "row "
            << row << ": " << grown.width << " x " << grown.height << ", centre moved by " << centreOffset();
        EXPECT_GE(grown.x, 0) << "row " << row;
        EXPECT_GE(grown.y, 0) << "row " << row;
        EXPECT_LE(grown.x + grown.width, 1280) << "row " << row;
        EXPECT_LE(grown.y + grown.height, 1024) << "row " << row;
        EXPECT_EQ(s.end(), 0) << readWholeFile(s.dir / "err.txt");
    }
}

// A window the user has sized keeps that size over a mode switch: the new
// screen is scaled into it.
TEST(WindowDesktop, AWindowTheUserSizedKeepsItsSizeInAnotherMode) {
    if (!haveDesktopTools()) GTEST_SKIP() << "Xvfb, jwm, xdotool, xwininfo or ImageMagick missing";
    Session s("1280x1024x24");
    ASSERT_TRUE(s.start("user-sized")) << readWholeFile(s.dir / "err.txt");
    ASSERT_TRUE(s.desktop.run("xdotool windowsize --sync " + std::to_string(s.window) + " 700 500"));
    RgbImage shot;
    ASSERT_TRUE(pollUntil([&] { return s.shoot(shot) && shot.width == 700 && shot.height == 500; }));
    ASSERT_TRUE(s.desktop.run(s.key(chooseRow(4))));
    EXPECT_TRUE(pollUntil([&] {
        return s.shoot(shot) && shot.width == 700 && shot.height == 500 &&
               shot.at(350, 250) != kStartupBackground;
    })) << "the 1024 x 768 mode is not shown in the user's window";
    const WindowGeometry after = s.desktop.geometry(s.window);
    EXPECT_EQ(after.width, 700);
    EXPECT_EQ(after.height, 500);
    EXPECT_EQ(s.end(), 0) << readWholeFile(s.dir / "err.txt");
}

// Full screen is no choice of the window's size: a larger mode chosen in
// full screen has grown the window by the time it comes back.
TEST(WindowDesktop, BackFromFullScreenTheWindowHasGrownForTheModeChosenThere) {
    if (!haveDesktopTools()) GTEST_SKIP() << "Xvfb, jwm, xdotool, xwininfo or ImageMagick missing";
    Session s("1280x1024x24");
    ASSERT_TRUE(s.start("grown-behind-full-screen")) << readWholeFile(s.dir / "err.txt");
    ASSERT_TRUE(s.desktop.run(s.key("F11")));
    RgbImage shot;
    ASSERT_TRUE(pollUntil([&] { return s.shoot(shot) && shot.width == 1280 && shot.height == 1024; }));
    ASSERT_TRUE(s.desktop.run(s.key(chooseRow(4))));
    ASSERT_TRUE(pollUntil([&] { return s.shoot(shot) && shot.at(640, 512) != kStartupBackground; }));
    ASSERT_TRUE(s.desktop.run(s.key("F11")));
    WindowGeometry back;
    EXPECT_TRUE(pollUntil([&] {
        back = s.desktop.geometry(s.window);
        return back.width == 1024 && back.height == 768 && s.shoot(shot) && shot.width == 1024;
    })) << back.width
        << " x " << back.height;
    EXPECT_EQ(s.end(), 0) << readWholeFile(s.dir / "err.txt");
}

TEST(WindowDesktop, AltEnterAndF11SwitchToFullScreenAndBackWithoutReachingTheProgram) {
    if (!haveDesktopTools()) GTEST_SKIP() << "Xvfb, jwm, xdotool, xwininfo or ImageMagick missing";
    for (const char* keys : {"alt+Return", "F11"}) {
        Session s;
        ASSERT_TRUE(s.start(std::string("full-screen-") + keys)) << readWholeFile(s.dir / "err.txt");
        const WindowGeometry windowed = s.desktop.geometry(s.window);
        ASSERT_TRUE(s.desktop.run(s.key(keys)));
        EXPECT_TRUE(pollUntil([&] {
            const WindowGeometry g = s.desktop.geometry(s.window);
            return g.width == 1024 && g.height == 768;
        })) << keys;
        // The whole desktop shows the chooser, still waiting: the key did
        // not reach it as Enter.
        RgbImage shot;
        EXPECT_TRUE(pollUntil([&] {
            return s.shoot(shot) && shot.width == 1024 && shot.at(16, 16) == kStartupBackground &&
                   shot.at(1000, 740) == kStartupBackground;
        })) << keys;
        ASSERT_TRUE(s.desktop.run(s.key(keys)));
        EXPECT_TRUE(pollUntil([&] {
            const WindowGeometry g = s.desktop.geometry(s.window);
            return g.width == windowed.width && g.height == windowed.height;
        })) << keys;
        EXPECT_TRUE(pollUntil([&] { return s.shoot(shot) && shot.at(10, 10) == kStartupBackground; }))
            << keys;
        EXPECT_EQ(s.end(), 0) << readWholeFile(s.dir / "err.txt");
    }
}

// A storm of both switches, as fast as keys come: the window's focus moves
// under the chords, where the window system's own record of Alt gets lost;
// no Enter of theirs reaches the chooser (the trace holds its requests only).
TEST(WindowDesktop, AStormOfFullScreenSwitchesLetsNoEnterThrough) {
    if (!haveDesktopTools()) GTEST_SKIP() << "Xvfb, jwm, xdotool, xwininfo or ImageMagick missing";
    Session s;
    ASSERT_TRUE(s.start("full-screen-storm")) << readWholeFile(s.dir / "err.txt");
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(s.desktop.run("xdotool key --delay 5 F11 alt+Return alt+Return F11 alt+Return F11"));
    // Still at the chooser, whatever it shows now.
    EXPECT_EQ(s.end(), 0) << readWholeFile(s.dir / "err.txt");
    const std::string trace = readWholeFile(s.dir / "trace.txt");
    int lines = 0;
    for (char c : trace) lines += c == '\n';
    EXPECT_LT(lines, 20) << "a mode was chosen:\n" << trace;
}

// filepick puts the pointer at (10, 10) once a mode is chosen: the host
// pointer, inside the window, goes there too. Outside the window the drawn
// pointer is not shown.
TEST(WindowDesktop, TheHostPointerGoesWhereTheProgramPutsThePointer) {
    if (!haveDesktopTools()) GTEST_SKIP() << "Xvfb, jwm, xdotool, xwininfo or ImageMagick missing";
    Session s;
    ASSERT_TRUE(s.start("pointer", "filepick", "KVIS_SCALE=1")) << readWholeFile(s.dir / "err.txt");
    const WindowGeometry g = s.desktop.geometry(s.window);
    ASSERT_TRUE(
        s.desktop.run("xdotool mousemove " + std::to_string(g.x + 300) + " " + std::to_string(g.y + 300)));
    ASSERT_TRUE(s.desktop.run(s.key("Return")));
    int x = 0, y = 0;
    EXPECT_TRUE(pollUntil([&] { return s.desktop.pointer(x, y) && x == g.x + 10 && y == g.y + 10; }))
        << "the host pointer is at " << x - g.x << ", " << y - g.y << " in the window";

    // The pixels under the drawn pointer's tip at (px, py).
    auto under = [](const RgbImage& shot, int px, int py) {
        std::vector<std::uint32_t> pixels;
        for (int dy = 0; dy < 16; ++dy)
            for (int dx = 0; dx < 10; ++dx) pixels.push_back(shot.at(px + dx, py + dy));
        return pixels;
    };
    RgbImage atCorner;
    ASSERT_TRUE(s.shoot(atCorner));
    // The user moves the pointer to (300, 300): the drawn one follows.
    ASSERT_TRUE(
        s.desktop.run("xdotool mousemove " + std::to_string(g.x + 300) + " " + std::to_string(g.y + 300)));
    RgbImage atMiddle;
    ASSERT_TRUE(pollUntil([&] {
        return s.shoot(atMiddle) && under(atMiddle, 300, 300) != under(atCorner, 300, 300) &&
               under(atMiddle, 10, 10) != under(atCorner, 10, 10);
    })) << "the drawn pointer does not follow the host pointer";
    // Out of the window: the drawn pointer is gone, the screen under it as
    // it was without it.
    ASSERT_TRUE(s.desktop.run("xdotool mousemove 1 1"));
    RgbImage away;
    EXPECT_TRUE(pollUntil([&] {
        return s.shoot(away) && under(away, 300, 300) == under(atCorner, 300, 300) &&
               under(away, 10, 10) == under(atMiddle, 10, 10);
    })) << "the drawn pointer stays while the host pointer is away";
    EXPECT_EQ(s.end(), 0) << readWholeFile(s.dir / "err.txt");
}

}  // namespace

namespace {

// A scale whose window the desktop cannot show is a setting the machine does
// not take: one line naming it, exit code 2, before anything is shown.
TEST(WindowDesktop, AScaleWhoseWindowDoesNotFitTheDesktopIsRefused) {
    if (!haveDesktopTools()) GTEST_SKIP() << "Xvfb missing";
    VirtualDesktop desktop(false);
    ASSERT_TRUE(desktop.ready());
    const auto dir = testing_support::scratchDirectory("scale-refused");
    struct Case {
        const char* scale;
        const char* window;
    };
    for (const Case& c : {Case{"16", "10240 x 7680"}, Case{"2", "1280 x 960"}}) {
        auto run = testing_support::runProgram(
            "drawdemo", {{"DISPLAY", desktop.name()}, {"KVIS_DISPLAY", "window"}, {"KVIS_SCALE", c.scale}},
            dir, 60);
        EXPECT_EQ(run.exitCode, 2) << c.scale;
        EXPECT_EQ(run.out, "") << c.scale;
        const std::string expected =
            std::string("kvis: KVIS_SCALE=") + c.scale + " asks for a window of " + c.window;
        EXPECT_EQ(run.err.rfind(expected, 0), 0u) << run.err;
        EXPECT_NE(run.err.find("larger than the desktop (1024 x 768)"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    }
}

}  // namespace
