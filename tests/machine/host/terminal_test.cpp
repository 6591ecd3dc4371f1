// The terminal mirror: every row a program writes on the text screen reaches
// standard output once, whole and in order; and output that cannot be
// written fails the run.
#include "machine/host/terminal.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/in_process.h"
#include "support/run_program.h"
#include "support/temp_tree.h"

namespace {

using testing_support::bootHeadless;
using testing_support::headlessSettings;
using testing_support::ProgramExit;

// Each case sets a start position for the cursor, a piece of program output, and what standard
// output must hold after the run. The cases differ only in this data, so a new rule of the mirror
// needs a new row in the table and no new test body.
struct MirrorCase {
    const char* name;
    int startRow;  // from 1
    // Counts from 1 like the row: a case starting at 76 expects 75 spaces in front of its text.
    int startColumn;
    // Runs after the boot and looks up the current machine when called. The table is built before
    // any case has booted, so a case can't hold a reference to its machine.
    std::function<void()> write;
    // Every row here ends in a newline, the last one too, even where the program wrote none.
    std::string expected;  // standard output once the run has ended
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MirrorCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const MirrorCase& c, std::ostream* os) {
    *os << c.name;
}

// The DOS string ends at the first '$', which is not shown itself, so text for a case can't
// contain one.
void display(const char* dollarEnded) {
    kvis::kvMachine().dos().displayString(dollarEnded);
}

class TerminalMirror : public ::testing::TestWithParam<MirrorCase> {};

TEST_P(TerminalMirror, EveryRowWrittenArrivesOnce) {
    const MirrorCase& c = GetParam();
    auto settings = headlessSettings();
    settings.startRow = c.startRow;
    settings.startColumn = c.startColumn;
    bootHeadless(settings, false);
    // Capture starts after the boot, so the comparison covers only what the case writes and what
    // the end of the run adds.
    testing::internal::CaptureStdout();
    c.write();
    // Ending the run is part of the test: a last row without a new line is still owed at this
    // point. The captured text must therefore be read after this call, which leaves by an
    // exception instead of ending the test process.
    EXPECT_THROW(kvis::kvMachine().terminate(0), ProgramExit);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.expected);
}

// In the first case the text starts at column 76, so "abcde" takes columns 76 to 80 and "fghij"
// goes on in the next row. The lambda at the end turns each case name into part of the test name,
// so names must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Rows, TerminalMirror,
    ::testing::Values(
        MirrorCase{"RunsOnPastColumn80", 1, 76, [] { display("abcdefghij$"); },
                   std::string(75, ' ') + "abcde\nfghij\n"},
        MirrorCase{
            "FullRowThenNewLineIsOneRow", 1, 1,
            [] {
                // Eighty digits fill the row to its last column. The mirror must end that row with
                // one newline and not add an empty row after it.
                display("12345678901234567890123456789012345678901234567890123456789012345678901234567890$");
            },
            "12345678901234567890123456789012345678901234567890123456789012345678901234567890\n"},
        MirrorCase{"LastRowWithoutNewLineArrivesAtTheEnd", 1, 1, [] { display("one\r\ntwo$"); },
                   "one\ntwo\n"},
        MirrorCase{"RowsSentAreNotSentAgain", 1, 1, [] { display("one\r\ntwo\r\n$"); }, "one\ntwo\n"},
        MirrorCase{"ScrollingAtTheBottomLosesNoRow", 25, 1, [] { display("a\r\nb\r\nc$"); }, "a\nb\nc\n"},
        MirrorCase{"ClearingSendsWhatWasWrittenFirst", 1, 1,
                   [] {
                       // The order matters: the text has to be on the screen before it is cleared.
                       // A BIOS scroll by 0 lines blanks the whole window, here rows 0 to 24 and
                       // columns 0 to 79, so a mirror that read the screen only at the end would
                       // find nothing.
                       display("kept$");
                       kvis::kvMachine().bios().scrollUp(0, 0x07, 0, 0, 24, 79);
                   },
                   "kept\n"},
        MirrorCase{"TextPlacedInTheRowBelowTheCursor", 3, 1,
                   [] {
                       // A text row is 80 cells of two bytes, character then attribute, so 3 * 160
                       // = 480 is the first cell of the fourth row, just below the cursor. The
                       // write goes straight to screen memory and passes no output call.
                       kvis::kvMachine().memory().write8(machine::kColourTextSegment, 3 * 160, 'x');
                       display("row three$");
                   },
                   "row three\nx\n"},
        MirrorCase{"TextAboveTheCursorIsWhatTheTerminalShows", 3, 1,
                   [] {
                       // Offset 0 is the first cell of row 1, above the row 3 where output starts,
                       // and the expected text leaves it out.
                       kvis::kvMachine().memory().write8(machine::kColourTextSegment, 0, 'x');
                       display("row three\r\n$");
                   },
                   "row three\n"}),
    [](const ::testing::TestParamInfo<MirrorCase>& p) { return std::string(p.param.name); });

// The start-up failure message written from column 70 runs on into the next
// row, and both rows reach the terminal as the text screen has them.
TEST(TerminalOfARun, MessageFromColumn70ArrivesOverTwoRows) {
    const auto dir = testing_support::scratchDirectory("terminal");
    const auto run = testing_support::runProgram(
        "filepick", {{"KVIS_DISPLAY", "headless"}, {"KVIS_DRIVER", "off"}, {"KVIS_CURSOR", "3,70"}}, dir);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // 69 spaces and the 11 characters "K_VIS not i" make exactly 80 columns. The blank rows above
    // the starting row 3 are not sent.
    EXPECT_EQ(run.out, std::string(69, ' ') + "K_VIS not i\nnstalled\n");
    EXPECT_EQ(run.err, "");
}

// Output that cannot be written: each case one line on standard error with
// the reason, exit code 1, and the trace whole and free of the terminal's text.
struct OutputFault {
    const char* name;
    testing_support::StandardOutput standardOutput;
    const char* fullDisk;  // KVIS_TRACE or KVIS_RECORD on /dev/full, or null
    // Without the "kvis: " in front and the newline behind, which the test adds.
    const char* error;
};

void PrintTo(const OutputFault& c, std::ostream* os) {
    *os << c.name;
}

class HostFaultOutput : public ::testing::TestWithParam<OutputFault> {};

TEST_P(HostFaultOutput, FailsTheRunWithTheReason) {
    const OutputFault& c = GetParam();
    kvis_test::TempTree tree;
    tree.file("c/README.TXT", "x");
    const auto dir = testing_support::scratchDirectory("output");
    const auto script = testing_support::writeScript(dir, "script.txt", "pick 220 160 1\npress 120 425\n");
    // The null check comes first because building a std::string from a null pointer is undefined.
    // The flag decides which of the two variables gets /dev/full; in the recording case the trace
    // still goes to an ordinary file, so the checks on it below apply there too.
    const bool traceOnFullDisk = c.fullDisk && std::string(c.fullDisk) == "KVIS_TRACE";
    const std::string trace = traceOnFullDisk ? "/dev/full" : (dir / "trace.txt").string();
    const std::string record = c.fullDisk && !traceOnFullDisk ? "/dev/full" : "<unset>";
    const auto run = testing_support::runProgram("filepick",
                                                 {{"KVIS_DISPLAY", "headless"},
                                                  {"KVIS_SCRIPT", script.string()},
                                                  {"KVIS_TRACE", trace},
                                                  {"KVIS_RECORD", record},
                                                  {"KVIS_HOME", std::string(KVIS_SOURCE_DIR) + "/data"},
                                                  {"KVIS_DRIVES", "C=" + tree.path("c")}},
                                                 dir, 60, c.standardOutput);
    EXPECT_EQ(run.exitCode, 1);
    // Compares the whole of standard error, so a second message about the same fault would fail
    // the case.
    EXPECT_EQ(run.err, std::string("kvis: ") + c.error + "\n");
    // With the trace on /dev/full no trace.txt was asked for, so there is nothing to read back.
    if (traceOnFullDisk) return;
    const std::string traced = testing_support::readWholeFile(dir / "trace.txt");
    EXPECT_EQ(traced.find("You selected"), std::string::npos) << traced;
    // Must stop the test here, since back() on an empty string is undefined.
    ASSERT_FALSE(traced.empty());
    EXPECT_EQ(traced.back(), '\n') << "the trace ends with a whole line";
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // a prefix.
    EXPECT_EQ(traced.rfind("0x64 ", 0), 0u) << traced.substr(0, 80);
}

using Out = testing_support::StandardOutput;

// The expected reasons are the system's own error texts: Linux fails every write to /dev/full with
// "No space left on device", and a write to a closed descriptor gives "Bad file descriptor".
INSTANTIATE_TEST_SUITE_P(
    Cases, HostFaultOutput,
    ::testing::Values(OutputFault{"StandardOutputOnAFullDisk", Out{Out::Kind::File, "/dev/full"}, nullptr,
                                  "cannot write standard output: No space left on device"},
                      OutputFault{"StandardOutputClosed", Out{Out::Kind::Closed, ""}, nullptr,
                                  "cannot write standard output: Bad file descriptor"},
                      OutputFault{"TraceOnAFullDisk", Out{}, "KVIS_TRACE",
                                  "cannot write the trace /dev/full: No space left on device"},
                      OutputFault{"RecordingOnAFullDisk", Out{}, "KVIS_RECORD",
                                  "cannot write the recording /dev/full: No space left on device"}),
    [](const ::testing::TestParamInfo<OutputFault>& p) { return std::string(p.param.name); });

}  // namespace
