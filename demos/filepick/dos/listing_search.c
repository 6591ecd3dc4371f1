/* String lists, the directory search and the file selector's file list. */
#include <string.h>

#include "demos/demo_texts.h"
#include "demos/filepick/dos/listing.h"
#include "shell/dos/shell.h"

#define TRANSFER_AREA_SIZE 43
#define NAME_FIELD 0x1E
#define NAME_LENGTH 12
#define DIRECTORY_BIT 0x10

/* The one transfer area of every search of the program; all zeros at start. */
static unsigned char transferArea[TRANSFER_AREA_SIZE];

static char fileStorage[FILE_SLOTS * SLOT_SIZE];
struct StringList fileList = {FILE_SLOTS, SLOT_SIZE, fileStorage};
int fileCount = 0;

void listStore(struct StringList* list, int slot, const char* text) {
    char* at;
    unsigned length = strlen(text);
    if (slot < 1 || slot > list->slots) return;
    if (length > (unsigned)(list->slotSize - 1)) length = (unsigned)(list->slotSize - 1);
    at = list->storage + (slot - 1) * list->slotSize;
    memcpy(at, text, length);
    at[length] = '\0';
}

static char emptyText[] = "";

const char* listText(const struct StringList* list, int slot) {
    if (slot < 1 || slot > list->slots) return emptyText;
    return list->storage + (slot - 1) * list->slotSize;
}

/* The name DOS left in the area, then the name field cleared: a search
 * that fails writes nothing, so the next copy gives the empty name. The
 * field ends with a NUL within its 13 bytes; the copy stops at 12 as DOS
 * names do. */
static void takeName(char *name) {
    memcpy(name, transferArea + NAME_FIELD, NAME_LENGTH);
    name[NAME_LENGTH] = '\0';
    memset(transferArea + NAME_FIELD, 0, NAME_LENGTH);
}

void findFirst(const char* pattern, unsigned mask, char* name) {
    dosSetTransferArea(transferArea);
    dosFindFirst(pattern, mask);
    takeName(name);
}

void findNext(char* name) {
    dosFindNext();
    takeName(name);
}

int listDirectory(struct StringList* list, const char* pattern, int limit, unsigned mask,
                  int markDirectories) {
    char name[NAME_SIZE];
    char marked[NAME_SIZE + 2];
    int count = 0;
    findFirst(pattern, mask, name);
    if (name[0] == '\0') return 0;
    while (name[0] != '\0') {
        const char* entry = name;
        if (markDirectories == 1) {
            int failed = 0;
            unsigned attributes = dosGetFileAttributes(name, &failed);
            if (!failed && (attributes & DIRECTORY_BIT) != 0) {
                strcpy(marked, "[");
                strcat(marked, name);
                strcat(marked, "]");
                entry = marked;
            }
        }
        ++count;
        listStore(list, count, entry);
        findNext(name);
        if (count == limit) break;
    }
    return count;
}

void loadFileList(void) {
    int slot;
    fileCount = listDirectory(&fileList, FILEPICK_ALL_ENTRIES, FILE_SLOTS, DIRECTORY_BIT, 1);
    for (slot = fileCount + 1; slot <= FILE_SLOTS; ++slot) listStore(&fileList, slot, FILEPICK_BLANK_ENTRY);
}

void pageText(int top, char* text) {
    int slot;
    text[0] = '\0';
    for (slot = top; slot <= top + PAGE_ITEMS - 1; ++slot) {
        strcat(text, listText(&fileList, slot));
        strcat(text, ",");
    }
}
