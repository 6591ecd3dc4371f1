/* iconshow for DOS: lists the icons of icons\ (at most 25) and draws the
 * one the user picks, with its name as label; any key ends it. */
#include <string.h>

#include "client/dos/kvis.h"
#include "demos/demo_texts.h"
#include "demos/filepick/dos/listing.h"
#include "shell/dos/shell.h"

#define MAX_ICONS 25
#define NAME_SLOT_SIZE 40
#define LIST_TEXT_CAPACITY 1000

static char iconStorage[MAX_ICONS * NAME_SLOT_SIZE];
static struct StringList iconList = {MAX_ICONS, NAME_SLOT_SIZE, iconStorage};
static int count = 0;
/* The list box reads its entries from here while it waits. */
static char listTextBuffer[LIST_TEXT_CAPACITY + 1];

int main(void) {
    int chosen;
    shellStartup(SHELL_RESERVE_ICONSHOW);
    chooseVideoMode();

    count = listDirectory(&iconList, ICONSHOW_PATTERN, MAX_ICONS, 0, 0);
    if (count > MAX_ICONS) count = MAX_ICONS;
    galleryListText(&iconList, count, listTextBuffer, LIST_TEXT_CAPACITY);

    kvMouseMove(210, 150, 0);
    kvMouseOn(0);
    kvListBox(220, 10, 0, count, count, 13, 0, 0, 1, listTextBuffer);
    chosen = kvResult1;

    if (chosen >= 1 && chosen <= count) {
        char name[NAME_SLOT_SIZE];
        char path[sizeof(ICONSHOW_FOLDER) + NAME_SLOT_SIZE];
        kvBox(0, 0, screenWidth, screenHeight, 3, -1, 1, 0);
        strcpy(name, listText(&iconList, chosen));
        trimRight(name);
        strcpy(path, ICONSHOW_FOLDER);
        strcat(path, name);
        removeAll(name, ICONSHOW_EXTENSION);
        kvDrawIcon(30, 30, path, name);
    }

    while (keyPressed() != -1) {
    }
    kvSetMode(-1, 0);
    return 0;
}
