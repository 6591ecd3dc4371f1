// The shared result variables: which calls overwrite them, with what, and
// that each keeps its value until the next writing call.
#include <gtest/gtest.h>

#include "client/kvis_client.h"
#include "client/recording_driver.h"

namespace {

using namespace kvis;
using kvis_test::RecordingDriver;

// Fixture that boots the machine on a recording driver, so a test chooses the register values that
// the next client call reads back. The client variables are globals and outlive each test.
class ResultVariables : public ::testing::Test {
protected:
    void SetUp() override {
        kvis_test::bootWithRecordingDriver(driver);
        // Zeroed after the boot, so that nothing left by an earlier test shows. The last test
        // relies on it when it expects status 0.
        kvStatus = kvResult1 = kvResult2 = 0;
    }
    void answerWith(std::uint16_t ax, std::uint16_t cx, std::uint16_t dx) {
        driver.answer.ax = ax;
        driver.answer.cx = cx;
        driver.answer.dx = dx;
    }
    RecordingDriver driver;
};

TEST_F(ResultVariables, TwoWaitsInARowEachOverwriteBoth) {
    // CX goes to kvResult1 and DX to kvResult2, read as signed 16-bit numbers: 0xFFFF becomes -1.
    answerWith(0, 2, 0xFFFF);
    kvWaitEvent();
    EXPECT_EQ(kvResult1, 2);
    EXPECT_EQ(kvResult2, -1);
    answerWith(0, 3, 0);
    kvWaitEvent();
    EXPECT_EQ(kvResult1, 3);
    EXPECT_EQ(kvResult2, 0);
}

TEST_F(ResultVariables, EveryListBoxVariantOverwritesBoth) {
    struct Variant {
        const char* name;
        std::int16_t kind, option1, option3, wait;
    };
    const Variant variants[] = {
        {"modal", 0, 0, 0, 1},   {"returns at once", 0, 0, 0, 0}, {"option1", 0, 1, 0, 0},
        {"option3", 0, 0, 1, 0}, {"kind 1", 1, 0, 0, 0},          {"kind outside the table", 7, 0, 0, 0},
    };
    // A new pair for each variant, 1 and 101, then 2 and 102, so values kept from the previous
    // call cannot pass.
    std::uint16_t row = 1;
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        answerWith(0, row, static_cast<std::uint16_t>(row + 100));
        kvListBox(1, 1, v.kind, 3, 3, 4, v.option1, v.option3, v.wait, "a,b,c,");
        EXPECT_EQ(kvResult1, row);
        EXPECT_EQ(kvResult2, row + 100);
        ++row;
    }
}

TEST_F(ResultVariables, SetModeOverwritesAllThreeEvenWhenTheModeFails) {
    answerWith(0, 5, 6);
    kvWaitEvent();
    answerWith(0x0101, 640, 480);  // status 1: the driver kept a 640 x 480 screen
    kvSetMode(13, 0);
    // The status is the whole of AX, not just its low byte.
    EXPECT_EQ(kvStatus, 0x0101);
    EXPECT_EQ(kvResult1, 640);
    EXPECT_EQ(kvResult2, 480);
}

TEST_F(ResultVariables, ListBoxAndWaitLeaveTheStatusAlone) {
    answerWith(0x0003, 640, 480);
    kvSetMode(0, 0);
    // An AX unlike the 3 already stored: a list box or wait that copied it would change kvStatus.
    answerWith(0x0A0A, 1, 2);
    kvListBox(1, 1, 0, 3, 3, 4, 0, 0, 1, "a,");
    kvWaitEvent();
    EXPECT_EQ(kvStatus, 3);
}

TEST_F(ResultVariables, CallsThatAnswerInTheirFieldsLeaveAllThreeAlone) {
    answerWith(0, 7, 8);
    kvWaitEvent();
    // None of these equals 7, 8 or 0, so a call that wrote a shared variable would be noticed.
    answerWith(0x1111, 0x2222, 0x3333);
    std::uint8_t record[8] = {};
    kvService0E(1, record);  // reads CX and DX, but into the record
    kvText(0, 0, 0, 0, 0, 16, 0, 1, 0, "t");
    kvSlider(1, 1, 1, 9, 1, 0, 0);
    kvBackground(3, -1, 1, "");
    EXPECT_EQ(kvResult1, 7);
    EXPECT_EQ(kvResult2, 8);
    EXPECT_EQ(kvStatus, 0);
}

}  // namespace
