// textdemo: the edit-box demo.
//
// Over a background drawn from images\flower16.bmp, a window "Select font"
// with two instruction lines and an edit box of 40 columns by 25 lines that
// edits the program's 1000-character buffer in place. The first user action
// ends the editing; the screen turns white and shows the length of the text
// and the text itself in lines of 40 characters. A key ends the program.
#pragma once

namespace textdemo {

void run();

}  // namespace textdemo
