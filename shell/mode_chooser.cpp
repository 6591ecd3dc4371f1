/*
 * Offers the ten video modes in a list box and switches the driver to the one picked. One constant
 * table supplies both the list text and the codes, so a row's place selects its code. With status
 * 1 a message shows for at least 36 ticks before the screen is painted.
 */
#include <cstddef>

#include "client/kvis_client.h"
#include "shell/shell.h"
#include "shell/shell_shared.h"

namespace shell {

std::int16_t modeCode = 0;

namespace {

struct ModeRow {
    const char* text;
    std::int16_t code;
};

#define SHELL_MODE_ROW(text, code) {text, code},
constexpr ModeRow kModeTable[SHELL_VIDEO_MODE_ROWS] = {SHELL_VIDEO_MODES(SHELL_MODE_ROW)};
#undef SHELL_MODE_ROW

}  // namespace

const char* videoModeListText() {
    // Ten texts of 24 characters and the NUL: 10 x 24 + 1.
    static char text[241] = {};
    if (text[0] == 0) {
        std::size_t at = 0;
        for (const auto& row : kModeTable)
            for (const char* p = row.text; *p; ++p) text[at++] = *p;
        text[at] = 0;
    }
    return text;
}

void chooseVideoMode() {
    kvis::kvListBox(220, 160, 0, 10, 10, 23, 0, 0, 1, videoModeListText());
    // Copied now because kvSetMode overwrites kvResult1; row 3 takes kModeTable[2], code 3.
    const std::int16_t row = kvis::kvResult1;
    if (row >= 1 && row <= SHELL_VIDEO_MODE_ROWS) modeCode = kModeTable[row - 1].code;
    kvis::kvMouseOff();
    kvis::kvSetMode(modeCode, 0);
    if ((kvis::kvStatus & 0xFF) == 1) {
        conPrintGraphic(SHELL_TEXT_MODE_FALLBACK);
        conPlaceCursor();
        conNewLine();
        waitTicks(18, 2);
    }
    screenWidth = kvis::kvResult1;
    screenHeight = kvis::kvResult2;
    kvis::kvBox(0, 0, screenWidth, screenHeight, 0, -1, 1, 0);
}

}  // namespace shell
