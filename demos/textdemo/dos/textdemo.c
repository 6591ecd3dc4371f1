/* textdemo for DOS: over a flower meadow, a window with an edit box; when
 * the user leaves the box the screen turns white and shows the length of
 * the text and the text in lines of 40 characters; any key ends it. */
#include <string.h>

#include "client/dos/kvis.h"
#include "demos/demo_texts.h"
#include "demos/filepick/dos/listing.h"
#include "shell/dos/shell.h"

#define COLUMNS 40
#define LINES 25
#define EDIT_CAPACITY 1000 /* COLUMNS x LINES */
#define LINE_STEP 15

/* The edit box writes the user's text here while the program waits. */
static char editText[EDIT_CAPACITY + 1];

/* A text line on the white screen: black, at x = 10. */
static void resultLine(int y, const char* text) {
    kvText(10, y, 0, 11, 1, 14, 0, 1, 0, text);
}

static void showResult(void) {
    char line[sizeof(TEXTDEMO_LENGTH_LABEL) + 8];
    char part[COLUMNS + 1];
    int length;
    int start;
    int y = 20;
    /* The buffer's last byte is never part of the text, even if the box
     * filled every character. */
    editText[EDIT_CAPACITY] = '\0';
    length = (int)strlen(editText);
    strcpy(line, TEXTDEMO_LENGTH_LABEL);
    strcat(line, " ");
    appendNumber(line, length);
    resultLine(10, line);
    for (start = 1; start <= length; start += COLUMNS) {
        int n = length - start + 1 < COLUMNS ? length - start + 1 : COLUMNS;
        y += LINE_STEP;
        memcpy(part, editText + start - 1, (unsigned)n);
        part[n] = '\0';
        resultLine(y, part);
    }
}

int main(void) {
    shellStartup(SHELL_RESERVE_TEXTDEMO);
    chooseVideoMode();

    kvBackground(3, -1, 1, TEXTDEMO_BACKGROUND);
    kvMouseMove(10, 10, 0);
    kvMouseOn(0);
    kvWindow(100, 50, 550, 450, TEXTDEMO_TITLE);
    kvText(120, 90, 12, 11, 1, 14, 0, 1, 0, TEXTDEMO_INSTRUCTION1);
    kvText(120, 110, 12, 11, 1, 14, 0, 1, 0, TEXTDEMO_INSTRUCTION2);
    editText[0] = '\0';
    kvEditBox(120, 140, COLUMNS, LINES, 1, editText);
    kvWaitEvent();

    kvBox(0, 0, screenWidth, screenHeight, 15, -1, 1, 0);
    showResult();

    while (keyPressed() != -1) {
    }
    kvSetMode(-1, 0);
    return 0;
}
