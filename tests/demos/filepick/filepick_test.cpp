// filepick end to end: the real program, headless, driven by a script of
// user actions over a directory tree made by each test; judged by what it
// prints, its exit code and, where the requests matter, its trace.
#include "demos/filepick/filepick.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "driver/controls/list_box.h"
#include "support/run_program.h"
#include "support/temp_tree.h"

namespace {

using kvis_test::TempTree;

// Choose the first video mode (standard VGA) in the chooser, then the rest.
constexpr const char* kChooseVga = "pick 220 160 1\n";
// Each action constant ends in a newline, so a test builds its script by plain concatenation, in
// the order the user would act. The numbers name a control by its position.
constexpr const char* kOk = "press 120 425\n";
constexpr const char* kCancel = "press 220 425\n";
constexpr const char* kForward = "slide 353 120 forward\n";
constexpr const char* kBack = "slide 353 120 back\n";

// Rows count from 1 on the page now shown, not from the start of the listing. After one page
// forward the page begins at slot 15, so row 3 means slot 17.
std::string fileRow(int row) {
    return "pick 220 120 " + std::to_string(row) + "\n";
}
// The drive list has A: in row 1 even when no disk is set up for it, so C: is row 2 and a D: drive
// is row 3.
std::string driveRow(int row) {
    return "pick 120 120 " + std::to_string(row) + "\n";
}
std::string repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// What one run leaves behind, held in memory so that the checks need none of its files.
struct Session {
    testing_support::ProgramRun run;
    std::vector<std::string> trace;
};

// A final newline adds no empty last line, and an empty text gives no lines at all.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Runs filepick as a child of this test, optionally as an unprivileged user
// (root reads every directory, so "unreadable" needs someone else), with a
// time limit so that no run can hang the test.
testing_support::ProgramRun runAs(const std::map<std::string, std::string>& env,
                                  const std::string& workingDirectory, bool unprivileged,
                                  const std::string& outputDirectory) {
    testing_support::ProgramRun result;
    // Output goes through files rather than pipes, so the child can never block on a full pipe
    // while the parent only polls for its end.
    std::string outPath = outputDirectory + "/stdout", errPath = outputDirectory + "/stderr";
    pid_t pid = fork();
    if (pid == 0) {
        // The streams are redirected before the change of user below, while the child still has
        // the rights of the test itself. Reading from /dev/null keeps the program off the test's
        // own input.
        std::freopen("/dev/null", "r", stdin);
        std::freopen(outPath.c_str(), "w", stdout);
        std::freopen(errPath.c_str(), "w", stderr);
        // Exit codes 120, 121 and 122 tell which step of the setup failed. They go through the
        // normal result, so a test sees them as a wrong exit code.
        if (chdir(workingDirectory.c_str()) != 0) _exit(120);
        // The group goes first, because after setuid the process no longer has the right to change
        // it. When the test is not run by root, the child simply stays the user it is.
        if (unprivileged && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(121);
        for (const auto& [key, value] : env) {
            // The marker removes a variable that the child would otherwise inherit from the test's
            // environment. An empty value would still leave the variable set.
            if (value == "<unset>")
                unsetenv(key.c_str());
            else
                setenv(key.c_str(), value.c_str(), 1);
        }
        std::string binary = testing_support::binaryPath("filepick");
        execl(binary.c_str(), "filepick", static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit, unlike exit, runs none of the exit handlers and
        // flushes none of the buffers copied from the test process.
        _exit(122);
    }
    int status = 0;
    // A steady clock, so that a change of the system time neither shortens nor stretches the
    // limit.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        // With WNOHANG the call returns 0 while the child still runs, and its pid once it has
        // ended and been reaped.
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // This wait blocks, but only briefly after SIGKILL, and it reaps the child so that no
            // zombie stays. The early return leaves the captured output unread; the text in err is
            // what makes expectCleanEnd fail.
            waitpid(pid, &status, 0);
            result.err = "(killed at the time limit)";
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A death by signal becomes 128 plus the signal number, as shells report it: signal 11 gives
    // 139. It can thus never pass for exit code 0.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = testing_support::readWholeFile(outPath);
    result.err = testing_support::readWholeFile(errPath);
    return result;
}

// Tests fill this by position, as in {drives, directory, false}, so a change in the order of the
// fields changes the meaning of those calls.
struct Options {
    std::string drives;            // KVIS_DRIVES, or empty for the default drives
    std::string workingDirectory;  // the host's current directory for the run
    // Has an effect only when the test runs as root; see runAs.
    bool unprivileged = false;
};

Session runFilepick(const std::string& actions, const Options& options) {
    TempTree files;  // script, trace and output, outside the drives
    // The child may run as another user and must still be able to create the trace here. The mode
    // is set with chmod because it is not subject to the umask.
    chmod(files.path().c_str(), 0777);
    // Each script begins with the choice of mode, so the tests' own actions start at filepick's
    // dialog.
    files.file("script.txt", std::string(kChooseVga) + actions);
    std::map<std::string, std::string> env = {
        {"KVIS_DISPLAY", "headless"},
        {"KVIS_SCRIPT", files.path("script.txt")},
        {"KVIS_TRACE", files.path("trace.txt")},
        {"KVIS_HOME", std::string(KVIS_SOURCE_DIR) + "/data"},
        {"KVIS_DRIVES", options.drives.empty() ? "<unset>" : options.drives},
    };
    Session s;
    // Without a directory of its own the run starts in the scratch tree, so it does not depend on
    // where the test was started.
    s.run = runAs(env, options.workingDirectory.empty() ? files.path() : options.workingDirectory,
                  options.unprivileged, files.path());
    s.trace = linesOf(testing_support::readWholeFile(files.path("trace.txt")));
    return s;
}

// ---- reading the trace

std::string hex4(int value) {
    char text[8];
    // The mask keeps the low 16 bits, so 220 gives 00DC and -1 gives FFFF, never more than four
    // digits.
    std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
    return text;
}

// The text of a trace field ES:SI="..." of a line, escapes left as they are.
std::string textOf(const std::string& line) {
    auto at = line.find("ES:SI=\"");
    if (at == std::string::npos) return "";
    auto end = line.rfind("\"");
    // The 7 is the length of ES:SI=" including its quote. The end is the last quote of the line,
    // so a quote inside the text does not cut it short.
    return line.substr(at + 7, end - at - 7);
}

// Texts drawn with kvText at (x, y), in order.
std::vector<std::string> textsAt(const Session& s, int x, int y) {
    std::vector<std::string> texts;
    // For (145, 90) this looks for BX=0091 CX=005A. The closing space makes the last field match
    // as a whole.
    std::string prefix = "0x64 AX=2901 BX=" + hex4(x) + " CX=" + hex4(y) + " ";
    for (const auto& line : s.trace)
        if (line.rfind(prefix, 0) == 0) texts.push_back(textOf(line));
    return texts;
}

// The list texts the file list box was created with, in order.
std::vector<std::string> fileBoxTexts(const Session& s) {
    std::vector<std::string> texts;
    for (const auto& line : s.trace)
        if (line.rfind("0x64 AX=1B00 BX=00DC CX=0078 ", 0) == 0) texts.push_back(textOf(line));
    return texts;
}

// The knob values of every move of the file slider's knob.
std::vector<int> knobMoves(const Session& s) {
    std::vector<int> knobs;
    for (const auto& line : s.trace) {
        // 0161 and 0078 are 353 and 120, the position that kForward and kBack slide at.
        if (line.rfind("0x64 AX=1D00 BX=0161 CX=0078 DX=0161 ", 0) != 0) continue;
        auto si = line.find(" SI=");
        auto es = line.find(" ES=");
        if (si == std::string::npos || es == std::string::npos) continue;
        if (std::stoi(line.substr(si + 4, 4), nullptr, 16) == 0) continue;  // the creation
        // Read as a signed 16-bit value, so a knob that had overflowed would show up as a negative
        // number in the comparison.
        knobs.push_back(static_cast<std::int16_t>(std::stoi(line.substr(es + 4, 4), nullptr, 16)));
    }
    return knobs;
}

// Builds the text a whole page is expected to have: 15 rows, each followed by a comma, with three
// spaces for a blank row. One item therefore gives 14 blank rows after it.
std::string pageOf(const std::vector<std::string>& items) {
    std::string text;
    for (const auto& item : items) text += item + ",";
    for (std::size_t i = items.size(); i < 15; ++i) text += "   ,";
    return text;
}

void expectCleanEnd(const Session& s, const std::string& printed) {
    EXPECT_EQ(s.run.exitCode, 0) << s.run.err;
    // Even a run that exits with 0 fails here if it wrote a warning.
    EXPECT_EQ(s.run.err, "");
    EXPECT_EQ(s.run.out, printed);
}

// A drive with a few entries: [GAMES], NOTES.TXT, README.TXT.
void smallDrive(const TempTree& tree) {
    // The names are in mixed case, while the listings are expected in upper case and sorted by
    // name, with the brackets of a directory left out of the ordering.
    tree.file("c/readme.txt", "read me");
    tree.file("c/Notes.txt");
    tree.file("c/GAMES/chess.exe");
    tree.file("c/GAMES/go.exe");
    // Must not be listed: the tests count three entries for this drive.
    tree.file("c/.hidden");
}

// The format takes one int and must pad it with zeros, so that sorting by name is also sorting by
// number. In a drive's root, which has no [.] or [..], file n is then slot n.
void numberedFiles(const TempTree& tree, const std::string& directory, int count, const char* format) {
    tree.directory(directory);
    for (int i = 1; i <= count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, format, i);
        tree.file(directory + "/" + name);
    }
}

// ---- sessions

TEST(FilepickSession, OkRightAwayPrintsOnlyTheHeading) {
    TempTree tree;
    smallDrive(tree);
    Session s = runFilepick(kOk, {"C=" + tree.path("c"), "", false});
    expectCleanEnd(s, "You selected:\n");
    EXPECT_EQ(fileBoxTexts(s), (std::vector<std::string>{pageOf({"[GAMES]", "NOTES.TXT", "README.TXT"})}));
    EXPECT_EQ(textsAt(s, 120, 400), (std::vector<std::string>{"Files in directory: 3"}));
    EXPECT_EQ(textsAt(s, 124, 90), (std::vector<std::string>{"C:"}));
    // The path beside the drive letter is empty in a drive's root.
    EXPECT_EQ(textsAt(s, 145, 90), (std::vector<std::string>{""}));
}

TEST(FilepickSession, StartsInASubdirectoryOfTheDefaultDriveAndGoesUp) {
    TempTree tree;
    smallDrive(tree);
    // Default drives: C is the host's root, current directory the host's.
    Session s = runFilepick(fileRow(2) + kOk, {"", tree.path("c/GAMES"), false});
    // The kept row 2 now selects slot 2 of the parent's listing: the
    // parent is no drive root, so that is its own [..].
    expectCleanEnd(s, "You selected:\n[..]\n");
    auto paths = textsAt(s, 145, 90);
    ASSERT_EQ(paths.size(), 2u);
    const std::string games = "\\x5CGAMES";  // the trace shows a backslash as \x5C
    // The directory above GAMES is a temporary one with an unknown name, so only the end of the
    // path is compared. This check also keeps the subtraction below from wrapping around.
    ASSERT_GT(paths[0].size(), games.size());
    EXPECT_EQ(paths[0].substr(paths[0].size() - games.size()), games) << paths[0];
    EXPECT_EQ(paths[1], paths[0].substr(0, paths[0].size() - games.size()));
    EXPECT_EQ(textsAt(s, 250, 375), (std::vector<std::string>{"[..]"}));
    EXPECT_EQ(fileBoxTexts(s),
              (std::vector<std::string>{pageOf({"[.]", "[..]", "CHESS.EXE", "GO.EXE"}),
                                        pageOf({"[.]", "[..]", "[GAMES]", "NOTES.TXT", "README.TXT"})}));
    EXPECT_EQ(textsAt(s, 120, 400),
              (std::vector<std::string>{"Files in directory: 4", "Files in directory: 5"}));
}

TEST(FilepickSession, FileInRowThreeThenOk) {
    TempTree tree;
    smallDrive(tree);
    Session s = runFilepick(fileRow(3) + kOk, {"C=" + tree.path("c"), "", false});
    expectCleanEnd(s, "You selected:\nREADME.TXT\n");
    EXPECT_EQ(textsAt(s, 250, 375), (std::vector<std::string>{"README.TXT"}));
    EXPECT_EQ(fileBoxTexts(s).size(), 1u) << "a file entry changes no listing";
}

TEST(FilepickSession, RowThreeThenOnePageThenOkPrintsSlotSeventeen) {
    TempTree tree;
    numberedFiles(tree, "many", 42, "f%02d.txt");
    // A page moves on by 14 slots, so one row overlaps and the first slot goes from 1 to 15. The
    // kept row 3 then selects 15 + 3 - 1 = 17, although no row was picked again.
    Session s = runFilepick(fileRow(3) + kForward + kOk, {"C=" + tree.path("many"), "", false});
    expectCleanEnd(s, "You selected:\nF17.TXT\n");
    EXPECT_EQ(textsAt(s, 250, 375), (std::vector<std::string>{"F03.TXT"})) << "paging leaves the strip";
}

TEST(FilepickSession, CancelAndCloseForgetTheChoice) {
    TempTree tree;
    smallDrive(tree);
    for (const char* end : {kCancel, "close 100 50\n"}) {
        Session s = runFilepick(fileRow(3) + end, {"C=" + tree.path("c"), "", false});
        expectCleanEnd(s, "You selected:\n");
    }
}

TEST(FilepickSession, PagingRunsOverAllFiveHundredSlots) {
    TempTree tree;
    // With 100 entries the knob value is the first slot of the page itself.
    numberedFiles(tree, "hundred", 100, "n%03d.txt");
    Session s =
        runFilepick(repeat(kForward, 36) + repeat(kBack, 36) + kOk, {"C=" + tree.path("hundred"), "", false});
    expectCleanEnd(s, "You selected:\n");
    std::vector<int> expected;
    // The first 34 steps forward reach 477. The last page begins at 500 - 15 + 1 = 486, so step 35
    // stops there and step 36 reports the same value again.
    for (int top = 15; top <= 477; top += 14) expected.push_back(top);
    expected.push_back(486);
    expected.push_back(486);
    // Going back starts from 486, not from 477, so the tops differ from those on the way forward:
    // 472 down to 10, then 1 twice.
    for (int top = 472; top >= 10; top -= 14) expected.push_back(top);
    expected.push_back(1);
    expected.push_back(1);
    EXPECT_EQ(knobMoves(s), expected);
    auto pages = fileBoxTexts(s);
    // One page from the start and one for each of the 72 slides, including those that could move
    // no further.
    ASSERT_EQ(pages.size(), 73u);
    EXPECT_EQ(pages[1].substr(0, 8), "N015.TXT");
    // Eight steps forward begin the page at 1 + 8 * 14 = 113, beyond the 100 entries.
    EXPECT_EQ(pages[8], repeat("   ,", 15)) << "past the last entry the pages are blank";
}

TEST(FilepickSession, KnobValuesOfFortyTwoEntries) {
    TempTree tree;
    numberedFiles(tree, "many", 42, "f%02d.txt");
    Session s = runFilepick(repeat(kForward, 3) + kOk, {"C=" + tree.path("many"), "", false});
    // No row was chosen, so paging selects nothing.
    expectCleanEnd(s, "You selected:\n");
    // The knob is the first slot times 100 divided by the entries, rounded down: 1500 / 42 is 35,
    // 2900 / 42 is 69 and 4300 / 42 is 102.
    EXPECT_EQ(knobMoves(s), (std::vector<int>{35, 69, 102}));
    auto pages = fileBoxTexts(s);
    ASSERT_EQ(pages.size(), 4u);
    // This page covers slots 29 to 43. The last 12 characters are its last two rows, eight for
    // F42.TXT with its comma and four for the blank.
    EXPECT_EQ(pages[2].substr(pages[2].size() - 12), "F42.TXT,   ,") << "rows past slot 42 are blank";
    EXPECT_EQ(pages[3], repeat("   ,", 15));
}

TEST(FilepickSession, KnobStaysWithinSixteenBits) {
    TempTree tree;
    tree.directory("empty");
    tree.file("one/only.txt");
    // Paging without a chosen row selects nothing.
    Session empty = runFilepick(std::string(kForward) + kOk, {"C=" + tree.path("empty"), "", false});
    expectCleanEnd(empty, "You selected:\n");
    // With no entries there is nothing to divide by, and the expected value is the largest one
    // that fits in 16 signed bits.
    EXPECT_EQ(knobMoves(empty), (std::vector<int>{32767}));
    EXPECT_EQ(textsAt(empty, 120, 400), (std::vector<std::string>{"Files in directory: 0"}));

    Session one = runFilepick(repeat(kForward, 25) + kOk, {"C=" + tree.path("one"), "", false});
    expectCleanEnd(one, "You selected:\n");
    std::vector<int> knobs = knobMoves(one);
    ASSERT_EQ(knobs.size(), 25u);
    EXPECT_EQ(knobs[0], 1500);
    EXPECT_EQ(knobs[22], 32300);  // top 323
    EXPECT_EQ(knobs[23], 32767);  // top 337: 33700 does not fit
    EXPECT_EQ(knobs[24], 32767);
}

TEST(FilepickSession, EmptyFloppyDriveGivesDriveC) {
    TempTree tree;
    smallDrive(tree);
    tree.file("d/other.txt");
    Session s = runFilepick(driveRow(1) + kOk, {"C=" + tree.path("c") + ";D=" + tree.path("d"), "", false});
    // The strip and the printed choice differ on purpose: picking a drive shows [.], while OK
    // prints slot 1 of the new listing, and a drive's root has no [.] entry.
    expectCleanEnd(s, "You selected:\n[GAMES]\n");
    EXPECT_EQ(textsAt(s, 250, 375), (std::vector<std::string>{"[.]"}));
    EXPECT_EQ(textsAt(s, 124, 90), (std::vector<std::string>{"C:", "C:"}));
}

TEST(FilepickSession, FloppyWithADiskIsListed) {
    TempTree tree;
    smallDrive(tree);
    tree.file("floppy/disk.txt");
    Session s =
        runFilepick(driveRow(1) + kOk, {"A=" + tree.path("floppy") + ";C=" + tree.path("c"), "", false});
    expectCleanEnd(s, "You selected:\nDISK.TXT\n");
    EXPECT_EQ(textsAt(s, 124, 90), (std::vector<std::string>{"C:", "A:"}));
}

TEST(FilepickSession, BlankDriveRowKeepsTheDrive) {
    TempTree tree;
    smallDrive(tree);
    tree.file("d/other.txt");
    // Row 3 is D: and row 5 is below the last drive. The second pick lists D: once more, hence the
    // third drive letter and the second [.] below.
    Session s = runFilepick(driveRow(3) + driveRow(5) + kOk,
                            {"C=" + tree.path("c") + ";D=" + tree.path("d"), "", false});
    expectCleanEnd(s, "You selected:\nOTHER.TXT\n");
    EXPECT_EQ(textsAt(s, 124, 90), (std::vector<std::string>{"C:", "D:", "D:"}));
    EXPECT_EQ(textsAt(s, 250, 375), (std::vector<std::string>{"[.]", "[.]"}));
}

TEST(FilepickSession, SixHundredEntriesShowTheFirstFiveHundred) {
    TempTree tree;
    numberedFiles(tree, "big", 600, "f%04d.txt");
    // The 35th step stops at first slot 486, so row 15 is slot 500, the last one that the list can
    // hold.
    Session s = runFilepick(repeat(kForward, 35) + fileRow(15) + kOk, {"C=" + tree.path("big"), "", false});
    expectCleanEnd(s, "You selected:\nF0500.TXT\n");
    EXPECT_EQ(textsAt(s, 120, 400).front(), "Files in directory: 500");
    std::string last = fileBoxTexts(s).back();
    EXPECT_EQ(last.substr(last.size() - 10), "F0500.TXT,");
}

TEST(FilepickSession, UnreadableSubdirectoryIsNotEntered) {
    TempTree tree;
    smallDrive(tree);
    tree.directory("c/LOCKED");
    // Mode 0 does not stop root, which is why this run asks for the unprivileged user.
    chmod(tree.path("c/LOCKED").c_str(), 0);
    // [GAMES], [LOCKED], NOTES.TXT, README.TXT: row 2 is the locked one.
    Session s = runFilepick(fileRow(2) + kOk, {"C=" + tree.path("c"), "", true});
    expectCleanEnd(s, "You selected:\n[LOCKED]\n");
    // The path is drawn twice and is empty both times: the run tried the directory and stayed in
    // the root. Row 2 is still the locked entry, so OK prints it.
    EXPECT_EQ(textsAt(s, 145, 90), (std::vector<std::string>{"", ""}));
    auto pages = fileBoxTexts(s);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[1], pages[0]) << "the same directory is listed again";
}

// ---- the two guards, directly

TEST(FilepickGuards, SelectedSlotStaysInsideTheList) {
    struct Case {
        std::int16_t top, row;
        int slot;
    };
    // A slot is top + row - 1, and 0 means none. Row 0 is no choice; 486 with row 16 would be slot
    // 501, one too many; 486 with row 32767 gives 33252, which no longer fits in 16 bits.
    const Case cases[] = {{1, 0, 0},    {15, 0, 0},      {1, 1, 1},  {15, 3, 17},     {486, 15, 500},
                          {486, 16, 0}, {486, 32767, 0}, {1, -5, 0}, {486, -32768, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(filepick::selectedSlot(c.top, c.row, 500), c.slot) << "top " << c.top << ", row " << c.row;
}

TEST(FilepickGuards, KnobValue) {
    EXPECT_EQ(filepick::knobValue(15, 42), 35);
    // 48600 / 500 is 97.2, rounded down. With one entry the same 48600 exceeds 16 bits and is held
    // at 32767.
    EXPECT_EQ(filepick::knobValue(486, 500), 97);
    EXPECT_EQ(filepick::knobValue(486, 1), 32767);
    EXPECT_EQ(filepick::knobValue(15, 0), 32767);
}

}  // namespace

namespace {

// A double click on [..] goes up one level: its second click lands on the
// list rebuilt after the first and is no new choice. Scripted picks are
// choices each, however quickly they follow each other.
TEST(FilepickSession, ADoubleClickOnTheParentGoesUpOnce) {
    using driver::ListBox;
    const int x = 220 + ListBox::kTextInsetX + 20;
    // The vertical centre of row 2, where [..] stands in a subdirectory: one full row down from
    // the top of the text, then half a row.
    const int parentRowY = 120 + ListBox::kTextInsetY + ListBox::kRowHeight + ListBox::kRowHeight / 2;
    const std::string click = "click " + std::to_string(x) + " " + std::to_string(parentRowY) + "\n";
    struct Case {
        const char* what;
        std::string actions;
        std::string lastPath;
    };
    // All three cases start in ONE\TWO. Going up once leaves ONE, going up twice leaves the root
    // with its empty path.
    const Case cases[] = {
        {"a double click", click + click, "ONE"},
        {"one click", click, "ONE"},
        {"two scripted picks", fileRow(2) + fileRow(2), ""},
    };
    for (const auto& c : cases) {
        TempTree tree;
        tree.file("c/ONE/TWO/deep.txt");
        // Row 1 of the root enters ONE. There [.] and [..] take the first two rows, so TWO is row
        // 3.
        Session s =
            runFilepick(fileRow(1) + fileRow(3) + c.actions + kCancel, {"C=" + tree.path("c"), "", false});
        expectCleanEnd(s, "You selected:\n");
        const auto paths = textsAt(s, 145, 90);
        // Checked first because back() on an empty vector is undefined.
        ASSERT_FALSE(paths.empty()) << c.what;
        EXPECT_EQ(paths.back(), c.lastPath) << c.what;
    }
}

}  // namespace
