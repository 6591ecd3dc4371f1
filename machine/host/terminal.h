// The host terminal as the text screen's mirror: what a program writes on the
// text screen reaches standard output as ordinary lines, each the text of one
// row, trailing blanks cut, in UTF-8. Nothing else goes to standard output.
//
// A row is sent when the cursor leaves it for the next row (a new line, or
// text running on past column 80). The rows from the cursor's down that hold
// text not yet sent (the row the cursor is on, text that ran on into the rows
// below it) are sent before the screen is scrolled or cleared and when the
// run ends, so every row written reaches standard output, in order. Rows
// above the cursor are what the terminal already shows.
//
// A write that fails (a full disk, a reader gone, standard output closed when
// the process started) or a reader given up on is remembered with its reason;
// `status()` reports the first (output_file.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "machine/base/result.h"
#include "machine/host/output_file.h"

namespace machine {

class Terminal {
public:
    static constexpr int kRows = 25;
    static constexpr int kColumns = 80;

    // `textMemory`: the 25 rows of 80 character-attribute pairs.
    explicit Terminal(const std::uint8_t* textMemory) : textMemory_(textMemory) {}

    // The cursor leaves `row` for the next one.
    void sendRow(int row);
    // Sends each row from `cursorRow` down whose text is not what was last
    // sent of it.
    void sendUnsent(int cursorRow);
    // The screen changed under the rows (scrolled, cleared): what it shows
    // now counts as sent. Call `sendUnsent` before the change.
    void forgetSent();
    void flush();
    // Nothing written to standard output can arrive: it was closed when
    // the process started (and now goes to /dev/null).
    void standardOutputWasClosed() { closedAtStart_ = true; }
    Result<void> status() const;

private:
    std::string rowText(int row) const;
    void write(const std::string& line);
    const std::uint8_t* textMemory_;
    std::array<std::string, kRows> sent_{};  // trailing blanks cut, DOS code page
    OutputFile out_ = OutputFile::standardOutput();
    bool closedAtStart_ = false;
    bool wrote_ = false;
};

}  // namespace machine
