// A program of one's own on the K_VIS kit: a window with a list box of
// things to buy and a Done button. Every row chosen goes into the basket and
// is named on the screen; Done (or the window's close box) ends the program,
// which goes back to the text screen and prints the basket, one line a thing.
//
// It uses only the installed kit: the client library for the driver's
// services, the start-up shell, and kvis_add_program for main().
#include <client/kvis_client.h>
#include <shell/shell.h>

#include <cstdint>
#include <string>
#include <vector>

namespace shopping {

namespace {

// A list text: every row ends with a comma, the last one too.
constexpr const char* kGoods = "Apples,Bread,Cheese,Dates,Eggs,Flour,Grapes,Honey,";
constexpr std::int16_t kRows = 8;

// Row `row` (from 1) of a list text.
std::string rowOf(const std::string& listText, int row) {
    std::size_t start = 0;
    for (int r = 1; r < row; ++r) {
        start = listText.find(',', start);
        if (start == std::string::npos) return {};
        ++start;
    }
    const std::size_t end = listText.find(',', start);
    return end == std::string::npos ? std::string{} : listText.substr(start, end - start);
}

// A line of black text on the window's white face; the strip is cleared
// first so that a shorter line leaves nothing of a longer one behind.
void showLine(std::int16_t x, std::int16_t y, const std::string& text) {
    kvis::kvBox(x, y, x + 320, y + 16, 15, -1, 1, 0);
    kvis::kvText(x, y, 0, 15, 0, 16, 0, 1, 1, text.c_str());
}

}  // namespace

void run() {
    shell::shellStartup(62);  // the memory reserve, in paragraphs
    shell::chooseVideoMode();

    kvis::kvBox(0, 0, shell::screenWidth, shell::screenHeight, 3, -1, 1, 0);
    const std::int16_t window = kvis::kvWindow(140, 80, 500, 400, "Shopping list");
    showLine(160, 110, "Choose what to buy:");
    const std::int16_t goods = kvis::kvListBox(160, 140, 0, kRows, kRows, 10, 0, 0, 0, kGoods);
    const std::int16_t done = kvis::kvButton(160, 350, 0, 0, 0, "  Done  ");
    kvis::kvMouseMove(320, 240, 0);
    kvis::kvMouseOn(0);

    std::vector<std::string> basket;
    for (;;) {
        const std::int16_t used = kvis::kvWaitEvent();
        if (used == done || used == window) break;
        if (used == goods) {
            basket.push_back(rowOf(kGoods, kvis::kvResult1));
            showLine(160, 310, std::to_string(basket.size()) + " in the basket, last " + basket.back());
        }
    }

    kvis::kvSetMode(-1, 0);
    shell::conReadCursor();
    for (const std::string& thing : basket) {
        shell::conPrint(thing.c_str());
        shell::conPlaceCursor();
        shell::conNewLine();
    }
}

}  // namespace shopping
