#include "demos/textdemo/textdemo.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "client/kvis_client.h"
#include "demos/demo_texts.h"
#include "shell/shell.h"

namespace textdemo {

namespace {

constexpr std::int16_t kColumns = 40;
constexpr std::int16_t kLines = 25;
constexpr std::size_t kEditCapacity = 1000;  // kColumns x kLines
constexpr std::int16_t kLineStep = 15;

// The edit box writes the user's text here while the program waits, so the
// buffer lives for the whole run.
char editText[kEditCapacity + 1] = {};

// A text line on the white screen: black, at x = 10.
void resultLine(std::int16_t y, const std::string& text) {
    kvis::kvText(10, y, 0, 11, 1, 14, 0, 1, 0, text.c_str());
}

void showResult() {
    // The buffer's last byte is never part of the text, even if the box
    // filled every character.
    editText[kEditCapacity] = '\0';
    const auto length = static_cast<std::int16_t>(std::strlen(editText));
    // The literal ends in a blank and the number brings one of its own.
    resultLine(10, TEXTDEMO_LENGTH_LABEL + std::string(" ") + std::to_string(length));

    std::int16_t y = 20;
    for (std::int16_t start = 1; start <= length; start = static_cast<std::int16_t>(start + kColumns)) {
        y = static_cast<std::int16_t>(y + kLineStep);
        resultLine(y, std::string(editText + start - 1, std::min<std::size_t>(kColumns, length - start + 1)));
    }
}

}  // namespace

void run() {
    using namespace kvis;
    shell::shellStartup(shell::kReserveTextdemo);
    shell::chooseVideoMode();

    kvBackground(3, -1, 1, TEXTDEMO_BACKGROUND);
    kvMouseMove(10, 10, 0);
    kvMouseOn(0);
    kvWindow(100, 50, 550, 450, TEXTDEMO_TITLE);
    kvText(120, 90, 12, 11, 1, 14, 0, 1, 0, TEXTDEMO_INSTRUCTION1);
    kvText(120, 110, 12, 11, 1, 14, 0, 1, 0, TEXTDEMO_INSTRUCTION2);
    editText[0] = '\0';
    kvEditBox(120, 140, kColumns, kLines, 1, editText);
    kvWaitEvent();

    kvBox(0, 0, shell::screenWidth, shell::screenHeight, 15, -1, 1, 0);
    showResult();

    while (shell::keyPressed() != -1) {
    }
    kvSetMode(-1, 0);
}

}  // namespace textdemo
