// bmpshow: the bitmap viewer.
//
// Lists the bitmap files of images\ (ordinary files only, at most 25, in the
// order of the directory search) in a modal list box, then has the driver
// draw the chosen bitmap with its top left corner at (1, 1). The screen is
// not cleared first: outside the bitmap it stays as the list box left it. A
// key ends the program.
//
// A chosen number outside the list (an empty list, or a list box left with
// Esc, which answers 0) names no bitmap: nothing is drawn and the program
// goes straight on to the key wait.
#pragma once

namespace bmpshow {

void run();

}  // namespace bmpshow
