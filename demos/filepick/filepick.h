// filepick: a file-selector dialog built from the driver's controls.
//
// After the start-up shell has set the video mode, one window "Select file"
// shows the drives, a paged list of the current directory's entries with a
// slider, the current drive and directory, the selected entry and the number
// of entries, with OK and Cancel. One event loop serves it. At the end the
// start drive and directory are put back, the driver returns to the text
// screen and "You selected:" is printed, with the chosen entry under it.
#pragma once

#include <cstdint>

namespace filepick {

void run();

// The file slider's knob for a page starting at slot `top`: top x 100 /
// fileCount, kept within a signed 16-bit argument: 32767 at most, and 32767
// for an empty directory, where every page lies past the end.
inline std::int16_t knobValue(std::int16_t top, std::int16_t fileCount) {
    constexpr int kMaxKnob = 32767;
    if (fileCount <= 0) return kMaxKnob;
    int knob = int{top} * 100 / int{fileCount};
    return static_cast<std::int16_t>(knob < kMaxKnob ? knob : kMaxKnob);
}

// The file-list slot that the page's first slot `top` and the reported `row`
// select, or 0 for none. Until the file list box has reported a row (row 0)
// nothing is selected, also after paging; a row that would point before slot
// 1 or past the last slot names no slot at all, so nothing outside the list
// is touched.
inline int selectedSlot(std::int16_t top, std::int16_t row, int slots) {
    if (row < 1) return 0;
    int index = int{top} + int{row} - 1;
    return index >= 1 && index <= slots ? index : 0;
}

}  // namespace filepick
