/* filepick for DOS: a file-selector dialog built from the driver's controls.
 *
 * After the start-up shell has set the video mode, one window "Select
 * file" shows the drives, a paged list of the current directory's entries
 * with a slider, the current drive and directory, the selected entry and
 * the number of entries, with OK and Cancel. One event loop serves it. At
 * the end the start drive and directory are put back, the driver returns
 * to the text screen and "You selected:" is printed, with the chosen entry
 * under it. */
#include <string.h>

#include "client/dos/kvis.h"
#include "client/kvis_services.h"
#include "demos/demo_texts.h"
#include "demos/filepick/dos/listing.h"
#include "shell/dos/shell.h"

#define PAGE_SIZE 14
#define MAX_KNOB 32767
#define DIRECTORY_SIZE 65

/* The dialog's state, kept for the whole run. */
static int startDrive;
static char startDir[DIRECTORY_SIZE];
static int top = 1;
static int row = 0;
static char selectedName[SLOT_SIZE];
/* The file list box reads its text from here; it is rewritten in place,
 * so the text a box was created with never moves. */
static char page[PAGE_TEXT_SIZE];
static int window, okButton, cancelButton, driveBox, driveSlider, fileBox, fileSlider;

/* The file slider's knob for a page starting at slot `first`: first x 100
 * / fileCount, at most 32767, and 32767 for an empty directory. */
static int knobValue(int first, int count) {
    long knob;
    if (count <= 0) return MAX_KNOB;
    knob = (long)first * 100 / count;
    return knob < MAX_KNOB ? (int)knob : MAX_KNOB;
}

/* The selected file-list slot, or 0 when none is: nothing until the file
 * list box has reported a row, and nothing outside the list. */
static int selectedSlot(void) {
    int index;
    if (row < 1) return 0;
    index = top + row - 1;
    return index >= 1 && index <= FILE_SLOTS ? index : 0;
}

static void currentDirectory(char* buffer) {
    buffer[0] = '\0';
    dosGetCurrentDirectory(0, buffer);
}

static void setPage(int first) {
    pageText(first, page);
}

static void createFileBox(void) {
    fileBox = kvListBox(220, 120, 0, 14, 14, 15, 0, 0, 0, page);
}

static void rebuildFileBox(void) {
    kvRemoveControl(fileBox);
    createFileBox();
}

static void drawPathLine(int drive) {
    char driveText[3];
    char directory[DIRECTORY_SIZE];
    driveText[0] = (char)drive;
    driveText[1] = ':';
    driveText[2] = '\0';
    kvText(124, 90, 12, 11, 0, 16, 0, 1, 1, driveText);
    currentDirectory(directory);
    kvText(145, 90, 12, 11, 0, 16, 0, 1, 1, directory);
}

static void drawCountLine(void) {
    char line[sizeof(FILEPICK_COUNT_LABEL) + 7];
    kvBox(120, 400, 390, 410, 15, -1, 1, 0);
    strcpy(line, FILEPICK_COUNT_LABEL);
    appendNumber(line, fileCount);
    kvText(120, 400, 0, 11, 0, 16, 0, 1, 1, line);
}

static void applySelection(void) {
    int slot;
    kvBox(250, 375, 390, 385, 15, -1, 1, 0);
    slot = selectedSlot();
    if (slot != 0) {
        strcpy(selectedName, listText(&fileList, slot));
        kvText(250, 375, 12, 11, 0, 16, 0, 1, 1, selectedName);
    } else {
        selectedName[0] = '\0';
    }
    if (strchr(selectedName, ']') != 0) {
        char directory[SLOT_SIZE];
        strcpy(directory, selectedName);
        removeAll(directory, "[");
        removeAll(directory, "]");
        dosChangeDirectory(directory);
        loadFileList();
        setPage(1);
        top = 1;
        rebuildFileBox();
        kvBox(124, 90, 390, 100, 15, -1, 1, 0);
        drawPathLine(currentDriveLetter());
    }
    drawCountLine();
}

static void chooseDrive(int n) {
    char letter[SLOT_SIZE];
    int drive;
    strcpy(letter, listText(&driveList, n));
    removeAll(letter, ":");
    drive = letter[0] == '\0' ? -1 : (unsigned char)letter[0] - 'A';
    if (drive == 0 && floppyStatus() != 0) drive = 2; /* no readable floppy: C instead */
    /* A blank slot gives a number DOS refuses: the current drive stays. */
    if (drive >= 0 && drive <= 25) dosSelectDisk(drive);
    top = 1;
    row = 1;
    listStore(&fileList, 1, "[.]");
    applySelection();
}

static void turnPage(int direction) {
    if (direction == KV_SLIDER_BACK)
        top = top - PAGE_SIZE > 1 ? top - PAGE_SIZE : 1;
    else
        top = top + PAGE_SIZE < LAST_PAGE_TOP ? top + PAGE_SIZE : LAST_PAGE_TOP;
    setPage(top);
    rebuildFileBox();
    kvSlider(353, 120, 353, 364, knobValue(top, fileCount), 0, fileSlider);
}

static void setUp(void) {
    top = 1;
    currentDirectory(startDir);
    startDrive = currentDriveLetter();
    loadFileList();
    setPage(1);
    loadDriveList();
    kvMouseOff();
    kvBackground(3, -1, 1, "");
    kvMouseMove(10, 10, 0);
    kvMouseOn(0);
    window = kvWindow(100, 50, 400, 455, FILEPICK_TITLE);
    drawPathLine(startDrive);
    okButton = kvButton(120, 425, 0, 0, 0, FILEPICK_OK);
    cancelButton = kvButton(220, 425, 0, 0, 0, FILEPICK_CANCEL);
    driveBox = kvListBox(120, 120, 0, 14, 14, 2, 0, 0, 0, driveListText);
    driveSlider = kvSlider(148, 120, 148, 364, 1, 0, 0);
    createFileBox();
    fileSlider = kvSlider(353, 120, 353, 364, 1, 0, 0);
    kvText(120, 375, 0, 11, 0, 16, 0, 1, 1, FILEPICK_SELECTED_LABEL);
    applySelection();
}

/* Cancel leaves nothing to print: the selected slot is emptied. */
static void cancel(void) {
    int slot = selectedSlot();
    if (slot != 0) listStore(&fileList, slot, "");
}

static void runEventLoop(void) {
    for (;;) {
        /* The first kept handle that matches acts; the drive slider's
         * events and unknown handles are ignored. */
        int handle = kvWaitEvent();
        if (handle == cancelButton) {
            cancel();
            return;
        }
        if (handle == okButton) return;
        if (handle == window) {
            cancel();
            return;
        }
        if (handle == driveBox) {
            chooseDrive(kvResult1);
        } else if (handle == fileBox) {
            row = kvResult1;
            applySelection();
        } else if (handle == fileSlider) {
            turnPage(kvResult1);
        }
    }
}

static void finish(void) {
    char startPath[DIRECTORY_SIZE + 1];
    int slot;
    dosSelectDisk(startDrive - 'A');
    strcpy(startPath, "\\");
    strcat(startPath, startDir);
    dosChangeDirectory(startPath);
    kvSetMode(255, 0);
    conPrint(FILEPICK_RESULT_LABEL);
    conPlaceCursor();
    conNewLine();
    slot = selectedSlot();
    if (slot != 0 && listText(&fileList, slot)[0] != '\0') {
        conPrint(listText(&fileList, slot));
        conPlaceCursor();
        conNewLine();
    }
}

int main(void) {
    shellStartup(SHELL_RESERVE_FILEPICK);
    chooseVideoMode();
    setUp();
    runEventLoop();
    finish();
    return 0;
}
