#include "machine/host/terminal.h"

#include <cstdio>

#include "machine/machine.h"

namespace machine {

void Terminal::emitRow(const std::uint8_t* cells) {
    std::string row;
    for (int column = 0; column < 80; ++column) {
        auto c = cells[column * 2];
        row += c == 0 ? ' ' : static_cast<char>(c);
    }
    auto end = row.find_last_not_of(' ');
    row.erase(end == std::string::npos ? 0 : end + 1);
    std::string line = cp850ToUtf8(row);
    line += '\n';
    std::fputs(line.c_str(), stdout);
}

void Terminal::flush() {
    std::fflush(stdout);
}

}  // namespace machine
