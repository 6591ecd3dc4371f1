/* The video-mode chooser: a modal list box of the ten modes. */
#include "shell/dos/shell.h"

int modeCode = 0;

#define MODE_TEXT(text, code) text
#define MODE_CODE(text, code) code,

/* The text and the codes expand from one list, which keeps row n of the box matched to modeCodes[n
   - 1]. */
static char modeListText[] = SHELL_VIDEO_MODES(MODE_TEXT);
static int modeCodes[SHELL_VIDEO_MODE_ROWS] = {SHELL_VIDEO_MODES(MODE_CODE)};

const char* videoModeListText(void) {
    return modeListText;
}

void chooseVideoMode(void) {
    int row;
    kvListBox(220, 160, 0, 10, 10, 23, 0, 0, 1, modeListText);
    /* Copied before kvSetMode, after which kvResult1 is read as the screen width. */
    row = kvResult1;
    /* A row outside the list keeps the earlier modeCode, and that mode is set again. */
    if (row >= 1 && row <= SHELL_VIDEO_MODE_ROWS) modeCode = modeCodes[row - 1];
    kvMouseOff();
    kvSetMode(modeCode, 0);
    if ((kvStatus & 0xFF) == 1) {
        conPrintGraphic(SHELL_TEXT_MODE_FALLBACK);
        conPlaceCursor();
        conNewLine();
        waitTicks(18, 2);
    }
    screenWidth = kvResult1;
    screenHeight = kvResult2;
    kvBox(0, 0, screenWidth, screenHeight, 0, -1, 1, 0);
}
