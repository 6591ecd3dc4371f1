#include <cstddef>

#include "client/kvis_client.h"
#include "shell/shell.h"

namespace shell {

std::int16_t modeCode = 0;

namespace {

struct ModeRow {
    const char* text;
    std::int16_t code;
};

constexpr ModeRow kModeTable[10] = {
    {" VGA  640x480  16 color,", 0},  {"SVGA  640x480 256 color,", 2},  {"SVGA  800x600 256 color,", 3},
    {"SVGA 1024x768 256 color,", 4},  {"SVGA  640x480 16M color,", 7},  {"SVGA  800x600 16M color,", 8},
    {"SVGA 1024x768 16M color,", 9},  {"SVGA  640x480 64k color,", 12}, {"SVGA  800x600 64k color,", 13},
    {"SVGA 1024x768 64k color,", 14},
};

}  // namespace

const char* videoModeListText() {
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
    const std::int16_t row = kvis::kvResult1;
    if (row >= 1 && row <= 10) modeCode = kModeTable[row - 1].code;
    kvis::kvMouseOff();
    kvis::kvSetMode(modeCode, 0);
    if ((kvis::kvStatus & 0xFF) == 1) {
        conPrintGraphic("Videomode could not be set - Continue with standard VGA mode");
        conPlaceCursor();
        conNewLine();
        waitTicks(18, 2);
    }
    screenWidth = kvis::kvResult1;
    screenHeight = kvis::kvResult2;
    kvis::kvBox(0, 0, screenWidth, screenHeight, 0, -1, 1, 0);
}

}  // namespace shell
