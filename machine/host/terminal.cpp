#include "machine/host/terminal.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "machine/base/codepage.h"

namespace machine {

std::string Terminal::rowText(int row) const {
    std::string text;
    const std::uint8_t* cells = textMemory_ + row * kColumns * 2;
    for (int column = 0; column < kColumns; ++column) {
        auto c = cells[column * 2];
        text += c == 0 ? ' ' : static_cast<char>(c);
    }
    auto end = text.find_last_not_of(' ');
    text.erase(end == std::string::npos ? 0 : end + 1);
    return text;
}

void Terminal::sendRow(int row) {
    if (row < 0 || row >= kRows) return;
    sent_[static_cast<std::size_t>(row)] = rowText(row);
    write(cp850ToUtf8(sent_[static_cast<std::size_t>(row)]) + '\n');
}

void Terminal::sendUnsent(int cursorRow) {
    for (int row = cursorRow < 0 ? 0 : cursorRow; row < kRows; ++row) {
        const std::string text = rowText(row);
        // A row cleared since it was sent has nothing left to send.
        if (!text.empty() && text != sent_[static_cast<std::size_t>(row)]) sendRow(row);
    }
}

void Terminal::forgetSent() {
    for (int row = 0; row < kRows; ++row) sent_[static_cast<std::size_t>(row)] = rowText(row);
}

void Terminal::write(const std::string& line) {
    wrote_ = true;
    // Each row goes out as it is written (the programs write few): a reader
    // sees the text screen's lines as they come.
    out_.write(line);
    out_.flush();
}

void Terminal::flush() {
    out_.flush();
}

Result<void> Terminal::status() const {
    if (!wrote_) return {};
    if (closedAtStart_) return Failure{std::string("cannot write standard output: ") + std::strerror(EBADF)};
    if (out_.error() == 0) return {};
    return Failure{"cannot write standard output: " + out_.reason()};
}

}  // namespace machine
