// iconshow: the icon gallery.
//
// Lists the icon files of icons\ (ordinary files only, at most 25, in the
// order of the directory search) in a modal list box, then fills the screen
// with colour 3 and has the driver draw the chosen icon at (30, 30) with its
// name, less ".ICO", as the label. A key ends the program.
//
// A chosen number outside the list (an empty list, or a list box left with
// Esc, which answers 0) names no icon: nothing is drawn and the program goes
// straight on to the key wait, with the list box's last image still shown.
#pragma once

namespace iconshow {

void run();

}  // namespace iconshow
