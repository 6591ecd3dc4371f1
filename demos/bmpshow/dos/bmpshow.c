/* bmpshow for DOS: lists the bitmaps of images\ (at most 25) and draws the
 * one the user picks at the top left corner; any key ends it. */
#include <string.h>

#include "client/dos/kvis.h"
#include "demos/demo_texts.h"
#include "demos/filepick/dos/listing.h"
#include "shell/dos/shell.h"

#define MAX_BITMAPS 25
#define NAME_SLOT_SIZE 40
#define LIST_TEXT_CAPACITY 1000

static char bitmapStorage[MAX_BITMAPS * NAME_SLOT_SIZE];
static struct StringList bitmapList = {MAX_BITMAPS, NAME_SLOT_SIZE, bitmapStorage};
static int count = 0;
/* The list box reads its entries from here while it waits. */
static char listTextBuffer[LIST_TEXT_CAPACITY + 1];

int main(void) {
    int chosen;
    shellStartup(SHELL_RESERVE_BMPSHOW);
    chooseVideoMode();

    count = listDirectory(&bitmapList, BMPSHOW_PATTERN, MAX_BITMAPS, 0, 0);
    if (count > MAX_BITMAPS) count = MAX_BITMAPS;
    galleryListText(&bitmapList, count, listTextBuffer, LIST_TEXT_CAPACITY);

    kvMouseMove(210, 150, 0);
    kvMouseOn(0);
    kvListBox(220, 10, 0, count, count, 13, 0, 0, 1, listTextBuffer);
    chosen = kvResult1;

    if (chosen >= 1 && chosen <= count) {
        char path[sizeof(BMPSHOW_FOLDER) + NAME_SLOT_SIZE];
        strcpy(path, BMPSHOW_FOLDER);
        strcat(path, listText(&bitmapList, chosen));
        trimRight(path);
        kvDrawBitmap(1, 1, path);
    }

    while (keyPressed() != -1) {
    }
    kvSetMode(-1, 0);
    return 0;
}
