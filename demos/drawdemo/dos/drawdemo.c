/* drawdemo for DOS: horizontal lines in cycling colours from the top and
 * bottom edges to the middle, a pause, then random pixels in random
 * colours, five passes of 32001, until a key is pressed. */
#include "client/dos/kvis.h"
#include "shell/dos/shell.h"

static int right = 0;
static int bottom = 0;
static int pairs = 0;

/* The counter is unsigned so that the loop ends even for the largest pair
 * count (32767, from a screen 4 or 5 rows high), where a signed counter
 * would wrap round to -32768 and never pass it. */
static void linePhase(void) {
    unsigned pair;
    for (pair = 1; pair <= (unsigned)pairs; ++pair) {
        int i = (int)pair;
        int colour = i % 15;
        int lower = bottom - i;
        kvLine(1, i, right, i, colour, -1);
        kvLine(1, lower, right, lower, colour, -1);
    }
}

/* 1 when a key ended it. */
static int pixelPhase(void) {
    int pass;
    int n;
    for (pass = 0; pass <= 4; ++pass) {
        for (n = 0; n <= 32000; ++n) {
            int x = randomUpTo(screenWidth);
            int y = randomUpTo(screenHeight);
            int colour = randomUpTo(15);
            kvPutPixel(x, y, colour, -1);
            if (keyPressed() == -1) return 1;
        }
    }
    return 0;
}

int main(void) {
    shellStartup(SHELL_RESERVE_DRAWDEMO);
    chooseVideoMode();
    right = screenWidth - 1;
    bottom = screenHeight - 1;
    pairs = (int)((unsigned)(bottom - 5) >> 1);
    linePhase();
    waitTicks(18, 2);
    kvBox(0, 0, screenWidth, screenHeight, 0, -1, 1, 0);
    if (!pixelPhase()) {
        while (keyPressed() != -1) {
        }
    }
    kvSetMode(-1, 0);
    return 0;
}
