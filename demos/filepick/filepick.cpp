/*
 * Runs the file dialog as a setup, one event loop and a closing step, all working on the single
 * `dialog` object. The loop compares each event's handle with the handles stored there, so code
 * that recreates a control must store its new handle. Picking a drive or a directory ends in
 * applySelection, which reloads the list, returns to the first page and rebuilds the list box. The
 * choice is not passed on as a value: finish works it out again from top, row and the file list,
 * which is why cancelling empties the slot.
 */
#include "demos/filepick/filepick.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "client/kvis_client.h"
#include "client/kvis_services.h"
#include "demos/demo_texts.h"
#include "demos/listing/listing.h"
#include "machine/machine.h"
#include "shell/shell.h"

namespace filepick {

namespace {

using namespace kvis;
using listing::fileCount;
using listing::fileList;

constexpr std::int16_t kPageSize = 14;
constexpr std::int16_t kSliderBack = KV_SLIDER_BACK;

// The dialog's state, kept for the whole run.
struct Dialog {
    std::string startDrive;
    std::string startDir;
    std::int16_t top = 1;
    std::int16_t row = 0;
    std::string selectedName;
    // The file list box reads its text from here; it is rewritten in place,
    // so the text a box was created with never moves.
    std::array<char, 1001> page{};
    std::int16_t window = 0, okButton = 0, cancelButton = 0, driveBox = 0, driveSlider = 0, fileBox = 0,
                 fileSlider = 0;

    // The selected file-list slot, or 0 when none is.
    int selectedSlot() const { return filepick::selectedSlot(top, row, listing::kFileSlots); }
};

Dialog dialog;

// Drive 0 asks DOS for the current drive, and the path comes back without a drive letter or
// leading backslash. The zeroed buffer gives an empty string if the call writes nothing.
std::string currentDirectory() {
    char buffer[64] = {};
    kvis::kvMachine().dos().getCurrentDirectory(0, buffer);
    return buffer;
}

// Copies at most 1000 characters, so that the closing NUL still fits in the 1001 bytes. Only the
// buffer changes here; the callers then create or rebuild the list box over it.
void setPage(std::int16_t top) {
    std::string text = listing::pageText(top);
    std::size_t n = std::min(text.size(), dialog.page.size() - 1);
    std::memcpy(dialog.page.data(), text.data(), n);
    dialog.page[n] = '\0';
}

void createFileBox() {
    dialog.fileBox = kvListBox(220, 120, 0, 14, 14, 15, 0, 0, 0, dialog.page.data());
}

// The removal has to come first, since createFileBox overwrites the stored handle of the old box.
void rebuildFileBox() {
    kvRemoveControl(dialog.fileBox);
    createFileBox();
}

void drawPathLine(const std::string& drive) {
    std::string driveText = drive + ":";
    kvText(124, 90, 12, 11, 0, 16, 0, 1, 1, driveText.c_str());
    std::string directory = currentDirectory();
    kvText(145, 90, 12, 11, 0, 16, 0, 1, 1, directory.c_str());
}

void drawCountLine() {
    kvBox(120, 400, 390, 410, 15, -1, 1, 0);
    std::string line = std::string(FILEPICK_COUNT_LABEL) + std::to_string(fileCount);
    kvText(120, 400, 0, 11, 0, 16, 0, 1, 1, line.c_str());
}

void applySelection() {
    kvBox(250, 375, 390, 385, 15, -1, 1, 0);
    int slot = dialog.selectedSlot();
    if (slot != 0) {
        dialog.selectedName = fileList.text(slot);
        kvText(250, 375, 12, 11, 0, 16, 0, 1, 1, dialog.selectedName.c_str());
    } else {
        dialog.selectedName.clear();
    }
    // Directories stand in the list in brackets, so a ']' means that the choice is entered and not
    // just shown: "[SUB]" becomes "SUB" for changeDirectory. The list must be reloaded before
    // setPage builds the page text from it.
    if (dialog.selectedName.find(']') != std::string::npos) {
        std::string directory = listing::removeAll(listing::removeAll(dialog.selectedName, "["), "]");
        kvis::kvMachine().dos().changeDirectory(directory.c_str());
        listing::loadFileList();
        setPage(1);
        dialog.top = 1;
        rebuildFileBox();
        kvBox(124, 90, 390, 100, 15, -1, 1, 0);
        drawPathLine(listing::currentDriveLetter());
    }
    drawCountLine();
}

// An entry such as "C:" loses its colon and becomes drive number 2, counting A as 0. To load the
// new drive's list, "[.]" is put in slot 1 and selected: applySelection takes it for a directory,
// changes to ".", which leaves the current directory as it is, and reloads the list.
void chooseDrive(std::int16_t n) {
    std::string letter = listing::removeAll(listing::driveList.text(n), ":");
    int drive = letter.empty() ? -1 : static_cast<unsigned char>(letter[0]) - 'A';
    if (drive == 0 && listing::floppyStatus() != 0) drive = 2;  // no readable floppy: C instead
    // A blank slot gives a number DOS refuses: the current drive stays.
    if (drive >= 0 && drive <= 25) kvis::kvMachine().dos().selectDisk(static_cast<std::uint8_t>(drive));
    dialog.top = 1;
    dialog.row = 1;
    fileList.store(1, "[.]");
    applySelection();
}

// Moves by 14 slots and holds top between 1 and kLastPageTop, so a step back from 15 gives 1. With
// 60 entries, top 15 puts the knob at 15 * 100 / 60 = 25.
void page(std::int16_t direction) {
    if (direction == kSliderBack)
        dialog.top = static_cast<std::int16_t>(std::max(dialog.top - kPageSize, 1));
    else
        dialog.top = static_cast<std::int16_t>(std::min(dialog.top + kPageSize, listing::kLastPageTop));
    setPage(dialog.top);
    rebuildFileBox();
    kvSlider(353, 120, 353, 364, knobValue(dialog.top, fileCount), 0, dialog.fileSlider);
}

void setUp() {
    dialog.top = 1;
    // finish restores these two, so they are recorded before an event can change the drive or
    // directory.
    dialog.startDir = currentDirectory();
    dialog.startDrive = listing::currentDriveLetter();
    listing::loadFileList();
    setPage(1);
    listing::loadDriveList();
    kvMouseOff();
    kvBackground(3, -1, 1, "");
    kvMouseMove(10, 10, 0);
    kvMouseOn(0);
    dialog.window = kvWindow(100, 50, 400, 455, FILEPICK_TITLE);
    drawPathLine(dialog.startDrive);
    dialog.okButton = kvButton(120, 425, 0, 0, 0, FILEPICK_OK);
    dialog.cancelButton = kvButton(220, 425, 0, 0, 0, FILEPICK_CANCEL);
    // loadDriveList has to run before this line, because the box is given a pointer to the
    // finished text.
    dialog.driveBox = kvListBox(120, 120, 0, 14, 14, 2, 0, 0, 0, listing::driveListText.c_str());
    dialog.driveSlider = kvSlider(148, 120, 148, 364, 1, 0, 0);
    createFileBox();
    dialog.fileSlider = kvSlider(353, 120, 353, 364, 1, 0, 0);
    kvText(120, 375, 0, 11, 0, 16, 0, 1, 1, FILEPICK_SELECTED_LABEL);
    // row is still 0, so no slot is selected: this clears the name and draws the count line.
    applySelection();
}

// Cancel leaves nothing to print: the selected slot is emptied.
void cancel() {
    if (int slot = dialog.selectedSlot()) fileList.store(slot, "");
}

void runEventLoop() {
    for (;;) {
        // The first kept handle that matches acts; the drive slider's
        // events and unknown handles are ignored.
        std::int16_t handle = kvWaitEvent();
        if (handle == dialog.cancelButton) {
            cancel();
            return;
        }
        if (handle == dialog.okButton) return;
        if (handle == dialog.window) {
            cancel();
            return;
        }
        // The meaning of kvResult1 depends on the control: a drive slot, a row within the page, or
        // a slider direction.
        if (handle == dialog.driveBox) {
            chooseDrive(kvResult1);
        } else if (handle == dialog.fileBox) {
            dialog.row = kvResult1;
            applySelection();
        } else if (handle == dialog.fileSlider) {
            page(kvResult1);
        }
    }
}

// The drive is selected before the directory because startPath names no drive. It adds the
// backslash that startDir lacks; for a root directory the path is the backslash alone.
void finish() {
    kvis::kvMachine().dos().selectDisk(static_cast<std::uint8_t>(dialog.startDrive[0] - 'A'));
    std::string startPath = "\\" + dialog.startDir;
    kvis::kvMachine().dos().changeDirectory(startPath.c_str());
    kvSetMode(255, 0);
    shell::conPrint(FILEPICK_RESULT_LABEL);
    shell::conPlaceCursor();
    shell::conNewLine();
    if (int slot = dialog.selectedSlot(); slot != 0 && !fileList.text(slot).empty()) {
        shell::conPrint(fileList.text(slot).c_str());
        shell::conPlaceCursor();
        shell::conNewLine();
    }
}

}  // namespace

void run() {
    shell::shellStartup(shell::kReserveFilepick);
    shell::chooseVideoMode();
    setUp();
    runEventLoop();
    finish();
}

}  // namespace filepick
