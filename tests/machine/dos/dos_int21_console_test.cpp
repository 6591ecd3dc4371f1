// INT 21h's console: output reaches the text screen as the BIOS's
// teletype does (with tabs expanded), input comes from the keyboard, and a
// buffered line is edited as DOS edits it.
#include "kernel_fixture.h"

namespace {

using namespace kernel_test;
using testing_support::textRow;

// Queues one key for each character, in order, and runs no service, so a test sees the keys only
// through its later calls. Enter and backspace get scan codes of their own; the other characters
// share kScanCharacter.
void type(Machine& machine, const std::string& keys) {
    for (char c : keys) {
        Key key;
        key.ascii = static_cast<std::uint8_t>(c);
        key.scan = c == '\r' ? kScanEnter : c == '\b' ? kScanBackspace : kScanCharacter;
        machine.input().pushKey(key);
    }
}

TEST_F(Kernel, OutputReachesTheTextScreen) {
    put(kText, "dollar\tended$ not this");
    call(0x0900, 0, 0, kText);
    // The word "dollar" fills columns 0 to 5, so the tab moves to column 8 and leaves two spaces.
    // The '$' ends the string and is not printed.
    EXPECT_EQ(textRow(1), "dollar  ended");
    call(0x0200, 0, 0, '!');
    call(0x0600, 0, 0, '?');
    EXPECT_EQ(textRow(1), "dollar  ended!?");
}

TEST_F(Kernel, StringWithoutDollarStopsAtTheSegmentsEnd) {
    // 09h with no '$' anywhere prints at most one segment and returns.
    for (std::uint32_t i = 0; i < 0x10000; ++i) memory().write8(0x5000, static_cast<std::uint16_t>(i), 'x');
    state.sreg[kDS] = 0x5000;
    // Starting at FFF0h makes the print pass the segment's last byte after 16 characters. With 'x'
    // in every byte no end mark is ever met, so the call returns only if the service limits
    // itself.
    call(0x0900, 0, 0, 0xFFF0);
    EXPECT_FALSE(carry());
}

TEST_F(Kernel, InputStatusAndReadingKeys) {
    call(0x0B00);
    EXPECT_EQ(state.reg8(0), 0x00);
    type(*machine_, "ab");
    // Asking for the status must not take a key: 'a' is still the first one read below.
    call(0x0B00);
    EXPECT_EQ(state.reg8(0), 0xFF);
    call(0x0800);
    EXPECT_EQ(state.reg8(0), 'a') << "08h: no echo";
    EXPECT_EQ(textRow(1), "");
    call(0x0100);
    EXPECT_EQ(state.reg8(0), 'b') << "01h echoes";
    EXPECT_EQ(textRow(1), "b");
}

TEST_F(Kernel, DirectInputSaysWhetherAKeyWaited) {
    // AL goes in as FFh, so the zero checked below has to be written by the service. DL FFh turns
    // 06h from output into input.
    call(0x06FF, 0, 0, 0x00FF);
    EXPECT_TRUE(state.flag(kFlagZF));
    EXPECT_EQ(state.reg8(0), 0);
    type(*machine_, "z");
    call(0x0600, 0, 0, 0x00FF);
    EXPECT_FALSE(state.flag(kFlagZF));
    EXPECT_EQ(state.reg8(0), 'z');
}

TEST_F(Kernel, AnExtendedKeyComesAsZeroThenItsScanCode) {
    Key up;
    up.scan = kScanUp;
    machine_->input().pushKey(up);
    // One key press takes two reads, and the second must hand out the kept scan code instead of
    // looking for a new key.
    EXPECT_EQ(call(0x0700).reg8(0), 0);
    EXPECT_EQ(call(0x0700).reg8(0), kScanUp);
}

TEST_F(Kernel, BufferedInputEditsAndKeepsToItsRoom) {
    struct Case {
        const char* typed;
        std::uint8_t room;
        std::string line;
    };
    // In the second case two backspaces cut "helo" to "he" before "llo" follows; in the third they
    // meet an empty line and do nothing. Room 4 leaves three characters and room 1 leaves none,
    // but Enter still ends the line.
    const Case cases[] = {
        {"hello\r", 10, "hello"},
        {"helo\b\bllo\r", 10, "hello"},
        {"\b\bx\r", 10, "x"},
        {"abcdefgh\r", 4, "abc"},  // the room counts the CR
        {"\r", 1, ""},
    };
    for (const Case& c : cases) {
        type(*machine_, c.typed);
        memory().write8(psp, kBuffer, c.room);
        call(0x0A00, 0, 0, kBuffer);
        EXPECT_EQ(memory().read8(psp, kBuffer + 1), c.line.size()) << c.typed;
        // The buffer holds the room, then the length without the CR, then the text, so one byte
        // more than the length is read to check the CR too.
        const auto got = dos::readBytes(memory(), psp, kBuffer + 2, c.line.size() + 1);
        EXPECT_EQ(std::string(got.begin(), got.end() - 1), c.line) << c.typed;
        EXPECT_EQ(got.back(), 0x0D) << c.typed;
    }
}

TEST_F(Kernel, FlushEmptiesTheKeyboardBuffer) {
    type(*machine_, "old");
    call(0x0C00);
    EXPECT_EQ(state.reg8(0), 0) << "AL 0: no input function after it";
    EXPECT_EQ(call(0x0B00).reg8(0), 0x00) << "the typed keys are gone";
    type(*machine_, "n");
    EXPECT_EQ(call(0x0B00).reg8(0), 0xFF);
}

}  // namespace
