// The host terminal as the text screen's mirror: what a program writes on the
// text screen reaches standard output as ordinary lines. A line is sent when
// DOS moves the cursor to a new line in text mode; it is the text of the row
// the cursor was on, trailing blanks cut, in UTF-8. Nothing else goes to
// standard output.
#pragma once

#include <cstdint>
#include <string>

namespace machine {

class Terminal {
public:
    // `cells`: 80 character-attribute pairs of one text row.
    void emitRow(const std::uint8_t* cells);
    void flush();
};

}  // namespace machine
