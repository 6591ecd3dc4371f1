#include "demos/drawdemo/drawdemo.h"

#include "client/kvis_client.h"
#include "shell/shell.h"

namespace drawdemo {

namespace {

std::int16_t right = 0;
std::int16_t bottom = 0;
std::int16_t pairs = 0;

// The counter is wider than 16 bits so that the loop ends even for the
// largest pair count (32767, from a screen 4 or 5 rows high), where a 16-bit
// counter would wrap round to -32768 and never pass it.
void linePhase() {
    for (int pair = 1; pair <= pairs; ++pair) {
        const auto i = static_cast<std::int16_t>(pair);
        const auto colour = static_cast<std::int16_t>(i % 15);
        kvis::kvLine(1, i, right, i, colour, -1);
        const auto lower = static_cast<std::int16_t>(bottom - i);
        kvis::kvLine(1, lower, right, lower, colour, -1);
    }
}

}  // namespace

bool pixelPhase() {
    for (int pass = 0; pass <= 4; ++pass) {
        for (int n = 0; n <= 32000; ++n) {
            const std::int16_t x = shell::randomUpTo(shell::screenWidth);
            const std::int16_t y = shell::randomUpTo(shell::screenHeight);
            const std::int16_t colour = shell::randomUpTo(15);
            kvis::kvPutPixel(x, y, colour, -1);
            if (shell::keyPressed() == -1) return true;
        }
    }
    return false;
}

void run() {
    shell::shellStartup(shell::kReserveDrawdemo);
    shell::chooseVideoMode();
    right = static_cast<std::int16_t>(shell::screenWidth - 1);
    bottom = static_cast<std::int16_t>(shell::screenHeight - 1);
    pairs = static_cast<std::int16_t>(static_cast<std::uint16_t>(bottom - 5) >> 1);
    linePhase();
    shell::waitTicks(18, 2);
    kvis::kvBox(0, 0, shell::screenWidth, shell::screenHeight, 0, -1, 1, 0);
    if (!pixelPhase()) {
        while (shell::keyPressed() != -1) {
        }
    }
    kvis::kvSetMode(-1, 0);
}

}  // namespace drawdemo
