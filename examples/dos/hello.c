/* hello: a K_VIS program for DOS, built with bcc against the DOS kit.
 *
 * It looks for the driver, switches it on in standard VGA, opens a window
 * with a greeting and an OK button, and waits until the user presses OK or
 * closes the window; then it goes back to the text screen and says how it
 * ended. Without the driver it says so and ends with exit code 1. */
#include <stdio.h>

#include "kvis.h"

int main(void) {
    int window;
    int ok;
    int used;
    /* Texts travel as the data segment and their offset. */
    kvUseDataSegment(kvCurrentDataSegment());
    if (!kvDriverInstalled()) {
        printf("K_VIS is not installed\n");
        return 1;
    }
    kvMouseOff();
    kvSetMode(0, 0);
    if ((kvStatus & 0xFF) != 0) {
        printf("K_VIS could not switch to standard VGA (status %d)\n", kvStatus & 0xFF);
        return 1;
    }
    kvBox(0, 0, kvResult1, kvResult2, 3, -1, 1, 0);
    window = kvWindow(170, 140, 470, 300, "Hello");
    kvText(190, 180, 0, 11, 0, 16, 0, 1, 1, "Hello from a DOS program");
    ok = kvButton(280, 250, 0, 0, 0, "   OK   ");
    kvMouseMove(320, 240, 0);
    kvMouseOn(0);
    do {
        used = kvWaitEvent();
    } while (used != ok && used != window);
    kvSetMode(-1, 0);
    printf(used == ok ? "OK pressed\n" : "Window closed\n");
    return 0;
}
