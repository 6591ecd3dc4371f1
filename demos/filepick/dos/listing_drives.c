/* The drive scan, the drive list and the floppy test. */
#include <string.h>

#include "demos/demo_texts.h"
#include "demos/filepick/dos/listing.h"
#include "shell/dos/shell.h"

#define DRIVE_C 2
#define DRIVE_Z 25

/* Receives the floppy test's sector; never looked at. */
static unsigned char sectorBuffer[512];

static char driveStorage[DRIVE_SLOTS * SLOT_SIZE];
struct StringList driveList = {DRIVE_SLOTS, SLOT_SIZE, driveStorage};
int driveCount = 1;
char driveListText[DRIVE_LIST_TEXT_SIZE];

int currentDriveLetter(void) {
    return 'A' + dosCurrentDisk();
}

int scanDrives(void) {
    int before = dosCurrentDisk();
    int count = 1;
    int candidate;
    char entry[3];
    listStore(&driveList, 1, "A:");
    /* Drive B is never tried; the scan ends at the first drive DOS refuses. */
    for (candidate = DRIVE_C; candidate <= DRIVE_Z; ++candidate) {
        int letter;
        dosSelectDisk(candidate);
        letter = currentDriveLetter();
        if (letter != 'A' + candidate) break;
        ++count;
        entry[0] = (char)letter;
        entry[1] = ':';
        entry[2] = '\0';
        listStore(&driveList, count, entry);
    }
    dosSelectDisk(before);
    driveCount = count;
    return count;
}

void loadDriveList(void) {
    int slot;
    driveCount = scanDrives();
    for (slot = driveCount + 1; slot <= DRIVE_SLOTS; ++slot)
        listStore(&driveList, slot, FILEPICK_BLANK_ENTRY);
    driveListText[0] = '\0';
    for (slot = 1; slot <= DRIVE_SLOTS; ++slot) {
        strcat(driveListText, listText(&driveList, slot));
        strcat(driveListText, ",");
    }
}

static int readFloppyBootSector(void) {
    return (int)biosReadSectors(0, 0, 0, 1, 1, sectorBuffer);
}

int floppyStatus(void) {
    int result = readFloppyBootSector();
    /* 0x01 to 0x7F (disk changed, for one) may clear up; 0x80 and above
     * (the empty drive's time-out) will not. */
    if (result > 0) {
        waitTicks(18, 1);
        result = readFloppyBootSector();
    }
    return result;
}
