/* Program start: memory, cursor, the driver's presence and first mode. */
#include "shell/dos/pc_calls.h"
#include "shell/dos/shell.h"

int screenWidth = 0;
int screenHeight = 0;

/* The block starts with the PSP, the first 256 bytes of the code segment,
 * so the code starts 16 paragraphs into it. The data segment lies above the
 * code, and the stack ends at its top, 64 KiB up (where bcc's start-up put
 * it when memory allows). */
#define CODE_PARAGRAPH_OFFSET 0x10
#define STACK_END_PARAGRAPHS 0x1000

/* Keeps the program and reserve - 16 spare paragraphs; the result is not
 * looked at. */
static void resizeMemoryBlock(unsigned reserve) {
    struct PcRegisters r;
    unsigned codeParagraph = pcCodeSegment() + CODE_PARAGRAPH_OFFSET;
    unsigned stackEnd = kvCurrentDataSegment() + STACK_END_PARAGRAPHS;
    pcClear(&r);
    r.ax = 0x4A00;
    r.es = pcCodeSegment();
    r.bx = stackEnd - codeParagraph + reserve;
    pcInterrupt(PC_DOS, &r);
}

/* Reports a failed start on the text screen and ends the program. */
static void failureExit(const char* message, int clearFirst) {
    if (clearFirst) conClear();
    conPrint(message);
    conPlaceCursor();
    conNewLine();
    dosTerminate(0);
}

int driverInstalled(void) {
    return kvDriverInstalled();
}

void shellStartup(unsigned reserve) {
    resizeMemoryBlock(reserve);
    kvUseDataSegment(kvCurrentDataSegment());
    conReadCursor();
    if (driverInstalled() == 0) failureExit(SHELL_TEXT_NOT_INSTALLED, 0);
    kvMouseOff();
    kvSetMode(0, 0);
    switch (kvStatus & 0xFF) {
        case 1:
            failureExit(SHELL_TEXT_VGA_FAILED, 1);
            break;
        case 2:
            failureExit(SHELL_TEXT_NO_MOUSE, 1);
            break;
        case 3:
            failureExit(SHELL_TEXT_NO_CURSOR_FILE, 1);
            break;
        default:
            break;
    }
    screenWidth = kvResult1;
    screenHeight = kvResult2;
    kvBox(0, 0, screenWidth, screenHeight, 3, -1, 1, 0);
    kvMouseMove(210, 150, 0);
    kvMouseOn(0);
}
