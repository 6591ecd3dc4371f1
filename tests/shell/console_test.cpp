// The console, tick, keyboard and random services of the start-up shell.
#include "shell/console.h"

#include <gtest/gtest.h>

#include <string>

#include "machine/pc/clock.h"
#include "support/in_process.h"

namespace {

using testing_support::bootHeadless;
using testing_support::textAttribute;
using testing_support::textRow;

class Console : public ::testing::Test {
protected:
    // conColumn and conRow are variables of the shell that outlive a test, so booting a machine is
    // not enough and they are set back by hand. Both count from 1.
    void SetUp() override {
        bootHeadless(testing_support::headlessSettings(), false);
        shell::conColumn = 1;
        shell::conRow = 1;
    }
};

// Ninety characters from column 1 fill row 3 and ten cells of row 4. The column simply counts on
// to 91 and is not brought back to 11, and the row variable is not what carries the text onward.
TEST_F(Console, PrintRunsPastColumn80IntoTheNextRow) {
    shell::conRow = 3;
    const std::string text(90, 'x');
    shell::conPrint(text.c_str());
    EXPECT_EQ(textRow(3), std::string(80, 'x'));
    EXPECT_EQ(textRow(4), std::string(10, 'x'));
    EXPECT_EQ(shell::conColumn, 91);
    EXPECT_EQ(textAttribute(4, 10), 7);
    EXPECT_EQ(kvis::kvMachine().bios().readCursor(0).row, 0) << "conPrint does not move the BIOS cursor";
}

TEST_F(Console, EmptyPrintWritesNothing) {
    shell::conColumn = 12;
    shell::conPrint("");
    EXPECT_EQ(shell::conColumn, 12);
    EXPECT_EQ(textRow(1), "");
}

// From column 75 six characters still fit in row 25, and the other 394 go on behind it. A cell
// takes two bytes, so row 26 begins at 80 * 25 * 2 = 4000, which is the byte read at the end.
TEST_F(Console, TextWrittenPastTheLastRowStaysInTextMemory) {
    shell::conRow = 25;
    shell::conColumn = 75;
    const std::string text(400, 'y');
    shell::conPrint(text.c_str());
    EXPECT_EQ(textRow(25), std::string(74, ' ') + "yyyyyy");
    // Row 26 and on exist in the card's memory beyond the visible screen.
    EXPECT_EQ(kvis::kvMachine().memory().read8(machine::kColourTextSegment, 80 * 25 * 2), 'y');
}

TEST_F(Console, NewLineOnRow25ScrollsAndStaysOnRow25) {
    shell::conRow = 25;
    shell::conPrint("last row");
    shell::conPlaceCursor();
    // The capture begins after conPrint, so the line is expected to come out of conNewLine.
    testing::internal::CaptureStdout();
    shell::conNewLine();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "last row\n");
    EXPECT_EQ(shell::conRow, 25);
    EXPECT_EQ(shell::conColumn, 1);
    EXPECT_EQ(textRow(24), "last row");
    EXPECT_EQ(textRow(25), "");
    const auto cursor = kvis::kvMachine().bios().readCursor(0);
    // The BIOS counts rows and columns from 0, so its row 24 and column 0 are the shell's row 25
    // and column 1.
    EXPECT_EQ(cursor.row, 24);
    EXPECT_EQ(cursor.column, 0);
}

TEST_F(Console, ClearInTextModeBlanksTheScreenAndHomesTheCursor) {
    shell::conRow = 10;
    shell::conPrint("some text");
    // The cursor is moved away from the corner first; otherwise a clear that did not home it would
    // pass.
    kvis::kvMachine().bios().setCursor(0, 9, 9);
    shell::conClear();
    EXPECT_EQ(textRow(10), "");
    EXPECT_EQ(textAttribute(10, 1), 7);
    EXPECT_EQ(shell::conRow, 1);
    EXPECT_EQ(shell::conColumn, 1);
    EXPECT_EQ(kvis::kvMachine().bios().readCursor(0).row, 0);
    EXPECT_EQ(kvis::kvMachine().bios().readCursor(0).column, 0);
}

TEST_F(Console, ClearInGraphicsModeFillsTheTopRowsAndLeavesTheCursor) {
    auto& video = kvis::kvMachine().video();
    ASSERT_EQ(video.setGraphicsMode({640, 480, 4}), machine::ModeSetResult::Ok);
    // Colour 3 differs from the 0 that clearing writes, so a pixel that was missed shows up.
    std::fill_n(video.pixels(), 640 * 480, 3u);
    // Unlike in text mode, this position has to survive the clear, while conRow still goes back to
    // 1.
    kvis::kvMachine().bios().setCursor(0, 5, 6);
    shell::conRow = 4;
    shell::conClear();
    EXPECT_EQ(video.pixels()[0], 0u);
    EXPECT_EQ(video.pixels()[479 * 640 + 639], 0u) << "rows 0 to 43 reach past the 30 rows of the screen";
    EXPECT_EQ(kvis::kvMachine().bios().readCursor(0).row, 5);
    EXPECT_EQ(kvis::kvMachine().bios().readCursor(0).column, 6);
    EXPECT_EQ(shell::conRow, 1);
}

TEST_F(Console, PrintGraphicDrawsEachCharacterAtItsCellInColour7) {
    auto& video = kvis::kvMachine().video();
    ASSERT_EQ(video.setGraphicsMode({640, 480, 4}), machine::ModeSetResult::Ok);
    std::fill_n(video.pixels(), 640 * 480, 3u);
    // Cells are 8 by 16 pixels and count from 1, so row 3 and column 5 begin at y = 2 * 16 = 32
    // and x = 4 * 8 = 32. Two characters reach to x = 47.
    shell::conRow = 3;
    shell::conColumn = 5;
    shell::conPrintGraphic("AB");
    EXPECT_EQ(shell::conColumn, 7);
    const auto cursor = kvis::kvMachine().bios().readCursor(0);
    EXPECT_EQ(cursor.row, 2);
    // The BIOS cursor stays on the last character drawn: 'B' is in the shell's column 6, which is
    // 5 when counted from 0. The shell's own column has already moved on to 7.
    EXPECT_EQ(cursor.column, 5);
    // The two cells (x 32..47, y 32..47) hold only colours 0 and 7; the
    // screen around them is untouched.
    int seven = 0;
    for (int y = 32; y < 48; ++y)
        for (int x = 32; x < 48; ++x) {
            const auto p = video.pixels()[y * 640 + x];
            ASSERT_TRUE(p == 0 || p == 7) << "pixel " << x << "," << y << " is " << p;
            seven += p == 7;
        }
    // Two cells filled with 0 alone would pass the colour check above, so some pixels of the
    // letters must be there too.
    EXPECT_GT(seven, 20);
    EXPECT_EQ(video.pixels()[32 * 640 + 31], 3u);
    EXPECT_EQ(video.pixels()[32 * 640 + 48], 3u);
}

TEST_F(Console, KeyPressedReportsAWaitingKeyWithoutTakingIt) {
    EXPECT_EQ(shell::keyPressed(), 0);
    kvis::kvMachine().input().pushKey({machine::kScanSpace, ' ', 0});
    // A waiting key gives -1, not 1. The second call must give the same, which shows that the
    // first one left the key in the queue.
    EXPECT_EQ(shell::keyPressed(), -1);
    EXPECT_EQ(shell::keyPressed(), -1);
    EXPECT_TRUE(kvis::kvMachine().input().hasKey());
}

TEST_F(Console, RandomSequenceFromTheStartingStateWithTickWordZero) {
    // The tick word takes part in the sequence, so the clock is fixed before the first number is
    // drawn. The values are compared in order, and one extra draw would shift all those after it.
    kvis::kvMachine().clock().setSteadyTicks(0);
    const std::int16_t expected[] = {7, 14, 6, 2, 13, 14, 7, 12};
    for (auto value : expected) EXPECT_EQ(shell::randomUpTo(15), value);
}

// The limit itself is a possible result, so randomUpTo(15) has sixteen values. Limits below 1 give
// 0, down to the smallest 16-bit number.
TEST_F(Console, RandomStaysWithinTheLimitAndIsTotalBelowOne) {
    // 0 comes only from a raw value of 0, so it is rare; the limit is common.
    bool sawLimit = false;
    for (int i = 0; i < 20000; ++i) {
        const auto r = shell::randomUpTo(15);
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 15);
        sawLimit |= r == 15;
    }
    EXPECT_TRUE(sawLimit);
    for (int limit : {0, -1, -32768})
        EXPECT_EQ(shell::randomUpTo(static_cast<std::int16_t>(limit)), 0) << "limit " << limit;
}

// The wait counts ticks that have passed, so it ends after the count even
// across midnight, where the BIOS count starts again from 0.
TEST_F(Console, WaitTicksLastsTheCountAlsoAcrossMidnight) {
    // The second start lies 10 ticks before midnight, so a wait of 18 * 2 = 36 ticks ends at about
    // 26 of the new day.
    for (std::uint32_t start : {1000u, machine::Clock::kTicksPerDay - 10}) {
        kvis::kvMachine().clock().setSteadyTicks(start);
        const std::uint32_t before = kvis::kvMachine().bios().ticks();
        shell::waitTicks(18, 2);
        const std::uint32_t after = kvis::kvMachine().bios().ticks();
        // When the count has started again, a day is added before subtracting: 26 + kTicksPerDay -
        // (kTicksPerDay - 10) = 36. One tick more is allowed for the step at which the wait
        // notices its end.
        const std::uint32_t elapsed =
            after >= before ? after - before : after + machine::Clock::kTicksPerDay - before;
        EXPECT_GE(elapsed, 36u) << "start " << start;
        EXPECT_LE(elapsed, 37u) << "start " << start;
    }
}

}  // namespace
