// The recorder: what the user does in the window becomes script actions,
// written when the program has the input; and a session recorded in a real
// window replays headless to the very same screen and trace.
#include "machine/host/recorder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "machine/host/script.h"
#include "machine/pc/input.h"
#include "support/png_image.h"
#include "support/run_program.h"
#include "support/virtual_desktop.h"

namespace {

using machine::InputEvent;
using machine::Key;

// One thing the Recording test feeds in, either an input event or a moment when the program waits
// for the user. When programWaits is set, the test loop moves on before pushing, so event is
// ignored.
struct Step {
    InputEvent event;
    std::int64_t atMs = 0;
    bool lookFirst = false;     // the program looks at the keyboard buffer before taking it
    bool programWaits = false;  // no event: the program waits for the user at atMs
};

// Makes a step without input. Cases use at least two of these while the button is held, because a
// held press is measured between such waits and not between press and release.
Step waits(std::int64_t atMs) {
    Step s;
    s.atMs = atMs;
    s.programWaits = true;
    return s;
}

// Builds a pointer event as the window would send it. A move carries button 0 whatever the caller
// passes, and fromWindow is what makes the event count as the user's: the same press without it
// leaves nothing in the recording.
Step mouse(InputEvent::Kind kind, int x, int y, std::int64_t atMs,
           std::uint8_t button = machine::kButtonLeft) {
    Step s;
    s.event.kind = kind;
    s.event.x = x;
    s.event.y = y;
    s.event.button = kind == InputEvent::Kind::MouseMove ? 0 : button;
    s.event.fromWindow = true;
    s.atMs = atMs;
    return s;
}

// Leaves event.kind alone, so the key cases rest on InputEvent's default kind being a key press.
// Changing that default would break them here and not in the recorder.
Step key(Key k, std::int64_t atMs, bool lookFirst = false) {
    Step s;
    s.event.key = k;
    s.event.fromWindow = true;
    s.atMs = atMs;
    s.lookFirst = lookFirst;
    return s;
}

// Reuses mouse() for position, time and fromWindow, with button 0 since a turn presses nothing.
// The sign of steps is kept, so -2 is expected back as "wheel 5 6 -2".
Step wheel(int x, int y, int steps, std::int64_t atMs) {
    Step s = mouse(InputEvent::Kind::Wheel, x, y, atMs, 0);
    s.event.wheel = steps;
    return s;
}

// Modifiers travel in event.key.modifiers even when the event is a mouse press. The parameter is
// an int because combining flags with | yields one, hence the cast back to the byte.
Step shifted(Step s, int modifiers) {
    s.event.key.modifiers = static_cast<std::uint8_t>(modifiers);
    return s;
}

// Takes its step by value, so a case can wrap mouse() or key() and change only the copy.
Step fromScript(Step s) {
    s.event.fromWindow = false;
    return s;
}

using K = InputEvent::Kind;

struct RecordCase {
    const char* name;
    // Given in order of time: the test sets its clock to each atMs in turn and never sorts them.
    std::vector<Step> steps;
    std::vector<std::string> lines;  // after the heading comment
};

// GoogleTest finds this by argument-dependent lookup and shows the case by name; otherwise it
// would print the parameter's raw bytes.
void PrintTo(const RecordCase& c, std::ostream* os) {
    *os << c.name;
}

class Recording : public ::testing::TestWithParam<RecordCase> {};

// Plays the steps through a real Input with the recorder as its observer, on a clock the test
// moves by hand, then compares the file line by line. No real time passes, so the waits expected
// are exact.
TEST_P(Recording, WritesWhatTheProgramTook) {
    const RecordCase& c = GetParam();
    const auto path = testing_support::scratchDirectory("record") / "record.txt";
    // The recorder's clock reads this variable by reference, so it has to be declared outside the
    // block in which the recorder lives.
    std::int64_t now = 0;
    {
        // Input and recorder live in a block of their own, so both are gone before the file is
        // read back.
        machine::Input input;
        auto opened = machine::Recorder::open(path.string(), [&now] { return now; });
        ASSERT_TRUE(opened) << opened.error();
        // The first star takes the value out of the result, the second follows the pointer to the
        // recorder, which opened goes on owning.
        machine::Recorder& recorder = **opened;
        input.setObserver(&recorder);
        for (const Step& s : c.steps) {
            now = s.atMs;
            if (s.programWaits) {
                // Told directly to the recorder, since a wait is no event and could not reach it
                // through the input queue.
                recorder.programWaits(now);
                continue;
            }
            input.push(s.event);
            // Looking and taking are separate moments. In the buffer case the key is seen at 300
            // and taken at 800, and the expected line is "wait 300", written once although the
            // recorder could notice the key twice.
            if (s.lookFirst) {
                EXPECT_TRUE(input.programSeesKey());
                now += 500;  // taken later: the look is what counts
            }
            // Takes everything queued, since an action is recorded when the program has the input
            // and not when it is pushed. Emptying the queue at each step also keeps the clock
            // right for each event.
            while (input.next()) {
            }
        }
        // The resting place is known only at the end. Moves to 90 80 and then 100 200 leave the
        // single line "move 100 200", while a pointer still at its last recorded place adds
        // nothing.
        recorder.finish(input.mouseX(), input.mouseY());
        EXPECT_TRUE(recorder.status());
    }
    std::istringstream text(testing_support::readWholeFile(path));
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    ASSERT_FALSE(lines.empty());
    // With a start position of 0, rfind tests for a prefix only. The heading has to be a comment
    // so that the whole file can be played as a script, and it is dropped before the comparison.
    EXPECT_EQ(lines.front().rfind("# ", 0), 0u);
    lines.erase(lines.begin());
    EXPECT_EQ(lines, c.lines);
    // What is written is a script the machine reads back.
    std::string script;
    for (const auto& line : lines) script += line + "\n";
    auto parsed = machine::Script::parse("record.txt", script);
    EXPECT_TRUE(parsed) << (parsed ? "" : parsed.error());
}

// Uses EXPECT because ASSERT returns without a value and so cannot stand in a function that
// returns a Key. An unknown name is reported and the key is still returned.
Key named(const char* name) {
    Key k;
    EXPECT_TRUE(machine::keyFromName(name, k)) << name;
    return k;
}

// Some waits by their numbers: a long press with program waits at 20, 40 and 600 gives 600 - 20 =
// 580, and the drag gives 110 - 10 = 100. A pause counts from the start of the previous action:
// 2234 - 1000 = 1234 is written as 1230, and the 5 ms between keys a and b give no line. A press
// and release become one click only when place and timing allow: a release at 9 9 after a press at
// 5 6 stays down and up, and the modifiers go with the down alone.
INSTANTIATE_TEST_SUITE_P(
    Actions, Recording,
    ::testing::Values(
        RecordCase{
            "QuickPressAndReleaseIsAClick",
            {mouse(K::MouseMove, 5, 5, 0), mouse(K::MouseDown, 10, 20, 0), mouse(K::MouseUp, 10, 20, 100)},
            {"click 10 20"}},
        // Held, the wait is the up-time between the program's first and last
        // wait for the user, not the time from press to release: played
        // back, the release comes in the same wait of the program.
        RecordCase{"LongPressIsDownWaitUpCountedInTheProgramsWaits",
                   {mouse(K::MouseDown, 10, 20, 0), waits(20), waits(40), waits(600),
                    mouse(K::MouseUp, 10, 20, 613)},
                   {"down 10 20", "wait 580", "up 10 20"}},
        RecordCase{"DragEndsWhereLetGoWithoutTheMovesBetween",
                   {mouse(K::MouseDown, 10, 20, 0), waits(10), mouse(K::MouseMove, 30, 40, 50), waits(60),
                    mouse(K::MouseMove, 50, 60, 80), waits(110), mouse(K::MouseUp, 50, 60, 120)},
                   {"down 10 20", "wait 100", "up 50 60"}},
        RecordCase{"ReleaseTakenBeforeTheProgramWaitedFollowsAtOnce",
                   {mouse(K::MouseDown, 10, 20, 0), mouse(K::MouseUp, 10, 20, 400), waits(410)},
                   {"down 10 20", "up 10 20"}},
        RecordCase{"PauseSinceThePreviousActionBeganIsAWait",
                   {mouse(K::MouseDown, 1, 2, 1000), mouse(K::MouseUp, 1, 2, 1050), key(named("a"), 2234),
                    key(named("b"), 2239)},
                   {"click 1 2", "wait 1230", "key a", "key b"}},
        RecordCase{"KeyWhileTheButtonIsHeldComesAfterTheDown",
                   {mouse(K::MouseDown, 7, 8, 0), key(named("ESC"), 0), mouse(K::MouseUp, 7, 8, 50)},
                   {"down 7 8", "key ESC", "wait 50", "up 7 8"}},
        RecordCase{"ShiftKeysHeldAtThePressGoWithIt",
                   {shifted(mouse(K::MouseDown, 3, 4, 0), machine::kModShift), mouse(K::MouseUp, 3, 4, 10),
                    shifted(mouse(K::MouseDown, 5, 6, 20), machine::kModShift | machine::kModCtrl),
                    mouse(K::MouseUp, 9, 9, 30)},
                   {"click 3 4 SHIFT", "wait 20", "down 5 6 SHIFT+CTRL", "up 9 9"}},
        RecordCase{"WheelTurns", {wheel(5, 6, -2, 0), wheel(5, 6, 1, 0)}, {"wheel 5 6 -2", "wheel 5 6 1"}},
        RecordCase{"KeysByTheirNames",
                   {key(named("SHIFT+TAB"), 0), key(named("CTRL+a"), 0), key(named("ENTER"), 0),
                    key(named("\xC3\xA9"), 0), key(named("SPACE"), 0), key(named("ALT+PGDN"), 0)},
                   {"key SHIFT+TAB", "key CTRL+a", "key ENTER", "key \xC3\xA9", "key SPACE", "key ALT+PGDN"}},
        RecordCase{"KeyNoNameStandsForIsAComment",
                   {key(Key{0x3B, 0, 0}, 0)},
                   {"# a key no script name stands for: scan 59, code 0"}},
        RecordCase{"KeyFoundInTheBufferIsWrittenOnceWhenFirstSeen",
                   {mouse(K::MouseDown, 1, 1, 0), mouse(K::MouseUp, 1, 1, 10), key(named("x"), 300, true)},
                   {"click 1 1", "wait 300", "key x"}},
        RecordCase{"ScriptedInputIsNotRecorded",
                   {fromScript(mouse(K::MouseDown, 3, 3, 0)), fromScript(mouse(K::MouseUp, 3, 3, 10)),
                    fromScript(key(named("q"), 20))},
                   {}},
        RecordCase{"RightButtonIsNotRecorded",
                   {mouse(K::MouseDown, 3, 3, 0, machine::kButtonRight),
                    mouse(K::MouseUp, 3, 3, 10, machine::kButtonRight)},
                   {}},
        RecordCase{"WhereThePointerRestsAtTheEnd",
                   {mouse(K::MouseDown, 1, 1, 0), mouse(K::MouseUp, 1, 1, 10),
                    mouse(K::MouseMove, 90, 80, 20), mouse(K::MouseMove, 100, 200, 30)},
                   {"click 1 1", "move 100 200"}},
        RecordCase{"ButtonStillDownAtTheEnd", {mouse(K::MouseDown, 4, 4, 0)}, {"down 4 4"}}),
    [](const ::testing::TestParamInfo<RecordCase>& p) { return std::string(p.param.name); });

// Every key a script can name is recorded under a name that reads back as
// that very key (CTRL+z and CTRL+Z are one key).
TEST(RecordingKeys, EveryNameReadsBackAsTheSameKey) {
    // Twenty bases with five prefixes make a hundred names. The base "+" matters most, since
    // "SHIFT++" uses the same character as separator and as key.
    for (const char* base :
         {"TAB",  "ENTER", "ESC",  "SPACE", "BACKSPACE", "DELETE", "UP", "DOWN", "LEFT", "RIGHT",
          "HOME", "END",   "PGUP", "PGDN",  "a",         "Z",      "7",  "#",    "+",    "\xC3\xBC"})
        for (const char* modifiers : {"", "SHIFT+", "CTRL+", "ALT+", "SHIFT+CTRL+ALT+"}) {
            const std::string name = std::string(modifiers) + base;
            Key k, readBack;
            ASSERT_TRUE(machine::keyFromName(name, k)) << name;
            // The recorded name may be spelled differently from the one given, so the test
            // compares the keys that the two names yield and not the strings.
            const std::string recorded = machine::keyName(k);
            ASSERT_TRUE(machine::keyFromName(recorded, readBack)) << name << " recorded as " << recorded;
            EXPECT_EQ(readBack.scan, k.scan) << name;
            EXPECT_EQ(readBack.ascii, k.ascii) << name;
            EXPECT_EQ(readBack.modifiers, k.modifiers) << name;
        }
}

// A session in a real window, then its recording replayed headless: the
// same screen, pixel for pixel, and the same driver requests with the same
// answers.
struct WindowStep {
    std::string xdotool;  // "@X Y ..." moves the pointer in the window first
    int pauseMs;          // afterwards, as a person's pace
};

// A session is real input sent with xdotool. Only some of the recorded lines are listed, because
// the waits between them depend on the host's pace.
struct WindowSession {
    const char* name;
    std::vector<WindowStep> steps;
    std::vector<std::string> recordedLines;  // among what is recorded
};

void PrintTo(const WindowSession& c, std::ostream* os) {
    *os << c.name;
}

class RecordingInAWindow : public ::testing::TestWithParam<WindowSession> {};

// Runs the gallery twice: first in a window on a virtual display, recording, then headless with
// that recording as its script. Both runs use the same home directory and must agree in trace and
// final picture.
TEST_P(RecordingInAWindow, ReplaysHeadlessToTheSameScreenAndTrace) {
    using testing_support::haveTool;
    if (!haveTool("Xvfb") || !haveTool("xdotool") || !haveTool("import"))
        GTEST_SKIP() << "Xvfb, xdotool or ImageMagick missing";
    const WindowSession& session = GetParam();
    testing_support::VirtualDesktop x(false);
    ASSERT_TRUE(x.ready()) << "Xvfb did not start";
    const auto dir = testing_support::scratchDirectory("record-window");
    const std::string home = std::string(KVIS_SOURCE_DIR) + "/data";
    // The exec replaces the shell with the gallery, so pid is the program itself and the later
    // SIGTERM reaches it. Relative names such as record.txt land in dir because of the cd, and the
    // scale of 1 goes with the 640 by 480 screenshot compared below.
    const pid_t pid = testing_support::spawnShell(
        "cd '" + dir.string() + "' && DISPLAY=" + x.name() +
        " KVIS_DISPLAY=window KVIS_SCALE=1 SDL_VIDEODRIVER=x11 KVIS_RECORD=record.txt KVIS_TRACE=window.trace"
        " KVIS_HOME='" +
        home + "' exec '" + testing_support::binaryPath("gallery") + "' >out.txt 2>err.txt");
    ASSERT_GT(pid, 0);
    // With --sync, xdotool blocks until the window exists, so no input is sent into an empty
    // display.
    ASSERT_TRUE(x.run("xdotool search --sync --name K_VIS"))
        << testing_support::readWholeFile(dir / "err.txt");
    // This is shell text, not a window number: the search runs anew inside every sh -c command
    // that contains it, and head keeps the first match.
    const std::string window = "$(xdotool search --name K_VIS | head -1)";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    for (const WindowStep& step : session.steps) {
        // A step such as "@60 134 click 1" becomes "mousemove --window ID 60 134 click 1", so its
        // coordinates count from the window's corner. Other steps go to xdotool unchanged. A step
        // must not be empty, as front() reads its first character.
        const std::string command = step.xdotool.front() == '@'
                                        ? "mousemove --window " + window + " " + step.xdotool.substr(1)
                                        : step.xdotool;
        ASSERT_TRUE(x.run("sh -c 'xdotool " + command + "'")) << command;
        std::this_thread::sleep_for(std::chrono::milliseconds(step.pauseMs));
    }
    const auto windowShot = dir / "window.png";
    // The picture has to be taken before the signal below, while the window is still there.
    ASSERT_TRUE(x.run("sh -c 'import -window " + window + " " + windowShot.string() + "'"));
    kill(pid, SIGTERM);
    // Waiting for the exit comes before reading record.txt and window.trace, as the program may
    // write to both until it ends. An exit code of 0 shows that SIGTERM led to an orderly end.
    EXPECT_EQ(testing_support::waitForExit(pid, 20), 0) << testing_support::readWholeFile(dir / "err.txt");

    const std::string recorded = testing_support::readWholeFile(dir / "record.txt");
    // The newlines on both sides make this a match of a whole line, so "key x" is not found inside
    // a longer line. The heading comment ensures that even the first action has a newline before
    // it.
    for (const std::string& line : session.recordedLines)
        EXPECT_NE(recorded.find("\n" + line + "\n"), std::string::npos) << line << " in\n" << recorded;

    const auto replayShot = dir / "replay.png";
    // The shot goes after the last recorded action, so the replay saves its screen at the point
    // where the window was photographed.
    testing_support::writeScript(dir, "replay.txt", recorded + "shot " + replayShot.string() + "\n");
    const auto replay = testing_support::runProgram("gallery",
                                                    {{"KVIS_DISPLAY", "headless"},
                                                     {"KVIS_SCRIPT", (dir / "replay.txt").string()},
                                                     {"KVIS_TRACE", (dir / "replay.trace").string()},
                                                     {"KVIS_HOME", home}},
                                                    dir);
    // The replay has no user to go on with, so it stops when the script runs out: exit code 2 and
    // this one message are the expected end, not a failure.
    EXPECT_EQ(replay.exitCode, 2) << replay.err;
    EXPECT_EQ(replay.err, "kvis: script ended: " + (dir / "replay.txt").string() + "\n");
    EXPECT_EQ(testing_support::readWholeFile(dir / "replay.trace"),
              testing_support::readWholeFile(dir / "window.trace"))
        << "recording:\n"
        << recorded;
    testing_support::RgbImage inWindow, replayed;
    ASSERT_TRUE(testing_support::readPng(windowShot.string(), inWindow));
    ASSERT_TRUE(testing_support::readPng(replayShot.string(), replayed));
    // The sizes are checked first, so that two equally wrong pictures, such as empty ones, cannot
    // pass the comparison below.
    ASSERT_EQ(inWindow.width, 640);
    ASSERT_EQ(inWindow.height, 480);
    EXPECT_TRUE(inWindow == replayed) << "the replay's last screen differs from the window's; recording:\n"
                                      << recorded;
}

// The gallery's controls: list box at (40, 90) with rows 17 pixels high, the
// slider's back arrow at (168, 98) and forward arrow at (168, 242), the edit
// box at (200, 90).
INSTANTIATE_TEST_SUITE_P(
    Gallery, RecordingInAWindow,
    ::testing::Values(WindowSession{"ClicksTextAndKeys",
                                    {{"@60 134 click 1", 700},  // list row 3
                                     {"@168 242 click 1", 900},
                                     {"@168 242 click 1", 700},  // far enough apart not to be a double click
                                     {"@380 104 click 1", 300},  // the edit box, after its text
                                     {"type \" x\"", 0},
                                     {"key Tab", 300},
                                     {"key Down", 300},
                                     {"@500 300", 700}},  // the pointer left elsewhere
                                    {"click 60 134", "click 168 242", "key SPACE", "key x", "key TAB",
                                     "key DOWN", "move 500 300"}},
                      WindowSession{"WheelDragAndDoubleClick",
                                    {{"@80 150 click 5 click 5 click 5", 500},  // the list scrolls
                                     {"@210 104 mousedown 1", 100},             // a drag selects text
                                     {"@230 104", 100},
                                     {"@250 104 mouseup 1", 500},
                                     {"@60 134 click 1 click 1", 700}},  // chooses the row
                                    {"wheel 80 150 -1", "down 210 104", "up 250 104"}},
                      // Held arrows repeat as often in the replay as they did
                      // in the window, whatever the host's pace was.
                      WindowSession{"HeldSliderArrows",
                                    {{"@168 242 mousedown 1", 1050},  // forward, repeating
                                     {"mouseup 1", 400},
                                     {"@168 98 mousedown 1", 730},  // back
                                     {"mouseup 1", 500}},
                                    {"down 168 242", "up 168 242", "down 168 98", "up 168 98"}}),
    [](const ::testing::TestParamInfo<WindowSession>& p) { return std::string(p.param.name); });

}  // namespace
