#include "client/kvis_client.h"
#include "machine/machine.h"
#include "shell/shell.h"
#include "shell/shell_shared.h"

namespace shell {

std::int16_t screenWidth = 0;
std::int16_t screenHeight = 0;

namespace {

// Reports a failed start on the text screen and ends the program.
[[noreturn]] void failureExit(const char* message, bool clearFirst) {
    if (clearFirst) conClear();
    conPrint(message);
    conPlaceCursor();
    conNewLine();
    kvis::kvMachine().dos().terminate(0);
}

}  // namespace

std::int16_t driverInstalled() {
    const auto vector = kvis::kvMachine().dos().getInterruptVector(machine::kDriverVector);
    return (vector.segment != 0 || vector.offset != 0) ? 1 : 0;
}

void shellStartup(std::uint16_t reserve) {
    // Keep the program (code, data, stack) and reserve - 16 spare paragraphs;
    // give the rest back to DOS. The result is not looked at.
    const auto image = kvis::kvMachine().dos().programImage();
    kvis::kvMachine().dos().resizeMemoryBlock(
        image.pspSegment, static_cast<std::uint16_t>(image.stackEnd - image.codeSegment + reserve));
    kvis::kvUseDataSegment(image.dataSegment);
    conReadCursor();
    if (driverInstalled() == 0) failureExit(SHELL_TEXT_NOT_INSTALLED, false);
    kvis::kvMouseOff();
    kvis::kvSetMode(0, 0);
    switch (kvis::kvStatus & 0xFF) {
        case 1:
            failureExit(SHELL_TEXT_VGA_FAILED, true);
        case 2:
            failureExit(SHELL_TEXT_NO_MOUSE, true);
        case 3:
            failureExit(SHELL_TEXT_NO_CURSOR_FILE, true);
        default:
            break;
    }
    screenWidth = kvis::kvResult1;
    screenHeight = kvis::kvResult2;
    kvis::kvBox(0, 0, screenWidth, screenHeight, 3, -1, 1, 0);
    kvis::kvMouseMove(210, 150, 0);
    kvis::kvMouseOn(0);
}

}  // namespace shell
