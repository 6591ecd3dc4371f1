// The control gallery: one window with every kind of control the driver
// offers, run from one event loop, for end-to-end tests and reference
// screenshots of the controls' look. Not one of the five demos.
//
// Each event is written to a log; at the end (OK, Cancel or the close box)
// the program returns to the text screen and prints one line per event:
//   button OK | button Cancel | button Remove | window close
//   list ROW | slider back|forward POSITION | edit LENGTH "TEXT"
// "Remove" removes the list box (and a second press does nothing more).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "boot/boot.h"
#include "client/kvis_client.h"
#include "shell/shell.h"

namespace {

char editText[3 * 24 + 1] = "Edit me";
std::vector<std::string> eventLog;

std::string rowsText() {
    std::string text;
    for (int i = 1; i <= 20; ++i) {
        char row[16];
        std::snprintf(row, sizeof row, "Row %02d,", i);
        text += row;
    }
    text += "A row much longer than the box,";
    return text;
}

void showLast(const std::string& line) {
    kvis::kvBox(40, 372, 600, 388, 15, -1, 1, 0);
    kvis::kvText(40, 372, 0, 11, 0, 16, 0, 1, 1, ("Last event: " + line).c_str());
}

void run() {
    shell::shellStartup(shell::kReserveTextdemo);
    const std::int16_t window = kvis::kvWindow(20, 20, 620, 460, "Control gallery");
    kvis::kvText(40, 60, 12, 11, 0, 16, 0, 1, 1, "List box, slider, edit box and buttons");
    const std::string rows = rowsText();
    std::int16_t list = kvis::kvListBox(40, 90, 0, 8, 8, 12, 0, 0, 0, rows.c_str());
    std::int16_t position = 0;
    const std::int16_t slider = kvis::kvSlider(160, 90, 160, 250, position, 0, 0);
    const std::int16_t edit = kvis::kvEditBox(200, 90, 24, 3, 1, editText);
    kvis::kvText(200, 170, 0, 11, 1, 14, 0, 1, 0, "TAB moves on, Esc closes the window");
    const std::int16_t ok = kvis::kvButton(40, 410, 0, 0, 0, "   OK   ");
    const std::int16_t cancel = kvis::kvButton(140, 410, 0, 0, 0, " Cancel ");
    const std::int16_t remove = kvis::kvButton(260, 410, 0, 0, 0, " Remove ");
    bool listLive = true;
    for (bool done = false; !done;) {
        const std::int16_t h = kvis::kvWaitEvent();
        const std::int16_t detail = kvis::kvResult1;
        std::string line;
        if (h == ok || h == cancel) {
            line = h == ok ? "button OK" : "button Cancel";
            done = true;
        } else if (h == window) {
            line = "window close";
            done = true;
        } else if (h == remove) {
            line = "button Remove";
            if (listLive) kvis::kvRemoveControl(list);
            listLive = false;
        } else if (listLive && h == list) {
            line = "list " + std::to_string(detail);
        } else if (h == slider) {
            const bool back = detail == 3;
            position =
                static_cast<std::int16_t>(back ? std::max(0, position - 10) : std::min(100, position + 10));
            kvis::kvSlider(160, 90, 160, 250, position, 0, slider);
            line = std::string("slider ") + (back ? "back " : "forward ") + std::to_string(position);
        } else if (h == edit) {
            line = "edit " + std::to_string(detail) + " \"" + editText + "\"";
        } else {
            line = "other " + std::to_string(h);
        }
        eventLog.push_back(line);
        showLast(line);
    }
    kvis::kvSetMode(-1, 0);
    shell::conReadCursor();
    for (const auto& line : eventLog) {
        shell::conPrint(line.c_str());
        shell::conPlaceCursor();
        shell::conNewLine();
    }
}

}  // namespace

int main() {
    return boot::runProgram(&run);
}
