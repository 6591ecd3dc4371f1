// drawdemo: horizontal lines in cycling colours from the top and bottom
// edges towards the middle, a pause, then random pixels in random colours
// until a key is pressed.
#pragma once

namespace drawdemo {

void run();

}  // namespace drawdemo
