/*
 * Gives programs a text console, a tick delay, a key poll and random numbers on the machine that
 * kvMachine returns. Position and colours are shared globals that callers may set between calls;
 * conPrint puts cells straight into text memory, while conPrintGraphic goes through the BIOS
 * cursor. Since conPrint leaves that cursor behind, a caller needs conPlaceCursor before output
 * that starts from it.
 */
#include "shell/console.h"

#include <cstring>

#include "client/kvis_client.h"
#include "machine/machine.h"

namespace shell {

std::int16_t conColumn = 1;
std::int16_t conRow = 1;
std::uint16_t conAttribute = 7;
std::uint16_t conForeground = 7;
std::uint16_t conBackground = 0;

namespace {
std::uint8_t low(int value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}
}  // namespace

void conReadCursor() {
    const auto cursor = kvis::kvMachine().bios().readCursor(0);
    conColumn = static_cast<std::int16_t>(cursor.column + 1);
    conRow = static_cast<std::int16_t>(cursor.row + 1);
}

void conPlaceCursor() {
    kvis::kvMachine().bios().setCursor(0, low(conRow - 1), low(conColumn - 1));
}

void conClear() {
    conColumn = 1;
    conRow = 1;
    // The signed cast turns mode bytes 128 to 255 negative, so they take the text branch with
    // modes 0 to 3.
    const auto mode = static_cast<std::int8_t>(kvis::kvMachine().bios().videoMode());
    if (mode <= 3) {
        kvis::kvMachine().bios().scrollUp(0, low(conAttribute), 0, 0, 24, 79);
        kvis::kvMachine().bios().setCursor(0, 0, 0);
    } else {
        kvis::kvMachine().bios().scrollUp(0, low(conBackground), 0, 0, 43, 79);
    }
}

void conPrint(const char* text) {
    const auto length = std::strlen(text);
    if (length == 0) return;
    const int column = conColumn < 1 ? 1 : conColumn;
    // Cells count from 0 along rows of 80, two bytes each: row 2, column 5 is cell 84, its
    // character at offset 168 and its attribute at 169.
    const int startCell = (conRow - 1) * 80 + (column - 1);
    const std::uint16_t segment =
        kvis::kvMachine().bios().videoMode() == 7 ? machine::kMonoTextSegment : machine::kColourTextSegment;
    auto& memory = kvis::kvMachine().memory();
    for (std::size_t i = 0; i < length; ++i) {
        const auto offset = static_cast<std::uint16_t>((startCell + static_cast<int>(i)) * 2);
        memory.write8(segment, offset, static_cast<std::uint8_t>(text[i]));
        memory.write8(segment, static_cast<std::uint16_t>(offset + 1), low(conAttribute));
    }
    conColumn = static_cast<std::int16_t>(conColumn + static_cast<int>(length));
}

void conPrintGraphic(const char* text) {
    const auto length = std::strlen(text);
    // Bit 7 makes the BIOS XOR the character onto the pixels in graphics modes; the default
    // colours give 0x87. The write in colour 0 comes first to blank the cell, or old pixels would
    // mix into the result.
    const auto xorColour = low(((conForeground ^ conBackground) + 0x80) & 0xFF);
    for (std::size_t i = 0; i < length; ++i) {
        const auto c = static_cast<std::uint8_t>(text[i]);
        // The BIOS character write does not advance the cursor, so it is placed anew for each
        // character.
        kvis::kvMachine().bios().setCursor(0, low(conRow - 1), low(conColumn - 1));
        kvis::kvMachine().bios().writeCharacter(c, 0, 0, 1);
        kvis::kvMachine().bios().writeCharacter(c, 0, xorColour, 1);
        conColumn = static_cast<std::int16_t>(conColumn + 1);
    }
}

void conNewLine() {
    conColumn = 1;
    conRow = static_cast<std::int16_t>(conRow + 1);
    if (conRow == 26) conRow = 25;
    kvis::kvMachine().dos().displayString("\r\n$");
    // DOS moved the cursor from wherever it stood, which need not be the console's row, so it is
    // set again afterwards.
    kvis::kvMachine().bios().setCursor(0, low(conRow - 1), 0);
}

void waitTicks(std::uint8_t count, std::uint8_t multiplier) {
    // At least n ticks must pass, counted across midnight, where the BIOS
    // count starts again from 0; a tick missed while the host was busy only
    // ends the wait, never stretches it.
    const auto n = static_cast<std::uint32_t>(count * multiplier);
    if (n == 0) return;
    // The longest wait is 255 x 255 = 65025 ticks, far less than a day, so allowing for one
    // midnight is enough.
    constexpr std::uint32_t kTicksPerDay = 0x1800B0;
    const std::uint32_t start = kvis::kvMachine().bios().ticks();
    for (;;) {
        const std::uint32_t now = kvis::kvMachine().bios().ticks();
        // With start 0x1800A0 and now 5, the count has wrapped and elapsed is 5 + 0x10 = 21.
        const std::uint32_t elapsed = now >= start ? now - start : now + kTicksPerDay - start;
        if (elapsed >= n) return;
    }
}

std::int16_t keyPressed() {
    return kvis::kvMachine().dos().inputStatus() ? -1 : 0;
}

namespace {
std::uint16_t randomA = 0x350B;
std::uint16_t randomB = 0x6068;
std::uint16_t randomC = 0x7AB7;
}  // namespace

std::int16_t randomUpTo(std::int16_t limit) {
    using u16 = std::uint16_t;
    u16 t = static_cast<u16>(kvis::kvMachine().bios().ticks() & 0xFFFF);
    // The bytes are added apart, with no carry between them: on the first call, ticks 0x00FF give
    // low 0x34 and high 0xB7, so t is 0xB734.
    const u16 tLow = static_cast<u16>(((t & 0xFF) + (randomA >> 8)) & 0xFF);
    const u16 tHigh = static_cast<u16>(((t >> 8) + (randomC & 0xFF)) & 0xFF);
    t = static_cast<u16>((tHigh << 8) | tLow);
    const u16 a = static_cast<u16>(randomA + randomB + randomC + t);
    const u16 b = static_cast<u16>(a + randomB + randomC + t);
    const u16 x = static_cast<u16>(b << 1);
    t = static_cast<u16>(t + x);
    const u16 c = static_cast<u16>(x + randomB + 1 + randomC + t);
    // The state is stored only now because b and c above still need the old randomB and randomC.
    randomA = a;
    randomB = b;
    randomC = c;
    auto r = static_cast<std::int16_t>(((t & 0xFF) << 8) | (c & 0xFF));
    // The complement maps -1 to 0 and -32768 to 32767; negation could not bring -32768 into range.
    if (r < 0) r = static_cast<std::int16_t>(~r);
    // A limit below 1 would never end the subtraction loop below.
    if (limit < 1) return 0;
    // Subtracting the limit until r is at most the limit, in one step.
    if (r > limit) r = static_cast<std::int16_t>((r - 1) % limit + 1);
    // With limit 10, 25 gives 5 and 20 gives 10; 0 comes out only when r was 0 before the
    // reduction.
    return r;
}

}  // namespace shell
